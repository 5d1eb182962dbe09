// Inspect and save when the disk or the source fails: what is left on disk afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "shell/failure.h"
#include "shell/places.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScriptHarness;

class InspectFailureTest : public support::TempDirTest {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 30; ++i)
      source_ += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    Write("src.txt", source_);
  }

  // Runs the operation on `fs` with the save name typed first and then `keys`; returns the
  // failure it ended with.
  Failure RunFailing(FileSystem& fs, const std::string& keys) {
    ScriptHarness h(Path("save.txt") + "\n" + keys, fs);
    Program& p = h.program();
    p.SourceName = Path("src.txt");
    p.SourceSize = static_cast<std::int64_t>(source_.size());
    try {
      h.Run([](Program& program) { RunInspectAndSave(program); });
    } catch (const Failure& failure) {
      return failure;
    }
    ADD_FAILURE() << "the run ended without a failure\n" << h.Picture();
    return Failure{Statement::kInspectProbe, 0};
  }

  std::string source_;
};

TEST_F(InspectFailureTest, FullDiskBeforeAnyByteLeavesNoSaveFile) {
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(0);
  Failure failure = RunFailing(fs, "\n{Space}Q");
  EXPECT_EQ(failure.error, errors::kDiskFull);
  EXPECT_FALSE(support::FileExists(Path("save.txt")));
  EXPECT_EQ(Read("src.txt"), source_);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(InspectFailureTest, FullDiskKeepsTheLinesThatReachedIt) {
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(18);
  Failure failure = RunFailing(fs, "\n{Space}Q");
  EXPECT_EQ(failure.error, errors::kDiskFull);
  EXPECT_EQ(Read("save.txt"), "line 01\r\nline 02\r\n");
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(InspectFailureTest, UnreadableSourceLeavesNoSaveFile) {
  FailingFileSystem fs;
  fs.FailNthRead(1, EIO);
  Failure failure = RunFailing(fs, "\n");
  EXPECT_EQ(failure.StatementNumber, Statement::kInspectReadLine);
  EXPECT_FALSE(support::FileExists(Path("save.txt")));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// Lines of megabytes are shown and saved as if they were held whole: the marker and the word
// are looked for in all of a line, and a saved line is the whole line, NULs dropped.
TEST(InspectLongLines, ShowsAndSavesWholeLines) {
  support::TempDir dir;
  const auto path = [&dir](const std::string& name) { return dir.path() + "/" + name; };
  // The word lies far beyond anything a slot keeps, past a run of NULs.
  std::string with_word(3u << 20, 'a');
  with_word.replace(1u << 20, 100u << 10, std::string(100u << 10, '\0'));
  with_word.replace(2u << 20, 5, "Total");
  std::string saved_with_word = with_word;
  saved_with_word.erase(std::remove(saved_with_word.begin(), saved_with_word.end(), '\0'),
                        saved_with_word.end());
  // Code 11 near the start, a form feed far on: the form feed's marker wins.
  std::string form_feed(2u << 20, 'b');
  form_feed[10] = '\x0B';
  form_feed[(3u << 20) / 2] = '\x0C';
  // Held whole by the reader, but longer than a slot keeps.
  const std::string medium(5000, 'c');
  const std::string source =
      "short\r\n" + with_word + "\r\n" + form_feed + "\r\n" + medium + "\r\n";
  support::WriteFile(path("src.txt"), source);

  // S skips "short"; SPACE saves the other three.
  ScriptHarness h(path("save.txt") + "\nTotal\n{Snap}S ");
  Program& p = h.program();
  p.SourceName = path("src.txt");
  p.SourceSize = static_cast<std::int64_t>(source.size());
  ASSERT_TRUE(h.Run([](Program& program) { RunInspectAndSave(program); }));

  const std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_GE(snaps.size(), 1u);
  const support::Snapshot& shown = snaps[0];
  const std::string triangle = "\u25BA";
  EXPECT_EQ(shown.Row(1), "short" + std::string(75, ' '));
  EXPECT_EQ(shown.Row(2), "*" + std::string(78, 'a') + triangle);
  EXPECT_EQ(shown.Row(3), " [FORM FEED] " + std::string(67, ' '));
  EXPECT_EQ(shown.Row(4), std::string(79, 'c') + triangle);
  EXPECT_EQ(shown.Row(5), "--<End of File>--" + std::string(63, ' '));
  EXPECT_TRUE(support::ReadFile(path("save.txt")) ==
              saved_with_word + "\r\n" + form_feed + "\r\n" + medium + "\r\n")
      << "the saved lines differ";
}

// Without a word to look for, the look through a long line may stop early only at the marker
// that wins over every other: code 11 near the start must not hide a form feed far on.
TEST(InspectLongLines, AFormFeedFarOnWinsWithoutAWord) {
  support::TempDir dir;
  const auto path = [&dir](const std::string& name) { return dir.path() + "/" + name; };
  std::string form_feed(2u << 20, 'b');
  form_feed[10] = '\x0B';
  form_feed[(3u << 20) / 2] = '\x0C';
  support::WriteFile(path("src.txt"), form_feed + "\r\n");

  ScriptHarness h(path("save.txt") + "\n\n{Snap}Q");
  Program& p = h.program();
  p.SourceName = path("src.txt");
  p.SourceSize = static_cast<std::int64_t>(form_feed.size() + 2);
  h.Run([](Program& program) { RunInspectAndSave(program); });

  const std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_EQ(snaps[0].Row(1), " [FORM FEED] " + std::string(67, ' '));
}

}  // namespace
}  // namespace feldor
