// ViewFile, utilities key V: shows a text file 24 lines a screen, with a status bar on row 25
// that gives the lines on the screen, the file's name, how far through the file they stand and
// the keys; lines that hold PCWRITE printer codes show a blank or a note instead.
#include "utilities/view_file.h"

#include <string>

#include "prompts/line_pager.h"
#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/text_file.h"

namespace feldor {

std::int64_t PercentThrough(std::int64_t characters_read, std::int64_t file_length, bool at_end) {
  if (at_end || file_length <= 0) return 100;
  return characters_read * 100 / file_length;
}

std::string StatusBarText(std::int64_t first_line, std::int64_t last_line, std::string_view name,
                          std::int64_t percent, bool at_end) {
  // Columns 2 to 80.
  constexpr std::size_t kRoom = 79;
  constexpr std::string_view kCut = "...";
  const std::string block(1, '\xDB');
  const std::string front =
      "Lines" + PrintedWhole(first_line) + "to" + PrintedWhole(last_line) + block + " ";
  const std::string back = " " + block + PrintedWhole(percent) + "% thru " + block + " " +
                           (at_end ? "*EOF* " : "(M)ENU ") + block + " [ENTER]";
  const std::size_t fixed = front.size() + back.size();
  const std::size_t room = fixed < kRoom ? kRoom - fixed : 0;
  std::string bar = front;
  if (name.size() <= room) {
    bar += name;
  } else if (room > kCut.size()) {
    bar += kCut;
    bar += name.substr(name.size() - (room - kCut.size()));
  }
  bar += back;
  if (bar.size() > kRoom) bar.resize(kRoom);
  return bar;
}

namespace {

constexpr int kScreenRows = 24;
// A form feed or code 140 anywhere blanks the line, and that wins over the note of code 11.
constexpr LineMarker kMarkers[] = {
    {'\x0C', " "},
    {'\x8C', " "},
    {'\x0B', "** PCWRITE printer command ALT-G, ASCII 11, not printed here **"},
};

}  // namespace

Place RunViewFile(Program& p) {
  std::string name;
  for (;;) {
    Cls(p);
    name = AskName(p, {.top = 11, .prompt_row = 12, .prompt = "Enter Filename to View: "});
    if (name.empty()) return Place::kUtilitiesMenu;
    if (!RefuseBinary(p, name, 16)) break;
  }

  TextReader source(p.fs, name, Statement::kViewOpen, Statement::kViewRead);
  const std::int64_t length = source.Size();
  LinePager pager(source, kMarkers);
  PagedLine shown;
  std::int64_t characters_read = 0;
  std::int64_t next_line = 1;
  bool at_end = false;
  Cls(p);
  for (;;) {
    int row = 1;
    for (; row <= kScreenRows; ++row, ++next_line) {
      if (source.AtEnd()) {
        ErrorBeep(p);
        at_end = true;
        break;
      }
      const TextLine line = source.NextLine();
      characters_read += line.length;
      pager.Keep(shown, line);
      CursorOn(p);
      ShowPagedLine(p, row, shown);
    }

    ReverseColours(p);
    PrintAt(p, 25, 1, std::string(79, ' '));
    CursorOff(p);
    PrintAt(p, 25, 2,
            StatusBarText(next_line - row + 1, next_line - 1, name,
                          PercentThrough(characters_read, length, at_end), at_end));
    NormalColours(p);
    p.KeyCode = p.console.WaitKey();
    if (p.KeyCode == "m" || p.KeyCode == "M") at_end = true;
    if (at_end) break;
    Cls(p);
  }
  source.Close();
  CursorOn(p);
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
