// InspectAndSave, main-menu key I: pages through a text file 24 lines at a time and appends the
// lines the user keeps, in source order, to a new file; a save file left empty is deleted.
#include <fcntl.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "cutting/cutting_loop.h"
#include "files/error_numbers.h"
#include "files/file_system.h"
#include "files/typed_files.h"
#include "prompts/line_pager.h"
#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/text_file.h"

namespace feldor {

namespace {

constexpr int kScreenRows = 24;
constexpr int kSlots = 25;  // one per screen row, and a spare one
constexpr std::string_view kEndOfFile = "--<End of File>--";
// Of the three control codes, a form feed anywhere wins over code 11, and code 11 over code 140.
constexpr LineMarker kMarkers[] = {
    {'\x0C', " [FORM FEED] "},
    {'\x0B', " [CHR$ 11] "},
    {'\x8C', " [CHR$ 140] "},
};

// Asks for the save file's name until it is free; empty means back to the main menu.
std::string AskSaveName(Program& p) {
  for (;;) {
    Cls(p);
    FrameBox(p, 6, 60, 1, 1);
    PrintLineAt(p, 4, 22, "I = Inspect and save what you want to");
    ShowSourceSize(p, 7);
    std::string name = AskName(p, {.top = 11,
                                   .height = 2,
                                   .prompt_row = 13,
                                   .prompt = "they should be known as what filename? ",
                                   .note = "When you save individual lines from the above file, "});
    if (name.empty() || name == p.SourceName) return {};
    if (!NameIsTaken(p, Statement::kInspectProbe, name, {20, 35, "FILE EXISTS"})) return name;
  }
}

std::string AskWord(Program& p) {
  FrameBox(p, 16, 60, 3, 1);
  PrintLineAt(p, 17, 12, "IF YOU WANT HELP to Find a word in a line, Enter that");
  PrintLineAt(p, 18, 12, "Word here and the line will be highlighted if it's found.");
  PrintAt(p, 19, 12, "Enter the Word (if any) : ");
  return QuotedEntry(p, 19, 38, 31);
}

class Inspector {
 public:
  Inspector(Program& p, TextWriter& save, std::string word)
      : p_(p),
        save_(save),
        word_(std::move(word)),
        source_(p.fs, p.SourceName, Statement::kInspectOpenSource, Statement::kInspectReadLine),
        pager_(source_, kMarkers, word_) {}

  void Run() {
    int slot = 1;
    for (;;) {
      if (!Fill(slot)) return;
      Show();
      for (;;) {
        Action action = Respond();
        if (action == Action::kQuit) return;
        if (action == Action::kNextScreen) {
          slot = 1;
          break;
        }
        if (action == Action::kKeepRemaining) {
          // Every further line is saved unseen, to the end of the source.
          keep_remaining_ = true;
          Fill(slot);
          return;
        }
      }
    }
  }

 private:
  enum class Action { kWait, kNextScreen, kKeepRemaining, kQuit };

  // Fills slots from `slot` on; false when the source was already at its end (the run is over).
  bool Fill(int& slot) {
    for (;;) {
      if (source_.AtEnd()) return false;
      TextLine line = source_.NextLine();
      if (line.length == 0) line = {" ", 1, line.begin, line.end};
      if (keep_remaining_) {
        source_.CopyLine(line, save_);
        continue;
      }
      // Looked through now, while a short line is still in the reader's buffer.
      pager_.Keep(slots_[slot], line);
      if (source_.AtEnd()) {
        lines_shown_ = slot;
        for (int i = slot + 1; i <= kSlots; ++i) pager_.Keep(slots_[i], {" ", 1, 0, 0});
        pager_.Keep(slots_[slot + 1],
                    {kEndOfFile, static_cast<std::int64_t>(kEndOfFile.size()), 0, 0});
        return true;
      }
      if (++slot > kScreenRows) {
        lines_shown_ = kScreenRows;
        return true;
      }
    }
  }

  void Show() {
    Cls(p_);
    for (int r = 1; r <= kScreenRows; ++r) {
      const PagedLine& slot = slots_[r];
      NormalColours(p_);
      ShowPagedLine(p_, r, slot);
      if (slot.marker.empty() && slot.has_word) {
        BlinkingColours(p_);
        PrintAt(p_, r, 1, "*");
        NormalColours(p_);
      }
    }
    KeyLine();
    top_line_ = 1;
  }

