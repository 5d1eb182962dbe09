#include "shell/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace feldor {

namespace {

// The significant digits of a non-negative, finite, non-zero value rounded to `precision`
// digits, without trailing zeros, and the decimal exponent of the first digit
// (value = d.ddd * 10^exponent).
void SignificantDigits(double magnitude, int precision, std::string& digits, int& exponent) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, magnitude);
  digits.clear();
  const char* c = buffer;
  for (; *c != 'e'; ++c) {
    if (*c >= '0' && *c <= '9') digits.push_back(*c);
  }
  exponent = std::atoi(c + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string ExponentForm(const std::string& digits, int exponent, char letter) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) {
    text.push_back('.');
    text.append(digits, 1);
  }
  text.push_back(letter);
  text.push_back(exponent < 0 ? '-' : '+');
  std::string power = std::to_string(exponent < 0 ? -exponent : exponent);
  if (power.size() < 2) power.insert(0, "0");
  return text + power;
}

// Digits, sign and exponent of the number a text starts with, gathered by the leading-number
// rule; `end` is where reading stopped (blanks after the number are taken too).
struct Scan {
  bool negative = false;
  bool any_digit = false;
  bool hex_or_octal = false;
  double whole = 0;        // the value of a "&H" or "&O" number
  std::string mantissa;    // decimal digits, with the point where it was
  long long exponent = 0;  // the written exponent
  std::size_t end = 0;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

Scan ScanNumber(std::string_view text) {
  Scan s;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsBlank(text[i])) ++i;
  };
  auto peek = [&]() -> char {
    skip();
    return i < text.size() ? text[i] : '\0';
  };
  char c = peek();
  if (c == '&') {
    ++i;
    int base = 8;
    char letter = peek();
    if (letter == 'H' || letter == 'h') {
      base = 16;
      ++i;
    } else if (letter == 'O' || letter == 'o') {
      ++i;
    }
    s.hex_or_octal = true;
    for (;;) {
      char d = peek();
      int value = -1;
      if (d >= '0' && d <= '9') value = d - '0';
      if (base == 16 && d >= 'A' && d <= 'F') value = d - 'A' + 10;
      if (base == 16 && d >= 'a' && d <= 'f') value = d - 'a' + 10;
      if (value < 0 || value >= base) break;
      s.whole = s.whole * base + value;
      s.any_digit = true;
      ++i;
    }
    skip();
    s.end = i;
    return s;
  }
  if (c == '+' || c == '-') {
    s.negative = c == '-';
    ++i;
  }
  bool point = false;
  for (;;) {
    char d = peek();
    if (d >= '0' && d <= '9') {
      s.mantissa.push_back(d);
      s.any_digit = true;
    } else if (d == '.' && !point) {
      s.mantissa.push_back('.');
      point = true;
    } else {
      break;
    }
    ++i;
  }
  char e = peek();
  if (s.any_digit && (e == 'E' || e == 'e' || e == 'D' || e == 'd')) {
    ++i;
    bool negative_exponent = false;
    char sign = peek();
    if (sign == '+' || sign == '-') {
      negative_exponent = sign == '-';
      ++i;
    }
    for (char d = peek(); d >= '0' && d <= '9'; d = peek()) {
      // Beyond this the value is infinite or zero anyway; stop growing.
      if (s.exponent < 100000) s.exponent = s.exponent * 10 + (d - '0');
      ++i;
    }
    if (negative_exponent) s.exponent = -s.exponent;
  }
  skip();
  s.end = i;
  return s;
}

double ValueOf(const Scan& s) {
  if (!s.any_digit) return 0;
  double magnitude = s.whole;
  if (!s.hex_or_octal) {
    std::string number = s.mantissa + "e" + std::to_string(s.exponent);
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
      // Too large becomes the largest value there is; too small becomes 0. Which of the two
      // it is follows from the place of the first significant digit.
      std::size_t point = s.mantissa.find('.');
      if (point == std::string::npos) point = s.mantissa.size();
      std::size_t first = s.mantissa.find_first_not_of("0.");
      long long order = first < point ? static_cast<long long>(point - first)
                                      : -static_cast<long long>(first - point - 1);
      bool huge = first != std::string::npos && order + s.exponent > 0;
      magnitude = huge ? std::numeric_limits<double>::max() : 0.0;
    }
  }
  if (std::isinf(magnitude)) magnitude = std::numeric_limits<double>::max();
  return s.negative ? -magnitude : magnitude;
}

}  // namespace

std::string NumberText(double value, Precision precision) {
  const bool single = precision == Precision::kSingle;
  const int places = single ? 7 : 16;
  if (std::isnan(value)) value = 0;
  if (single) {
    // A single-precision variable holds the float nearest to the value; an overflow holds the
    // largest float of its sign.
    float f = static_cast<float>(value);
    if (std::isinf(f)) f = std::copysign(std::numeric_limits<float>::max(), f);
    value = f;
  } else if (std::isinf(value)) {
    value = std::copysign(std::numeric_limits<double>::max(), value);
  }
  std::string text = value < 0 ? "-" : " ";
  double magnitude = std::fabs(value);
  if (magnitude == 0) return text + "0";

  std::string digits;
  int exponent = 0;
  SignificantDigits(magnitude, places, digits, exponent);
  const int count = static_cast<int>(digits.size());
  if (exponent >= 0 && exponent < places) {
    const int whole_digits = exponent + 1;
    if (count <= whole_digits) {
      text += digits;
      text.append(static_cast<std::size_t>(whole_digits - count), '0');
    } else {
      text.append(digits, 0, static_cast<std::size_t>(whole_digits));
      text.push_back('.');
      text.append(digits, static_cast<std::size_t>(whole_digits));
    }
    return text;
  }
  // Below 1: plain while the places after the point, leading zeros included, fit.
  if (exponent < 0 && (-exponent - 1) + count <= places) {
    text.push_back('.');
    text.append(static_cast<std::size_t>(-exponent - 1), '0');
    return text + digits;
  }
  return text + ExponentForm(digits, exponent, single ? 'E' : 'D');
}

std::string PrintedNumber(double value, Precision precision) {
  return NumberText(value, precision) + " ";
}

std::string WholeText(std::int64_t value) {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return (value < 0 ? "-" : " ") + std::to_string(magnitude);
}

std::string PrintedWhole(std::int64_t value) { return WholeText(value) + " "; }

double ReadNumber(std::string_view text) { return ValueOf(ScanNumber(text)); }

std::string CommasAsBlanks(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == ',') c = ' ';
  }
  return out;
}

bool ParseNumberReply(std::string_view text, double& value) {
  Scan s = ScanNumber(text);
  bool only_blanks = true;
  for (char c : text) {
    if (!IsBlank(c)) only_blanks = false;
  }
  if (only_blanks) {
    value = 0;
    return true;
  }
  if (!s.any_digit || s.end != text.size()) return false;
  value = ValueOf(s);
  return true;
}

float SingleNumber(std::string_view text) {
  const double value = ReadNumber(text);
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

std::int64_t CappedWhole(std::string_view reply, std::int64_t below_one) {
  const double number = std::floor(ReadNumber(reply));
  if (!(number >= 1)) return below_one;
  constexpr std::int64_t kCap = std::int64_t{1} << 62;
  return number >= static_cast<double>(kCap) ? kCap : static_cast<std::int64_t>(number);
}

std::int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; everything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  double floor = std::floor(value);
  double rest = value - floor;
  double nearest = floor;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0)) nearest = floor + 1;
  if (nearest >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(nearest);
}

}  // namespace feldor
