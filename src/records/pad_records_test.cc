#include "records/pad_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace feldor {
namespace {

TEST(PadValueOf, ReadsTheEntryByItsLength) {
  struct Case {
    std::string entry;
    std::optional<int> code;
  };
  const Case cases[] = {
      {".", 46},
      {"2E", 46},
      {"046", 46},  // three ways to pad with periods
      {"0", 48},
      {"00", 0},
      {" ", 32},
      {"FF", 255},
      {"ZZ", 0},
      {"032", 32},
      {"2.5", 2},
      // Refused: four or more characters, below 0 (before rounding), above 255.
      {"1234", std::nullopt},
      {"-12", std::nullopt},
      {"-.4", std::nullopt},
      {"-.5", std::nullopt},
      {"256", std::nullopt},
      {"999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PadValueOf(c.entry), c.code) << '"' << c.entry << '"';
}

TEST(RecordPadding, KeptBytesAndPadCharacters) {
  struct Case {
    double length;
    std::int64_t line;
    std::int64_t kept;
    std::int64_t pad;
  };
  const Case cases[] = {
      {10, 3, 3, 7},
      {10, 0, 0, 10},
      {10, 9, 9, 1},
      {10, 10, 10, 0},
      {10, 15, 10, 0},
      {1, 0, 0, 1},
      {2000, 5000, 2000, 0},
      // A TO byte with a fraction: the pad count and the written length are rounded apart.
      {20.5, 10, 10, 10},
      {20.5, 19, 19, 1},
      {20.5, 20, 20, 0},
      {20.5, 21, 20, 0},
      {21.5, 1, 1, 20},
      {21.5, 2, 2, 20},
      {21.5, 21, 21, 0},
      {21.5, 22, 22, 0},
      {21.5, 40, 22, 0},
      {20.4, 20, 20, 0},
      {20.6, 20, 20, 1},
      {20.6, 30, 21, 0},
  };
  for (const Case& c : cases) {
    const PaddedLength got = RecordPadding(c.length).For(c.line);
    EXPECT_EQ(got.kept, c.kept) << c.length << " " << c.line;
    EXPECT_EQ(got.pad, c.pad) << c.length << " " << c.line;
  }
}

}  // namespace
}  // namespace feldor
