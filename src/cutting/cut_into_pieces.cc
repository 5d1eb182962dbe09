// Placeholder until this piece is written.
#include "shell/operations.h"
namespace feldor {
Place RunCutIntoPieces(Program&) { return Place::kMainMenu; }
}  // namespace feldor
