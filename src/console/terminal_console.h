// The terminal console: the 80x25 screen drawn through curses on a real terminal.
//
// The page stands at the top left of the terminal, code page 437 shown as its Unicode glyphs
// on a UTF-8 terminal (ASCII stand-ins on others), PC colours as curses colour pairs. Only the
// cells that changed since the last Present are sent. Keys come back as PC keys; every wait
// blocks in the operating system. A window smaller than 80x25 shows a request for a larger one
// until it grows. The terminal stays on its main screen, so the program's last page remains in
// view when it ends, and the terminal's modes are given back however the program ends: Finish,
// an interrupt, a hang-up, a termination request or a crash. main() opens it once.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"

namespace feldor {

// Takes over the terminal. Returns null with a message in `error` when that is not possible.
std::unique_ptr<Console> OpenTerminalConsole(std::string& error);

}  // namespace feldor
