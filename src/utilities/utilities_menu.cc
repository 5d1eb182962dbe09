// The second menu: fifteen file tools, the hidden Alt keys, and the way back to the main menu.
#include "utilities/utilities_menu.h"

#include <optional>
#include <string>
#include <string_view>

#include "shell/operations.h"
#include "shell/routines.h"

namespace feldor {
namespace {

// The entries of the menu's table.
enum Choice {
  // Each value is the number of a key pair in UtilitiesKeys, counted from 1, so the two must be
  // kept in step. The order of the entries on the screen plays no part.
  kAppend = 1,
  kRename = 2,
  kFileSize = 3,
  kLineLengths = 4,
  kSearchReplace = 5,
  kExtract = 6,
  kFind = 7,
  kPrint = 8,
  kView = 9,
  kAsciiCheckChoice = 10,
  kFieldSplit = 11,
  kQuit = 12,
  kSpace = 13,
  kDataRange = 14,
  kEscape = 15,
  kGlue = 16,
  kTrim = 17,
  kRedraw = 18,
};

// Fifteen entries from row 7 end at row 21; a seventeenth would run into the prompt on row 23.
constexpr std::string_view kEntries[] = {
    "A = Append a file to another file",
    "R = Rename a file to have a NEW name",
    "G = Glue two files Next to each other, side by side",
    "H = How many Bytes in file",
    "L = Line Length test of ASCII files",
    "C = Check whether the file is ASCII or BINARY",
    "E = Extract a BASIC program from an ASCII file",
    "F = Find a word in an ASCII file",
    "V = View a File on the Monitor",
    "P = Print a File to the Printer (with optional Margin)",
    "S = Search a File to Replace a word",
    "W = When a field changes, make a new File",
    "D = Data Range must be passed to Keep record",
    "T = Trim characters from the Right side of Record",
    "Q = Quit using FELDOR",
};

void DrawMenu(Program& p) {
  Cls(p);
  CursorOn(p);
  FrameBox(p, 3, 40, 1, 2);
  p.CurrentMenu = 2;
  const std::string quote(1, kQuote);
  PrintLineAt(p, 4, 29, "More " + quote + "FELDOR" + quote + " UTILITIES");
  int row = 7;
  for (std::string_view entry : kEntries) PrintLineAt(p, row++, 20, entry);
  PrintAt(p, 23, 23, "or [ENTER] for the Previous MENU");
}

void ShowPrompt(Program& p) {
  CursorOff(p);
  PrintAt(p, 23, 7, "Your Choice: ");
  BlinkingColours(p);
  PrintLine(p, std::string(1, kArrowUp));
  NormalColours(p);
}

// Where a choice leads; none for the keys whose tools this menu does not start yet, which are
// ignored like keys outside the table.
std::optional<Place> PlaceOfChoice(int choice) {
  switch (choice) {
    case kAsciiCheckChoice: return Place::kAsciiCheck;
    case kQuit:
    case kEscape: return Place::kExitScreen;
    case kSpace: return Place::kMainMenu;
    default: return std::nullopt;
  }
}

}  // namespace

// The leading \xFF puts each pair at an odd index and the one after it, which UtilitiesMenuChoice
// relies on. The NUL is added with push_back because appending a literal would stop at it.
const std::string& UtilitiesKeys() {
  static const std::string table = [] {
    std::string t(1, '\xFF');
    t += "AaRrHhLlSsEeFfPpVvCcWwQq  Dd";
    t += "\x1B\x1B";
    t += "GgTt";
    t.push_back('\0');
    t.push_back('.');
    return t;
  }();
  return table;
}

int UtilitiesMenuChoice(const Key& key) {
  if (key.empty()) return 0;
  std::size_t at = UtilitiesKeys().find(key);
  if (at == std::string::npos) return 0;
  // "R" at 3 and "r" at 4 both give 2, as the division drops the half. The \xFF at 0 gives 0, the
  // same as a key that is not found.
  return static_cast<int>((at + 1) / 2);
}

// A break from the inner loop draws the whole menu again; a continue only repeats the prompt and
// waits for the next key.
Place RunUtilitiesMenu(Program& p) {
  for (;;) {
    DrawMenu(p);
    for (;;) {
      ShowPrompt(p);
      p.KeyCode = p.console.WaitKey();
      const Key& key = p.KeyCode;
      if (key == keys::Char(keys::kEnter)) return Place::kMainMenu;
      // The Alt keys are tested before the table, so one that also matched there would still be
      // handled here.
      if (keys::IsExtended(key, keys::kScanAltC)) return Place::kColourSetup;
      if (keys::IsExtended(key, keys::kScanAltS)) {
        RunCommandShell(p);
        break;
      }
      if (keys::IsExtended(key, keys::kScanAltZ)) {
        Cls(p);
        // The screen stays blank until some key is pressed; that key is dropped and does not count
        // as a choice.
        p.console.WaitKey();
        break;
      }
      int choice = UtilitiesMenuChoice(key);
      if (choice == kRedraw) {
        p.MenuChoice = choice;
        CursorOn(p);
        break;
      }
      std::optional<Place> place = PlaceOfChoice(choice);
      // MenuChoice is set only after this test, so an ignored key leaves the earlier choice in
      // place, although KeyCode has already changed.
      if (!place) continue;
      p.MenuChoice = choice;
      // ShowPrompt switched the cursor off, so it is switched on again before the next screen
      // takes over.
      CursorOn(p);
      return *place;
    }
  }
}

}  // namespace feldor
