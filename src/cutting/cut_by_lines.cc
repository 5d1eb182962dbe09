// CutByLines, main-menu key L: cuts the source into pieces of a number of lines. Method S
// gives every piece the same number of lines (the cutting loop, counting lines); method D lets
// the user type a line count for each of up to 20 files and copies them itself, then goes to
// the utilities menu.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "cutting/cutting_loop.h"
#include "prompts/output_namer.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/text_file.h"

namespace feldor {
namespace {

constexpr int kMostFiles = 20;
constexpr char kCheckMark = static_cast<char>(251);

Place DifferentLineCounts(Program& p) {
  Cls(p);
  PrintLineAt(p, 2, 15, "EACH file created can have a DIFFERENT number of lines");
  FrameBox(p, 3, 70, 20, 2);
  const std::int64_t line_count = p.SourceLines;
  std::array<std::int64_t, kMostFiles + 1> counts{};  // counts[1..20]
  std::int64_t lines_left = line_count;
  std::string plural = "s";
  PrintAt(p, 25, 2,
          "Press [ENTER] when finished.  Remaining lines will go into Last File created.");
  int files = 1;
  for (int i = 1;; ++i) {
    PrintLineAt(p, i + 4, 7, "You have" + PrintedWhole(lines_left) + "line" + plural + " left.");
    PrintAt(p, i + 4, 33, "  How many lines to make file#" + PrintedWhole(i) + "? ");
    double typed = std::floor(ReadNumber(CommasAsBlanks(LineEntry(p))));
    std::int64_t n = lines_left;
    // Compared as doubles first, so that a huge reply cannot overflow the whole number.
    if (typed >= 1 && typed < static_cast<double>(lines_left)) n = static_cast<std::int64_t>(typed);
    lines_left -= n;
    plural = lines_left > 1 ? "s" : "";
    counts[i] = n;
    if (lines_left == 0 || i == kMostFiles) {
      files = i;
      break;
    }
  }
  // The last file takes whatever the others leave (it matters when the entry stopped at 20).
  std::int64_t given = 0;
  for (int i = 1; i < files; ++i) given += counts[i];
  counts[files] = line_count - given;

  TextReader source(p.fs, p.SourceName, Statement::kCutOpenSource, Statement::kCutReadLine);
  // The counts add up to the line count, so one round normally uses up the source; a source
  // that grew since it was counted goes round again, appending, and loses nothing.
  while (!source.AtEnd()) {
    for (int i = 1; i <= files && !source.AtEnd(); ++i) {
      TextWriter piece(p.fs, NumberedName(p.OutputBase, i), TextWriter::Mode::kAppend,
                       Statement::kCutOpenPiece, Statement::kCutWritePiece,
                       Statement::kCutClosePiece);
      PrintAt(p, i + 4, 66, std::string(1, kCheckMark));
      std::int64_t written = 0;
      do {
        source.CopyLine(source.NextLine(), piece);
        ++written;
      } while (written < counts[i] && !source.AtEnd());
      piece.Close();
    }
  }
  source.Close();
  return Place::kUtilitiesMenu;
}

}  // namespace

Place RunCutByLines(Program& p) {
  Cls(p);
  FrameBox(p, 6, 60, 1, 1);
  PrintLineAt(p, 4, 24, "L = #Lines to be in each new file");
  ShowSourceSize(p, 7);
  FrameBox(p, 10, 60, 1, 1);
  PrintLineAt(p, 11, 12, p.SourceName + " has" + PrintedWhole(p.SourceLines) + "lines.");
  FrameBox(p, 14, 60, 7, 1);
  PrintLineAt(p, 15, 12, "You can make all files have the same number of lines");
  PrintLineAt(p, 16, 12, "or you can have individual numbers for each file.");
  PrintLineAt(p, 18, 26, "S = Same number of Lines for each file");
  PrintLineAt(p, 19, 26, "D = Different numbers for different files");
  PrintAt(p, 20, 12, "Your choice : ");
  if (KeyWait(p, CursorMode::kUnchanged) != "S") return DifferentLineCounts(p);

  PrintAt(p, 21, 12, "How many lines per file (min. 25) : ");
  double lines_per_file = std::floor(ReadNumber(CommasAsBlanks(LineEntry(p))));
  if (lines_per_file == 0) return Place::kMainMenu;
  if (!(lines_per_file >= 25)) {
    ErrorBeep(p);
    return Place::kCutByLines;
  }
  PrintLineAt(p, 20, 26, "S");
  CutText(p, PieceRule::Lines(lines_per_file));
  return Place::kMainMenu;
}

}  // namespace feldor
