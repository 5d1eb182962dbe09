// Rename, utilities key R: gives a file a new name, never over an existing one.
// Append, utilities key A: joins two text files line by line into a new file, or, when
// the second name ends in "/", adds the second file's lines after the end of the first.
#include <string>

#include "files/typed_files.h"
#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/line_pass.h"

namespace feldor {

namespace {

// A "/" ends a name: it and what follows are dropped. True when there was one.
bool CutAtSlash(std::string& name) {
  const std::size_t slash = name.find('/');
  if (slash == std::string::npos) return false;
  name.resize(slash);
  return true;
}

TextReader OpenLines(Program& p, const std::string& name) {
  return TextReader(p.fs, name, Statement::kAppendOpenSecond, Statement::kAppendRead);
}

// The second file's lines after the first file's last byte. A first file whose last line has
// no line end gets one first, so that the appended lines start lines of their own; nothing
// that the first file held is ever rewritten.
void AppendInPlace(Program& p, const std::string& first, const std::string& second) {
  int last = -1;
  const int rc = TypedLastByte(p.fs, first, last);
  if (rc < 0) FailErrno(Statement::kAppendOpenFirst, rc);
  TextWriter out(p.fs, first, TextWriter::Mode::kAppend, Statement::kAppendOpenFirst,
                 Statement::kAppendWrite, Statement::kAppendClose);
  TextReader in = OpenLines(p, second);
  // The lines that are there before anything is written: the second file may be the first.
  const std::int64_t end = in.Size();
  if (last >= 0 && last != '\r' && last != '\n') out.WriteLine("");
  while (!in.AtEnd()) {
    const TextLine line = in.NextLine();
    if (line.begin >= end) break;
    in.CopyLine(line, out);
  }
  out.Close();
  in.Close();
}

// Asks for the new name until it is free, then copies the first file and the second into it.
void JoinIntoNewFile(Program& p, const std::string& first, const std::string& second) {
  std::string joined;
  for (;;) {
    joined =
        AskName(p, {.top = 18, .style = 2, .prompt_row = 19, .prompt = "Their new name will be: "});
    if (joined.empty()) return;
    if (!NameIsTaken(p, Statement::kAppendProbe, joined, {20, 30, "FILE ALREADY EXISTS"},
                     {19, 36, 40})) {
      break;
    }
  }
  // Created new: a name the probe could not read (but that is there) is never written to.
  TextWriter out(p.fs, joined, TextWriter::Mode::kCreateNew, Statement::kAppendCreate,
                 Statement::kAppendWrite, Statement::kAppendClose);
  for (const std::string* name : {&first, &second}) {
    TextReader in = OpenLines(p, *name);
    CopyRemainingLines(in, out);
    in.Close();
  }
  out.Close();
}

}  // namespace

Place RunRename(Program& p) {
  for (;;) {
    Cls(p);
    const std::string from =
        AskName(p, {.top = 6, .prompt_row = 7, .prompt = "Enter name of File: "});
    if (from.empty()) return Place::kUtilitiesMenu;
    const std::string to =
        AskName(p, {.top = 11, .prompt_row = 12, .prompt = "Enter New name for it: "});
    if (to.empty()) continue;
    const int rc = RenameTypedNoReplace(p.fs, from, to);
    if (rc < 0) FailErrno(Statement::kRenameFile, rc);
    return Place::kUtilitiesMenu;
  }
}

Place RunAppend(Program& p) {
  for (;;) {
    Cls(p);
    std::string first =
        AskName(p, {.top = 6, .prompt_row = 7, .prompt = "Enter name of First File: "});
    if (first.empty()) return Place::kUtilitiesMenu;
    CutAtSlash(first);
    if (RefuseBinary(p, first, 12)) continue;
    OpenAndCloseTest(p, Statement::kAppendOpenFirst, first);

    std::string second =
        AskName(p, {.top = 11, .prompt_row = 12, .prompt = "Append this File to it: "});
    const bool in_place = CutAtSlash(second);
    if (second.empty()) return Place::kUtilitiesMenu;
    if (RefuseBinary(p, second, 15)) continue;
    OpenAndCloseTest(p, Statement::kAppendOpenSecond, second);

    if (in_place) {
      AppendInPlace(p, first, second);
    } else {
      JoinIntoNewFile(p, first, second);
    }
    return Place::kUtilitiesMenu;
  }
}

}  // namespace feldor
