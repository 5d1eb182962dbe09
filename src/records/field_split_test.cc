// The field-change split: its readings of the answers, the 999-file stop, a numbered name that
// is taken, a full disk, and the block walk of plain lines against the lines one by one.
#include "records/field_split.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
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

TEST(FieldSplitAnswers, BaseNameIsCutAfterTheFirstPeriod) {
  struct Case {
    const char* answer;
    const char* base;
    const char* probe;
  };
  for (const Case& c : {Case{"DATA", "DATA.", "DATA"}, Case{"DATA.TXT", "DATA.", "DATA"},
                        Case{"DATA.", "DATA.", "DATA"}, Case{"A.B.C", "A.", "A"},
                        Case{"OUT\\PART", "OUT\\PART.", "OUT\\PART"}}) {
    EXPECT_EQ(FieldSplitBase(c.answer), c.base) << c.answer;
    EXPECT_EQ(BaseProbeName(FieldSplitBase(c.answer)), c.probe) << c.answer;
  }
}

TEST(FieldSplitAnswers, PositionsAndLengthsAreRoundedDownAndDefaultToOne) {
  struct Case {
    const char* answer;
    std::optional<int> number;
  };
  for (const Case& c :
       {Case{"", 1}, Case{"0", 1}, Case{"0.7", 1}, Case{"abc", 1}, Case{"1", 1}, Case{"2.7", 2},
        Case{"12 bytes", 12}, Case{"4096", 4096}, Case{"4096.5", 4096}, Case{"4097", std::nullopt},
        Case{"-1", std::nullopt}, Case{"-0.5", std::nullopt}, Case{"1E9", std::nullopt},
        Case{"-1E30", std::nullopt}}) {
    EXPECT_EQ(FieldAnswer(c.answer), c.number) << '"' << c.answer << '"';
  }
}

TEST(FieldSplitAnswers, KeysAreClippedToTheLine) {
  EXPECT_EQ(KeyOf("abcdef", 2, 3), "cde");
  EXPECT_EQ(KeyOf("abcd", 2, 3), "cd");
  EXPECT_EQ(KeyOf("ab", 2, 3), "");
  EXPECT_EQ(KeyOf("", 0, 1), "");
}

HarnessOptions WithPauses() {
  HarnessOptions options;
  options.pause_snaps = true;
  return options;
}

