// Every operation that writes files, failing in the middle of its writing: the disk fills up
// after so many bytes, or the close of its first file fails. The run shows the failure's
// notice and goes back to the main menu; what it wrote before the failure stays, as an exact
// leading part of what the same run writes on the real file system, and its inputs do not
// change by a byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/failing_file_system.h"
#include "support/param_name.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using Files = std::map<std::string, std::string>;

// About 440 KB of numbered lines with "cat" in each; every thousandth line is a chapter
// heading and line 2500 the marker of the merge, both without a number, so that they end the
// program listings that the extraction finds.
const std::string& BigText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 1; i <= 8000; ++i) {
      char line[80];
      if (i % 1000 == 0) {
        std::snprintf(line, sizeof line, "Chapter %d\r\n", i / 1000);
      } else if (i == 2500) {
        std::snprintf(line, sizeof line, "MARK\r\n");
      } else {
        std::snprintf(line, sizeof line, "%05d the cat sat on the mat, a line of the text\r\n", i);
      }
      t += line;
    }
    return t;
  }();
  return text;
}

const std::string kSmallText = "first line\r\nsecond line\r\n";

enum class Text { kBig, kSmall };

struct WriteCase {
  const char* name;
  const char* keys;  // from the main menu through the whole operation
  std::vector<std::pair<const char*, Text>> inputs;
  // The file whose close fails; the one the run writes first.
  const char* first_output;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

Files InputsOf(const WriteCase& c) {
  Files files;
  for (const auto& [name, what] : c.inputs) {
    files[name] = what == Text::kBig ? BigText() : kSmallText;
  }
  return files;
}

const std::vector<WriteCase>& WriteCases() {
  static const std::vector<WriteCase> cases = {
      {"CutIntoPieces", "NSRC.TXT\n\n3\n", {{"SRC.TXT", Text::kBig}}, "-SRC.1"},
      {"CutBySameLines", "LSRC.TXT\n\nS3000\n", {{"SRC.TXT", Text::kBig}}, "-SRC.1"},
      {"CutByDifferentLines", "LSRC.TXT\n\nD1000\n2000\n\n", {{"SRC.TXT", Text::kBig}}, "-SRC.1"},
      {"CutBySize", "SSRC.TXT\n\n150K\n", {{"SRC.TXT", Text::kBig}}, "-SRC.1"},
      {"CutOnPhrase", "WSRC.TXT\n\nChapter\n\n", {{"SRC.TXT", Text::kBig}}, "-SRC.1"},
      {"InspectSave", "ISRC.TXT\nsave.txt\n\n{Enter}K", {{"SRC.TXT", Text::kBig}}, "save.txt"},
      {"BinaryCut", "BRSRC.TXT\n1:2:1\nPART\n", {{"SRC.TXT", Text::kBig}}, "PART.1"},
      {"Merge",
       "MSRC.TXT\nMARK\nY\nINS.TXT\nOUT.TXT\n",
       {{"SRC.TXT", Text::kBig}, {"INS.TXT", Text::kSmall}},
       "OUT.TXT"},
      {"SearchReplace", "\nSSRC.TXT\ncat\n\ndog\nOUT.TXT\n", {{"SRC.TXT", Text::kBig}}, "OUT.TXT"},
      {"ExtractLines", "\neSRC.TXT\n\n", {{"SRC.TXT", Text::kBig}}, "SRC.1"},
      {"AppendIntoANewFile", "\naA\nB\nC\n", {{"A", Text::kBig}, {"B", Text::kSmall}}, "C"},
      {"AppendInPlace", "\naA\nB/\n", {{"A", Text::kSmall}, {"B", Text::kBig}}, "A"},
      // Bytes 1 to 4 twice with 200 periods between: every line is long enough.
      {"VerticalCut",
       "VSRC.TXT\n2\n1\n4\n1\n4\nOUT.TXT\n(200,46)\n\n",
       {{"SRC.TXT", Text::kBig}},
       "OUT.TXT"},
      {"Pad", "PSRC.TXT\n60\n*\nOUT.TXT\n", {{"SRC.TXT", Text::kBig}}, "OUT.TXT"},
      // The numbered lines lose the "t" at their end.
      {"Trim", "\ntSRC.TXT\nOUT.TXT\nt\n", {{"SRC.TXT", Text::kBig}}, "OUT.TXT"},
      {"Glue",
       "\ngL.TXT\nR.TXT\nOUT.TXT\n | \n",
       {{"L.TXT", Text::kBig}, {"R.TXT", Text::kBig}},
       "OUT.TXT"},
      // A new file at each change of the first byte: the numbered lines, the chapter
      // headings and the marker.
      {"FieldSplit", "\nwSRC.TXT\nOUT\n\n\n", {{"SRC.TXT", Text::kBig}}, "OUT.1"},
      // Every numbered line has "cat" at byte 11.
      {"DataRange", "\ndSRC.TXT\ncat\n\n11\nNOUT.TXT\n", {{"SRC.TXT", Text::kBig}}, "OUT.TXT"},
  };
  return cases;
}

// What a run wrote: the bytes each file gained (a file that was there before keeps its old
// bytes in front), in the order the run writes its files, which is the order of their numbers.
struct Written {
  std::vector<std::string> names;
  std::vector<std::string> bytes;

