#include "cutting/cutting_loop.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "files/text_file.h"
#include "shell/numbers.h"
#include "shell/routines.h"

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

std::string PieceName(const std::string& output_base, std::int64_t number) {
  return output_base + std::to_string(number);
}

void ShowSourceSize(Program& p, int row) {
  PrintLineAt(p, row, 12, p.SourceName + " is " + PrintedWhole(p.SourceSize) + "bytes.");
}

namespace {

// The piece rules as small value types, so that the loop below is compiled once per rule with
// the test inlined: the loop runs once per line of files of many gigabytes.

class ByteTally {
 public:
  explicit ByteTally(const PieceRule& rule) : target_(rule.target), limit_(rule.piece_limit) {}
  void StartPiece() { tally_ = 0; }
  // The held-back line goes first into the new piece.
  bool KeepsPending() const { return true; }
  void Count(std::string_view line) { tally_ += static_cast<std::int64_t>(line.size()) + 2; }
  bool Opens(std::string_view line, std::int64_t piece) {
    Count(line);
    return static_cast<double>(tally_) > target_ && static_cast<double>(piece) < limit_;
  }

 private:
  double target_;
  double limit_;
  std::int64_t tally_ = 0;
};

class LineTally {
 public:
  explicit LineTally(const PieceRule& rule) : target_(rule.target) {}
  void StartPiece() { tally_ = 0; }
  bool KeepsPending() const { return true; }
  void Count(std::string_view) { ++tally_; }
  bool Opens(std::string_view, std::int64_t) {
    ++tally_;
    return static_cast<double>(tally_) > target_;
  }

 private:
  double target_;
  std::int64_t tally_ = 0;
};

class PhraseMatch {
 public:
  explicit PhraseMatch(const PieceRule& rule)
      : phrase_(rule.phrase), keep_(rule.keep_matching_line) {}
  void StartPiece() {}
  bool KeepsPending() const { return keep_; }
  void Count(std::string_view) {}
  bool Opens(std::string_view line, std::int64_t) {
    // An empty phrase never reaches the loop (the operation goes back to the menu), but it
    // would match every line: keep the loop sound for it too.
    if (phrase_.empty()) return true;
    if (line.size() < phrase_.size()) return false;
    return memmem(line.data(), line.size(), phrase_.data(), phrase_.size()) != nullptr;
  }

 private:
  const std::string& phrase_;
  bool keep_;
};

template <class Rule>
void CuttingLoop(Program& p, Rule rule) {
  TextReader source(p.fs, p.SourceName, Statement::kCutOpenSource, Statement::kCutReadLine);
  // The line that opened the current piece. It is a view into the reader's buffer, which
  // stays valid because nothing is read between holding it back and writing it.
  std::string_view pending;
  bool has_pending = false;
  for (std::int64_t piece_number = 1;; ++piece_number) {
    TextWriter piece(p.fs, PieceName(p.OutputBase, piece_number), TextWriter::Mode::kAppend,
                     Statement::kCutOpenPiece, Statement::kCutWritePiece,
                     Statement::kCutClosePiece);
    rule.StartPiece();
    if (has_pending) {
      if (rule.KeepsPending()) {
        piece.WriteLine(pending);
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
      std::string_view line = source.ReadLine();
      if (rule.Opens(line, piece_number)) {
        pending = line;
        has_pending = true;
        break;
      }
      piece.WriteLine(line);
    }
    piece.Close();
  }
}

}  // namespace

void CutText(Program& p, const PieceRule& rule) {
  switch (rule.tally) {
    case PieceRule::Tally::kBytes: CuttingLoop(p, ByteTally(rule)); return;
    case PieceRule::Tally::kLines: CuttingLoop(p, LineTally(rule)); return;
    case PieceRule::Tally::kPhrase: CuttingLoop(p, PhraseMatch(rule)); return;
  }
}

}  // namespace feldor
