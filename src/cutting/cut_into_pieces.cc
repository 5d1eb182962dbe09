// CutIntoPieces, main-menu key N: cuts the source into a chosen number of pieces of about the
// same size in bytes, between lines only.
#include "cutting/cutting_loop.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

Place RunCutIntoPieces(Program& p) {
  Cls(p);
  FrameBox(p, 6, 60, 3, 1);
  PrintLineAt(p, 4, 21, "N = Number of smaller files to be made");
  ShowSourceSize(p, 8);
  FrameBox(p, 13, 60, 3, 1);
  Locate(p, 15, 12);
  // The count is kept as typed, fraction included, at single precision.
  double pieces = static_cast<float>(NumericEntry(p, "Cut into How Many Pieces? [ENTER]=2 : "));
  if (pieces < 2) {
    pieces = 2;
  } else if (pieces > 999) {
    return Place::kMainMenu;
  }
  CutText(p, PieceRule::Bytes(static_cast<double>(p.SourceSize) / pieces, pieces));
  return Place::kMainMenu;
}

}  // namespace feldor
