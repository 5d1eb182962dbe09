// CutBySize, main-menu key S: cuts the source into pieces of at most a typed number of bytes
// (a K anywhere in the reply means thousands), between lines only.
#include "cutting/cutting_loop.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

Place RunCutBySize(Program& p) {
  Cls(p);
  FrameBox(p, 6, 60, 3, 1);
  PrintLineAt(p, 4, 18, "S = Size of each new file to be made (ie 8K)");
  ShowSourceSize(p, 8);
  FrameBox(p, 13, 60, 3, 1);
  PrintAt(p, 15, 12, "How Many Bytes to make each file? [ENTER]=10K ");
  std::string reply = LineEntry(p);
  if (reply.empty()) reply = "10000";
  double target = ReadNumber(CommasAsBlanks(reply));
  if (reply.find_first_of("Kk") != std::string::npos) target *= 1000;
  // Not written as target >= 10, so that a reply that is not a number at all also goes back.
  if (!(target >= 10)) return Place::kMainMenu;
  CutText(p, PieceRule::Bytes(target));
  return Place::kMainMenu;
}

}  // namespace feldor
