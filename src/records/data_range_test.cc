// The data range filter: the range test of a line, the header block, the result row and the
// notices, a full disk, fields far into lines of megabytes, and the block walk of plain lines
// against the lines one by one.
#include "records/data_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shell/error_trap.h"
#include "shell/places.h"
#include "support/failing_file_system.h"
#include "support/line_ends.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::HarnessOptions;
using support::ListFiles;
using support::ScopedCurrentDir;
using support::ScriptHarness;
using support::Snapshot;
using support::TempDirTest;

// Whether a whole line passes, the slow way: long enough for the field, and the field taken
// out and compared.
bool LinePasses(const RangeTest& test, std::string_view line) {
  if (!test.Fits(static_cast<std::int64_t>(line.size()))) return false;
  return test.Passes(
      line.substr(static_cast<std::size_t>(test.offset()), static_cast<std::size_t>(test.width())));
}

TEST(RangeTest, TextAndNumbersAtAPosition) {
  struct Case {
    const char* start;
    const char* end;
    float position;
    bool numeric;
    const char* line;
    bool passes;
  };
  const Case cases[] = {
      // Text: bytes 5 to 7 between 100 and 199 by character code, both included.
      {"100", "199", 5, false, "abcd100", true},
      {"100", "199", 5, false, "abcd150 and more", true},
      {"100", "199", 5, false, "abcd199", true},
      {"100", "199", 5, false, "abcd099", false},
      {"100", "199", 5, false, "abcd200", false},
      {"100", "199", 5, false, "abcd15 ", true},
      {"100", "199", 5, false, "abcd19", false},  // shorter than the field's end
      // Bounds of different lengths are compared byte by byte too: "300" comes after "2000".
      {"100", "2000", 5, false, "abcd300", false},
      {"100", "2000", 5, false, "abcd200", true},
      {"100", "2000", 5, false, "abcd100", true},
      // Numbers: the field read as a number.
      {"100", "199", 5, true, "abcd150", true},
      {"100", "199", 5, true, "abcd100", true},
      {"100", "199", 5, true, "abcd199", true},
      {"100", "199", 5, true, "abcd15 ", false},
      {"100", "199", 5, true, "abcdxyz", false},
      {"100", "199", 5, true, "abcd200", false},
      // A bound that single precision cannot hold: 0.1 is a little above one tenth.
      {"0.1", "0.9", 1, true, "0.1", false},
      {"0.1", "0.9", 1, true, "0.5", true},
      {"0.5", "0.9", 1, true, "0.5", true},
      // Character codes above 127 sort above the letters.
      {"A", "\xFF", 1, false, "\x90", true},
      {"A", "Z", 1, false, "a", false},
      // Fields longer than 8 bytes, compared byte by byte.
      {"ITEM-00100", "ITEM-00199", 3, false, "# ITEM-00150", true},
      {"ITEM-00100", "ITEM-00199", 3, false, "# ITEM-00100", true},
      {"ITEM-00100", "ITEM-00199", 3, false, "# ITEM-00199", true},
      {"ITEM-00100", "ITEM-00199", 3, false, "# ITEM-00200", false},
      {"ITEM-00100", "ITEM-00199", 3, false, "# ITEM-0010", false},
      {"ABCDEFGHIA", "ABCDEFGHI\xFF", 1, false, "ABCDEFGHI\x90", true},
      // The field's end is unrounded, its start rounded halves to even: at 2.5 the field is
      // bytes 2 to 4 of a line of at least 4.5 bytes; at 3.5 byte 4 of one of 3.5 bytes.
      {"bcd", "bcd", 2.5f, false, "abcd", false},
      {"bcd", "bcd", 2.5f, false, "abcde", true},
      {"d", "d", 3.5f, false, "abcd", true},
      {"c", "c", 2.6f, false, "abc", true},
      // Beyond every line.
      {"1", "9", 1e9f, false, "12345", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + ".." + c.end + " at " + std::to_string(c.position) +
                 (c.numeric ? " numeric" : "") + ": \"" + c.line + '"');
    const RangeTest test(DataRange{c.start, c.end, c.position, c.numeric});
    EXPECT_EQ(LinePasses(test, c.line), c.passes);
    EXPECT_EQ(test.LinePasses(c.line), c.passes);
    // The same field further from the line's end, where a short one is read in one load.
    if (test.Fits(static_cast<std::int64_t>(std::string(c.line).size()))) {
      EXPECT_EQ(test.LinePasses(std::string(c.line) + "        "), c.passes);
    }
  }
}

