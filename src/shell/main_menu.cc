// The main menu: its page with the live clock, the key loop and the hidden keys (colour
// set-up, the command-interpreter shell, the blank screen), and the dispatch of a chosen key.
#include <chrono>
#include <string_view>

#include "shell/date_time_line.h"
#include "shell/operations.h"
#include "shell/routines.h"

namespace feldor {

namespace {

// Each entry owns two consecutive places; the leading character 255 stands for entry 0.
constexpr std::string_view kMainMenuKeys =
    "\xFF"
    "HhNnLlSsWwIiMmVv\r\rQqBbFfPp  \x1B\x1B"
    "Dd";
static_assert(kMainMenuKeys.size() == 33);

// The entry number of a key: its place in the table (counting from 1) divided by 2; a key not
// in the table gives 0.
int MainMenuEntry(const Key& key) {
  if (key.empty()) return 0;
  std::size_t at = kMainMenuKeys.find(key);
  if (at == std::string_view::npos) return 0;
  return static_cast<int>((at + 1) / 2);
}

// Entries whose operations do not exist yet are ignored like keys outside the table.
bool EntryIsBuilt(int entry) { return entry != 7 && entry != 8 && entry != 13; }

void DrawPage(Program& p) {
  Cls(p);
  CursorOn(p);
  FrameBox(p, 2, 42, 6, 2);
  PrintLineAt(p, 3, 36, "\"FELDOR\"");
  PrintAt(p, 5, 21, std::string(40, '\xC4'));
  PrintLineAt(p, 6, 23, "Cuts LARGE FILES into smaller pieces");
  PrintAt(p, 7, 19, "\xCC" + std::string(42, '\xCD') + "\xB9");
  CursorOff(p);
  PrintAt(p, 8, 22, "Today is ");
  DateTimeLine(p);
  p.CurrentMenu = 1;
  static constexpr const char* kLines[] = {
      "H = Help",
      "D = Dir of filenames",
      "N = Number of smaller files to be made",
      "L = #Lines to be in each new file",
      "S = Size of each new file to be made (ie 8K)",
      "W = Whenever a phrase occurs, new file is made",
      "I = Inspect and save what you want to",
      "M = Merge one file into another file",
      "B = Binary File cut into sizes/ratios",
      "V = Vertical cuts from ASCII files",
      "P = PAD records with a Character on the right",
      "F = Features List",
      "Q = Quit using FELDOR",
  };
  int row = 10;
  for (const char* line : kLines) PrintLineAt(p, row++, 20, line);
  PrintAt(p, 24, 23, "or [ENTER] for the Next Menu");
}

void DrawPrompt(Program& p) {
  CursorOff(p);
  PrintAt(p, 24, 7, "Your Choice: ");
  BlinkingColours(p);
  Print(p, std::string(1, kArrowUp));
  NormalColours(p);
  // Where the key loop keeps the cursor while it waits.
  Locate(p, 24, 20);
}

// Waits for a key until the clock next shows a new second, so that the clock line can be
// refreshed on time without spinning; empty when none came.
Key PollKeyForClock(Program& p) {
  TimePoint now = p.console.Now();
  TimePoint next_second =
      std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1);
  return p.console.WaitKeyUntil(next_second);
}

void BlankScreen(Program& p) {
  Colour(p, 0, 0);
  Cls(p);
  p.console.WaitKey();
  ApplyColours(p);
}

Place Dispatch(Program& p, int entry) {
  CursorOn(p);
  if (entry == 16) return Place::kDirectoryListing;
  if (entry == 10 || entry == 15) return Place::kExitScreen;
  if (entry == 11) return Place::kBinaryCut;
  if (entry == 12) return Place::kFeaturesPage;
  p.PadRecords = false;
  if (entry == 1) return Place::kHelpPage;
  if (entry == 9 || entry == 14) return Place::kUtilitiesMenu;
  return Place::kSourcePrompt;  // entries 2 to 6
}

}  // namespace

Place RunMainMenu(Program& p) {
  DrawPage(p);
  DrawPrompt(p);
  for (;;) {
    p.KeyCode = PollKeyForClock(p);
    if (keys::IsExtended(p.KeyCode, keys::kScanAltC)) return Place::kColourSetup;
    Locate(p, 8, 31);
    DateTimeLine(p);
    Locate(p, 24, 20);
    CursorOff(p);
    if (p.KeyCode.empty()) continue;
    if (keys::IsExtended(p.KeyCode, keys::kScanAltS)) {
      RunCommandShell(p);
      return Place::kMainMenu;
    }
    if (keys::IsExtended(p.KeyCode, keys::kScanAltZ)) {
      BlankScreen(p);
      return Place::kMainMenu;
    }
    int entry = MainMenuEntry(p.KeyCode);
    if (!EntryIsBuilt(entry)) entry = 0;
    p.MenuChoice = entry;
    if (entry != 0) return Dispatch(p, entry);
    DrawPrompt(p);
  }
}

}  // namespace feldor
