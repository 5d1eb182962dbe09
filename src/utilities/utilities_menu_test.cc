#include "utilities/utilities_menu.h"

#include <gtest/gtest.h>

namespace feldor {
namespace {

TEST(UtilitiesKeys, HoldsThirtySevenPlaces) {
  EXPECT_EQ(UtilitiesKeys().size(), 37u);
}

TEST(UtilitiesMenuChoice, GivesEachKeyItsEntry) {
  struct Case {
    Key key;
    int choice;
  };
  const Case cases[] = {
      {"A", 1},  {"a", 1},  {"R", 2},  {"r", 2},  {"H", 3},  {"h", 3},  {"L", 4},
      {"l", 4},  {"S", 5},  {"s", 5},  {"E", 6},  {"e", 6},  {"F", 7},  {"f", 7},
      {"P", 8},  {"p", 8},  {"V", 9},  {"v", 9},  {"C", 10}, {"c", 10}, {"W", 11},
      {"w", 11}, {"Q", 12}, {"q", 12}, {" ", 13}, {"D", 14}, {"d", 14}, {"\x1B", 15},
      {"G", 16}, {"g", 16}, {"T", 17}, {"t", 17}, {".", 18},
      // Not in the table: the leading 255 only shifts the pairs; digits, other letters,
      // Enter (the menu tests it before the table), extended keys.
      {"\xFF", 0}, {"1", 0}, {"X", 0}, {"\r", 0}, {keys::Extended(keys::kScanUp), 0},
      {keys::Extended(keys::kScanF1), 0}, {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.key));
    EXPECT_EQ(UtilitiesMenuChoice(c.key), c.choice);
  }
}

}  // namespace
}  // namespace feldor
