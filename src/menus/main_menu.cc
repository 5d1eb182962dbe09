// The main menu: its page with the live clock, the key loop and the hidden keys (colour
// set-up, the command-interpreter shell, the blank screen), and the dispatch of a chosen key.
#include <chrono>
#include <string_view>

#include "menus/menu_keys.h"
#include "shell/date_time_line.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

namespace {

// Each entry owns two consecutive places; the leading character 255 stands for entry 0.
constexpr std::string_view kMainMenuKeys =
    "\xFF"
    "HhNnLlSsWwIiMmVv\r\rQqBbFfPp  \x1B\x1B"
    "Dd";
static_assert(kMainMenuKeys.size() == 33);

// The main menu's own entries; the rest start the places of the place list.
constexpr int kEnterEntry = 9;
constexpr int kQuitEntry = 10;
constexpr int kSpaceEntry = 14;
constexpr int kEscapeEntry = 15;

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
  ChoicePrompt(p, 24, false);
  // Where the key loop keeps the cursor while it waits.
  Locate(p, 24, 20);
}

// Waits for a key until the clock next shows a new second, so that the clock line can be
// refreshed on time without spinning; empty when none came.
Key PollKeyForClock(Program& p) {
  TimePoint now = p.console.Now();
  TimePoint next_second = std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1);
  return p.console.WaitKeyUntil(next_second);
}

// Where an entry leads, tested in the menu's order; kEnd for an entry that starts nothing
// (none of the places of the list has it yet).
Place PlaceOfMainEntry(int entry) {
  if (entry == kQuitEntry || entry == kEscapeEntry) return Place::kExitScreen;
  if (entry == kEnterEntry || entry == kSpaceEntry) return Place::kUtilitiesMenu;
  Place place = PlaceOfEntry(Menu::kMain, entry);
  if (place != Place::kEnd) return place;
  if (PlaceOfEntry(Menu::kSourceMenu, entry) != Place::kEnd) return Place::kSourcePrompt;
  return Place::kEnd;
}

}  // namespace

Place RunMainMenu(Program& p) {
  DrawPage(p);
  DrawPrompt(p);
  for (;;) {
    p.KeyCode = PollKeyForClock(p);
    Place hidden = RunHiddenKey(p, p.KeyCode, Place::kMainMenu, true);
    if (hidden != Place::kEnd) return hidden;
    Locate(p, 8, 31);
    DateTimeLine(p);
    Locate(p, 24, 20);
    CursorOff(p);
    if (p.KeyCode.empty()) continue;
    int entry = MenuEntry(kMainMenuKeys, p.KeyCode);
    Place place = PlaceOfMainEntry(entry);
    if (place == Place::kEnd) {
      p.MenuChoice = 0;
      DrawPrompt(p);
      continue;
    }
    p.MenuChoice = entry;
    CursorOn(p);
    // The padding flag belongs to P alone; the listing, the quit keys, the binary cut and the
    // features page leave it as it was.
    if (place != Place::kDirectoryListing && place != Place::kExitScreen &&
        place != Place::kBinaryCut && place != Place::kFeaturesPage) {
      p.PadRecords = entry == EntryOf(Place::kVerticalCut, true);
    }
    return place;
  }
}

}  // namespace feldor
