// The colour set-up screen (Alt+C on either menu): F and B step the foreground and background
// colours round, K goes back to the menu it came from.
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

Place RunColourSetup(Program& p) {
  for (;;) {
    Cls(p);
    FrameBox(p, 12, 60, 3, 2);
    Locate(p, 13, 14);
    CursorOff(p);
    PrintLine(p, "Press F for Foreground, B for Background, or K for oKay");
    PrintLineAt(p, 15, 14, "Values =");
    PrintLineAt(p, 15, 29, PrintedWhole(p.colours.Foreground));
    PrintLineAt(p, 15, 47, PrintedWhole(p.colours.Background));
    const Key& key = KeyWait(p, CursorMode::kUnchanged);
    if (key == "K") return p.CurrentMenu == 1 ? Place::kMainMenu : Place::kUtilitiesMenu;
    if (key == "F" && ++p.colours.Foreground > 15) p.colours.Foreground = 0;
    if (key == "B" && ++p.colours.Background > 7) p.colours.Background = 0;
    // The whole screen is cleared again in the new colours.
    ApplyColours(p);
  }
}

}  // namespace feldor
