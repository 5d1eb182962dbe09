// FindWord, utilities key F: goes through a text file and stops at every line that holds a word,
// showing the running count, the line number, the line and an arrow above the word; C lets the
// search run to the end without stopping.
#include "utilities/find_word.h"

#include <algorithm>
#include <bitset>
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

// The screen of the finds, drawn over the prompt's box. A find may be held instead of drawn
// when another may come before anyone sees the screen: what drawing it would leave that the
// next find does not draw over is kept (its arrow's column to erase, its cells that widen the
// next clearing), so that the screen drawn at last is the one that drawing every find gives.
class FindScreen {
 public:
  FindScreen(Program& p, TextReader& in, std::int64_t word_size)
      : p_(p), in_(in), word_size_(word_size) {}

  // Draws the find, or with `hold` keeps it for Draw. A line not held whole in the reader is
  // drawn at once (with any find held before it): it is read again from the file.
  void Show(const Find& find, std::int64_t count, bool hold) {
    if (!hold || !find.line.Whole()) {
      Draw();
      ClearAndCount(count, find.number);
      const FoundLineView view = ViewOfFoundLine(in_, find.line, find.at, word_size_, scratch_);
      DrawLine(view, in_.LineBytes(find.line, view.part.from, view.part.count, scratch_));
      return;
    }
    if (held_) PassOver(held_view_);
    held_ = true;
    held_count_ = count;
    held_number_ = find.number;
    held_view_ = ViewOfFoundLine(in_, find.line, find.at, word_size_, scratch_);
    held_text_.assign(
        in_.LineBytes(find.line, held_view_.part.from, held_view_.part.count, scratch_));
  }

  // Draws the find held, if any.
  void Draw() {
    if (!held_) return;
    held_ = false;
    ClearAndCount(held_count_, held_number_);
    DrawLine(held_view_, held_text_);
  }

 private:
  // A find held and then passed over for a later one.
  void PassOver(const FoundLineView& view) {
    passed_cells_ = std::max(passed_cells_, view.cells);
    passed_arrows_.set(static_cast<std::size_t>(view.arrow));
  }

  void ClearAndCount(std::int64_t count, std::int64_t number) {
    // A line shown before beyond the usual cleared rows is cleared to the end of its rows too.
    const std::int64_t widest = std::max(shown_, passed_cells_);
    PrintAt(p_, 19, 1, std::string(widest > kClearedRoom ? kFoundLineRoom : kClearedRoom, ' '));
    PrintLineAt(p_, 15, 12,
                "So far, \"FELDOR\" has found the word" + PrintedWhole(count) + "time" +
                    (count == 1 ? "." : "s."));
    PrintLineAt(p_, 17, 1, "LINE #" + PrintedWhole(number));
  }

  void DrawLine(const FoundLineView& view, std::string_view text) {
    const FoundLinePart& part = view.part;
    PrintTextAt(p_, 19, 1, text);
    if (part.cut_before) PrintAt(p_, 19, 1, "\x11");
    if (part.cut_after) PrintAt(p_, 22, 80, "\x10");
    shown_ = view.cells;
    passed_cells_ = 0;
    if (arrow_ > 0) passed_arrows_.set(static_cast<std::size_t>(arrow_));
    for (int column = 1; column <= 80; ++column) {
      if (passed_arrows_.test(static_cast<std::size_t>(column)))
        PrintAt(p_, kArrowRow, column, " ");
    }
    passed_arrows_.reset();
    arrow_ = view.arrow;
    PrintAt(p_, kArrowRow, arrow_, std::string_view(&kArrowDown, 1));
    PrintAt(p_, 23, 1, kKeyBar);
  }

  Program& p_;
  TextReader& in_;
  std::int64_t word_size_;
  std::string scratch_;
  std::int64_t shown_ = 0;  // cells of the line drawn last
  int arrow_ = 0;           // the arrow's column on row 18; 0 for none
  // The find held, not yet drawn.
  bool held_ = false;
  std::int64_t held_count_ = 0;
  std::int64_t held_number_ = 0;
  FoundLineView held_view_;
  std::string held_text_;
  // Of the finds passed over since the last drawing: the most cells of their lines, and their
  // arrows' columns.
  std::int64_t passed_cells_ = 0;
  std::bitset<81> passed_arrows_;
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
  try {
    FindPhraseLines(in, PhraseFinder(word),
                    [&](const TextLine& line, std::int64_t number, std::int64_t at) {
                      // Counting on its own, a find is drawn only when the terminal's next
                      // frame is due; the last one is drawn when the count ends.
                      const bool seen = !automatic || p.console.PresentDue();
                      screen.Show({line, number, at}, ++count, !seen);
                      if (!seen) return true;
                      p.console.Present();
                      if (automatic) return true;
                      const Key& key = KeyWait(p, CursorMode::kOff);
                      quit = key == "Q";
                      automatic = key == "C";
                      return !quit;
                    });
  } catch (...) {
    // A failure's notice goes over the screen as drawing every find would have left it.
    screen.Draw();
    throw;
  }
  screen.Draw();
  if (quit) return Place::kUtilitiesMenu;
  PrintAt(p, 23, 1, kEndOfFileLine);
  ErrorBeep(p);
  KeyWait(p, CursorMode::kOff);
  in.Close();
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