const Snapshot* FirstPause(const std::vector<Snapshot>& snaps) {
  for (const Snapshot& s : snaps) {
    if (s.pause) return &s;
  }
  return nullptr;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

class FieldSplitTest : public TempDirTest {
 protected:
  // Runs the split from its first screen; a failure is kept and handed to the error trap, as
  // the place loop does. Returns the place the program goes to next.
  Place Run(ScriptHarness& h) {
    ScopedCurrentDir here(dir.path());
    const Place next = h.RunTrapped(
        [](Program& p) {
          p.CurrentMenu = 2;
          return RunFieldSplit(p);
        },
        [&](const Failure& f) { failure_ = f; });
    finished_ = h.finished();
    return next;
  }

  bool finished_ = false;
  std::optional<Failure> failure_;
};

// The runs of a source whose key, byte 1, changes on every line: line k reads "k" in letters.
std::string RunsSource(int runs) {
  std::string source;
  for (int k = 0; k < runs; ++k) {
    source += static_cast<char>('!' + k % 90);
    source += std::to_string(k) + "\r\n";
  }
  return source;
}

TEST_F(FieldSplitTest, StopsWhenTheThousandthFileWouldBeNeeded) {
  struct Case {
    int runs;
    bool message;
    Place next;
  };
  for (const Case& c :
       {Case{999, false, Place::kUtilitiesMenu}, Case{1000, true, Place::kMainMenu}}) {
    SCOPED_TRACE(c.runs);
    support::TempDir here;
    support::WriteFile(here / "SRC.TXT", RunsSource(c.runs));
    ScriptHarness h(std::string("SRC.TXT\nDATA\n\n\n") + (c.message ? "{Snap}x" : ""));
    ScopedCurrentDir in_here(here.path());
    Place next = Place::kEnd;
    ASSERT_TRUE(h.Run([&](Program& p) { next = RunFieldSplit(p); }));
    EXPECT_EQ(next, c.next);
    const std::vector<std::string> files = ListFiles(here.path());
    ASSERT_EQ(files.size(), 1000u);  // DATA.1 to DATA.999 and the source
    EXPECT_EQ(files.back(), "SRC.TXT");
    for (int k : {1, 2, 500, 999}) {
      EXPECT_EQ(support::ReadFile(here / ("DATA." + std::to_string(k))),
                CrLf({static_cast<char>('!' + (k - 1) % 90) + std::to_string(k - 1)}))
          << k;
    }
    const Snapshot shown = c.message ? h.Snapshots().at(0) : h.Snap();
    if (c.message) {
      EXPECT_EQ(shown.Text(12, 28, 23), "Extension numbers > 999");
      EXPECT_EQ(shown.Text(24, 30, 23), "Press any key to RETURN");
      EXPECT_EQ(shown.Row(5), std::string(80, ' '));  // the screen was cleared first
    } else {
      EXPECT_EQ(shown.Text(5, 12, 27), "Enter name of Source File: ");
    }
  }
}

TEST_F(FieldSplitTest, ATakenNumberedNameStopsTheSplitAndKeepsTheFilesMade) {
  // Three runs: A, B, C.
  const std::string source = CrLf({"A1", "A2", "B1", "C1"});
  struct Case {
    const char* taken;
    bool directory;
    std::vector<std::string> made;  // the files made before the stop
  };
  for (const Case& c : {Case{"DATA.1", false, {}}, Case{"DATA.2", false, {CrLf({"A1", "A2"})}},
                        Case{"DATA.3", true, {CrLf({"A1", "A2"}), CrLf({"B1"})}}}) {
    SCOPED_TRACE(c.taken);
    support::TempDir here;
    support::WriteFile(here / "SRC.TXT", source);
    if (c.directory) {
      ASSERT_EQ(mkdir((here / c.taken).c_str(), 0755), 0);
    } else {
      support::WriteFile(here / c.taken, "old\r\n");
    }
    ScriptHarness h("SRC.TXT\nDATA\n\n\n", WithPauses());
    ScopedCurrentDir in_here(here.path());
    Place next = Place::kEnd;
    ASSERT_TRUE(h.Run([&](Program& p) { next = RunFieldSplit(p); }));
    EXPECT_EQ(next, Place::kUtilitiesMenu);
    const std::vector<Snapshot> snaps = h.Snapshots();
    const Snapshot* pause = FirstPause(snaps);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->Text(15, 12, 54), "That Filespec cannot be used because it already exists");
    EXPECT_EQ(pause->tones, "2000/2");
    std::vector<std::string> expected_files = {"SRC.TXT"};
    for (std::size_t k = 1; k <= c.made.size(); ++k) {
      EXPECT_EQ(support::ReadFile(here / ("DATA." + std::to_string(k))), c.made[k - 1]) << k;
      expected_files.push_back("DATA." + std::to_string(k));
    }
    if (!c.directory) expected_files.push_back(c.taken);
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(ListFiles(here.path()), expected_files);
    if (!c.directory) {
      EXPECT_EQ(support::ReadFile(here / c.taken), "old\r\n");
    }
    EXPECT_EQ(support::ReadFile(here / "SRC.TXT"), source);
  }
}

TEST_F(FieldSplitTest, TheRefusalsShowTheirNoticesAtTheirPlaces) {
  Write("SRC.TXT", CrLf({"A1"}));
  Write("BIN.DAT", std::string(20, '\xE9'));
  Write("OUT", "old");
  struct Case {
    const char* keys;
    int row, col;
    const char* text;
    const char* tones;
  };
  for (const Case& c : {Case{"BIN.DAT\n", 16, 25, "CANNOT WORK WITH a BINARY FILE...", "3000/2"},
                        Case{"SRC.TXT\nOUT.TXT\n", 15, 12,
                             "That Filespec cannot be used because it already exists", "2000/2"}}) {
    SCOPED_TRACE(c.keys);
    ScriptHarness h(c.keys, WithPauses());
    EXPECT_EQ(Run(h), Place::kEnd);
    EXPECT_FALSE(finished_);  // waiting for the next answer
    const std::vector<Snapshot> snaps = h.Snapshots();
    const Snapshot* pause = FirstPause(snaps);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->Text(c.row, c.col, static_cast<int>(std::string(c.text).size())), c.text);
    EXPECT_EQ(pause->tones, std::string(c.tones));
  }
  EXPECT_EQ(Read("OUT"), "old");
}

// An empty output name starts again at the source name, with nothing made.
TEST_F(FieldSplitTest, AnEmptyOutputNameStartsAgain) {
  Write("SRC.TXT", CrLf({"A1", "B2"}));
  ScriptHarness h("SRC.TXT\n\n", WithPauses());
  EXPECT_EQ(Run(h), Place::kEnd);
  EXPECT_FALSE(finished_);  // waiting for the source name
  EXPECT_NE(h.Row(5).find("Enter name of Source File: "), std::string::npos) << h.Picture();
  EXPECT_EQ(h.Row(10), std::string(80, ' ')) << h.Picture();
  EXPECT_EQ(h.Row(15), std::string(80, ' ')) << h.Picture();
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"SRC.TXT"});
}