TEST(RangeTest, HeaderModeAndTheHeaderBlocksLength) {
  for (const char* name : {"X.EPI", "x.epi", ".EPI", "DIR\\A.B.EPI"}) {
    EXPECT_TRUE(HeaderMode(name)) << name;
  }
  for (const char* name : {"X.Epi", "X.EPI ", "EPI", "X.EP", "X.EPIX"}) {
    EXPECT_FALSE(HeaderMode(name)) << name;
  }
  struct Case {
    const char* first_line;
    std::int64_t lines;
  };
  for (const Case& c : {Case{"3", 3}, Case{"3.9 lines of header", 3}, Case{"  12", 12},
                        Case{"0.5", 0}, Case{"0", -1}, Case{"-4", -1}, Case{"HEADER", -1},
                        Case{"", -1}, Case{"1E30", std::numeric_limits<std::int64_t>::max()}}) {
    EXPECT_EQ(HeaderLines(c.first_line), c.lines) << '"' << c.first_line << '"';
  }
}

HarnessOptions WithPauses() {
  HarnessOptions options;
  options.pause_snaps = true;
  return options;
}

std::vector<const Snapshot*> Pauses(const std::vector<Snapshot>& snaps) {
  std::vector<const Snapshot*> pauses;
  for (const Snapshot& s : snaps) {
    if (s.pause) pauses.push_back(&s);
  }
  return pauses;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// The answers from the source name to the output name.
std::string Answers(const std::string& source, const std::string& start, const std::string& end,
                    const std::string& position, bool numeric, const std::string& output) {
  return source + "\n" + start + "\n" + end + "\n" + position + "\n" + (numeric ? "y" : "n") +
         output + "\n";
}

class DataRangeTest : public TempDirTest {
 protected:
  // Runs the filter from its first screen; a failure is kept, with the screen as it stood,
  // and handed to the error trap, as the place loop does. Returns the place that comes next.
  Place Run(ScriptHarness& h) {
    ScopedCurrentDir here(dir.path());
    const Place next = h.RunTrapped(
        [](Program& p) {
          p.CurrentMenu = 2;
          return RunDataRange(p);
        },
        [&](const Failure& f) {
          failure_ = f;
          at_failure_ = h.Snap();
          working_cell_ = h.screen().at(23, 35);
        });
    finished_ = h.finished();
    return next;
  }

  bool finished_ = false;
  std::optional<Failure> failure_;
  Snapshot at_failure_;
  Cell working_cell_;
};

TEST_F(DataRangeTest, TheResultRowCountsLinesSavedAndSearched) {
  // One run of plain lines, and the same lines cut into three runs by lines with a NUL (which
  // is dropped, so that the lines read the same): the counts of the runs add up.
  for (const bool with_nuls : {false, true}) {
    SCOPED_TRACE(with_nuls ? "three runs" : "one run");
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) {
      lines.push_back("abcd" + std::to_string(i % 24 == 0 ? 100 : 300));
      if (with_nuls && i % 40 == 39) lines.back().insert(2, 1, '\0');
    }
    const std::string source = CrLf(lines);
    Write("SRC.TXT", source);
    ScriptHarness h(Answers("SRC.TXT", "100", "199", "5", false, "OUT.TXT"), WithPauses());
    EXPECT_EQ(Run(h), Place::kUtilitiesMenu);
    const std::vector<Snapshot> snaps = h.Snapshots();
    const std::vector<const Snapshot*> pauses = Pauses(snaps);
    ASSERT_EQ(pauses.size(), 1u);
    const std::string row = " 5 line(s) containing 100were saved, 120 were searched.";
    EXPECT_EQ(pauses[0]->Row(23), " " + row + std::string(80 - 1 - row.size(), ' '));
    EXPECT_EQ(pauses[0]->tones, "3000/2");
    EXPECT_FALSE(pauses[0]->cursor_on);
    EXPECT_TRUE(h.Snap().cursor_on);
    EXPECT_EQ(Read("OUT.TXT"), CrLf({"abcd100", "abcd100", "abcd100", "abcd100", "abcd100"}));
    EXPECT_EQ(Read("SRC.TXT"), source);
    std::remove(Path("OUT.TXT").c_str());
  }
}

