/*
 * Compares the weekday, clock and whole-line functions with fixed answers held in tables, so the
 * results do not depend on the current time.
 */
#include "shell/date_time_line.h"

#include <gtest/gtest.h>

namespace feldor {
namespace {

TEST(ClockText, TwelveHourClockRightAligned) {
  struct Case {
    int h, m, s;
    const char* text;
  };
  // Hours 0 and 12 both show as 12, and a one-digit hour gets a leading space to keep the width.
  const Case cases[] = {
      {0, 0, 5, "12:00:05 am"},    {0, 15, 0, "12:15:00 am"}, {9, 5, 9, " 9:05:09 am"},
      {11, 59, 59, "11:59:59 am"}, {12, 0, 0, "12:00:00 pm"}, {13, 5, 9, " 1:05:09 pm"},
      {21, 5, 9, " 9:05:09 pm"},   {22, 0, 0, "10:00:00 pm"}, {23, 59, 59, "11:59:59 pm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockText(c.h, c.m, c.s), c.text) << c.h << ":" << c.m << ":" << c.s;
  }
}

// The 2000 pair runs from 2 to 3 across the leap day, and the 1900 pair from 3 to 4 with no day
// between.
TEST(DayOfWeek, KnownDates) {
  struct Case {
    int y, m, d, w;
  };
  // January and February belong to the year before; 1900 was no leap year, 2000 was.
  const Case cases[] = {
      {1990, 1, 1, 1},   {2024, 5, 6, 1},  {2024, 1, 1, 1},   {2000, 2, 29, 2},
      {2000, 3, 1, 3},   {1900, 2, 28, 3}, {1900, 3, 1, 4},   {2023, 12, 31, 0},
      {1999, 12, 31, 5}, {2100, 3, 1, 1},  {1989, 12, 31, 0}, {2024, 6, 1, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayOfWeek(c.y, c.m, c.d), c.w) << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(DateTimeText, WholeLine) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* text;
  };
  // Before "9:05:09" stand two spaces, the separator and the clock's padding; before "12:00:05"
  // only the separator.
  const Case cases[] = {
      {1990, 1, 1, 21, 5, 9, "Mon, Jan 1, 1990,  9:05:09 pm "},
      {2024, 5, 6, 9, 5, 9, "Mon, May 6, 2024,  9:05:09 am "},
      {2023, 12, 31, 0, 0, 5, "Sun, Dec 31, 2023, 12:00:05 am "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeText(c.y, c.mo, c.d, c.h, c.mi, c.s), c.text);
  }
}

}  // namespace
}  // namespace feldor
