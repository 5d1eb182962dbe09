// Every place of the program and the function that runs it. Each returns the next place.
#pragma once

#include "shell/program.h"

namespace feldor {

Place RunMainMenu(Program& p);
Place RunUtilitiesMenu(Program& p);
Place RunColourSetup(Program& p);
Place RunDirectoryListing(Program& p);
Place RunHelpPage(Program& p);
Place RunFeaturesPage(Program& p);
Place RunExitScreen(Program& p);
Place RunSourcePrompt(Program& p);
Place RunCutIntoPieces(Program& p);
Place RunCutByLines(Program& p);
Place RunCutBySize(Program& p);
Place RunCutOnPhrase(Program& p);
Place RunInspectAndSave(Program& p);
Place RunBinaryCut(Program& p);
Place RunAsciiCheck(Program& p);

}  // namespace feldor
