// The one search for a phrase in the lines of a text file: for the operations that change only
// the lines holding it (merging a file in at a marker line, search and replace) and for those
// that look for it (find a word, the phrase cut).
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
// FindPhraseLines reads the same way with no output, for a search that only shows or counts
// the lines that hold the phrase.
//
// Failures are thrown as Failure with the statements given, for the error trap; every
// byte written before a failure stays in the output. Any operation may use these.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// A line of a block of plain lines that holds the phrase, in places of the block.
struct PlainFind {
  std::size_t start = 0;  // the line's first byte
  std::size_t end = 0;    // the end of its bytes, before its line end
  std::size_t next = 0;   // the first byte of the line after it
  std::int64_t at = 0;    // the phrase's first place in the line
};

// Hands each line of a block of plain lines (each ended by a LF, after a CR or alone, with no
// other CR or LF in it) that holds the phrase, in order, to `found(const PlainFind&)`; returns
// false when found returned false, which stops the search there. The phrase holds no CR or LF
// (no typed text does), so a find in the block's bytes lies inside one line.
template <class Found>
bool FindInPlainLines(std::string_view block, const PhraseFinder& finder, Found&& found) {
  std::size_t from = 0;  // the block's lines before this are searched
  while (from < block.size()) {
    const std::size_t hit = finder.Find(block.substr(from));
    if (hit == std::string_view::npos) return true;
    const std::size_t at = from + hit;
    std::size_t start = from;
    if (const void* lf = memrchr(block.data() + from, '\n', at - from)) {
      start = static_cast<std::size_t>(static_cast<const char*>(lf) - block.data()) + 1;
    }
    const auto lf = static_cast<std::size_t>(
        static_cast<const char*>(std::memchr(block.data() + at, '\n', block.size() - at)) -
        block.data());
    const std::size_t end = lf > at && block[lf - 1] == '\r' ? lf - 1 : lf;
    from = lf + 1;
    if (!found(PlainFind{start, end, from, static_cast<std::int64_t>(at - start)})) return false;
  }
  return true;
}

// Reads every line left in `in` and hands each one that holds the phrase to
// `found(const TextLine& line, std::int64_t number, std::int64_t at) -> bool`: the line (a
// Whole() handle with no place in the file when it was found in a block of plain lines), its
// number counted from 1 at the first line this call reads, and the phrase's first place in
// it. found returns whether the search goes on; while it runs it may use `in` for the whole of
// a long line but must not read further lines.
template <class Found>
void FindPhraseLines(TextReader& in, const PhraseFinder& finder, Found&& found) {
  std::int64_t number = 0;  // lines read before the current one
  ForEachPlainRunOrLine(
      in,
      [&](const TextReader::PlainRun& run) {
        std::size_t counted = 0;  // the run's bytes whose line ends are in `number`
        const std::int64_t after_run = number + run.lines;
        const bool go_on = FindInPlainLines(run.bytes, finder, [&](const PlainFind& f) {
          number += CountLineFeeds(run.bytes.substr(counted, f.start - counted)) + 1;
          counted = f.next;
          const std::string_view bytes = run.bytes.substr(f.start, f.end - f.start);
          return found(TextLine{bytes, static_cast<std::int64_t>(bytes.size()), 0, 0}, number,
                       f.at);
        });
        number = after_run;
        return go_on;
      },
      [&](TextReader& reader, const TextLine& line) {
        ++number;
        const std::int64_t at = FirstPlaceInLine(reader, line, finder);
        return at < 0 || found(line, number, at);
      });
}

// on_find(TextReader& in, const TextLine& line, std::int64_t at, TextWriter& out) -> AfterFind
template <class OnFind>
void PhrasePass(FileSystem& fs, const PassSource& source, const PassOutput& output,
                const PhraseFinder& finder, OnFind&& on_find) {
  TextReader in(fs, source.name, source.open, source.read, source.buffer);
  TextWriter out(fs, output.name, output.mode, output.open, output.write, output.close,
                 output.buffer);
  AfterFind after = AfterFind::kLookOn;
  ForEachPlainRunOrLine(
      in,
      [&](const TextReader::PlainRun& run) {
        // Lines without the phrase go out as they stand, in one write up to each find.
        std::size_t written = 0;
        FindInPlainLines(run.bytes, finder, [&](const PlainFind& f) {
          out.Write(run.bytes.substr(written, f.start - written));
          const std::string_view bytes = run.bytes.substr(f.start, f.end - f.start);
          written = f.next;
          after = on_find(in, TextLine{bytes, static_cast<std::int64_t>(bytes.size()), 0, 0}, f.at,
                          out);
          return after == AfterFind::kLookOn;
        });
        out.Write(run.bytes.substr(written));
        return after == AfterFind::kLookOn;
      },
      [&](TextReader& reader, const TextLine& line) {
        const std::int64_t at = FirstPlaceInLine(reader, line, finder);
        if (at < 0) {
          reader.CopyLine(line, out);
          return true;
        }
        after = on_find(reader, line, at, out);
        return after == AfterFind::kLookOn;
      });
  if (after == AfterFind::kCopyRest) CopyRemainingLines(in, out);
  out.Close();
  in.Close();
}

}  // namespace feldor
