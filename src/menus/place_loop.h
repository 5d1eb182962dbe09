// The program's run: start-up, then the loop over places until ProgramEnd.
#pragma once

#include "shell/program.h"

namespace feldor {

// Start-up (colours, the error trap, the date check), then place after place; failures go to
// the error trap, which names the place to resume at. Returns when ProgramEnd has run.
void RunProgram(Program& p);

}  // namespace feldor
