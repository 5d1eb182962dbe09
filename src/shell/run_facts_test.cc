// The wording of the result line: one row per place of the program, each with the facts a run
// of it may leave.
#include "shell/run_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feldor {
namespace {

RunFacts TextFacts() {
  RunFacts f;
  f.files = 3;
  f.first_file = "-R.1";
  f.last_file = "-R.3";
  f.bytes = 1234;
  f.lines = 40;
  return f;
}

RunFacts OneFile(const std::string& name) {
  RunFacts f;
  f.files = 1;
  f.first_file = f.last_file = name;
  f.bytes = 1;
  f.lines = 1;
  return f;
}

struct WordingCase {
  Place place;
  RunFacts facts;
  std::string line;
};

TEST(ResultLineWording, EveryPlace) {
  const RunFacts text = TextFacts();
  RunFacts renamed;
  renamed.renamed_from = "OLD";
  renamed.renamed_to = "NEW";
  RunFacts appended = OneFile("A");
  appended.grown = 1;
  appended.first_grown = "A";
  appended.bytes = 2048;
  appended.lines = 2;
  RunFacts printed = OneFile("/tmp/printer");
  printed.grown = 1;
  printed.first_grown = "/tmp/printer";
  printed.lines = 24;
  RunFacts binary = OneFile("ONE.1");
  binary.bytes = 1000000;
  binary.lines = 3;  // LF bytes in binary data are no lines

  const std::string wrote = " Wrote 3 files -R.1 to -R.3, 1,234 bytes, 40 lines";
  const std::vector<WordingCase> cases = {
      // Places that only show or read files tell nothing, whatever the facts say.
      {Place::kMainMenu, text, ""},
      {Place::kUtilitiesMenu, text, ""},
      {Place::kColourSetup, text, ""},
      {Place::kExitScreen, text, ""},
      {Place::kHelpPage, text, ""},
      {Place::kFeaturesPage, text, ""},
      {Place::kDirectoryListing, text, ""},
      {Place::kSourcePrompt, text, ""},
      {Place::kLineLengthTest, text, ""},
      {Place::kFindWord, text, ""},
      {Place::kViewFile, text, ""},
      {Place::kAsciiCheck, text, ""},
      // The text writers.
      {Place::kCutIntoPieces, text, wrote},
      {Place::kCutByLines, text, wrote},
      {Place::kCutBySize, text, wrote},
      {Place::kCutOnPhrase, text, wrote},
      {Place::kInspectAndSave, OneFile("SAVE.TXT"), " Wrote SAVE.TXT, 1 byte, 1 line"},
      {Place::kMerge, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      {Place::kVerticalCut, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      {Place::kSearchReplace, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      {Place::kExtractLines, text, wrote},
      {Place::kFieldSplit, text, wrote},
      {Place::kDataRange, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      {Place::kDataRangeReport, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      {Place::kGlue, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      {Place::kTrim, OneFile("OUT"), " Wrote OUT, 1 byte, 1 line"},
      // Bytes only for any file.
      {Place::kBinaryCut, binary, " Wrote ONE.1, 1,000,000 bytes"},
      // The append in place is meant to add to a file; into a new file it is a text writer.
      {Place::kAppend, appended, " Added 2,048 bytes, 2 lines to the end of A"},
      {Place::kAppend, OneFile("C"), " Wrote C, 1 byte, 1 line"},
      {Place::kRename, renamed, " Renamed OLD to NEW"},
      {Place::kRename, RunFacts{}, ""},
      // A printer that is a file always grows.
      {Place::kPrint, printed, " Printed 24 lines to /tmp/printer"},
      {Place::kPrint, RunFacts{}, ""},
  };
  for (const WordingCase& c : cases) {
    EXPECT_EQ(ResultLine(c.place, c.facts), c.line) << "place " << static_cast<int>(c.place);
  }
}

TEST(ResultLineWording, TheUnexpected) {
  RunFacts grown = TextFacts();
  grown.grown = 1;
  grown.first_grown = "-R.2";
  RunFacts many_grown = TextFacts();
  many_grown.grown = 3;
  many_grown.first_grown = "-R.1";
  RunFacts many = TextFacts();
  many.files = 19973;
  many.last_file = "-R.19973";
  RunFacts thousand = TextFacts();
  thousand.files = 1000;
  thousand.last_file = "-R.1000";
  RunFacts lone = TextFacts();
  lone.lone_lf_source = "U.TXT";
  RunFacts removed = OneFile("OUT");
  removed.removed = 1;
  removed.first_removed = "OUT";
  RunFacts noted = OneFile("G");
  noted.notes = {"first note", "second note"};
  RunFacts nothing_but_lf;
  nothing_but_lf.lone_lf_source = "U.TXT";

  const std::vector<WordingCase> cases = {
      {Place::kCutIntoPieces, grown,
       " Wrote 3 files -R.1 to -R.3, 1,234 bytes, 40 lines; added to the existing -R.2"},
      // Too long with the amounts: the facts a user may not expect keep their place.
      {Place::kCutIntoPieces, many_grown, " Wrote 3 files; added to 3 existing files, first -R.1"},
      {Place::kCutBySize, many,
       " Wrote 19,973 files (over 1,000) -R.1 to -R.19973, 1,234 bytes, 40 lines"},
      {Place::kCutByLines, thousand, " Wrote 1,000 files -R.1 to -R.1000, 1,234 bytes, 40 lines"},
      {Place::kCutIntoPieces, lone,
       " Wrote 3 files; U.TXT has LF line ends, read as data: try --unix"},
      // Bytes of any file, and no word of line ends, for the binary cut.
      {Place::kBinaryCut, lone, " Wrote 3 files -R.1 to -R.3, 1,234 bytes"},
      // An output written and removed again leaves nothing written.
      {Place::kInspectAndSave, removed, " OUT removed: nothing went into it"},
      {Place::kGlue, noted, " Wrote G, 1 byte, 1 line; first note; second note"},
      // A source read but nothing written: nothing to tell.
      {Place::kCutIntoPieces, nothing_but_lf, ""},
  };
  for (const WordingCase& c : cases) {
    EXPECT_EQ(ResultLine(c.place, c.facts), c.line) << "place " << static_cast<int>(c.place);
  }
}

TEST(ResultLineWording, NeverWiderThanTheScreen) {
  RunFacts f = OneFile(std::string(100, 'N'));
  f.notes = {"a note"};
  const std::string line = ResultLine(Place::kMerge, f);
  EXPECT_EQ(line.size(), 80u);
  EXPECT_EQ(line.substr(77), "...");
}

TEST(ResultLineWording, Thousands) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0"},          {999, "999"},           {1000, "1,000"},
      {19973, "19,973"}, {1234567, "1,234,567"}, {-1000, "-1,000"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(WithThousands(value), text);
}

}  // namespace
}  // namespace feldor
