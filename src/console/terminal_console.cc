// Placeholder until this piece is written.
#include "console/terminal_console.h"
namespace feldor {
std::unique_ptr<Console> OpenTerminalConsole(std::string& error) { error = "not yet"; return nullptr; }
}  // namespace feldor
