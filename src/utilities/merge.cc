// Not in the program yet: no menu key leads here, and the error trap's resume points that name
// it come back to the menu.
#include "shell/program.h"

namespace feldor {

Place RunMerge(Program&) { return Place::kMainMenu; }

}  // namespace feldor
