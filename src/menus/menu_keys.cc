/*
 * Turns keys into menu entries and draws the prompt for both menus; hidden keys either name a
 * place or do their work here before the menu is drawn again.
 */
#include "menus/menu_keys.h"

#include <string>

#include "shell/routines.h"

namespace feldor {

int MenuEntry(std::string_view key_table, const Key& key) {
  if (key.empty()) return 0;
  std::size_t at = key_table.find(key);
  if (at == std::string_view::npos) return 0;
  // With A and a at indexes 1 and 2, (1 + 1) / 2 and (2 + 1) / 2 both give entry 1.
  return static_cast<int>((at + 1) / 2);
}

void ChoicePrompt(Program& p, int row, bool line_end) {
  CursorOff(p);
  PrintAt(p, row, 7, "Your Choice: ");
  BlinkingColours(p);
  const std::string arrow(1, kArrowUp);
  if (line_end) {
    PrintLine(p, arrow);
  } else {
    Print(p, arrow);
  }
  NormalColours(p);
}

Place RunHiddenKey(Program& p, const Key& key, Place menu, bool blank_in_black) {
  if (keys::IsExtended(key, keys::kScanAltC)) return Place::kColourSetup;
  if (keys::IsExtended(key, keys::kScanAltS)) {
    RunCommandShell(p);
    return menu;
  }
  if (keys::IsExtended(key, keys::kScanAltZ)) {
    // Black is set before Cls so that the clear itself uses it.
    if (blank_in_black) Colour(p, 0, 0);
    Cls(p);
    p.console.WaitKey();
    if (blank_in_black) ApplyColours(p);
    return menu;
  }
  return Place::kEnd;
}

}  // namespace feldor
