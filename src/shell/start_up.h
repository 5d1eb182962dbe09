// Start-up and the one way out of the program.
#pragma once

#include "shell/program.h"

namespace feldor {

// Sets the colours (monochrome test, then the command line's colour pair), checks the date
// and returns the first place: the main menu, or kEnd after the date message.
Place StartUp(Program& p);

// The empty closing frame, the cursor at (23, 1), and the end of the program.
Place ProgramEnd(Program& p);

}  // namespace feldor
