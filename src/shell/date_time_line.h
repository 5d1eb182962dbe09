// The main menu's live date-and-time line, "Mon, Jan 1, 1990,  9:05:09 pm ".
//
// DayOfWeek and ClockText are the two pieces the line is made of; DateTimeText builds the
// whole line from a calendar date and a time of day, and DateTimeLine prints it at the cursor
// for the console's current local time. The main menu prints it on its page and reprints it on
// every empty look at the keyboard.
#pragma once

#include <string>

#include "shell/program.h"

namespace feldor {

// 0 Sunday ... 6 Saturday, for a date of the Gregorian calendar.
int DayOfWeek(int year, int month, int day);

// The time of day on a 12-hour clock, right-aligned in 8 and followed by " am" or " pm":
// 00:00:05 gives "12:00:05 am", 13:05:09 gives " 1:05:09 pm".
std::string ClockText(int hour, int minute, int second);

// The whole line, its final space included.
std::string DateTimeText(int year, int month, int day, int hour, int minute, int second);

// Prints the line at the cursor (no line end) for the console's clock in local time.
void DateTimeLine(Program& p);

}  // namespace feldor
