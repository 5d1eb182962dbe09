// The shared passes over the lines of text files, for every operation that reads lines and
// writes what it makes of them.
//
// LinePass opens a source (TextReader) and an output (TextWriter), hands each line in turn to
// a transform, and closes both; ReadPass does the same with no output (statistics, find,
// print); StepPass reads two sources in step (glue). The transform is a template parameter, so
// each pass is compiled once per transform, as the cutting loop is once per piece rule, and
// the steady state allocates nothing. A transform gets the reader (for the whole of a long
// line: LineBytes, CopyLine and the like), the line and the writer, writes what it makes and
// returns whether the pass goes on; returning false stops it before the next line is read.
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

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "files/file_system.h"
#include "files/text_file.h"
#include "shell/failure.h"

namespace feldor {

// A source of a pass: a typed name, the statements of its open and its reads, the reader's
// buffer (tests make it small).
struct PassSource {
  std::string name;
  Statement open;
  Statement read;
  std::size_t buffer = TextReader::kDefaultBuffer;
};

// An output of a pass: a typed name, how it is opened, the statements of its open, writes and
// close, the writer's buffer.
struct PassOutput {
  std::string name;
  TextWriter::Mode mode = TextWriter::Mode::kAppend;
  Statement open;
  Statement write;
  Statement close;
  std::size_t buffer = TextWriter::kDefaultBuffer;
};

template <class T>
concept TakesPlainLines = requires(T& t, std::string_view lines, TextWriter& out) {
  { t.Plain(lines, out) } -> std::convertible_to<bool>;
};
template <class T>
concept TakesPlainLinePairs =
    requires(T& t, std::string_view left, std::string_view right, std::int64_t lines,
             TextWriter& out) {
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

// visit(TextReader& in, const TextLine& line) -> bool
template <class Visit>
void ReadPass(FileSystem& fs, const PassSource& source, Visit&& visit) {
  TextReader in(fs, source.name, source.open, source.read, source.buffer);
  while (!in.AtEnd()) {
    const TextLine line = in.NextLine();
    if (!visit(in, line)) break;
  }
  in.Close();
}

// Reads the two sources in step, a line of each at a time, for as long as both have lines:
// transform(TextReader& left_in, const TextLine& left, TextReader& right_in,
//           const TextLine& right, TextWriter& out) -> bool
template <class Transform>
void StepPass(FileSystem& fs, const PassSource& left_source, const PassSource& right_source,
              const PassOutput& output, Transform&& transform) {
  TextReader left(fs, left_source.name, left_source.open, left_source.read, left_source.buffer);
  TextReader right(fs, right_source.name, right_source.open, right_source.read,
                   right_source.buffer);
  TextWriter out(fs, output.name, output.mode, output.open, output.write, output.close,
                 output.buffer);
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
          if (!transform(left, left_line, right, right_line, out)) break;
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
      if (!transform(left, left_line, right, right_line, out)) break;
    }
  } else {
    while (!left.AtEnd() && !right.AtEnd()) {
      const TextLine left_line = left.NextLine();
      const TextLine right_line = right.NextLine();
      if (!transform(left, left_line, right, right_line, out)) break;
    }
  }
  out.Close();
  left.Close();
  right.Close();
}

// Copies every line left in `in` to `out`, each followed by its line end, taking runs of plain
// lines as single blocks (TextReader::TakePlainLines); returns the number of lines copied. For
// the operations that copy whole files or their tails unchanged.
std::int64_t CopyRemainingLines(TextReader& in, TextWriter& out);

}  // namespace feldor
