// AsciiCheck, utilities key C: asks for a file name, runs the ASCII-or-binary test on it and
// shows the verdict; a name followed by "/%" (or "/ %") also shows the share of characters above
// 127.
#include <string>

#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/file_type.h"

namespace feldor {

Place RunAsciiCheck(Program& p) {
  Cls(p);
  PrintLineAt(p, 9, 28, "ASCII or BINARY file Check");
  std::string test_name = AskName(p, {.top = 11, .prompt_row = 12, .prompt = "Enter File name: "});
  if (test_name.empty()) return Place::kUtilitiesMenu;

  bool show_share = false;
  std::size_t option = test_name.find("/%");
  if (option == std::string::npos) option = test_name.find("/ %");
  if (option != std::string::npos) {
    test_name.resize(option);
    show_share = true;
  }

  CursorOff(p);
  // Clear, so that a name that cannot be opened brings this screen back.
  p.QuietTest = false;
  FileTypeCounts counts = FileTypeTest(p, test_name);

  FrameBox(p, 18, 60, 1, 1);
  CursorOff(p);
  PrintLineAt(p, 19, 12, "The file appears to be " + std::string(KindName(p.file_kind)));
  if (show_share) {
    // A file with nothing to examine has a share of 0.
    std::int64_t share = counts.chars == 0 ? 0 : counts.high * 100 / counts.chars;
    PrintAt(p, 19, 42, ",");
    Print(p, PrintedWhole(share));
    Print(p, "% of");
    Print(p, PrintedWhole(counts.chars));
    PrintLine(p, "were HASCII.");
  }
  TimedPause(p);
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
