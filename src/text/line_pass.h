// The shared passes over the lines of text files, for every operation that reads lines and
// writes what it makes of them.
//
// LinePass opens a source (TextReader) and an output (TextWriter), hands each line in turn to
// a transform, and closes both; StepPass reads two sources in step (glue). An operation that
// only reads lines walks a TextReader itself, with ForEachLine for the plain runs. The transform is
// a template parameter, so each pass is compiled once per transform, as the cutting loop is once
// per piece rule, and the steady state allocates nothing. A transform gets the reader (for the
// whole of a long line: LineBytes, CopyLine and the like), the line and the writer, writes what it
// makes and returns whether the pass goes on; returning false stops it before the next line is
// read.
//
// A transform may also take plain lines (TextReader::TakePlainLines) a block at a time, which
// is much faster on files of short lines: a block holds whole lines as the file holds them,
// each followed by its line end (the one the writer writes), with no CR, LF, NUL or 26 inside
// a line. For LinePass such a transform has a member
//   bool Plain(std::string_view lines, TextWriter& out)
// and for StepPass a member
//   std::size_t Plain(std::string_view left, std::string_view right, std::int64_t lines,
//                     TextWriter& out)
// which is handed the right source's next `lines` lines and at least as many of the left's,
// makes the first `lines` pairs and returns how many bytes of `left` they took. A left line
// that StepPass splits off such a block, to go with a right line that is not plain, reaches
// the per-line transform Whole(), with no place in the file.
//
// Failures (opening, reading, writing, closing) are thrown as Failure with the statements the
// specs name, for the error trap; every byte written before a failure stays in the output,
// and the files are closed as the failure leaves. The source is opened before the output.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "files/file_system.h"
#include "shell/failure.h"
#include "text/byte_masks.h"
#include "text/text_file.h"