  void KeyLine() {
    static constexpr std::string_view kParts[] = {
        "SPACE",
        "=Keep screen ",
        "\x11\xC4\xD9",
        "=keep top ",
        "K",
        "eep remaining ",
        "S",
        "kip top ",
        "N",
        "one on screen ",
        "Q",
        "uit this ",
    };
    Locate(p_, 25, 1);
    bool reverse = true;
    for (std::string_view part : kParts) {
      if (reverse) {
        ReverseColours(p_);
      } else {
        NormalColours(p_);
      }
      Print(p_, part);
      reverse = !reverse;
    }
    NormalColours(p_);
  }

  // Only real lines of the source are saved, never the end marker or the filler after it.
  void SaveSlot(int slot) {
    if (slot <= lines_shown_) source_.CopyLine(slots_[slot].Line(), save_);
  }

  Action Respond() {
    const Key& key = KeyWait(p_, CursorMode::kOff);
    if (key == " ") {
      for (int r = top_line_; r <= kScreenRows; ++r) SaveSlot(r);
      return Action::kNextScreen;
    }
    if (key == std::string(1, keys::kEnter)) {
      if (top_line_ == kSlots) return Action::kNextScreen;
      SaveSlot(top_line_);
      NormalColours(p_);
      PrintAt(p_, top_line_, 1, std::string(kCols, ' '));
      ++top_line_;
      return Action::kWait;
    }
    if (key == "S") {
      ++top_line_;
      if (top_line_ - 1 <= kScreenRows) ShowSkipped(top_line_ - 1);
      return top_line_ > kScreenRows ? Action::kNextScreen : Action::kWait;
    }
    if (key == "K") return Action::kKeepRemaining;
    if (key == "N") return Action::kNextScreen;
    if (key == "Q") return Action::kQuit;
    return Action::kWait;
  }

  // A skipped row in reverse video, filled out to column 80.
  void ShowSkipped(int row) {
    ReverseColours(p_);
    ShowPagedLine(p_, row, slots_[row], true);
    NormalColours(p_);
  }

  Program& p_;
  TextWriter& save_;
  std::string word_;
  TextReader source_;
  LinePager pager_;
  std::array<PagedLine, kSlots + 1> slots_;  // 1-based; slot 0 unused
  int lines_shown_ = 0;                      // slots 1 to this hold lines of the source
  int top_line_ = 1;
  bool keep_remaining_ = false;
};

// A save file that holds fewer than `below` bytes got nothing from this run: it goes again.
// When `quietly`, a failure is already on its way and this one is not reported.
void RemoveIfEmpty(Program& p, const std::string& name, bool quietly, std::int64_t below) {
  // The file is opened for writing only, to learn its size without reading it.
  std::int64_t size = TypedFileSizeForWriting(p.fs, name);
  if (size < 0 || size >= below) return;
  int rc = RemoveTyped(p.fs, name);
  if (rc < 0 && !quietly) FailErrnoOnTypedName(p.fs, Statement::kInspectRemoveSave, rc, name);
}

}  // namespace

Place RunInspectAndSave(Program& p) {
  std::string save_name = AskSaveName(p);
  if (save_name.empty()) return Place::kMainMenu;
  bool saved_any = false;
  try {
    TextWriter save(p.fs, save_name, TextWriter::Mode::kAppend, Statement::kInspectOpenSave,
                    Statement::kInspectWriteSave, Statement::kInspectCloseSave);
    std::string word = AskWord(p);
    Cls(p);
    CursorOff(p);
    {
      Inspector inspector(p, save, std::move(word));
      inspector.Run();
    }
    save.Close();
    saved_any = save.BytesWritten() > 0;
  } catch (const Failure&) {
    // A run that fails before it saved anything leaves no empty save file behind; a byte
    // that reached the disk stays, as everything written before a failure does.
    RemoveIfEmpty(p, save_name, true, 1);
    throw;
  }
  if (!saved_any) RemoveIfEmpty(p, save_name, false, 2);
  return Place::kMainMenu;
}

}  // namespace feldor
