// What the two menus share: the choice prompt, the lookup of a key in a menu's key table, and
// the hidden keys (Alt+C colour set-up, Alt+S the command shell, Alt+Z the blank screen).
//
// A key table holds two places per entry (upper and lower case, or a key twice), shifted by a
// leading character 255 so that place p (counting from 1) belongs to entry p / 2; a key that is
// not in the table is entry 0. Called by the main menu and the utilities menu only.
#pragma once

#include <string_view>

#include "shell/program.h"

namespace feldor {

// The entry number of a key in a key table, or 0.
int MenuEntry(std::string_view key_table, const Key& key);

// "Your Choice: " at (row, 7) with the cursor off, then the arrow in the blinking colours, and
// the normal colours again. `line_end` ends the screen line after the arrow.
void ChoicePrompt(Program& p, int row, bool line_end);

// Runs a hidden key of the menus: Alt+C asks for the colour set-up (kColourSetup), Alt+S runs
// the command shell and Alt+Z blanks the screen until a key (in black when `blank_in_black`,
// the colours restored after), both ending with the menu drawn again (`menu`). Returns kEnd
// for any other key.
Place RunHiddenKey(Program& p, const Key& key, Place menu, bool blank_in_black);

}  // namespace feldor
