// Placeholder until this piece is written.
#include "shell/operations.h"
namespace feldor {
Place RunCutByLines(Program&) { return Place::kMainMenu; }
}  // namespace feldor
