// The terminal console: the 80x25 screen drawn through curses on a real terminal.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

namespace feldor {

// Takes over the terminal. Returns null with a message in `error` when that is not possible.
std::unique_ptr<Console> OpenTerminalConsole(std::string& error);

}  // namespace feldor
