#include "prompts/line_pager.h"

#include <algorithm>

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
  // Chunks overlap by all but one byte of the word, so that it is seen across their edges.
  const std::size_t overlap = word_set ? word_.size() - 1 : 0;
  source_.VisitLine(line, overlap, [&](std::string_view text) {
    for (std::size_t i = 0; i < best; ++i) {
      if (text.find(markers_[i].code) != std::string_view::npos) {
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
  if (line.length > static_cast<std::int64_t>(kCols)) {
    PrintAt(p, row, 1, head.substr(0, kCols - 1));
    Print(p, std::string_view(&kTriangle, 1));
    return;
  }
  // At most 80 characters: the row never wraps onto the next one.
  PrintAt(p, row, 1, head);
  if (fill_row && head.size() < static_cast<std::size_t>(kCols)) {
    Print(p, std::string(kCols - head.size(), ' '));
  }
}

}  // namespace feldor
