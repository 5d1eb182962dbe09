// Not in the program yet: no menu key leads here, and the error trap's resume points that name
// it come back to the menu.
#include "shell/program.h"

namespace feldor {

Place RunExtractLines(Program&) { return Place::kUtilitiesMenu; }

}  // namespace feldor
