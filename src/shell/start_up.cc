#include "shell/start_up.h"

#include <ctime>

#include "shell/numbers.h"
#include "shell/routines.h"

namespace feldor {

namespace {

// The colours of the command line's pair "FOREGROUND,BACKGROUND": each number is read by the
// leading-number rule, and a pair outside 0-15 on 0-7 gives bright white on blue.
ScreenColours CommandLineColours(const std::string& command_line) {
  std::size_t comma = command_line.find(',');
  double foreground = ReadNumber(command_line);
  double background = ReadNumber(std::string_view(command_line).substr(comma + 1));
  if (foreground < 0 || foreground > 15 || background < 0 || background > 7) return {15, 1};
  return {static_cast<int>(RoundHalfEven(foreground)), static_cast<int>(RoundHalfEven(background))};
}

int LocalYear(Program& p) {
  std::time_t now = Clock::to_time_t(p.console.Now());
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace

Place StartUp(Program& p) {
  p.colours = p.console.IsMonochrome() ? ScreenColours{7, 0} : ScreenColours{15, 1};
  if (p.command_line.find(',') != std::string::npos) {
    p.colours = CommandLineColours(p.command_line);
  }
  ApplyColours(p);
  if (LocalYear(p) < 1990) {
    Cls(p);
    PrintLineAt(p, 12, 2,
                "Please reset your DATE and TIME correctly.  It is essential when making files.");
    return ProgramEnd(p);
  }
  return Place::kMainMenu;
}

Place ProgramEnd(Program& p) {
  FrameBox(p, 16, 50, 1, 2);
  Locate(p, 23, 1);
  CursorOn(p);
  return Place::kEnd;
}

}  // namespace feldor
