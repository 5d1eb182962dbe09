// How numbers look on the screen and how they are read from typed text.
//
// Printing a number gives a sign place (space or "-"), the digits and one trailing space; the
// string form has no trailing space. Single-precision values show at most 7 significant digits,
// double-precision ones at most 16; what does not fit in plain form is written with an
// exponent (E for single, D for double). Whole values have no point; fractions below 1 have no
// leading zero. Counters of lines, bytes and files are exact 64-bit whole numbers and are shown
// through the whole-number forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace feldor {

enum class Precision { kSingle, kDouble };

// The string form: sign place and digits, e.g. " 5", "-3", " .5", " 1E+08". A value is plain
// when its digits fit the precision unscaled (for fractions: the places after the point,
// leading zeros included); otherwise mantissa, letter, sign and at least two exponent digits.
// A single-precision value is the float nearest to `value`; a value beyond the range of the
// precision shows as its largest value, and NaN as 0.
std::string NumberText(double value, Precision precision = Precision::kSingle);
// The printed form: the string form and a trailing space, e.g. " 5 ".
std::string PrintedNumber(double value, Precision precision = Precision::kSingle);
// The same forms for exact whole numbers (counters and sizes), never in exponent form.
std::string WholeText(std::int64_t value);
std::string PrintedWhole(std::int64_t value);

// The leading number of a text: blanks (spaces, tabs, line feeds) skipped anywhere, an
// optional sign, digits, an optional point and fraction, an optional exponent (E or D);
// reading stops at the first character that does not fit; no digits gives 0. "&H" starts a
// hexadecimal whole number, "&O" or "&" an octal one. The result is always finite: a value
// beyond the range of a double gives the largest double of its sign, one too small gives 0.
double ReadNumber(std::string_view text);

// The reply with every comma turned into a space, so that the number read from it skips the
// commas as it skips blanks: 1,700 is 1700. For the counts and sizes the cutting prompts ask
// for, where the help page promises that commas are okay; replies that give the comma a
// meaning of its own (the fillings, the colour pair) never go through it.
std::string CommasAsBlanks(std::string_view text);

// True when the whole text is one number (blanks around it allowed; empty counts as 0), as
// the numeric entry accepts it; the value goes to `value`.
bool ParseNumberReply(std::string_view text, double& value);

// The number read from a text (ReadNumber) as single precision holds it; beyond its range,
// its largest value of that sign. The numbers the operations keep at single precision.
float SingleNumber(std::string_view text);

// The whole part of the number a reply starts with (ReadNumber), for a count, a length or a
// position typed as an answer: `below_one` when it is below 1 or no number at all, and at most
// 2^62, beyond the length of any file.
std::int64_t CappedWhole(std::string_view reply, std::int64_t below_one);

// Nearest whole number, halves to the even neighbour; beyond the 64-bit range it saturates,
// and NaN gives 0.
std::int64_t RoundHalfEven(double value);

}  // namespace feldor
