// The cutting loop shared by the four ways of cutting a text file into numbered pieces.
//
// CutText reads the source (SourceName) line by line and copies every line, followed by the
// writer's line end, into the pieces OutputBase + 1, OutputBase + 2, ... . Each piece is opened for
// appending: a piece that already exists keeps its old contents and gets the new lines after them;
// no file is ever emptied. One piece is open at a time. Before each line the loop tests for the end
// of the source; a piece is always opened before that test, so an empty source still gives piece 1.
// The only thing the operations change is the PieceRule: after each line is read it decides whether
// that line opens the next piece instead of going into the current one. Such a line is held back
// and written first into the next piece (or, for the phrase rule when the user said so, dropped).
//
// Failures (opening, reading, writing, closing) throw Failure for the error trap; every byte
// written before a failure stays in its piece. Called by the cutting operations of the main
// menu after SourcePrompt and DestinationPrompt have set the source and the output base.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "shell/program.h"
#include "text/phrase_finder.h"
#include "text/text_file.h"

namespace feldor {

struct PieceRule {
  enum class Tally {
    kBytes,   // each line counts its length plus the line end it gets in the piece
    kLines,   // each line counts 1
    kPhrase,  // no tally: a line that contains the phrase opens the next piece
  };

  Tally tally = Tally::kBytes;
  // A piece is full once its tally is greater than this.
  double target = 0;
  // The piece whose number has reached this takes every remaining line.
  double piece_limit = std::numeric_limits<double>::infinity();
  // Phrase rule: the text looked for (case-sensitive, anywhere in the line), and whether the
  // matching line is written as the first line of the piece it opens.
  std::string phrase;
  bool keep_matching_line = true;

  static PieceRule Bytes(double target,
                         double piece_limit = std::numeric_limits<double>::infinity());
  static PieceRule Lines(double lines_per_piece);
  static PieceRule Phrase(std::string phrase, bool keep_matching_line);
};

// Cuts SourceName into the pieces OutputBase + k by `rule`; returns when the source is used up.
// The source is read through a buffer of `reader_buffer` bytes (tests make it small).
void CutText(Program& p, const PieceRule& rule,
             std::size_t reader_buffer = TextReader::kDefaultBuffer);

// The row shared by the cutting screens: SourceName, " is ", SourceSize printed, "bytes.".
void ShowSourceSize(Program& p, int row);

}  // namespace feldor
