#include "shell/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>

namespace feldor {
namespace {

struct ShownCase {
  double value;
  Precision precision;
  const char* text;  // the string form
};

void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << std::setprecision(17) << c.value
      << (c.precision == Precision::kSingle ? " single" : " double") << " as \"" << c.text << '"';
}

class NumberTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(NumberTextTest, StringAndPrintedForms) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(NumberText(c.value, c.precision), c.text) << c.value;
  EXPECT_EQ(PrintedNumber(c.value, c.precision), std::string(c.text) + " ") << c.value;
}

constexpr Precision S = Precision::kSingle;
constexpr Precision D = Precision::kDouble;

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTextTest,
    ::testing::Values(
        // Sign place, no point for whole values, no leading zero for fractions.
        ShownCase{0, S, " 0"}, ShownCase{-0.0, S, " 0"}, ShownCase{5, S, " 5"},
        ShownCase{-3, S, "-3"}, ShownCase{0.5, S, " .5"}, ShownCase{-0.25, S, "-.25"},
        ShownCase{12.5, S, " 12.5"}, ShownCase{100, S, " 100"},
        // Single precision: the float nearest the value, at most 7 digits.
        ShownCase{0.1, S, " .1"}, ShownCase{1.0 / 3, S, " .3333333"},
        ShownCase{2.0 / 3, S, " .6666667"}, ShownCase{1234567, S, " 1234567"},
        ShownCase{9999999, S, " 9999999"}, ShownCase{123456.7, S, " 123456.7"},
        ShownCase{12345678, S, " 1.234568E+07"}, ShownCase{1e8, S, " 1E+08"},
        ShownCase{-1e8, S, "-1E+08"}, ShownCase{16777217, S, " 1.677722E+07"},
        ShownCase{9999999.6, S, " 1E+07"}, ShownCase{1.5e20, S, " 1.5E+20"},
        // Small values: plain while the places after the point fit the precision.
        ShownCase{0.0001, S, " .0001"}, ShownCase{0.0000001, S, " .0000001"},
        ShownCase{0.00000001, S, " 1E-08"}, ShownCase{0.00000125, S, " 1.25E-06"},
        ShownCase{0.0123456, S, " .0123456"}, ShownCase{0.01234567, S, " 1.234567E-02"},
        ShownCase{1e-40, S, " 9.999946E-41"},
        // Double precision: 16 digits, exponent letter D, three exponent digits when needed.
        ShownCase{0.1, D, " .1"}, ShownCase{1.0 / 3, D, " .3333333333333333"},
        ShownCase{12345678, D, " 12345678"}, ShownCase{1234567890123456.0, D, " 1234567890123456"},
        ShownCase{12345678901234567.0, D, " 1.234567890123457D+16"}, ShownCase{1e300, D, " 1D+300"},
        ShownCase{-2.5e-20, D, "-2.5D-20"},
        // Out of range: the largest value of the precision, never "inf".
        ShownCase{1e39, S, " 3.402823E+38"}, ShownCase{-1e39, S, "-3.402823E+38"},
        ShownCase{std::numeric_limits<double>::infinity(), D, " 1.797693134862316D+308"},
        ShownCase{std::numeric_limits<double>::quiet_NaN(), S, " 0"}));

TEST(WholeText, NeverUsesTheExponentForm) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, " 0"},
      {7, " 7"},
      {-3, "-3"},
      {100000000, " 100000000"},
      {1234567890123456789, " 1234567890123456789"},
      {std::numeric_limits<std::int64_t>::max(), " 9223372036854775807"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeText(c.value), c.text);
    EXPECT_EQ(PrintedWhole(c.value), std::string(c.text) + " ");
  }
}

