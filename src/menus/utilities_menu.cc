// The second menu: fifteen file tools, the hidden Alt keys, and the way back to the main menu.
#include "menus/utilities_menu.h"

#include <string>
#include <string_view>

#include "menus/menu_keys.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {
namespace {

// The menu's own entries; the rest start the places of the place list.
constexpr int kQuit = 12;
constexpr int kSpace = 13;
constexpr int kEscape = 15;
constexpr int kRedraw = 18;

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

// Where a choice leads; kEnd for the keys whose tools this menu does not start yet, which are
// ignored like keys outside the table.
Place PlaceOfChoice(int choice) {
  if (choice == kQuit || choice == kEscape) return Place::kExitScreen;
  if (choice == kSpace) return Place::kMainMenu;
  return PlaceOfEntry(Menu::kUtilities, choice);
}

}  // namespace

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

int UtilitiesMenuChoice(const Key& key) { return MenuEntry(UtilitiesKeys(), key); }

Place RunUtilitiesMenu(Program& p) {
  for (;;) {
    DrawMenu(p);
    for (;;) {
      ChoicePrompt(p, 23, true);
      p.KeyCode = p.console.WaitKey();
      const Key& key = p.KeyCode;
      if (key == keys::Char(keys::kEnter)) return Place::kMainMenu;
      Place hidden = RunHiddenKey(p, key, Place::kUtilitiesMenu, false);
      if (hidden == Place::kUtilitiesMenu) break;
      if (hidden != Place::kEnd) return hidden;
      int choice = UtilitiesMenuChoice(key);
      if (choice == kRedraw) {
        p.MenuChoice = choice;
        CursorOn(p);
        break;
      }
      Place place = PlaceOfChoice(choice);
      if (place == Place::kEnd) continue;
      p.MenuChoice = choice;
      CursorOn(p);
      return place;
    }
  }
}

}  // namespace feldor
