/*
 * Runs the program as a chain of places: StartUp gives the first, RunPlace runs one and returns
 * the next, and kEnd stops the loop. A Failure thrown while a place runs goes to ErrorTrap, whose
 * answer becomes the next place, so the loop can go on after an error.
 */
#include "shell/place_loop.h"

#include "shell/error_trap.h"
#include "shell/operations.h"
#include "shell/start_up.h"

namespace feldor {

Place RunPlace(Program& p, Place place) {
  switch (place) {
    case Place::kMainMenu: return RunMainMenu(p);
    case Place::kUtilitiesMenu: return RunUtilitiesMenu(p);
    case Place::kColourSetup: return RunColourSetup(p);
    case Place::kDirectoryListing: return RunDirectoryListing(p);
    case Place::kHelpPage: return RunHelpPage(p);
    case Place::kFeaturesPage: return RunFeaturesPage(p);
    case Place::kExitScreen: return RunExitScreen(p);
    case Place::kSourcePrompt: return RunSourcePrompt(p);
    case Place::kCutIntoPieces: return RunCutIntoPieces(p);
    case Place::kCutByLines: return RunCutByLines(p);
    case Place::kCutBySize: return RunCutBySize(p);
    case Place::kCutOnPhrase: return RunCutOnPhrase(p);
    case Place::kInspectAndSave: return RunInspectAndSave(p);
    case Place::kBinaryCut: return RunBinaryCut(p);
    case Place::kAsciiCheck: return RunAsciiCheck(p);
    // RunProgram tests for kEnd before it dispatches, so this case serves a direct call.
    case Place::kEnd: return Place::kEnd;
    // Operations that are not in the program yet: their menu stands in for them.
    case Place::kGlue:
    case Place::kTrim:
    case Place::kDataRange:
    case Place::kDataRangeReport:
    case Place::kPrint:
    case Place::kExtractLines: return RunUtilitiesMenu(p);
  }
  return Place::kMainMenu;
}

void RunProgram(Program& p) {
  Place place = StartUp(p);
  while (place != Place::kEnd) {
    try {
      place = RunPlace(p, place);
    } catch (const Failure& failure) {
      // A handler is not covered by its own try block, so a Failure thrown by ErrorTrap itself
      // would leave RunProgram.
      place = ErrorTrap(p, failure);
    }
  }
}

}  // namespace feldor
