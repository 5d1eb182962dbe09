/*
 * Draws text, boxes and notices on the program's screen and reads single keys, lines, numbers and
 * quoted text from its console. The two text entries loop on WaitKey and store each key as it came
 * in KeyCode, so the key that ended an entry can still be read there afterwards; KeyWait stores
 * its key after folding it. Entered text is held as bytes, limited in characters and erased in
 * screen cells, three counts that differ for UTF-8 text. NumericEntry is built on LineEntry, and
 * the notices on the positioned output, the tones and the pause.
 */
#include "shell/routines.h"

#include <chrono>
#include <cmath>

#include "console/text_chars.h"
#include "shell/failure.h"
#include "shell/numbers.h"

namespace feldor {

void Locate(Program& p, int row, int col) { p.screen().Locate(row, col); }
void Print(Program& p, std::string_view text) { p.screen().Print(text); }
void PrintText(Program& p, std::string_view text) { p.screen().PrintText(text); }
void PrintTextAt(Program& p, int row, int col, std::string_view text) {
  p.screen().Locate(row, col);
  p.screen().PrintText(text);
}
void PrintLine(Program& p, std::string_view text) { p.screen().PrintLine(text); }
void PrintAt(Program& p, int row, int col, std::string_view text) {
  p.screen().Locate(row, col);
  p.screen().Print(text);
}
void PrintLineAt(Program& p, int row, int col, std::string_view text) {
  p.screen().Locate(row, col);
  p.screen().PrintLine(text);
}

// The halving is an integer division: a title of 23 bytes starts at 40 - 11 = 29.
void PrintTitleLine(Program& p, int row, std::string_view title) {
  PrintLineAt(p, row, 40 - static_cast<int>(title.size()) / 2, title);
}

void Tab(Program& p, int col) {
  Screen& s = p.screen();
  // A full row still reports column 80, so the column test alone would miss it; wrap_pending
  // catches that case. The row is read again below because LineEnd moves it.
  if (s.wrap_pending() || s.col() > col) s.LineEnd();
  s.Locate(s.row(), col);
}
void CursorOn(Program& p) { p.screen().SetCursorVisible(true); }
void CursorOff(Program& p) { p.screen().SetCursorVisible(false); }
void Cls(Program& p) { p.screen().Clear(); }
void Colour(Program& p, int foreground, int background) {
  p.screen().SetColours(foreground, background);
}
void NormalColours(Program& p) { Colour(p, p.colours.Foreground, p.colours.Background); }
void ReverseColours(Program& p) { Colour(p, p.colours.Background, p.colours.Foreground); }
// Adding 16 to a foreground of 0 to 15 gives its blinking form, so 7 becomes 23.
void BlinkingColours(Program& p) { Colour(p, p.colours.Foreground + 16, p.colours.Background); }
void ApplyColours(Program& p) {
  Colour(p, static_cast<int>(RoundHalfEven(p.colours.Foreground)),
         static_cast<int>(RoundHalfEven(p.colours.Background)));
}

// Width 41 gives floor(19.5) = 19; an integer division of the width would give 20.
void FrameBox(Program& p, int top, int width, int height, int style) {
  // INT(40 - w / 2) rounds down, also for odd widths.
  int left = static_cast<int>(std::floor(40.0 - width / 2.0));
  FrameBoxAt(p, top, width, height, style, left);
}

// Width and height count the inside only, so the frame covers width + 2 columns and height + 2
// rows: top 2 with height 6 ends on row 9. Any style other than 2 draws single lines.
void FrameBoxAt(Program& p, int top, int width, int height, int style, int left) {
  struct Pieces {
    char tl, tr, h, v, bl, br;
  };
  static constexpr Pieces kSingle{'\xDA', '\xBF', '\xC4', '\xB3', '\xC0', '\xD9'};
  static constexpr Pieces kDouble{'\xC9', '\xBB', '\xCD', '\xBA', '\xC8', '\xBC'};
  const Pieces& k = style == 2 ? kDouble : kSingle;
  CursorOff(p);
  std::string line;
  line.push_back(k.tl);
  line.append(width, k.h);
  line.push_back(k.tr);
  PrintAt(p, top, left, line);
  std::string middle;
  middle.push_back(k.v);
  middle.append(width, ' ');
  middle.push_back(k.v);
  for (int i = 1; i <= height; ++i) PrintAt(p, top + i, left, middle);
  // The bottom edge reuses the top line, since only its two corners differ.
  line.front() = k.bl;
  line.back() = k.br;
  PrintAt(p, top + height + 1, left, line);
  CursorOn(p);
}

const Key& KeyWait(Program& p, CursorMode mode) {
  if (mode == CursorMode::kOn) CursorOn(p);
  if (mode == CursorMode::kOff) CursorOff(p);
  Key key = p.console.WaitKey();
  // Extended keys are longer than one byte and skip the folding, so a scan code equal to a
  // letter's code stays as it is.
  if (key.size() == 1) {
    char c = key[0];
    // Masking with 223 clears the bit of value 32: 97 ('a') becomes 65 ('A').
    if (c >= 'a' && c <= 'z') key[0] = static_cast<char>(c & 223);
    if (c == keys::kEsc) key[0] = 'Q';
  }
  p.KeyCode = key;
  // The reference is to KeyCode itself, which the next key read overwrites; copy it to keep it.
  return p.KeyCode;
}

void PressAnyKey(Program& p) {
  PrintAt(p, 24, 30, "Press any key to RETURN");
  KeyWait(p, CursorMode::kOn);
}

void TimedPause(Program& p) { p.console.Pause(std::chrono::seconds(4)); }

void Tone(Program& p, int frequency, int ticks) { p.console.Tone(frequency, ticks); }

void ErrorBeep(Program& p) { Tone(p, kErrorBeepTone.frequency, kErrorBeepTone.ticks); }

void Notice(Program& p, int row, int col, std::string_view text, const NoticeStyle& style) {
  if (style.tone_first) Tone(p, style.tone.frequency, style.tone.ticks);
  if (style.clear_first) Cls(p);
  if (style.line_end) {
    PrintLineAt(p, row, col, text);
  } else {
    PrintAt(p, row, col, text);
  }
  if (!style.tone_first) Tone(p, style.tone.frequency, style.tone.ticks);
  if (style.then == NoticeStyle::Then::kPause) TimedPause(p);
  if (style.then == NoticeStyle::Then::kPressAnyKey) PressAnyKey(p);
  // Runs after the pause or key wait, so the text stays readable until then.
  if (style.erase > 0) PrintLineAt(p, row, col, std::string(style.erase, ' '));
}

void BeepNotice(Program& p, int row) {
  // The text has 23 characters, so 24 blanks cover it.
  Notice(p, row, 28, "Filename Cannot be Used",
         {.tone = {3000, 1}, .line_end = false, .erase = 24});
}

void RunCommandShell(Program& p) {
  Cls(p);
  Locate(p, 2, 25);
  CursorOn(p);
  PrintLine(p, "type EXIT to return to \"FELDOR\"");
  p.console.Present();
  const int err = p.console.RunShell();
  // The shell's nonzero result is an errno value, turned into the program's own error number
  // before it is raised.
  if (err != 0) Fail(Statement::kRunShell, ErrorNumberFromErrno(err));
}

std::string LineEntry(Program& p) {
  // The longest line the keyboard buffer takes, as on the PC.
  constexpr std::size_t kLineMax = 255;
  std::string text;
  Screen& s = p.screen();
  // Blanks the cell before the cursor and steps back onto it.
  auto erase_cell = [&] {
    int row = s.row();
    int col = s.col();
    // The cursor sits after the last character; step back over a wrapped row if need be.
    // After a character printed into column 80 the cursor still reports column 80, and that
    // character is the one to erase.
    if (s.wrap_pending()) {
      col = kCols;
    } else if (col > 1) {
      --col;
    } else if (row > 1) {
      --row;
      col = kCols;
    }
    s.Locate(row, col);
    s.Print(" ");
    // Printing the blank moved the cursor on. Going back also drops the pending wrap a blank in
    // column 80 leaves; otherwise the next erase would hit column 80 again.
    s.Locate(row, col);
  };
  auto erase_last = [&] {
    // Bytes and cells are both measured before the text is cut: a wide UTF-8 character may be
    // three bytes but two cells.
    const std::size_t bytes = LastTextCharBytes(text);
    const std::size_t cells = TextColumns(std::string_view(text).substr(text.size() - bytes));
    text.resize(text.size() - bytes);
    for (std::size_t i = 0; i < cells; ++i) erase_cell();
  };
  for (;;) {
    Key key = p.console.WaitKey();
    p.KeyCode = key;
    if (key.size() != 1) continue;
    auto c = static_cast<unsigned char>(key[0]);
    if (c == keys::kEnter) {
      s.LineEnd();
      return text;
    }
    if (c == keys::kBackspace) {
      if (!text.empty()) erase_last();
      continue;
    }
    if (c == keys::kEsc) {
      while (!text.empty()) erase_last();
      continue;
    }
    // Control codes and characters beyond the limit are dropped silently, without the tone
    // QuotedEntry gives.
    if (c < 32 || TextCharacterCount(text + key) > kLineMax) continue;
    text.push_back(static_cast<char>(c));
    // A byte that completes a character takes the place of the glyphs its first bytes showed.
    const std::size_t bytes = LastTextCharBytes(text);
    // Starts at 1 because the newest byte has not been shown yet: a two-byte character erases one
    // glyph, a one-byte character none.
    for (std::size_t i = 1; i < bytes; ++i) erase_cell();
    s.PrintText(std::string_view(text).substr(text.size() - bytes));
  }
}

double NumericEntry(Program& p, std::string_view prompt) {
  for (;;) {
    Print(p, prompt);
    std::string reply = LineEntry(p);
    double value = 0;
    if (ParseNumberReply(CommasAsBlanks(reply), value)) return value;
    PrintLine(p, "Redo from start");
  }
}

std::string QuotedEntry(Program& p, int row, int col, int limit_in) {
  // The test comes before the cast, since a negative limit cast to an unsigned type would become
  // huge.
  const std::size_t limit = limit_in < 1 ? 99 : static_cast<std::size_t>(limit_in);
  std::string text;
  CursorOff(p);
  Locate(p, row, col);
  Print(p, "\"\"");
  auto show = [&] {
    CursorOff(p);
    Locate(p, row, col);
    Print(p, "\"");
    PrintText(p, text);
    Print(p, "\"");
  };
  for (;;) {
    Key key = p.console.WaitKey();
    p.KeyCode = key;
    if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
      // The limit counts characters: a byte that goes on a character adds none.
      if (TextCharacterCount(text + key) <= limit) {
        text.push_back(key[0]);
      } else {
        Tone(p, 100, 1);
      }
      show();
      continue;
    }
    if (key.size() == 1 && key[0] == keys::kEnter) break;
    if ((key.size() == 1 && key[0] == keys::kBackspace) || keys::IsExtended(key, keys::kScanLeft)) {
      if (!text.empty()) {
        const std::size_t last = LastTextCharBytes(text);
        const std::size_t cells = TextColumns(std::string_view(text).substr(text.size() - last));
        text.resize(text.size() - last);
        // A long entry wraps onto the next row; its old tail may stand there.
        int offset = col - 1 + static_cast<int>(TextColumns(text));
        // For column 70 and 14 columns of text left, offset is 69 + 14 = 83: one row down, column
        // 4. That is the last kept character; the blanks cover it, the removed one and the old
        // closing quote, and show() draws the kept one again.
        PrintLineAt(p, row + offset / kCols, offset % kCols + 1, std::string(cells + 2, ' '));
        show();
      }
      continue;
    }
    // Only the returned text is emptied; the typed characters stay on the screen. KeyCode holds
    // Esc, which tells this apart from Enter on an empty field.
    if (key.size() == 1 && key[0] == keys::kEsc) {
      text.clear();
      break;
    }
  }
  CursorOn(p);
  return text;
}

}  // namespace feldor