TEST(ReadNumber, LeadingNumberRule) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {".", 0},
      {"42", 42},
      {"  42", 42},
      {"+7", 7},
      {"-12.5", -12.5},
      {".5", 0.5},
      {"5.", 5},
      // Blanks (spaces, tabs, line feeds) are skipped anywhere, even between digits.
      {" 1 2 3 ", 123},
      {"-\t1\n2", -12},
      {"1 . 5", 1.5},
      // Reading stops at the first character that does not fit.
      {"12x34", 12},
      {"3.14.15", 3.14},
      {"1-2", 1},
      {"12,5", 12},
      // Exponents with E, e, D or d, with or without a sign or digits.
      {"1E3", 1000},
      {"1e+3", 1000},
      {"25D-1", 2.5},
      {"2d2", 200},
      {"1E", 1},
      {"1E-", 1},
      {"1E 2", 100},
      {"E5", 0},
      // Hexadecimal and octal whole numbers.
      {"&H1F", 31},
      {"&hff", 255},
      {"&H", 0},
      {"&HFG", 15},
      {"&O17", 15},
      {"&17", 15},
      {"&18", 1},
      // Beyond the range of a double: the largest value of its sign, or 0.
      {"1E999", std::numeric_limits<double>::max()},
      {"-1D400", -std::numeric_limits<double>::max()},
      {"1E-999", 0},
      {"0.0000000000000000000000000000000001E-300", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadNumber, RoundsLikeTheCompiler) {
  // The digits are converted as a whole, not digit by digit, so no rounding error builds up.
  EXPECT_EQ(ReadNumber("0.1"), 0.1);
  EXPECT_EQ(ReadNumber("123456789012345678"), 123456789012345678.0);
  EXPECT_EQ(ReadNumber("2.2250738585072014E-308"), 2.2250738585072014e-308);
}

TEST(ParseNumberReply, WholeReplyMustBeOneNumber) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"", true, 0},         {"   ", true, 0},    {"12", true, 12},    {"  -3.5  ", true, -3.5},
      {"1 000", true, 1000}, {"2E3", true, 2000}, {"&H10", true, 16},  {"abc", false, 0},
      {"12x", false, 0},     {"x12", false, 0},   {"1,2", false, 0},   {"-", false, 0},
      {".", false, 0},       {"&H", false, 0},    {"1.2.3", false, 0},
  };
  for (const Case& c : cases) {
    double value = -99;
    EXPECT_EQ(ParseNumberReply(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(SingleNumber, SinglePrecisionWithinItsRange) {
  EXPECT_EQ(SingleNumber("1.5"), 1.5f);
  EXPECT_EQ(SingleNumber("x"), 0.0f);
  EXPECT_EQ(SingleNumber("16777217"), 16777216.0f);
  EXPECT_EQ(SingleNumber("1E300"), std::numeric_limits<float>::max());
  EXPECT_EQ(SingleNumber("-1D300"), -std::numeric_limits<float>::max());
}

TEST(CappedWhole, TakesTheWholePartOfTheLeadingNumber) {
  constexpr std::int64_t kCap = std::int64_t{1} << 62;
  struct Case {
    const char* reply;
    std::int64_t below_one;
    std::int64_t whole;
  };
  const Case cases[] = {
      {"", 0, 0},      {"5", 0, 5},      {"5.9", 0, 5},     {" 12 bytes", 0, 12},
      {"abc", 0, 0},   {"-3", 0, 0},     {".5", 0, 0},      {"1", 0, 1},
      {"&H10", 0, 16}, {"1E3", 0, 1000}, {"1E30", 0, kCap}, {"4611686018427387904", 0, kCap},
      {"", 80, 80},    {"0.99", 80, 80}, {"-5", 80, 80},    {"1", 80, 1},
      {"1.5", 80, 1},  {"2", 80, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CappedWhole(c.reply, c.below_one), c.whole)
        << "reply \"" << c.reply << "\", " << c.below_one << " below 1";
  }
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    std::int64_t whole;
  };
  const Case cases[] = {
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {3.5, 4},
      {-0.5, 0},
      {-1.5, -2},
      {-2.5, -2},
      {0.49999, 0},
      {0.50001, 1},
      {2.7, 3},
      {-2.7, -3},
      {-2.2, -2},
      {7, 7},
      {4503599627370497.0, 4503599627370497},
      // Values beyond the 64-bit range saturate instead of overflowing.
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {std::nan(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.whole) << c.value;
}

}  // namespace
}  // namespace feldor
