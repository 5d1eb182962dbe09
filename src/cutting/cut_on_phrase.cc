// CutOnPhrase, main-menu key W: starts a new piece at every line that contains a typed
// phrase; the matching line opens the new piece or, if the user says no, is dropped.
#include "cutting/cutting_loop.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

Place RunCutOnPhrase(Program& p) {
  Cls(p);
  FrameBox(p, 3, 60, 3, 1);
  PrintLineAt(p, 1, 17, "W = Whenever a phrase occurs, new file is made");
  ShowSourceSize(p, 5);
  FrameBox(p, 10, 60, 3, 1);
  PrintAt(p, 12, 12, "Look for What Text? ");
  std::string phrase = QuotedEntry(p, 12, 32, 39);
  if (phrase.empty()) return Place::kMainMenu;
  FrameBox(p, 17, 60, 3, 1);
  PrintAt(p, 19, 12, "Save the line containing the above text? (Y/n) ");
  std::string reply = LineEntry(p);
  bool keep = !(reply == "N" || reply == "n");
  CutText(p, PieceRule::Phrase(std::move(phrase), keep));
  return Place::kMainMenu;
}

}  // namespace feldor
