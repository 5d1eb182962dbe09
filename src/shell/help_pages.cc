// Placeholder until this piece is written.
#include "shell/operations.h"
namespace feldor {
Place RunHelpPage(Program&) { return Place::kMainMenu; }
Place RunFeaturesPage(Program&) { return Place::kMainMenu; }
Place RunExitScreen(Program&) { return Place::kMainMenu; }
}  // namespace feldor
