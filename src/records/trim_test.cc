// Trim on lines longer than the reader's buffer, and on a disk that fills up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/error_trap.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScriptHarness;

std::string WithoutNuls(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  return text;
}

class TrimTest : public support::TempDirTest {
 protected:
  // Runs Trim from SRC.TXT into OUT.TXT with the trim entry typed, through the error trap as
  // the place loop runs it; the failure it met, if any, and the place that comes next
  // (`next_`). The harness stays for a look at its screen.
  std::optional<Failure> RunTrimOn(FileSystem& fs, const std::string& entry) {
    harness_.emplace("SRC.TXT\nOUT.TXT\n" + entry + "\n", fs);
    support::ScopedCurrentDir here(dir.path());
    std::optional<Failure> failure;
    next_ = harness_->RunTrapped(RunTrim, [&](const Failure& f) { failure = f; });
    if (!failure) {
      EXPECT_TRUE(harness_->finished()) << harness_->Picture();
      EXPECT_EQ(next_, Place::kUtilitiesMenu);
    }
    return failure;
  }

  std::optional<ScriptHarness> harness_;
  Place next_ = Place::kEnd;
};

// Lines of megabytes: the right end is found without holding the line, also when the run of
// trailing characters is longer than the part looked at first, when the whole line goes, and
// when NULs lie among the line's bytes.
TEST_F(TrimTest, LongLinesLoseTheirWholeTrailingRun) {
  const std::string mib(1 << 20, 'a');
  struct Line {
    std::string source;
    std::string trimmed;
  };
  std::string nul_spaces;
  for (int i = 0; i < 100000; ++i) nul_spaces += " \0"[i % 2];
  std::string nuls_inside =
      std::string(700000, 'c') + std::string(300000, '\0') + std::string(400000, 'c') + "x";
  const std::vector<Line> lines = {
      {mib + mib + mib + std::string(200000, ' '), mib + mib + mib},
      {"short  ", "short"},
      {mib + mib + "b  ", mib + mib + "b"},
      {std::string(2 << 20, ' '), ""},
      {nuls_inside + std::string("  \0  \0 ", 8) + std::string(70000, ' '),
       WithoutNuls(nuls_inside)},
      {mib + "d" + nul_spaces, mib + "d"},
      {mib + "e" + nul_spaces + "e" + nul_spaces + nul_spaces,
       mib + "e" + WithoutNuls(nul_spaces) + "e"},
  };
  std::string source;
  std::string expected;
  for (const Line& line : lines) {
    source += line.source + "\r\n";
    expected += line.trimmed + "\r\n";
  }
  Write("SRC.TXT", source);

  FailingFileSystem fs;
  EXPECT_FALSE(RunTrimOn(fs, " ").has_value());
  const std::string out = Read("OUT.TXT");
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected) << "the trimmed lines differ";
  EXPECT_TRUE(Read("SRC.TXT") == source) << "the source changed";
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// A full disk at any point: the trap says so and goes to the main menu, and the output keeps
// every byte that reached the disk.
TEST_F(TrimTest, FullDiskKeepsWhatWasWritten) {
  std::string source;
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    const std::string line = "line " + std::to_string(i);
    source += line + std::string(static_cast<std::size_t>(i % 5), ' ') + "\r\n";
    expected += line + "\r\n";
  }
  // Before the first byte, within the first lines, and once the writer's buffer has gone out.
  for (const std::int64_t room : {std::int64_t{0}, std::int64_t{25}, std::int64_t{300001}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    Write("SRC.TXT", source);
    std::remove(Path("OUT.TXT").c_str());
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(room);
    const std::optional<Failure> failure = RunTrimOn(fs, " ");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, errors::kDiskFull);
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_TRUE(Read("OUT.TXT") == expected.substr(0, static_cast<std::size_t>(room)))
        << "the output does not hold what was written";
    EXPECT_TRUE(Read("SRC.TXT") == source) << "the source changed";

    EXPECT_EQ(next_, Place::kMainMenu);
    EXPECT_EQ(harness_->Text(23, 26, 27), "DISK is FULL.  Use New Disk");
  }
}

// The output is made new: a name that the probe found free but that stands for something by
// the time it is opened (here a link to a file that is not there) is not written through.
TEST_F(TrimTest, TheOutputIsNeverAnExistingName) {
  Write("SRC.TXT", "A  \r\n");
  ASSERT_EQ(symlink(Path("ELSEWHERE").c_str(), Path("OUT.TXT").c_str()), 0);
  FailingFileSystem fs;
  const std::optional<Failure> failure = RunTrimOn(fs, " ");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->StatementNumber, Statement::kTrimOpenOutput);
  EXPECT_FALSE(support::FileExists(Path("ELSEWHERE")));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

}  // namespace
}  // namespace feldor