// The report is shown once: coming to it again, as the error trap may, goes straight on.
TEST_F(DataRangeTest, AReportIsShownOnce) {
  Write("SRC.TXT", CrLf({"abcd150", "abcd300"}));
  ScopedCurrentDir here(dir.path());
  ScriptHarness h(Answers("SRC.TXT", "100", "199", "5", false, "OUT.TXT"), WithPauses());
  Place again = Place::kEnd;
  EXPECT_TRUE(h.Run([&again](Program& p) {
    p.CurrentMenu = 2;
    RunDataRange(p);
    again = RunDataRangeReport(p);
  }));
  EXPECT_EQ(again, Place::kUtilitiesMenu);
  const std::vector<Snapshot> snaps = h.Snapshots();
  EXPECT_EQ(Pauses(snaps).size(), 1u) << "the report was shown again";
}

// The report of a run that never reached its filter shows nothing and removes nothing.
TEST(DataRangeReport, WithoutAFilteredRunShowsNothing) {
  ScriptHarness h("");
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& p) { next = RunDataRangeReport(p); }));
  EXPECT_EQ(next, Place::kUtilitiesMenu);
  EXPECT_EQ(h.Row(23), std::string(80, ' ')) << h.Picture();
}

TEST_F(DataRangeTest, NoLineFoundDeletesTheOutputWithItsHeader) {
  struct Case {
    const char* name;
    std::string source;
    const char* output;
  };
  for (const Case& c : {
           // Every line is shorter than the field's end.
           Case{"beyond every line", CrLf({"abc", "abcd1"}), "OUT.TXT"},
           // A header block of one line, then nothing that passes.
           Case{"header only", CrLf({"1", "HEAD", "abcd999"}), "OUT.EPI"},
           // A header count beyond the end copies the lines there are and goes on.
           Case{"header count beyond the end", CrLf({"9 lines", "abcd150"}), "OUT.epi"},
           Case{"empty source", "", "OUT.TXT"},
           // A name typed with the PC's "\" is removed by that name too.
           Case{"output in a folder", CrLf({"abc"}), "SUB\\OUT.TXT"},
       }) {
    SCOPED_TRACE(c.name);
    support::TempDir here;
    support::WriteFile(here / "SRC.TXT", c.source);
    std::filesystem::create_directory(here / "SUB");
    ScriptHarness h(Answers("SRC.TXT", "100", "199", "5", false, c.output), WithPauses());
    ScopedCurrentDir in_here(here.path());
    Place next = Place::kEnd;
    ASSERT_TRUE(h.Run([&](Program& p) { next = RunDataRange(p); }));
    EXPECT_EQ(next, Place::kUtilitiesMenu);
    const std::vector<Snapshot> snaps = h.Snapshots();
    const std::vector<const Snapshot*> pauses = Pauses(snaps);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0]->Text(23, 28, 24), "There was NO Data found!");
    EXPECT_EQ(pauses[0]->tones, "3000/2");
    EXPECT_EQ(ListFiles(here.path()), std::vector<std::string>{"SRC.TXT"});
  }
}

TEST_F(DataRangeTest, TheHeaderBlockIsCopiedUnfilteredAndUncounted) {
  struct Case {
    std::string source;
    std::string output;
    const char* row;
  };
  for (const Case& c : {
           // Lines 1 to 4 as they stand; line 1 and lines 5 on are searched.
           Case{CrLf({"3", "abcd999", "x", "abcd150 h", "abcd150", "abcd050", "abcd199"}),
                CrLf({"3", "abcd999", "x", "abcd150 h", "abcd150", "abcd199"}),
                " 2 line(s) containing 100were saved, 4 were searched."},
           // A first line whose number is not above 0 is filtered like the others.
           Case{CrLf({"abcd150", "abcd199", "abcd200"}), CrLf({"abcd150", "abcd199"}),
                " 2 line(s) containing 100were saved, 3 were searched."},
       }) {
    support::TempDir here;
    support::WriteFile(here / "SRC.TXT", c.source);
    ScriptHarness h(Answers("SRC.TXT", "100", "199", "5", false, "OUT.EPI"), WithPauses());
    ScopedCurrentDir in_here(here.path());
    ASSERT_TRUE(h.Run([](Program& p) { RunDataRange(p); }));
    const std::vector<Snapshot> snaps = h.Snapshots();
    const std::vector<const Snapshot*> pauses = Pauses(snaps);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0]->Text(23, 2, static_cast<int>(std::string(c.row).size())), c.row);
    EXPECT_EQ(support::ReadFile(here / "OUT.EPI"), c.output);
  }
}

