#include "cutting/cutting_loop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "prompts/output_namer.h"
#include "shell/numbers.h"
#include "shell/routines.h"
#include "text/phrase_pass.h"
#include "text/text_file.h"

namespace feldor {

PieceRule PieceRule::Bytes(double target, double piece_limit) {
  PieceRule rule;
  rule.tally = Tally::kBytes;
  rule.target = target;
  rule.piece_limit = piece_limit;
  return rule;
}

PieceRule PieceRule::Lines(double lines_per_piece) {
  PieceRule rule;
  rule.tally = Tally::kLines;
  rule.target = lines_per_piece;
  return rule;
}

PieceRule PieceRule::Phrase(std::string phrase, bool keep_matching_line) {
  PieceRule rule;
  rule.tally = Tally::kPhrase;
  rule.phrase = std::move(phrase);
  rule.keep_matching_line = keep_matching_line;
  return rule;
}

void ShowSourceSize(Program& p, int row) {
  PrintLineAt(p, row, 12, p.SourceName + " is " + PrintedWhole(p.SourceSize) + "bytes.");
}

namespace {

// The piece rules as small value types, so that the loop below is compiled once per rule with
// the test inlined: the loop runs once per line of files of many gigabytes. The two tallies
// also say how many plain lines (see TextReader::TakePlainLines) the piece still takes before
// its rule would close it, so that those lines go over in one block.

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// The largest tally t for which `static_cast<double>(t) > target` is false: the fullest a
// piece can be and stay open, by the very comparison the rules make.
std::int64_t LargestOpenTally(double target) {
  if (std::isnan(target) || target >= 0x1p63) return kNoLimit;
  if (target < 0) return -1;  // no tally, never negative, stays open
  auto tally = static_cast<std::int64_t>(std::floor(target));
  // Above 2^53 neighbouring whole numbers meet in one double: the next may still compare
  // as not greater.
  while (tally < kNoLimit && !(static_cast<double>(tally + 1) > target)) ++tally;
  return tally;
}

struct Room {
  std::int64_t lines;
  std::int64_t bytes;
};

class ByteTally {
 public:
  static constexpr bool kTakesPlainLines = true;
  explicit ByteTally(const PieceRule& rule)
      : target_(rule.target),
        limit_(rule.piece_limit),
        largest_(LargestOpenTally(target_)),
        line_end_(static_cast<std::int64_t>(LineEnd().size())) {}
  // Pieces of a few bytes get a buffer of about their size: a cut into a hundred thousand
  // pieces would otherwise set up a large buffer for each. Longer lines still go out whole.
  std::size_t WriterBuffer() const {
    constexpr double kSmallest = 4096;
    constexpr auto kLargest = static_cast<double>(TextWriter::kDefaultBuffer);
    return static_cast<std::size_t>(std::clamp(target_ + 2, kSmallest, kLargest));
  }
  void StartPiece() { tally_ = 0; }
  // The held-back line goes first into the new piece.
  bool KeepsPending() const { return true; }
  void Count(const TextLine& line) { tally_ += line.length + line_end_; }
  bool Opens(const TextLine& line, std::int64_t piece, TextReader&) {
    Count(line);
    return static_cast<double>(tally_) > target_ && static_cast<double>(piece) < limit_;
  }
  Room RoomLeft(std::int64_t piece) const {
    // The last piece takes every line.
    if (!(static_cast<double>(piece) < limit_)) return {kNoLimit, kNoLimit};
    return {kNoLimit, largest_ - tally_};
  }
  // Plain lines count their bytes in the file: each is its length plus its line end there.
  void Add(const TextReader::PlainRun& run) {
    tally_ += static_cast<std::int64_t>(run.bytes.size());
  }

 private:
  double target_;
  double limit_;
  std::int64_t largest_;
  std::int64_t line_end_;  // the bytes of the line end each line is written with
  std::int64_t tally_ = 0;
};

class LineTally {
 public:
  static constexpr bool kTakesPlainLines = true;
  explicit LineTally(const PieceRule& rule)
      : target_(rule.target), largest_(LargestOpenTally(target_)) {}
  std::size_t WriterBuffer() const { return TextWriter::kDefaultBuffer; }
  void StartPiece() { tally_ = 0; }
  bool KeepsPending() const { return true; }
  void Count(const TextLine&) { ++tally_; }
  bool Opens(const TextLine&, std::int64_t, TextReader&) {
    ++tally_;
    return static_cast<double>(tally_) > target_;
  }
  Room RoomLeft(std::int64_t) const { return {largest_ - tally_, kNoLimit}; }
  void Add(const TextReader::PlainRun& run) { tally_ += run.lines; }

 private:
  double target_;
  std::int64_t largest_;
  std::int64_t tally_ = 0;
};

class PhraseMatch {
 public:
  // Every line is searched.
  static constexpr bool kTakesPlainLines = false;
  explicit PhraseMatch(const PieceRule& rule)
      : finder_(rule.phrase), keep_(rule.keep_matching_line) {}
  std::size_t WriterBuffer() const { return TextWriter::kDefaultBuffer; }
  void StartPiece() {}
  bool KeepsPending() const { return keep_; }
  void Count(const TextLine&) {}
  bool Opens(const TextLine& line, std::int64_t, TextReader& source) {
    return FirstPlaceInLine(source, line, finder_) >= 0;
  }

 private:
  PhraseFinder finder_;
  bool keep_;
};

template <class Rule>
void CuttingLoop(Program& p, Rule rule, std::size_t reader_buffer) {
  TextReader source(p.fs, p.SourceName, Statement::kCutOpenSource, Statement::kCutReadLine,
                    reader_buffer);
  // The line that opened the current piece. Its head is a view into the reader, which stays
  // valid because nothing is read between holding it back and writing it; the rest of a long
  // line is read again from its place in the file.
  TextLine pending;
  bool has_pending = false;
  for (std::int64_t piece_number = 1;; ++piece_number) {
    TextWriter piece(p.fs, NumberedName(p.OutputBase, piece_number), TextWriter::Mode::kAppend,
                     Statement::kCutOpenPiece, Statement::kCutWritePiece, Statement::kCutClosePiece,
                     rule.WriterBuffer());
    rule.StartPiece();
    if (has_pending) {
      if (rule.KeepsPending()) {
        source.CopyLine(pending, piece);
        rule.Count(pending);
      }
      has_pending = false;
    }
    for (;;) {
      if (source.AtEnd()) {
        piece.Close();
        source.Close();
        return;
      }
      if constexpr (Rule::kTakesPlainLines) {
        const Room room = rule.RoomLeft(piece_number);
        const TextReader::PlainRun run = source.TakePlainLines(room.lines, room.bytes);
        if (run.lines > 0) {
          piece.Write(run.bytes);
          rule.Add(run);
          continue;
        }
      }
      const TextLine line = source.NextLine();
      if (rule.Opens(line, piece_number, source)) {
        pending = line;
        has_pending = true;
        break;
      }
      source.CopyLine(line, piece);
    }
    piece.Close();
  }
}

}  // namespace

void CutText(Program& p, const PieceRule& rule, std::size_t reader_buffer) {
  switch (rule.tally) {
    case PieceRule::Tally::kBytes: CuttingLoop(p, ByteTally(rule), reader_buffer); return;
    case PieceRule::Tally::kLines: CuttingLoop(p, LineTally(rule), reader_buffer); return;
    case PieceRule::Tally::kPhrase: CuttingLoop(p, PhraseMatch(rule), reader_buffer); return;
  }
}

}  // namespace feldor
