// Placeholder until this piece is written.
#include "shell/start_up.h"
namespace feldor {
Place StartUp(Program&) { return Place::kMainMenu; }
Place ProgramEnd(Program&) { return Place::kEnd; }
}  // namespace feldor
