#include "prompts/line_pager.h"

#include <algorithm>

#include "console/text_chars.h"
#include "shell/routines.h"

namespace feldor {

namespace {

constexpr char kTriangle = '\x10';

}  // namespace

LinePager::LinePager(TextReader& source, MarkerTable markers, std::string_view word)
    : source_(source), markers_(markers), word_(word), finder_(word_) {}

void LinePager::Keep(PagedLine& into, const TextLine& line) {
  into.head.assign(line.head.substr(0, std::min(line.head.size(), kKeptBytes)));
  into.length = line.length;
  into.begin = line.begin;
  into.end = line.end;
  std::size_t best = markers_.size();  // the winning marker so far; size() for none
  bool has_word = false;
  const bool word_set = !word_.empty();
  // Chunks overlap by all but one byte of the word, so that it is seen across their edges, and
  // by the bytes that a code inside a character needs to be told at an edge.
  constexpr std::size_t kCharacterEdge = 6;
  const std::size_t overlap = std::max(word_set ? word_.size() - 1 : 0, kCharacterEdge);
  std::int64_t chunk_start = 0;
  source_.VisitLine(line, overlap, [&](std::string_view text) {
    const bool cut_front = chunk_start > 0;
    const bool cut_back = chunk_start + static_cast<std::int64_t>(text.size()) < line.length;
    if (text.size() > overlap) chunk_start += static_cast<std::int64_t>(text.size() - overlap);
    for (std::size_t i = 0; i < best; ++i) {
      if (FindTextByte(text, markers_[i].code, cut_front, cut_back) != std::string_view::npos) {
        best = i;
        break;
      }
    }
    if (word_set && !has_word) has_word = finder_.In(text);
    // Nothing further can change the row once the first marker and the word are found.
    return best == 0 && (!word_set || has_word);
  });
  into.marker = best < markers_.size() ? markers_[best].text : std::string_view();
  into.has_word = has_word;
}

void ShowPagedLine(Program& p, int row, const PagedLine& line, bool fill_row) {
  if (!line.marker.empty()) {
    PrintAt(p, row, 1, line.marker);
    return;
  }
  const std::string_view head = line.head;
  // A head shorter than the line holds far more than 80 columns (a character is at most four
  // bytes a column).
  const bool cut = line.length > static_cast<std::int64_t>(head.size()) ||
                   TextBytesWithin(head, kCols) < head.size();
  if (cut) {
    const std::string_view shown = head.substr(0, TextBytesWithin(head, kCols - 1));
    PrintTextAt(p, row, 1, shown);
    // A wide character that would reach column 80 leaves a blank before the triangle.
    const std::size_t columns = TextColumns(shown);
    if (columns < kCols - 1) Print(p, std::string(kCols - 1 - columns, ' '));
    Print(p, std::string_view(&kTriangle, 1));
    return;
  }
  // At most 80 columns: the row never wraps onto the next one.
  PrintTextAt(p, row, 1, head);
  const std::size_t columns = TextColumns(head);
  if (fill_row && columns < static_cast<std::size_t>(kCols)) {
    Print(p, std::string(kCols - columns, ' '));
  }
}

}  // namespace feldor
