// FindWord, utilities key F: goes through a text file and stops at every line that holds a word,
// showing the running count, the line number, the line and an arrow above the word; C lets the
// search run to the end without stopping.
#include "utilities/find_word.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/text_chars.h"
#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/phrase_finder.h"
#include "text/phrase_pass.h"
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

namespace {

// Calls visit(offset, columns) for each unit the screen places of the line from byte `from`
// on: a character with its columns, or a byte shown by its glyph. Stops when visit returns
// false.
template <typename Visit>
void ForEachUnit(TextReader& in, const TextLine& line, std::int64_t from, std::string& scratch,
                 Visit visit) {
  constexpr std::int64_t kChunk = 1 << 16;
  TextUnits units;
  std::int64_t offset = from;
  bool going = true;
  auto place = [&](std::size_t size, int columns, bool) {
    if (going) going = visit(offset, columns);
    offset += static_cast<std::int64_t>(size);
  };
  for (std::int64_t pos = from; going && pos < line.length; pos += kChunk) {
    units.Add(in.LineBytes(line, pos, kChunk, scratch), place);
  }
  if (going) units.Finish(place);
}

}  // namespace

FoundLineView ViewOfFoundLine(TextReader& in, const TextLine& line, std::int64_t word_at,
                              std::int64_t word_size, std::string& scratch) {
  if (CurrentTextCharacters() == TextCharacters::kPc) {
    const FoundLinePart part = PartShown(line.length, word_at, word_size);
    return {part, ArrowColumn(word_at + 1), part.count};
  }
  constexpr std::int64_t kRoomRows = kFoundLineRoom / 80;
  // The line laid out from its start up to the end of the word and past the room's rows.
  TextRowLayout layout;
  std::int64_t row_start = 0;
  std::int64_t previous_row_start = 0;
  std::int64_t word_from = -1;  // the start of the row before the word's
  int arrow = 1;
  std::int64_t word_end_cell = 0;
  bool whole = true;
  ForEachUnit(in, line, 0, scratch, [&](std::int64_t at, int columns) {
    const std::int64_t row = layout.row();
    if (layout.Place(columns) != row) {
      previous_row_start = row_start;
      row_start = at;
    }
    if (layout.row() >= kRoomRows) whole = false;
    if (at >= word_at && word_from < 0) {
      word_from = layout.row() > 0 ? previous_row_start : 0;
      arrow = layout.col() - columns + 1;
    }
    if (at < word_at + word_size) word_end_cell = layout.row() * 80 + layout.col();
    return whole || at < word_at + word_size;
  });
  const std::int64_t cells = layout.row() * 80 + layout.col();
  if (whole) return {{0, line.length, false, false}, arrow, cells};
  // The last cell holds the triangle of a line that goes on.
  const std::int64_t from = word_end_cell > kFoundLineRoom - 1 ? word_from : 0;
  TextRowLayout part;
  std::int64_t end = line.length;
  ForEachUnit(in, line, from, scratch, [&](std::int64_t at, int columns) {
    if (part.Place(columns) < kRoomRows) return true;
    end = at;
    return false;
  });
  const bool cut_after = end < line.length;
  const std::int64_t part_cells = cut_after ? kFoundLineRoom : part.row() * 80 + part.col();
  return {{from, end - from, from > 0, cut_after}, arrow, part_cells};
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

// A line that holds the word.
struct Find {
  TextLine line;
  std::int64_t number = 0;  // 1-based
  std::int64_t at = 0;      // the word's 0-based place in the line
};

// The screen of the finds, drawn over the prompt's box.
class FindScreen {
 public:
  FindScreen(Program& p, TextReader& in, std::int64_t word_size)
      : p_(p), in_(in), word_size_(word_size) {}

  void Show(const Find& find, std::int64_t count) {
    // A line shown before beyond the usual cleared rows is cleared to the end of its rows too.
    PrintAt(p_, 19, 1, std::string(shown_ > kClearedRoom ? kFoundLineRoom : kClearedRoom, ' '));
    PrintLineAt(p_, 15, 12,
                "So far, \"FELDOR\" has found the word" + PrintedWhole(count) + "time" +
                    (count == 1 ? "." : "s."));
    PrintLineAt(p_, 17, 1, "LINE #" + PrintedWhole(find.number));
    const FoundLineView view = ViewOfFoundLine(in_, find.line, find.at, word_size_, scratch_);
    const FoundLinePart& part = view.part;
    PrintTextAt(p_, 19, 1, in_.LineBytes(find.line, part.from, part.count, scratch_));
    if (part.cut_before) PrintAt(p_, 19, 1, "\x11");
    if (part.cut_after) PrintAt(p_, 22, 80, "\x10");
    shown_ = view.cells;
    if (arrow_ > 0) PrintAt(p_, kArrowRow, arrow_, " ");
    arrow_ = view.arrow;
    PrintAt(p_, kArrowRow, arrow_, std::string_view(&kArrowDown, 1));
    PrintAt(p_, 23, 1, kKeyBar);
  }

 private:
  Program& p_;
  TextReader& in_;
  std::int64_t word_size_;
  std::string scratch_;
  std::int64_t shown_ = 0;  // cells of the line shown last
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
  FindScreen screen(p, in, static_cast<std::int64_t>(word.size()));
  std::int64_t count = 0;
  bool automatic = false;
  bool quit = false;
  // A line found in a block is held whole: the handle is never read again from the file.
  FindPhraseLines(in, PhraseFinder(word),
                  [&](const TextLine& line, std::int64_t number, std::int64_t at) {
                    screen.Show({line, number, at}, ++count);
                    // Counting on its own: the terminal draws a frame when it is due, not at
                    // every find.
                    p.console.Present();
                    if (automatic) return true;
                    const Key& key = KeyWait(p, CursorMode::kOff);
                    quit = key == "Q";
                    automatic = key == "C";
                    return !quit;
                  });
  if (quit) return Place::kUtilitiesMenu;
  PrintAt(p, 23, 1, kEndOfFileLine);
  ErrorBeep(p);
  KeyWait(p, CursorMode::kOff);
  in.Close();
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
