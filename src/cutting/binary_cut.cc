// Placeholder until this piece is written.
#include "shell/operations.h"
namespace feldor {
Place RunBinaryCut(Program&) { return Place::kMainMenu; }
}  // namespace feldor
