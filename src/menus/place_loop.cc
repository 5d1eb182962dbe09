#include "menus/place_loop.h"

#include "shell/error_trap.h"
#include "shell/run_facts.h"
#include "shell/start_up.h"

namespace feldor {

Place RunPlace(Program& p, Place place) {
  switch (place) {
// Makes one case per listed place, so each needs a matching Run function.
#define FELDOR_PLACE_CASE(name, menu, entry, entry2) \
  case Place::k##name: return Run##name(p);
    FELDOR_PLACES(FELDOR_PLACE_CASE)
#undef FELDOR_PLACE_CASE
    case Place::kEnd: return Place::kEnd;
  }
  return Place::kMainMenu;
}

namespace {

bool IsMenu(Place place) { return place == Place::kMainMenu || place == Place::kUtilitiesMenu; }

}  // namespace

void RunProgram(Program& p) {
  Place place = StartUp(p);
  // The latest place since a menu that can write files: its result line is shown when a menu
  // comes again (kEnd for none). The facts of a run are gathered from its first place on, the
  // places the error trap resumes at included.
  Place ran = Place::kEnd;
  bool at_menu = true;
  while (place != Place::kEnd) {
    if (IsMenu(place)) {
      if (p.run != nullptr && ran != Place::kEnd) p.console.ShowResult(ResultLine(ran, *p.run));
      ran = Place::kEnd;
      at_menu = true;
    } else {
      if (at_menu && p.run != nullptr) *p.run = RunFacts{};
      at_menu = false;
      if (TellsResult(place)) ran = place;
    }
    try {
      place = RunPlace(p, place);
    } catch (const Failure& failure) {
      place = ErrorTrap(p, failure);
    }
  }
}

}  // namespace feldor
