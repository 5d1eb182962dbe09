// FindWord, utilities key F: goes through a text file and stops at every line that holds a word,
// showing the running count, the line number, the line and an arrow above the word; C lets the
// search run to the end without stopping.
#include "utilities/find_word.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/phrase_finder.h"
#include "text/text_file.h"

namespace feldor {

int ArrowColumn(std::int64_t position) {
  const auto column = static_cast<int>(position % 80);
  return column == 0 ? 80 : column;
}

FoundLinePart PartShown(std::int64_t length, std::int64_t word_at, std::int64_t word_size) {
  if (length <= kFoundLineRoom) return {0, length, false, false};
  // The last cell holds the triangle of a line that goes on.
  std::int64_t from = 0;
  if (word_at + word_size > kFoundLineRoom - 1) from = (word_at / 80 - 1) * 80;
  const std::int64_t count = std::min(kFoundLineRoom, length - from);
  return {from, count, from > 0, from + count < length};
}

std::int64_t CountLineFeeds(std::string_view bytes) {
  const char* s = bytes.data();
  const std::size_t n = bytes.size();
  std::int64_t count = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  while (n - i >= 16) {
    // A byte counter holds at most 255 blocks' finds before the counters are added up.
    const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
    __m128i counters = _mm_setzero_si128();
    for (std::size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(v, lf));
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
  }
#endif
  for (; i < n; ++i) count += s[i] == '\n' ? 1 : 0;
  return count;
}

namespace {

constexpr std::string_view kEndOfFileLine =
    "                 END-OF-FILE.   Press any Key to return to Menu.                ";
constexpr std::string_view kKeyBar =
    "\xCD\xCD Press Q to QUIT -or- C to Count Automatically -or- Any Other for Next FIND "
    "\xCD\xCD";
static_assert(kEndOfFileLine.size() == 80 && kKeyBar.size() == 80);
// What the clearing of the line's rows reaches: rows 19 to 21 and 10 columns of row 22.
constexpr std::int64_t kClearedRoom = 250;
constexpr char kArrowDown = 25;
constexpr int kArrowRow = 18;

// The lines of a source read from its start that hold a word, one after the other.
class WordSearch {
 public:
  struct Find {
    TextLine line;
    std::int64_t number = 0;  // 1-based
    std::int64_t at = 0;      // the word's 0-based place in the line
  };

  WordSearch(TextReader& in, std::string_view word)
      : in_(in), finder_(word), overlap_(word.size() - 1) {}

  // The next line that holds the word; false at the end of the source.
  bool Next(Find& find) {
    for (;;) {
      if (!run_.empty() && NextInRun(find)) return true;
      if (in_.AtEnd()) return false;
      constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max() / 4;
      // Runs of plain lines are searched as one block, not line by line.
      const TextReader::PlainRun run = in_.TakePlainLines(kAll, kAll);
      if (run.lines > 0) {
        run_ = run.bytes;
        run_lines_ = run.lines;
        continue;
      }
      const TextLine line = in_.NextLine();
      ++number_;
      const std::int64_t at = PlaceIn(line);
      if (at >= 0) {
        find = {line, number_, at};
        return true;
      }
    }
  }

 private:
  // A run's lines each end in CR LF and hold no other CR or LF, and the word holds neither, so
  // a find in the run's bytes lies inside one line, found where its line begins.
  bool NextInRun(Find& find) {
    const std::size_t k = finder_.Find(run_);
    if (k == std::string_view::npos) {
      number_ += run_lines_;
      run_ = {};
      return false;
    }
    const char* data = run_.data();
    const void* lf = memrchr(data, '\n', k);
    const std::size_t start = lf == nullptr ? 0 : static_cast<const char*>(lf) - data + 1;
    const auto* cr = static_cast<const char*>(std::memchr(data + k, '\r', run_.size() - k));
    const auto end = static_cast<std::size_t>(cr - data);
    const std::int64_t passed = CountLineFeeds(run_.substr(0, start)) + 1;
    number_ += passed;
    run_lines_ -= passed;
    const auto length = static_cast<std::int64_t>(end - start);
    // Held whole: the handle is never read again from the file.
    find = {{run_.substr(start, end - start), length, 0, 0},
            number_,
            static_cast<std::int64_t>(k - start)};
    run_.remove_prefix(end + 2);
    return true;
  }

