#include "shell/pad_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace feldor {
namespace {

TEST(PadEntryCode, ReadsTheEntryByItsLength) {
  struct Case {
    std::string entry;
    std::optional<int> code;
  };
  const Case cases[] = {
      // One character: itself, digits included.
      {".", 46},
      {"0", 48},
      {" ", 32},
      {"\xFF", 255},
      // Two: hexadecimal; two that are not hexadecimal digits give 0.
      {"2E", 46},
      {"FF", 255},
      {"ff", 255},
      {"00", 0},
      {"ZZ", 0},
      {"20", 32},
      // Three: decimal, rounded half to even.
      {"032", 32},
      {"046", 46},
      {"255", 255},
      {"2.5", 2},
      {"3.5", 4},
      {"abc", 0},
      // Rounded before the range test, so a value just below 0 gives code 0 (the pad tool
      // refuses it itself, before rounding).
      {"-.4", 0},
      {"-.5", 0},
      // Refused: below 0, above 255, four or more characters, nothing at all.
      {"-12", std::nullopt},
      {"256", std::nullopt},
      {"999", std::nullopt},
      {"1234", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PadEntryCode(c.entry), c.code) << '"' << c.entry << '"';
}

}  // namespace
}  // namespace feldor
