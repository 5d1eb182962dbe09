// The screens every operation asks its file names with, and the tests it makes of them.
//
// A name is asked in a framed box (FrameBox, inner width 60 unless said) with a prompt at a fixed
// place, by the whole-line entry or by the quoted entry with its limit. A source is then tested
// with the operations' file-type test (RefuseBinary) and, where a screen asks for it, opened
// and closed once (OpenAndCloseTest). An output name is tested with ExistenceProbe: a name
// that opens for reading is taken; one that does not goes through the error trap, whose rule
// for the probe's statement says whether that means "free, go on". Any operation may call
// these; they draw only what their arguments say.
#pragma once

#include <string>
#include <string_view>

#include "shell/failure.h"
#include "shell/program.h"
#include "shell/routines.h"

namespace feldor {

struct NameBox {
  enum class Entry { kLine, kQuoted };
  int top = 0;  // the box's top border row
  int height = 1;
  int style = 1;  // 1 single line, 2 double line
  int width = 60;
  int left = 0;  // the left corner's column; 0 centres the box
  int prompt_row = 0;
  int prompt_col = 12;
  std::string_view prompt{};
  // A line of text shown inside the box with a line end, on the row above the prompt.
  std::string_view note{};
  Entry entry = Entry::kLine;
  int limit = 99;  // the quoted entry's limit; its field starts right after the prompt
};

// Draws the box (the cursor on), the note and the prompt, and reads the answer.
std::string AskName(Program& p, const NameBox& box);

// A place on the screen and its width, for blanking a field.
struct Field {
  int row = 0;
  int col = 0;
  int width = 0;  // 0: nothing to blank
};
// Prints `width` spaces at the field's place.
void BlankField(Program& p, const Field& field);

// A notice: its text, place and style (see Notice in shell/routines.h).
struct NoticeAt {
  int row = 0;
  int col = 0;
  std::string_view text{};
  NoticeStyle style{};
};

// Runs the operations' file-type test on a source; a binary one gets the ErrorBeep,
// "CANNOT WORK WITH a BINARY FILE..." at (row, 25) and the pause, and true comes back.
bool RefuseBinary(Program& p, const std::string& source_name, int row);

// Opens a typed name for reading and closes it again; a failure is thrown as Failure(statement)
// for the error trap.
void OpenAndCloseTest(Program& p, Statement statement, const std::string& typed_name);

// Opens a typed name for reading to learn whether it exists: true when it does. When it does
// not open and the trap's rule for `statement` says the name is free, returns false;
// otherwise the failure is thrown for the trap.
bool ExistenceProbe(Program& p, Statement statement, const std::string& typed_name);

// ExistenceProbe; when the name is taken, shows the notice, blanks the field and returns true.
bool NameIsTaken(Program& p, Statement statement, const std::string& typed_name,
                 const NoticeAt& notice, const Field& blank = {});

}  // namespace feldor
