// Print, utilities key P: sends a text file to the printer line by line, each line shifted
// right by an optional left margin, echoing the lines on the screen; Q stops it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "console/text_chars.h"
#include "files/printer.h"
#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

namespace {

// The lines echoed on rows 1 to 24, shown on the screen only when it is looked at: scrolling
// the whole screen for every line of a file of millions would cost far more than printing it.
// Only the lines whose rows can still be seen are kept, each from the first of its last 24
// rows (a line of n bytes fills max(1, ceil(n / 80)) rows), so that showing them prints
// exactly what printing every line would have left on the screen.
class ScrollingEcho {
 public:
  explicit ScrollingEcho(Program& p) : p_(p) {}

  // Keeps a line's bytes as they come (in parts for a long line), then End().
  void Part(std::string_view bytes) {
    if (columns_) {
      units_.Add(bytes, [this](std::size_t size, int columns, bool) { Place(size, columns); });
    }
    current_.append(bytes);
    current_length_ += static_cast<std::int64_t>(bytes.size());
    // Of a long line only its last rows can show.
    if (current_.size() > 2 * kKeep) {
      current_.erase(0, current_.size() - kKeep);
    }
  }
  void End() {
    std::int64_t rows = RowsOf(current_length_);
    if (columns_) {
      units_.Finish([this](std::size_t size, int columns, bool) { Place(size, columns); });
      rows = layout_.row() + 1;
    }
    lines_.push_back({TailFromRowStart(), rows});
    rows_ += rows;
    while (!lines_.empty() && rows_ - lines_.front().rows > kRows) {
      rows_ -= lines_.front().rows;
      lines_.pop_front();
    }
    current_.clear();
    current_length_ = 0;
    layout_ = {};
    row_starts_.clear();
    placed_ = 0;
  }

  // Prints the kept lines: the screen as it would stand had every line been printed.
  void Show() {
    for (const Line& line : lines_) {
      PrintText(p_, line.tail);
      p_.screen().LineEnd();
    }
    lines_.clear();
    rows_ = 0;
  }

 private:
  // Enough for the last 24 rows of a line and the row before, at four bytes a column.
  static constexpr std::size_t kKeep = 4 * (24 * 80 + 80);
  struct Line {
    std::string tail;
    std::int64_t rows;
  };
  static std::int64_t RowsOf(std::int64_t length) {
    return std::max<std::int64_t>(1, (length + 79) / 80);
  }
  // In UTF-8 rows start where the line's characters fill them: the last 24 starts are kept.
  void Place(std::size_t size, int columns) {
    const std::int64_t row = layout_.row();
    if (layout_.Place(columns) != row) {
      row_starts_.push_back(placed_);
      if (row_starts_.size() > 24) row_starts_.pop_front();
    }
    placed_ += static_cast<std::int64_t>(size);
  }

  // The kept bytes from the start of a screen row of the line (rows start every 80 bytes).
  std::string TailFromRowStart() const {
    const std::int64_t kept = static_cast<std::int64_t>(current_.size());
    const std::int64_t first = current_length_ - kept;  // the line offset of current_[0]
    if (columns_) {
      // The first of the last 24 rows; the kept bytes always reach back to it.
      const std::int64_t from =
          layout_.row() + 1 > 24 ? std::max(first, row_starts_.front()) : std::int64_t{0};
      return current_.substr(static_cast<std::size_t>(from - first));
    }
    std::int64_t from = std::max<std::int64_t>(first, (RowsOf(current_length_) - 24) * 80);
    from = (from + 79) / 80 * 80;
    return current_.substr(static_cast<std::size_t>(from - first));
  }

  Program& p_;
  // Rows are counted in columns (UTF-8) rather than 80 bytes each.
  const bool columns_ = CurrentTextCharacters() != TextCharacters::kPc;
  TextUnits units_;
  TextRowLayout layout_;
  std::deque<std::int64_t> row_starts_;
  std::int64_t placed_ = 0;
  std::deque<Line> lines_;
  std::int64_t rows_ = 0;
  std::string current_;
  std::int64_t current_length_ = 0;
};

// One print: the source, the margin, the printer job and the echo.
class PrintRun {
 public:
  PrintRun(Program& p, TextReader& in, std::int64_t margin)
      : p_(p), in_(in), echo_(p), indent_(IndentOf(margin), ' '), line_end_(LineEnd()) {}