  std::string All() const {
    std::string all;
    for (const std::string& b : bytes) all += b;
    return all;
  }
};

// Numbered names sort by their number: a shorter name of the same stem comes first.
bool WrittenBefore(const std::string& a, const std::string& b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The files of `after` that are new or grew since `before`; a file that lost any of its old
// bytes fails the test.
Written WrittenSince(const Files& before, const Files& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (old == before.end() || old->second != bytes) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), WrittenBefore);
  Written w;
  for (const std::string& name : names) {
    const auto old = before.find(name);
    const std::string kept = old == before.end() ? "" : old->second;
    const std::string& now = after.at(name);
    EXPECT_EQ(now.substr(0, kept.size()), kept) << name << " lost bytes it held before";
    w.names.push_back(name);
    w.bytes.push_back(now.substr(std::min(kept.size(), now.size())));
  }
  return w;
}

class WriteFailure : public ::testing::Test {
 protected:
  // Runs the case in a fresh directory on `fs`, and returns what it wrote.
  Written Run(const WriteCase& c, FileSystem& fs, support::ProgramRun* run = nullptr) {
    support::TempDir dir;
    const Files inputs = InputsOf(c);
    for (const auto& [name, bytes] : inputs) support::WriteFile(dir / name, bytes);
    support::ProgramRun played = support::PlayProgram(dir.path(), fs, c.keys);
    const Files after = support::DirectoryFiles(dir.path());
    // Every input is there as it was, unless the run appends to it in place.
    for (const auto& [name, bytes] : inputs) {
      if (name == std::string(c.first_output) && after.count(name) != 0) continue;
      const auto now = after.find(name);
      if (now == after.end()) {
        ADD_FAILURE() << name << " is gone";
      } else {
        EXPECT_TRUE(now->second == bytes) << name << " changed";
      }
    }
    if (run != nullptr) *run = std::move(played);
    return WrittenSince(inputs, after);
  }

  // What the case writes on the real file system; it must write more than every failure
  // below lets through.
  const Written& WholeRun(const WriteCase& c) {
    static std::map<std::string, Written> runs;
    auto it = runs.find(c.name);
    if (it == runs.end()) it = runs.emplace(c.name, Run(c, RealFileSystem())).first;
    EXPECT_FALSE(it->second.names.empty());
    EXPECT_EQ(it->second.names.front(), c.first_output);
    return it->second;
  }

  // The failing run's notice at its place with the ErrorBeep, then the main menu.
  static void ExpectNoticeAndMainMenu(const support::ProgramRun& run, int row, int col,
                                      const std::string& text) {
    const support::Snapshot* notice = support::FirstShowing(run.snaps, row, col, text);
    ASSERT_NE(notice, nullptr) << run.last().Picture();
    EXPECT_EQ(notice->tones, "3000/2");
    EXPECT_EQ(run.last().Text(12, 20, 38), "N = Number of smaller files to be made")
        << run.last().Picture();
  }

