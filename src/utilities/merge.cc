// Merge, main-menu key M: copies a source file into a new file and puts the whole of an insert
// file in at the first line that holds a marker (the STRANGE WORD), after that line or in its
// place; every other line is copied as it is.
#include <string>
#include <string_view>

#include "prompts/name_screens.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "shell/run_facts.h"
#include "text/phrase_finder.h"
#include "text/phrase_pass.h"

namespace feldor {

namespace {

// A one-item input of text at the cursor: the prompt, "? " and a line. Blanks around the
// answer do not count; an answer with a comma would be two items, so it gets "Redo from start"
// and the prompt again on the next row.
std::string OneItemInput(Program& p, std::string_view prompt) {
  for (;;) {
    Print(p, std::string(prompt) + "? ");
    const std::string reply = LineEntry(p);
    if (reply.find(',') == std::string::npos) {
      const std::size_t first = reply.find_first_not_of(' ');
      if (first == std::string::npos) return "";
      return reply.substr(first, reply.find_last_not_of(' ') + 1 - first);
    }
    PrintLine(p, "Redo from start");
  }
}

struct MergeJob {
  std::string source;
  std::string word;
  bool keep = false;
  std::string insert;
  std::string output;
};

void MergeFiles(Program& p, const MergeJob& job) {
  const PhraseFinder finder(job.word);
  bool found = false;
  PhrasePass(
      p.fs, {job.source, Statement::kMergeOpen, Statement::kMergeReadSource},
      {job.output, Statement::kMergeOpenOutput, Statement::kMergeWrite, Statement::kMergeClose},
      finder, [&](TextReader& in, const TextLine& marker, std::int64_t, TextWriter& out) {
        found = true;
        if (job.keep) in.CopyLine(marker, out);
        TextReader insert(p.fs, job.insert, Statement::kMergeOpen, Statement::kMergeReadInsert);
        CopyRemainingLines(insert, out);
        insert.Close();
        // Later lines with the word are copied like any other.
        return AfterFind::kCopyRest;
      });
  if (!found) NoteForResult(p, "marker " + job.word + " found nowhere: nothing merged");
}

}  // namespace

Place RunMerge(Program& p) {
  for (;;) {
    Cls(p);
    FrameBox(p, 6, 60, 9, 2);
    PrintTitleLine(p, 4, "M = Merge one file into another file");
    MergeJob job;
    PrintAt(p, 8, 12, "Source Filename : ");
    job.source = LineEntry(p);
    if (job.source.empty()) return Place::kMainMenu;
    if (RefuseBinary(p, job.source, 12)) continue;
    OpenAndCloseTest(p, Statement::kMergeOpen, job.source);
    PrintAt(p, 10, 12, "What is the STRANGE WORD? ");
    job.word = QuotedEntry(p, 10, 38, 12);
    if (job.word.empty()) return Place::kMainMenu;
    // One blank column after the entry's closing quote.
    Locate(p, 10, 41 + static_cast<int>(job.word.size()));
    const std::string keep = OneItemInput(p, ",Keep it (y/N)");
    job.keep = keep == "Y" || keep == "y";
    PrintAt(p, 12, 12, std::string("At ") + kQuote + job.word + kQuote + ", Insert this File : ");
    job.insert = LineEntry(p);
    if (job.insert.empty()) return Place::kMainMenu;
    // The insert is not tested for being binary.
    OpenAndCloseTest(p, Statement::kMergeOpen, job.insert);
    PrintAt(p, 14, 12, "Filename to CREATE : ");
    job.output = LineEntry(p);
    if (job.output.empty()) continue;
    if (NameIsTaken(p, Statement::kMergeProbe, job.output, {16, 25, "That FILENAME is in USE"})) {
      continue;
    }
    MergeFiles(p, job);
    return Place::kMainMenu;
  }
}

}  // namespace feldor
