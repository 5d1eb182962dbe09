// The utilities menu's key table and the choice a key makes in it.
//
// UtilitiesKeys holds two places per entry (upper and lower case, or a key twice), shifted by
// a leading character 255 so that place p belongs to entry p / 2; a key that is not in the
// table is entry 0. Keys are taken as read: no upper-casing, no Esc-to-Q. RunUtilitiesMenu
// (places.h) draws the menu and dispatches on the choice.
#pragma once

#include <string>

#include "console/console.h"

namespace feldor {

const std::string& UtilitiesKeys();

// The entry number of a key, 1 to 18, or 0 when the key is not in the table.
int UtilitiesMenuChoice(const Key& key);

}  // namespace feldor