TEST_F(DataRangeTest, TheRefusalsShowTheirNoticesAtTheirPlaces) {
  Write("SRC.TXT", CrLf({"abcd150"}));
  Write("BIN.DAT", std::string(20, '\xE9'));
  Write("OUT.TXT", "old");
  struct Case {
    std::string keys;
    int row, col;
    const char* text;
    const char* tones;
    std::optional<bool> cursor_on;
  };
  for (const Case& c : {
           Case{"BIN.DAT\n", 16, 25, "CANNOT WORK WITH a BINARY FILE...", "3000/2", {}},
           Case{"SRC.TXT\n1\n100\n", 10, 36, "MUST BE SAME LENGTHS", "3000/2", false},
           Case{"SRC.TXT\n100\n199\n5\nnOUT.TXT\n",
                22,
                12,
                "That Filespec cannot be used because it already exists",
                "2000/2",
                {}},
       }) {
    SCOPED_TRACE(c.keys);
    ScriptHarness h(c.keys, WithPauses());
    EXPECT_EQ(Run(h), Place::kEnd);
    EXPECT_FALSE(finished_);  // waiting for the next answer
    const std::vector<Snapshot> snaps = h.Snapshots();
    const std::vector<const Snapshot*> pauses = Pauses(snaps);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0]->Text(c.row, c.col, static_cast<int>(std::string(c.text).size())), c.text);
    EXPECT_EQ(pauses[0]->tones, std::string(c.tones));
    if (c.cursor_on) {
      EXPECT_EQ(pauses[0]->cursor_on, *c.cursor_on);
    }
  }
  EXPECT_EQ(Read("OUT.TXT"), "old");
  EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{"BIN.DAT", "OUT.TXT", "SRC.TXT"}));
}

TEST_F(DataRangeTest, AFullDiskReachesTheTrapAndKeepsWhatWasWritten) {
  std::vector<std::string> lines;
  for (int i = 0; i < 40000; ++i) lines.push_back("abcd1" + std::to_string(10 + i % 90) + " data");
  const std::string source = CrLf(lines);
  Write("SRC.TXT", source);
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(300000);
  ScriptHarness h(Answers("SRC.TXT", "100", "199", "5", false, "OUT.TXT"), fs, WithPauses());
  EXPECT_EQ(Run(h), Place::kMainMenu);
  ASSERT_TRUE(failure_.has_value());
  EXPECT_EQ(failure_->StatementNumber, Statement::kDataRangeWrite);
  EXPECT_EQ(failure_->error, errors::kDiskFull);
  // The busy notice in its colours, blinking black on white, the cursor hidden.
  EXPECT_EQ(at_failure_.Text(23, 35, 10), "working...");
  EXPECT_EQ(working_cell_.fg, 16);
  EXPECT_EQ(working_cell_.bg, 7);
  EXPECT_FALSE(at_failure_.cursor_on);
  const std::vector<Snapshot> snaps = h.Snapshots();
  const std::vector<const Snapshot*> pauses = Pauses(snaps);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0]->Text(23, 26, 27), "DISK is FULL.  Use New Disk");
  EXPECT_TRUE(Read("OUT.TXT") == source.substr(0, 300000));
  EXPECT_EQ(Read("SRC.TXT"), source);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// A run stopped by a failure that no trap took leaves nothing for the report of the next
