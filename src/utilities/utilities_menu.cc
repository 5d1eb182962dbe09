// Placeholder until this piece is written.
#include "shell/operations.h"
namespace feldor {
Place RunUtilitiesMenu(Program&) { return Place::kMainMenu; }
}  // namespace feldor