  // The word's first place in a line, or -1.
  std::int64_t PlaceIn(const TextLine& line) {
    if (line.Whole()) {
      const std::size_t k = finder_.Find(line.head);
      return k == std::string_view::npos ? -1 : static_cast<std::int64_t>(k);
    }
    // Each chunk after the first starts with the last overlap bytes of the one before (all of
    // it when it is shorter), which places it in the line.
    std::int64_t at = -1;
    std::int64_t chunk_end = 0;
    std::size_t previous = 0;
    in_.VisitLine(line, overlap_, [&](std::string_view chunk) {
      const std::int64_t chunk_start =
          chunk_end - static_cast<std::int64_t>(std::min(overlap_, previous));
      chunk_end = chunk_start + static_cast<std::int64_t>(chunk.size());
      previous = chunk.size();
      const std::size_t k = finder_.Find(chunk);
      if (k == std::string_view::npos) return false;
      at = chunk_start + static_cast<std::int64_t>(k);
      return true;
    });
    return at;
  }

  TextReader& in_;
  PhraseFinder finder_;
  std::size_t overlap_;
  std::string_view run_;        // what is left of the plain lines taken in one block
  std::int64_t run_lines_ = 0;  // the lines in it
  std::int64_t number_ = 0;     // lines read so far
};

// The screen of the finds, drawn over the prompt's box.
class FindScreen {
 public:
  FindScreen(Program& p, TextReader& in, std::int64_t word_size)
      : p_(p), in_(in), word_size_(word_size) {}

  void Show(const WordSearch::Find& find, std::int64_t count) {
    // A line shown before beyond the usual cleared rows is cleared to the end of its rows too.
    PrintAt(p_, 19, 1, std::string(shown_ > kClearedRoom ? kFoundLineRoom : kClearedRoom, ' '));
    PrintLineAt(p_, 15, 12,
                "So far, \"FELDOR\" has found the word" + PrintedWhole(count) + "time" +
                    (count == 1 ? "." : "s."));
    PrintLineAt(p_, 17, 1, "LINE #" + PrintedWhole(find.number));
    const FoundLinePart part = PartShown(find.line.length, find.at, word_size_);
    PrintAt(p_, 19, 1, in_.LineBytes(find.line, part.from, part.count, scratch_));
    if (part.cut_before) PrintAt(p_, 19, 1, "\x11");
    if (part.cut_after) PrintAt(p_, 22, 80, "\x10");
    shown_ = part.count;
    if (arrow_ > 0) PrintAt(p_, kArrowRow, arrow_, " ");
    arrow_ = ArrowColumn(find.at + 1);
    PrintAt(p_, kArrowRow, arrow_, std::string_view(&kArrowDown, 1));
    PrintAt(p_, 23, 1, kKeyBar);
  }

 private:
  Program& p_;
  TextReader& in_;
  std::int64_t word_size_;
  std::string scratch_;
  std::int64_t shown_ = 0;  // characters of the line shown last
  int arrow_ = 0;           // the arrow's column on row 18; 0 for none
};

}  // namespace

Place RunFindWord(Program& p) {
  std::string name;
  std::string word;
  for (;;) {
    Cls(p);
    name = AskName(p, {.top = 12, .height = 3, .prompt_row = 13, .prompt = "Enter Filename : "});
    if (name.empty()) return Place::kUtilitiesMenu;
    if (RefuseBinary(p, name, 16)) continue;
    PrintAt(p, 14, 12, "Look for what word?");
    word = QuotedEntry(p, 14, 32, 99);
    if (!word.empty()) break;
  }

  TextReader in(p.fs, name, Statement::kFindOpen, Statement::kFindRead);
  WordSearch search(in, word);
  FindScreen screen(p, in, static_cast<std::int64_t>(word.size()));
  std::int64_t count = 0;
  bool automatic = false;
  for (WordSearch::Find find; search.Next(find);) {
    screen.Show(find, ++count);
    // Counting on its own: the terminal draws a frame when it is due, not at every find.
    p.console.Present();
    if (automatic) continue;
    const Key& key = KeyWait(p, CursorMode::kOff);
    if (key == "Q") return Place::kUtilitiesMenu;
    automatic = key == "C";
  }
  PrintAt(p, 23, 1, kEndOfFileLine);
  ErrorBeep(p);
  KeyWait(p, CursorMode::kOff);
  in.Close();
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