  // The failing run wrote a leading part of what the whole run writes: each file it wrote but
  // the last is the whole run's file, the last one a leading part of it, and no later file
  // was made.
  static void ExpectLeadingPart(const Written& failed, const Written& whole) {
    ASSERT_LE(failed.names.size(), whole.names.size());
    for (std::size_t i = 0; i < failed.names.size(); ++i) {
      ASSERT_EQ(failed.names[i], whole.names[i]);
      if (i + 1 < failed.names.size()) {
        EXPECT_TRUE(failed.bytes[i] == whole.bytes[i]) << failed.names[i] << " is not whole";
      } else {
        EXPECT_TRUE(whole.bytes[i].starts_with(failed.bytes[i]))
            << failed.names[i] << " is not a leading part of the whole run's";
      }
    }
  }
};

// ---- The disk fills up after so many bytes ----

struct RoomCase {
  const char* name;
  std::int64_t room;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.room << " bytes of room"; }

const RoomCase kRooms[] = {
    {"WithinTheFirstLine", 3},
    {"WithinALine", 70001},
    {"AtTheWritersBufferEdge", static_cast<std::int64_t>(TextWriter::kDefaultBuffer)},
    {"OnePastTheWritersBufferEdge", static_cast<std::int64_t>(TextWriter::kDefaultBuffer) + 1},
};

class DiskFull : public WriteFailure,
                 public ::testing::WithParamInterface<std::tuple<WriteCase, RoomCase>> {};

TEST_P(DiskFull, KeepsWhatReachedTheDiskAndTheInputs) {
  const auto& [c, room] = GetParam();
  const Written& whole = WholeRun(c);
  ASSERT_GT(whole.All().size(), static_cast<std::size_t>(room.room));
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(room.room);
  support::ProgramRun run;
  const Written failed = Run(c, fs, &run);
  EXPECT_EQ(fs.open_descriptors(), 0) << "a file was left open";
  ExpectNoticeAndMainMenu(run, 23, 26, "DISK is FULL.  Use New Disk");
  ExpectLeadingPart(failed, whole);
  EXPECT_TRUE(failed.All() == whole.All().substr(0, static_cast<std::size_t>(room.room)))
      << "the run kept " << failed.All().size() << " bytes, not the " << room.room
      << " that reached the disk";
}

INSTANTIATE_TEST_SUITE_P(EveryWritingOperation, DiskFull,
                         ::testing::Combine(::testing::ValuesIn(WriteCases()),
                                            ::testing::ValuesIn(kRooms)),
                         [](const auto& test) {
                           return support::ParamName(std::string(std::get<0>(test.param).name) +
                                                     "_" + std::get<1>(test.param).name);
                         });

// ---- The close of the first file fails (a media error) ----

class CloseFails : public WriteFailure, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(CloseFails, KeepsTheWholeFirstFileAndMakesNoOther) {
  const WriteCase& c = GetParam();
  const Written& whole = WholeRun(c);
  FailingFileSystem fs;
  fs.FailWriterCloses(c.first_output, EIO);
  support::ProgramRun run;
  const Written failed = Run(c, fs, &run);
  ASSERT_GT(fs.failures(), 0) << "the close never failed";
  EXPECT_EQ(fs.open_descriptors(), 0) << "a file was left open";
  ExpectNoticeAndMainMenu(run, 23, 35, "CHECK DRIVE");
  ASSERT_EQ(failed.names, std::vector<std::string>{c.first_output});
  EXPECT_TRUE(failed.bytes[0] == whole.bytes[0]) << c.first_output << " is not whole";
}

INSTANTIATE_TEST_SUITE_P(EveryWritingOperation, CloseFails, ::testing::ValuesIn(WriteCases()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace feldor
