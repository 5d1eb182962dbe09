/*
 * Turns what a run did to files into one line of text for the screen. A table gives each place its
 * kind of wording; ResultLine asks Written for the main phrase in that wording, gathers notes
 * about anything unusual, and has Joined string them together. If the line comes out too wide, the
 * phrase is made again in its short form before the end is cut. No state is kept here between
 * calls: the facts come in from the caller, and NoteForResult adds to those the program holds.
 */
#include "shell/run_facts.h"

#include <utility>

#include "shell/program.h"

namespace feldor {

namespace {

// What an operation's result line tells.
enum class Telling {
  kNothing,  // it only shows or reads files
  kText,     // the text files it wrote: names, bytes, lines
  kBinary,   // the files it wrote, any bytes: names and bytes
  kAppend,   // text added to the end of a file, or a new file
  kRename,   // a file's new name
  kPrint,    // lines sent to a printer that is a file
};

struct Row {
  Place place;
  Telling telling;
};

// Rows are found by place, so their order is free. A place without a row, such as kEnd, counts as
// kNothing: a new place that writes files stays silent until it has one.
constexpr Row kRows[] = {
    {Place::kMainMenu, Telling::kNothing},
    {Place::kUtilitiesMenu, Telling::kNothing},
    {Place::kColourSetup, Telling::kNothing},
    {Place::kExitScreen, Telling::kNothing},
    {Place::kHelpPage, Telling::kNothing},
    {Place::kFeaturesPage, Telling::kNothing},
    {Place::kDirectoryListing, Telling::kNothing},
    {Place::kSourcePrompt, Telling::kNothing},
    {Place::kCutIntoPieces, Telling::kText},
    {Place::kCutByLines, Telling::kText},
    {Place::kCutBySize, Telling::kText},
    {Place::kCutOnPhrase, Telling::kText},
    {Place::kInspectAndSave, Telling::kText},
    {Place::kBinaryCut, Telling::kBinary},
    {Place::kMerge, Telling::kText},
    {Place::kVerticalCut, Telling::kText},
    {Place::kAppend, Telling::kAppend},
    {Place::kRename, Telling::kRename},
    {Place::kLineLengthTest, Telling::kNothing},
    {Place::kSearchReplace, Telling::kText},
    {Place::kExtractLines, Telling::kText},
    {Place::kFindWord, Telling::kNothing},
    {Place::kPrint, Telling::kPrint},
    {Place::kViewFile, Telling::kNothing},
    {Place::kAsciiCheck, Telling::kNothing},
    {Place::kFieldSplit, Telling::kText},
    {Place::kDataRange, Telling::kText},
    {Place::kDataRangeReport, Telling::kText},
    {Place::kGlue, Telling::kText},
    {Place::kTrim, Telling::kText},
};

Telling TellingOf(Place place) {
  for (const Row& row : kRows) {
    if (row.place == place) return row.telling;
  }
  return Telling::kNothing;
}

constexpr std::size_t kWidth = 80;
// The mark needs more than this many: 1,000 files go without it, 1,001 carry it.
constexpr std::int64_t kManyFiles = 1000;

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return WithThousands(n) + " " + (n == 1 ? one : many);
}

// What was written, as the telling has it; `amounts` adds the bytes and lines.
std::string Written(Telling telling, const RunFacts& f, bool amounts) {
  std::string amount = Plural(f.bytes, "byte", "bytes");
  if (telling != Telling::kBinary) amount += ", " + Plural(f.lines, "line", "lines");
  // Cases that return have their whole phrase; those that break share the "Wrote" wording below.
  // The rename, print and append phrases ignore `amounts`, so asking for the short form leaves
  // them as long as before.
  switch (telling) {
    case Telling::kNothing: return {};
    case Telling::kRename:
      if (f.renamed_to.empty()) return {};
      return "Renamed " + f.renamed_from + " to " + f.renamed_to;
    case Telling::kPrint:
      if (f.files == 0) return {};
      return "Printed " + Plural(f.lines, "line", "lines") + " to " + f.first_file;
    case Telling::kAppend:
      // With nothing grown the text went into a new file, which is told as any other written file.
      if (f.grown > 0) return "Added " + amount + " to the end of " + f.first_grown;
      break;
    case Telling::kText:
    case Telling::kBinary: break;
  }
  // Removed files still count in `files`: one file opened and removed gives 1 - 1 = 0, so there is
  // no phrase and the removal note stands alone.
  if (f.files - f.removed <= 0) return {};
  std::string files = "Wrote " + f.first_file;
  if (f.files > 1) {
    files = "Wrote " + Plural(f.files, "file", "files");
    if (f.files > kManyFiles) files += " (over " + WithThousands(kManyFiles) + ")";
    // The short form for several files drops the names as well, leaving "Wrote 3 files"; a single
    // file keeps its name in both forms.
    if (!amounts) return files;
    files += " " + f.first_file + " to " + f.last_file;
  }
  return amounts ? files + ", " + amount : files;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string line;
  for (const std::string& part : parts) {
    // The first part gets a leading space, which counts towards the width. No parts give an empty
    // string, which is how ResultLine says nothing.
    line += line.empty() ? " " : "; ";
    line += part;
  }
  return line;
}

}  // namespace

std::string WithThousands(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  // The sign is dropped from the text, not by negating the value, which would overflow for the
  // smallest 64-bit number.
  if (negative) digits.erase(0, 1);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: in 19973 that is at i = 2, giving
    // 19,973. The i > 0 test keeps 999 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return negative ? "-" + out : out;
}

bool TellsResult(Place place) { return TellingOf(place) != Telling::kNothing; }

void NoteForResult(Program& p, std::string note) {
  if (p.run != nullptr) p.run->notes.push_back(std::move(note));
}

std::string ResultLine(Place operation, const RunFacts& f) {
  const Telling telling = TellingOf(operation);
  if (telling == Telling::kNothing) return {};
  std::vector<std::string> notes;
  // Growth is news only where new files are expected: an append says it in its own phrase, and a
  // printer file grows as a matter of course.
  if (f.grown > 0 && telling != Telling::kAppend && telling != Telling::kPrint) {
    notes.push_back(f.grown == 1
                        ? "added to the existing " + f.first_grown
                        : "added to " + Plural(f.grown, "existing file", "existing files") +
                              ", first " + f.first_grown);
  }
  if (f.removed > 0) notes.push_back(f.first_removed + " removed: nothing went into it");
  // Needed before the LF note, which is left out when nothing was written.
  const std::string written = Written(telling, f, true);
  if (!f.lone_lf_source.empty() && telling != Telling::kBinary && !written.empty()) {
    notes.push_back(f.lone_lf_source + " has LF line ends, read as data: try --unix");
  }
  // The operation's own notes come last, so they are the first to be lost when the line is cut.
  for (const std::string& note : f.notes) notes.push_back(note);

  std::vector<std::string> parts = notes;
  if (!written.empty()) parts.insert(parts.begin(), written);
  std::string line = Joined(parts);
  // What was unexpected matters more than the amounts: they go first when the line is long.
  if (line.size() > kWidth && !written.empty()) {
    // The front part is the phrase only because `written` was not empty; otherwise this would
    // overwrite a note. Three files with three grown make 89 characters in full and 53 in the
    // short form.
    parts.front() = Written(telling, f, false);
    line = Joined(parts);
  }
  // 77 bytes and three dots make exactly 80; a line of 80 is left whole.
  if (line.size() > kWidth) line = line.substr(0, kWidth - 3) + "...";
  return line;
}

}  // namespace feldor
