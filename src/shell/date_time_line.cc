/*
 * Builds the date and time text from the console's clock in local time, with the weekday
 * calculated from the date and the hour shown on a 12-hour clock.
 */
#include "shell/date_time_line.h"

#include <cstdio>
#include <ctime>

#include "shell/numbers.h"
#include "shell/routines.h"

namespace feldor {

// Gives 0 for Sunday to 6 for Saturday, the order of kDays. For 1 January 2000, month 13 of 1999,
// the sum is 2519, which leaves 6.
int DayOfWeek(int year, int month, int day) {
  // January and February count as months 13 and 14 of the year before.
  int m = month;
  int y = year;
  if (month <= 2) {
    m = month + 12;
    y = year - 1;
  }
  return (day + 2 * m + (3 * (m + 1)) / 5 + y + y / 4 - y / 100 + y / 400 + 1) % 7;
}

std::string ClockText(int hour, int minute, int second) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
  std::string t = text;
  if (hour > 12) t = std::to_string(hour - 12) + t.substr(2);
  t = "  " + t;
  // Keeps the width at 8: hour 13 gives " 1:05:09".
  t = t.substr(t.size() - 8);
  const char* suffix = hour < 12 ? "am" : "pm";
  // Midnight must be handled before the leading zero is blanked, or "00" would become " 0" instead
  // of "12".
  if (t.starts_with("00")) t.replace(0, 2, "12");
  if (t.starts_with("0")) t[0] = ' ';
  return t + " " + suffix;
}

std::string DateTimeText(int year, int month, int day, int hour, int minute, int second) {
  static constexpr char kDays[] = "SunMonTueWedThuFriSat";
  static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int w = DayOfWeek(year, month, day);
  std::string line(kDays + 3 * w, 3);
  line += ", ";
  line.append(kMonths + 3 * (month - 1), 3);
  line += WholeText(day);
  line += ",";
  line += WholeText(year);
  line += ", ";
  line += ClockText(hour, minute, second);
  line += " ";
  return line;
}

void DateTimeLine(Program& p) {
  std::time_t now = Clock::to_time_t(p.console.Now());
  std::tm local{};
  localtime_r(&now, &local);
  Print(p, DateTimeText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec));
}

}  // namespace feldor
