/*
 * Draws the name questions and tests the answers by opening the files. Every descriptor opened
 * here is closed again before the function returns, so callers get only a yes or no, or a thrown
 * Failure. NameIsTaken builds on ExistenceProbe and adds the notice and the blanking of the field.
 */
#include "prompts/name_screens.h"

#include <fcntl.h>

#include "files/error_numbers.h"
#include "files/file_system.h"
#include "shell/error_trap.h"
#include "text/file_type.h"
#include "text/text_file.h"

namespace feldor {

std::string AskName(Program& p, const NameBox& box) {
  if (box.left == 0) {
    FrameBox(p, box.top, box.width, box.height, box.style);
  } else {
    FrameBoxAt(p, box.top, box.width, box.height, box.style, box.left);
  }
  if (!box.note.empty()) PrintLineAt(p, box.prompt_row - 1, box.prompt_col, box.note);
  PrintAt(p, box.prompt_row, box.prompt_col, box.prompt);
  if (box.entry == NameBox::Entry::kQuoted) {
    // The field's column is the prompt's column plus its length in bytes, so a prompt must use one
    // byte per column: 10 bytes at column 12 put the field at 22.
    return QuotedEntry(p, box.prompt_row, box.prompt_col + static_cast<int>(box.prompt.size()),
                       box.limit);
  }
  return LineEntry(p);
}

void BlankField(Program& p, const Field& field) {
  // A negative width would turn into an enormous string length, so it is skipped along with 0.
  if (field.width > 0) PrintAt(p, field.row, field.col, std::string(field.width, ' '));
}

bool RefuseBinary(Program& p, const std::string& source_name, int row) {
  if (QuietFileTypeTest(p, source_name) != FileKind::kBinary) return false;
  Notice(p, row, 25, "CANNOT WORK WITH a BINARY FILE...", {.tone_first = true});
  return true;
}

void OpenAndCloseTest(Program& p, Statement statement, const std::string& typed_name) {
  int fd = OpenTypedForReading(p.fs, typed_name);
  // This has to throw: if it returned, the line below would close a negative descriptor.
  if (fd < 0) FailErrnoOnTypedName(p.fs, statement, fd, typed_name);
  p.fs.Close(fd);
}

bool ExistenceProbe(Program& p, Statement statement, const std::string& typed_name) {
  std::string host = HostName(typed_name);
  // Non-blocking, so that a name that is a pipe with no writer cannot hang the probe.
  int fd = p.fs.Open(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    p.fs.Close(fd);
    return true;
  }
  // Open reports a failure as a negated errno, so the sign is turned back before the error number
  // is looked up.
  Failure failure{statement, ErrorNumberForPath(p.fs, -fd, host)};
  if (TrapResumesAfterProbe(p, failure)) return false;
  throw failure;
}

bool NameIsTaken(Program& p, Statement statement, const std::string& typed_name,
                 const NoticeAt& notice, const Field& blank) {
  if (!ExistenceProbe(p, statement, typed_name)) return false;
  Notice(p, notice.row, notice.col, notice.text, notice.style);
  BlankField(p, blank);
  return true;
}

}  // namespace feldor