namespace feldor {

// The number of LFs in `bytes`, 64 at a time from one mask: the line ends passed in a block
// of plain lines.
inline std::int64_t CountLineFeeds(std::string_view bytes) {
  const std::size_t blocks = bytes.size() / 64;
  std::int64_t count = blocks > 0 ? ByteCount64(bytes.data(), blocks, '\n') : 0;
  for (const char c : bytes.substr(64 * blocks)) count += c == '\n' ? 1 : 0;
  return count;
}

// A source of a pass: a typed name, the statements of its open and its reads, the reader's
// buffer (tests make it small).
struct PassSource {
  std::string name;
  Statement open;
  Statement read;
  std::size_t buffer = TextReader::kDefaultBuffer;
};

// An output of a pass: a typed name, the statements of its open, writes and close, how it is
// opened (created new, never over an existing file, unless told otherwise), the writer's buffer.
struct PassOutput {
  std::string name;
  Statement open;
  Statement write;
  Statement close;
  TextWriter::Mode mode = TextWriter::Mode::kCreateNew;
  std::size_t buffer = TextWriter::kDefaultBuffer;
};

template <class T>
concept TakesPlainLines = requires(T& t, std::string_view lines, TextWriter& out) {
  { t.Plain(lines, out) } -> std::convertible_to<bool>;
};
template <class T>
concept TakesPlainLinePairs = requires(T& t, std::string_view left, std::string_view right,
                                       std::int64_t lines, TextWriter& out) {
  { t.Plain(left, right, lines, out) } -> std::convertible_to<std::size_t>;
};

inline constexpr std::int64_t kAllPlainLines = std::numeric_limits<std::int64_t>::max();

// transform(TextReader& in, const TextLine& line, TextWriter& out) -> bool
template <class Transform>
void LinePass(FileSystem& fs, const PassSource& source, const PassOutput& output,
              Transform&& transform) {
  TextReader in(fs, source.name, source.open, source.read, source.buffer);
  TextWriter out(fs, output.name, output.mode, output.open, output.write, output.close,
                 output.buffer);
  while (!in.AtEnd()) {
    if constexpr (TakesPlainLines<std::remove_reference_t<Transform>>) {
      const TextReader::PlainRun run = in.TakePlainLines(kAllPlainLines, kAllPlainLines);
      if (run.lines > 0) {
        if (!transform.Plain(run.bytes, out)) break;
        continue;
      }
    }
    const TextLine line = in.NextLine();
    if (!transform(in, line, out)) break;
  }
  out.Close();
  in.Close();
}

// The lines one source of a StepPass had left when the other ended (0 when both ended
// together or the transform stopped the pass), and whether they were the left source's.
struct StepRest {
  std::int64_t lines = 0;
  bool left = false;
};

// Reads the two sources in step, a line of each at a time, for as long as both have lines:
// transform(TextReader& left_in, const TextLine& left, TextReader& right_in,
//           const TextLine& right, TextWriter& out) -> bool
// and, with `count_rest`, counts the lines left in the longer one (reading it to its end, so
// only for a caller that tells someone).
template <class Transform>
StepRest StepPass(FileSystem& fs, const PassSource& left_source, const PassSource& right_source,
                  const PassOutput& output, Transform&& transform, bool count_rest = true) {
  TextReader left(fs, left_source.name, left_source.open, left_source.read, left_source.buffer);
  TextReader right(fs, right_source.name, right_source.open, right_source.read,
                   right_source.buffer);
  TextWriter out(fs, output.name, output.mode, output.open, output.write, output.close,
                 output.buffer);
  bool stopped = false;        // the transform ended the pass
  std::int64_t held_left = 0;  // left lines taken from the reader but not paired
  if constexpr (TakesPlainLinePairs<std::remove_reference_t<Transform>>) {
    // Plain lines of the left taken from its reader and not yet paired.
    std::string_view left_block;
    std::int64_t left_lines = 0;
    for (;;) {
      if (left_lines == 0) {
        if (left.AtEnd() || right.AtEnd()) break;
        const TextReader::PlainRun run = left.TakePlainLines(kAllPlainLines, kAllPlainLines);
        if (run.lines == 0) {
          const TextLine left_line = left.NextLine();
          const TextLine right_line = right.NextLine();
          if (!transform(left, left_line, right, right_line, out)) {
            stopped = true;
            break;
          }
          continue;
        }
        left_block = run.bytes;
        left_lines = run.lines;
      }
      if (right.AtEnd()) break;
      const TextReader::PlainRun right_run = right.TakePlainLines(left_lines, kAllPlainLines);
      if (right_run.lines > 0) {
        left_block.remove_prefix(
            transform.Plain(left_block, right_run.bytes, right_run.lines, out));
        left_lines -= right_run.lines;
        continue;
      }
      const std::size_t line_end = left_block.find('\n');
      std::size_t length = line_end;
      if (length > 0 && left_block[length - 1] == '\r') --length;
      const TextLine left_line{left_block.substr(0, length), static_cast<std::int64_t>(length)};
      left_block.remove_prefix(line_end + 1);
      --left_lines;
      const TextLine right_line = right.NextLine();
      if (!transform(left, left_line, right, right_line, out)) {
        stopped = true;
        break;
      }
    }
    held_left = left_lines;
  } else {
    while (!left.AtEnd() && !right.AtEnd()) {
      const TextLine left_line = left.NextLine();
      const TextLine right_line = right.NextLine();
      if (!transform(left, left_line, right, right_line, out)) {
        stopped = true;
        break;
      }
    }
  }
  out.Close();
  StepRest rest;
  if (count_rest && !stopped && (held_left > 0 || left.AtEnd() != right.AtEnd())) {
    rest.left = held_left > 0 || !left.AtEnd();
    rest.lines = held_left;
    TextReader& longer = rest.left ? left : right;
    while (!longer.AtEnd()) {
      const TextReader::PlainRun run = longer.TakePlainLines(kAllPlainLines, kAllPlainLines);
      if (run.lines > 0) {
        rest.lines += run.lines;
      } else {
        longer.NextLine();
        ++rest.lines;
      }
    }
  }
  left.Close();
  right.Close();
  return rest;
}

// Calls f and tells whether to go on: f may return void (always go on) or a bool.
template <class F, class... Args>
bool GoesOn(F& f, Args&&... args) {
  if constexpr (std::is_void_v<std::invoke_result_t<F&, Args...>>) {
    f(std::forward<Args>(args)...);
    return true;
  } else {
    return static_cast<bool>(f(std::forward<Args>(args)...));
  }
}

// The lines of a block of plain lines (TextReader::TakePlainLines) one at a time: Next gives
// the next line without its line end, and where the line after it starts; false after the
// last line. Every plain line ends with a LF, after a CR or alone; the LFs are found 64 bytes
// at a time from one mask, as the reader finds line ends, since a call per line of memchr
// costs more than most work done with the line. The masks come a batch of blocks at a time
// (ByteMasks64), so that the widest routine is chosen once per batch rather than once per
// block. Glue walks two blocks in step with it.
class PlainLines {
 public:
  explicit PlainLines(std::string_view block)
      : start_(block.data()), chunk_(block.data()), end_(block.data() + block.size()) {
    if (chunk_ < end_) mask_ = Fill();
  }