// program: the counts belong to their run.
TEST_F(DataRangeTest, AReportIsNeverAnotherProgramsRun) {
  Write("SRC.TXT", CrLf(std::vector<std::string>(5000, "abcd150 data")));
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(1000);
  {
    ScopedCurrentDir here(dir.path());
    ScriptHarness stopped(Answers("SRC.TXT", "100", "199", "5", false, "OUT.TXT"), fs);
    EXPECT_THROW(stopped.Run([](Program& p) { RunDataRange(p); }), Failure);
  }
  ScopedCurrentDir here(dir.path());
  ScriptHarness next("");
  Place place = Place::kEnd;
  next.Run([&place](Program& p) { place = RunDataRangeReport(p); });
  EXPECT_EQ(place, Place::kUtilitiesMenu);
  EXPECT_EQ(next.Snap().Row(23), std::string(80, ' '));
  EXPECT_TRUE(support::FileExists(Path("OUT.TXT")))
      << "the report of another run removed its output";
}

TEST_F(DataRangeTest, FieldsFarIntoLinesOfMegabytes) {
  // The field lies 2 MB into a line of 3 MB, past a run of NULs that the line does not hold.
  std::string long_line(3u << 20, 'x');
  long_line.replace(1u << 20, 1000, std::string(1000, '\0'));
  long_line.replace(2000000 + 1000 - 1, 3, "150");
  std::string kept = long_line;
  kept.erase(1u << 20, 1000);
  std::string failing = kept;
  failing.replace(2000000 - 1, 3, "250");
  Write("SRC.TXT", CrLf({long_line, "short", failing}));
  ScriptHarness h(Answers("SRC.TXT", "100", "199", "2000000", false, "OUT.TXT"));
  EXPECT_EQ(Run(h), Place::kUtilitiesMenu);
  EXPECT_TRUE(Read("OUT.TXT") == CrLf({kept})) << "the kept line differs";
}

// What the filter must keep of a source, from its lines read one at a time.
std::string ExpectedOutput(const std::string& path, const DataRange& range) {
  std::string out;
  const RangeTest test(range);
  TextReader in(RealFileSystem(), path, Statement::kDataRangeOpen, Statement::kDataRangeRead);
  while (!in.AtEnd()) {
    const TextLine line = in.NextLine();
    std::string text;
    in.VisitLine(line, 0, [&text](std::string_view chunk) {
      text += chunk;
      return false;
    });
    if (LinePasses(test, text)) out += text + std::string(LineEnd());
  }
  return out;
}

TEST_F(DataRangeTest, BlocksOfPlainLinesFilterAsLinesOneByOne) {
  // Lines of digits and blanks, now and then with a NUL, a lone LF or a lone CR in them,
  // which take lines off the block path; runs of passing lines of every length.
  // By the PC's rules and by Unix's, where the lone LFs end lines too.
  for (const LineEnds ends : {LineEnds::kPc, LineEnds::kUnix}) {
    const support::ScopedLineEnds set(ends);
    std::mt19937 random(11);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(support::LineEndsLabel(ends)) + ", round " + std::to_string(round));
      std::string source;
      while (source.size() < 100000) {
        for (int i = pick(9); i > 0; --i) {
          const int odd = pick(200);
          source += odd < 2    ? '\0'
                    : odd < 4  ? '\n'
                    : odd < 5  ? '\r'
                    : odd < 30 ? ' '
                               : "0123"[odd % 4];
        }
        source += LineEnd();
      }
      support::TempDir here;
      support::WriteFile(here / "SRC.TXT", source);
      const DataRange range{"12", "30", static_cast<float>(1 + round % 3), round % 2 == 1};
      const std::string expected = ExpectedOutput(here / "SRC.TXT", range);
      ASSERT_FALSE(expected.empty());
      ScriptHarness h(Answers("SRC.TXT", range.start, range.end,
                              std::to_string(static_cast<int>(range.position)), range.numeric,
                              "OUT.TXT"));
      ScopedCurrentDir in_here(here.path());
      ASSERT_TRUE(h.Run([](Program& p) { RunDataRange(p); }));
      EXPECT_TRUE(support::ReadFile(here / "OUT.TXT") == expected) << "the kept lines differ";
      EXPECT_TRUE(support::ReadFile(here / "SRC.TXT") == source);
    }
  }
}

}  // namespace
}  // namespace feldor
