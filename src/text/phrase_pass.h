// A line pass for the operations that change only the lines holding a phrase: merging a file
// in at a marker line, search and replace.
//
// PhrasePass reads a source (TextReader) and writes an output (TextWriter) as LinePass does
// (line_pass.h), but every line without the phrase is copied unchanged and needs no call: runs
// of plain lines (TextReader::TakePlainLines) are searched through as one block and go out in
// one write up to the next line that holds the phrase. Each line that holds it is handed to
// on_find(TextReader& in, const TextLine& line, std::int64_t at, TextWriter& out), with `at`
// the place (from 0) of the phrase's first occurrence in the whole line, NULs dropped; on_find
// writes what the line becomes and returns whether the pass looks on (kLookOn) or copies the
// rest of the source unchanged (kCopyRest). A line found inside a block is a Whole() handle
// with no place in the file (begin and end are 0); on_find may use `in` for the whole of a long
// line (VisitLine, CopyLine) but must not read further lines from it. The phrase is looked for
// in all of a line longer than the reader's buffer, also across the edges of its chunks.
//
// Failures are thrown as Failure with the statements given, for the error trap; every
// byte written before a failure stays in the output. Any operation may use these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "text/line_pass.h"
#include "text/phrase_finder.h"
#include "text/text_file.h"

namespace feldor {

enum class AfterFind { kLookOn, kCopyRest };

// The place of the first occurrence of the finder's phrase in the whole line, or -1.
inline std::int64_t FirstPlaceInLine(TextReader& in, const TextLine& line,
                                     const PhraseFinder& finder) {
  if (line.Whole()) {
    const std::size_t at = finder.Find(line.head);
    return at == std::string_view::npos ? -1 : static_cast<std::int64_t>(at);
  }
  // Each chunk after the first starts with the last `overlap` bytes of the one before, so a
  // phrase across the edge of two chunks lies whole in the second.
  const std::size_t overlap = finder.phrase().empty() ? 0 : finder.phrase().size() - 1;
  std::int64_t chunk_start = 0;
  std::int64_t last_size = -1;
  std::int64_t found = -1;
  in.VisitLine(line, overlap, [&](std::string_view chunk) {
    if (last_size >= 0) {
      chunk_start += last_size - std::min(static_cast<std::int64_t>(overlap), last_size);
    }
    last_size = static_cast<std::int64_t>(chunk.size());
    const std::size_t at = finder.Find(chunk);
    if (at == std::string_view::npos) return false;
    found = chunk_start + static_cast<std::int64_t>(at);
    return true;
  });
  return found;
}

namespace phrase_pass_internal {

// The lines of a block of plain lines (each ended by a LF, after a CR or alone, with no other
// CR or LF in it): those without the phrase go out as they stand, each one with it goes to
// on_find.
template <class OnFind>
AfterFind SearchBlock(TextReader& in, std::string_view block, const PhraseFinder& finder,
                      TextWriter& out, OnFind& on_find) {
  std::size_t written = 0;  // the block's bytes before this are done
  while (written < block.size()) {
    const std::size_t found = finder.Find(block.substr(written));
    if (found == std::string_view::npos) break;
    const std::size_t at = written + found;
    // The phrase holds no CR or LF (no typed text does), so it lies inside one line.
    std::size_t line_start = written;
    if (const void* lf = memrchr(block.data() + written, '\n', at - written)) {
      line_start = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
    }
    const auto lf = static_cast<std::size_t>(
        static_cast<const char*>(std::memchr(block.data() + at, '\n', block.size() - at)) -
        block.data());
    const std::size_t line_end = lf > at && block[lf - 1] == '\r' ? lf - 1 : lf;
    out.Write(block.substr(written, line_start - written));
    const std::string_view bytes = block.substr(line_start, line_end - line_start);
    const TextLine line{bytes, static_cast<std::int64_t>(bytes.size()), 0, 0};
    written = lf + 1;
    if (on_find(in, line, static_cast<std::int64_t>(at - line_start), out) ==
        AfterFind::kCopyRest) {
      out.Write(block.substr(written));
      return AfterFind::kCopyRest;
    }
  }
  out.Write(block.substr(written));
  return AfterFind::kLookOn;
}

}  // namespace phrase_pass_internal

// on_find(TextReader& in, const TextLine& line, std::int64_t at, TextWriter& out) -> AfterFind
template <class OnFind>
void PhrasePass(FileSystem& fs, const PassSource& source, const PassOutput& output,
                const PhraseFinder& finder, OnFind&& on_find) {
  constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  TextReader in(fs, source.name, source.open, source.read, source.buffer);
  TextWriter out(fs, output.name, output.mode, output.open, output.write, output.close,
                 output.buffer);
  AfterFind after = AfterFind::kLookOn;
  while (after == AfterFind::kLookOn && !in.AtEnd()) {
    const TextReader::PlainRun run = in.TakePlainLines(kAll, kAll);
    if (run.lines > 0) {
      after = phrase_pass_internal::SearchBlock(in, run.bytes, finder, out, on_find);
      continue;
    }
    const TextLine line = in.NextLine();
    const std::int64_t at = FirstPlaceInLine(in, line, finder);
    if (at < 0) {
      in.CopyLine(line, out);
      continue;
    }
    after = on_find(in, line, at, out);
  }
  if (after == AfterFind::kCopyRest) CopyRemainingLines(in, out);
  out.Close();
  in.Close();
}

}  // namespace feldor
