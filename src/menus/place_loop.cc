/*
 * Runs the program as a loop in which each place returns the next one, until kEnd; a Failure
 * thrown by a place is turned into the next place by ErrorTrap.
 */
#include "menus/place_loop.h"

#include "shell/error_trap.h"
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

void RunProgram(Program& p) {
  Place place = StartUp(p);
  while (place != Place::kEnd) {
    try {
      place = RunPlace(p, place);
    } catch (const Failure& failure) {
      place = ErrorTrap(p, failure);
    }
  }
}

}  // namespace feldor