TEST_F(FieldSplitTest, AFullDiskReachesTheTrapAndKeepsWhatWasWritten) {
  const std::string big(300000, 'x');  // more than the writer holds
  const std::string source = CrLf({"A" + big, "A2", "B" + big, "C1"});
  Write("SRC.TXT", source);
  const std::string first = CrLf({"A" + big, "A2"});
  FailingFileSystem fs;
  // The first file and 1000 bytes of the second.
  fs.FailWritesAfterBytes(static_cast<std::int64_t>(first.size()) + 1000);
  ScriptHarness h("SRC.TXT\nDATA\n\n\n", fs, WithPauses());
  EXPECT_EQ(Run(h), Place::kMainMenu);
  ASSERT_TRUE(failure_.has_value());
  EXPECT_EQ(failure_->StatementNumber, Statement::kFieldSplitWrite);
  EXPECT_EQ(failure_->error, errors::kDiskFull);
  const std::vector<Snapshot> snaps = h.Snapshots();
  const Snapshot* pause = FirstPause(snaps);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->Text(23, 26, 27), "DISK is FULL.  Use New Disk");
  EXPECT_TRUE(Read("DATA.1") == first);
  EXPECT_TRUE(Read("DATA.2") == CrLf({"B" + big}).substr(0, 1000));
  EXPECT_FALSE(support::FileExists(Path("DATA.3")));
  EXPECT_EQ(Read("SRC.TXT"), source);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// What the split must make of a source, from its lines read one at a time.
std::vector<std::string> ExpectedFiles(const std::string& path, int position, int length) {
  std::vector<std::string> files;
  TextReader in(RealFileSystem(), path, Statement::kFieldSplitOpen, Statement::kFieldSplitRead);
  std::string previous;
  files.emplace_back();
  bool first = true;
  while (!in.AtEnd()) {
    const TextLine line = in.NextLine();
    std::string text;
    in.VisitLine(line, 0, [&text](std::string_view chunk) {
      text += chunk;
      return false;
    });
    const std::string key(KeyOf(text, position - 1, length));
    if (!first && key != previous) files.emplace_back();
    first = false;
    previous = key;
    files.back() += text + std::string(LineEnd());
  }
  return files;
}

TEST_F(FieldSplitTest, BlocksOfPlainLinesSplitAsLinesOneByOne) {
  // Runs of lines that share a first few bytes, followed by bytes that now and then hold a
  // NUL, a lone LF or a lone CR, which take lines off the block path; in the last round one
  // line is longer than the reader's buffer.
  // By the PC's rules and by Unix's, where the lone LFs end lines too.
  for (const LineEnds ends : {LineEnds::kPc, LineEnds::kUnix}) {
    const support::ScopedLineEnds set(ends);
    std::mt19937 random(7);
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(std::string(support::LineEndsLabel(ends)) + ", round " + std::to_string(round));
      std::string source;
      while (source.size() < 100000) {
        // Most runs hold the key in their shared bytes; a few short ones take it from the
        // bytes after them, or have lines too short for it.
        const bool shared = pick(5) > 0;
        std::string prefix;
        for (int i = shared ? 4 : pick(4); i > 0; --i) prefix += "ab"[pick(2)];
        for (int lines = shared ? 1 + pick(150) : 1 + pick(4); lines > 0; --lines) {
          source += prefix;
          for (int i = pick(8); i > 0; --i) {
            const int odd = pick(100);
            // A lone LF ends a line by Unix's rules: there it is a NUL, or the keys would change
            // at most lines.
            const char lf = ends == LineEnds::kUnix ? '\0' : '\n';
            source += odd < 2 ? '\0' : odd < 4 ? lf : odd < 5 ? '\r' : "cd"[odd % 2];
          }
          source += LineEnd();
        }
        if (round == 5 && source.size() > 50000 && source.size() < 52000) {
          source += std::string(3u << 20, 'b') + std::string(LineEnd());
        }
      }
      support::TempDir here;
      support::WriteFile(here / "SRC.TXT", source);
      const int position = 1 + round % 3;
      const int length = 1 + round % 2;
      const std::vector<std::string> expected = ExpectedFiles(here / "SRC.TXT", position, length);
      ASSERT_LE(expected.size(), 999u);
      ScriptHarness h("SRC.TXT\nOUT\n" + std::to_string(position) + "\n" + std::to_string(length) +
                      "\n");
      ScopedCurrentDir in_here(here.path());
      Place next = Place::kEnd;
      ASSERT_TRUE(h.Run([&](Program& p) { next = RunFieldSplit(p); }));
      EXPECT_EQ(next, Place::kUtilitiesMenu);
      EXPECT_EQ(ListFiles(here.path()).size(), expected.size() + 1);
      for (std::size_t k = 1; k <= expected.size(); ++k) {
        ASSERT_TRUE(support::ReadFile(here / ("OUT." + std::to_string(k))) == expected[k - 1])
            << "file " << k << " of " << expected.size();
      }
      EXPECT_TRUE(support::ReadFile(here / "SRC.TXT") == source);
    }
  }
}

}  // namespace
}  // namespace feldor