  bool Next(std::string_view& line, const char*& next) {
    while (mask_ == 0) {
      chunk_ += 64;
      if (chunk_ >= end_) return false;
      mask_ = ++taken_ < filled_ ? masks_[taken_] : Fill();
    }
    const char* lf = chunk_ + __builtin_ctzll(mask_);
    mask_ &= mask_ - 1;
    const char* line_end = lf > start_ && lf[-1] == '\r' ? lf - 1 : lf;
    line = std::string_view(start_, static_cast<std::size_t>(line_end - start_));
    start_ = lf + 1;
    next = start_;
    return true;
  }

 private:
  static constexpr std::size_t kBatch = 16;

  // The masks of the whole blocks from chunk_ on, up to a batch of them, and the first of them;
  // the LFs of the fewer bytes left at the block's end when no whole block is.
  std::uint64_t Fill() {
    taken_ = 0;
    const auto whole = static_cast<std::size_t>(end_ - chunk_) / 64;
    if (whole == 0) {
      filled_ = 0;
      std::uint64_t mask = 0;
      for (std::ptrdiff_t k = 0; k < end_ - chunk_; ++k) {
        mask |= static_cast<std::uint64_t>(chunk_[k] == '\n') << k;
      }
      return mask;
    }
    filled_ = std::min(whole, kBatch);
    ByteMasks64(chunk_, filled_, '\n', masks_);
    return masks_[0];
  }

  const char* start_;  // the next line's first byte
  const char* chunk_;  // the 64 bytes the mask stands for
  const char* end_;
  std::uint64_t mask_ = 0;  // LFs of the chunk not yet handed out
  std::size_t taken_ = 0;   // the chunk's place in the batch, and the masks the batch holds
  std::size_t filled_ = 0;
  std::uint64_t masks_[kBatch];
};

// Hands each line of a block of plain lines in order to
// `f(std::string_view line, std::string_view with_end)`: the line's bytes, and the same with
// its line end as it stands in the file (which is what CopyLine would write); returns false
// when f returned false, which stops the walk there.
template <class F>
bool ForEachPlainLine(std::string_view block, F&& f) {
  PlainLines lines(block);
  std::string_view line;
  const char* next = nullptr;
  while (lines.Next(line, next)) {
    const std::string_view with_end(line.data(), static_cast<std::size_t>(next - line.data()));
    if (!GoesOn(f, line, with_end)) return false;
  }
  return true;
}

// Reads every line left in `in`: each run of plain lines goes whole to
// `run(const TextReader::PlainRun&)`, every other line to `other(in, line)` with its TextLine
// handle. Either may return false to stop the reading there. The run's bytes are good until
// `run` returns. For a caller that goes through a block faster than line by line.
template <class Run, class Other>
void ForEachPlainRunOrLine(TextReader& in, Run&& run, Other&& other) {
  while (!in.AtEnd()) {
    const TextReader::PlainRun plain = in.TakePlainLines(kAllPlainLines, kAllPlainLines);
    if (plain.lines > 0) {
      if (!GoesOn(run, plain)) return;
      continue;
    }
    if (!GoesOn(other, in, in.NextLine())) return;
  }
}

// Reads every line left in `in`: runs of plain lines go to `plain(line, with_end)` (see
// ForEachPlainLine), every other line to `other(in, line)` with its TextLine handle. Either
// may return false to stop the reading there (the rest of a plain run is then left unread).
// `block_done()` runs after each run of plain lines, while its bytes are still good: a caller
// that holds views into the block writes them out there.
template <class Plain, class Other, class BlockDone>
void ForEachLine(TextReader& in, Plain&& plain, Other&& other, BlockDone&& block_done) {
  ForEachPlainRunOrLine(
      in,
      [&](const TextReader::PlainRun& run) {
        const bool go_on = ForEachPlainLine(run.bytes, plain);
        block_done();
        return go_on;
      },
      other);
}

template <class Plain, class Other>
void ForEachLine(TextReader& in, Plain&& plain, Other&& other) {
  ForEachLine(in, std::forward<Plain>(plain), std::forward<Other>(other), [] {});
}

// Copies every line left in `in` to `out`, each followed by its line end, taking runs of plain
// lines as single blocks (TextReader::TakePlainLines); returns the number of lines copied. For
// the operations that copy whole files or their tails unchanged.
std::int64_t CopyRemainingLines(TextReader& in, TextWriter& out);

}  // namespace feldor
