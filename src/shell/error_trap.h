// The error trap: what the user sees after a failure, and where the program goes next.
//
// One ordered rule table (error_trap.cc) decides, first match wins, from the failing
// statement, the error number and QuietTest. A rule whose resume point is the step after an
// existence probe means "the name is free": ExistenceProbe (prompts/name_screens.h) asks for that
// and goes on.
#pragma once

#include "shell/failure.h"
#include "shell/program.h"

namespace feldor {

// Runs the action of the first matching rule (messages, tones, pauses, the error-code screen)
// and returns the place to resume at.
Place ErrorTrap(Program& p, const Failure& failure);

// True when a rule catches this failure and resumes at the step after the probe.
bool TrapResumesAfterProbe(const Program& p, const Failure& failure);

}  // namespace feldor