  // Prints every line; false when the first line refuses the file (back to the prompt).
  bool Run() {
    try {
      if (in_.AtEnd()) return Finish();
      const TextLine first = in_.NextLine();
      if (HasHighCharacters(first)) {
        Notice(p_, 12, 19, "CANNOT PRINT a BINARY FILE to the PRINTER", {.tone_first = true});
        return false;
      }
      PrintAt(p_, 25, 24, "Press \"Q\" to QUIT during Printing");
      Locate(p_, 1, 1);
      if (!Stopped()) {
        Line(first);
        ForEachLine(
            in_,
            [this](std::string_view line, std::string_view) {
              if (Stopped()) return false;
              Whole(line);
              return true;
            },
            [this](TextReader&, const TextLine& line) {
              if (Stopped()) return false;
              Line(line);
              return true;
            });
      }
      return Finish();
    } catch (...) {
      // A failure's notice goes over the lines printed so far.
      echo_.Show();
      throw;
    }
  }

 private:
  // The printer's column is the margin, counted round its 80 columns; 0 and 1 are column 1.
  static std::size_t IndentOf(std::int64_t margin) {
    const std::int64_t column = margin % 80;
    return column > 1 ? static_cast<std::size_t>(column - 1) : 0;
  }

  // A byte above 127 that is no part of a character (in UTF-8, of a well-formed one).
  bool HasHighCharacters(const TextLine& line) {
    if (CurrentTextCharacters() == TextCharacters::kPc) {
      return in_.VisitLine(line, 0, [](std::string_view chunk) {
        return std::any_of(chunk.begin(), chunk.end(),
                           [](char c) { return static_cast<unsigned char>(c) > 127; });
      });
    }
    BrokenByteCount broken;
    in_.VisitLine(line, 0, [&broken](std::string_view chunk) {
      broken.Add(chunk);
      return false;
    });
    return broken.Finish() > 0;
  }

  // A key waiting: Q or q stops the print before the next line; any other is thrown away.
  bool Stopped() {
    const Key key = p_.console.PollKey();
    return key == "Q" || key == "q";
  }

  void Whole(std::string_view line) {
    echo_.Part(line);
    echo_.End();
    Send(indent_);
    Send(line);
    Send(line_end_);
    Refresh();
  }

  void Line(const TextLine& line) {
    if (line.Whole()) return Whole(line.head);
    Send(indent_);
    in_.VisitLine(line, 0, [this](std::string_view chunk) {
      echo_.Part(chunk);
      Send(chunk);
      return false;
    });
    echo_.End();
    Send(line_end_);
    Refresh();
  }

  void Send(std::string_view bytes) {
    if (bytes.empty()) return;
    if (!printer_) {
      int error = 0;
      printer_ =
          p_.printers != nullptr ? p_.printers->Open(error) : OpenSystemPrinter(p_.fs, error);
      if (!printer_) FailErrno(Statement::kPrintLine, error);
    }
    if (const int rc = printer_->Send(bytes); rc < 0) FailErrno(Statement::kPrintLine, rc);
  }

  // The echo is drawn a few dozen times a second at most, the last lines at the end.
  void Refresh() {
    const TimePoint now = p_.console.Now();
    if (now < next_refresh_) return;
    next_refresh_ = now + std::chrono::milliseconds(33);
    echo_.Show();
    p_.console.Present();
  }

  bool Finish() {
    echo_.Show();
    if (printer_) {
      std::unique_ptr<Printer> job = std::move(printer_);
      if (const int rc = job->Finish(); rc < 0) FailErrno(Statement::kPrintLine, rc);
    }
    return true;
  }

  Program& p_;
  TextReader& in_;
  ScrollingEcho echo_;
  const std::string indent_;
  const std::string_view line_end_;  // the printer gets the line ends the files get
  std::unique_ptr<Printer> printer_;
  TimePoint next_refresh_{};
};

}  // namespace

Place RunPrint(Program& p) {
  for (;;) {
    Cls(p);
    const std::string name =
        AskName(p, {.top = 11, .prompt_row = 12, .prompt = "Enter Filename to Print: "});
    if (name.empty()) return Place::kUtilitiesMenu;
    if (RefuseBinary(p, name, 16)) continue;
    TextReader in(p.fs, name, Statement::kPrintOpen, Statement::kPrintReadLine);
    Locate(p, 15, 1);
    Print(p, "<-- ? -->  Enter a Left Margin if desired.  Margin = ");
    const std::int64_t margin = CappedWhole(LineEntry(p), 0);
    Cls(p);
    PrintRun run(p, in, margin);
    if (run.Run()) return Place::kUtilitiesMenu;
  }
}

}  // namespace feldor
