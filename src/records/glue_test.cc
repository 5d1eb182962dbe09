// Glue on lines longer than the reader's buffer, and on a disk that fills up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

class GlueTest : public support::TempDirTest {
 protected:
  // Glues L.TXT and R.TXT into OUT.TXT with the filling typed, through the error trap as the
  // place loop runs it; the failure it met, if any, and the place that comes next (`next_`).
  // The harness stays for a look at its screen.
  std::optional<Failure> RunGlueOn(FileSystem& fs, const std::string& filling) {
    harness_.emplace("L.TXT\nR.TXT\nOUT.TXT\n" + filling + "\n", fs);
    support::ScopedCurrentDir here(dir.path());
    std::optional<Failure> failure;
    next_ = harness_->RunTrapped(RunGlue, [&](const Failure& f) { failure = f; });
    if (!failure) {
      EXPECT_TRUE(harness_->finished()) << harness_->Picture();
      EXPECT_EQ(next_, Place::kUtilitiesMenu);
    }
    return failure;
  }

  std::optional<ScriptHarness> harness_;
  Place next_ = Place::kEnd;
};

// Lines of megabytes on either side, NULs in them, are glued whole; the longer file's last
// lines are left out.
TEST_F(GlueTest, LongLinesOnBothSides) {
  const std::string mib(1 << 20, 'L');
  std::string right_long =
      std::string(1 << 20, 'R') + std::string(200000, '\0') + std::string(1 << 20, 'r');
  std::string right_long_read = right_long;
  right_long_read.erase(std::remove(right_long_read.begin(), right_long_read.end(), '\0'),
                        right_long_read.end());
  const std::string left = mib + mib + "\r\nshort\r\n" + mib + "x\r\nextra 1\r\nextra 2\r\n";
  const std::string right = "one\r\n" + right_long + "\r\n" + right_long + "\r\n";
  Write("L.TXT", left);
  Write("R.TXT", right);

  FailingFileSystem fs;
  EXPECT_FALSE(RunGlueOn(fs, " | ").has_value());
  const std::string expected = mib + mib + " | one\r\n" + "short | " + right_long_read + "\r\n" +
                               mib + "x | " + right_long_read + "\r\n";
  const std::string out = Read("OUT.TXT");
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_TRUE(out == expected) << "the glued lines differ";
  EXPECT_TRUE(Read("L.TXT") == left && Read("R.TXT") == right) << "a source changed";
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// A full disk at any point: the trap says so and goes to the main menu, and the output keeps
// every byte that reached the disk.
TEST_F(GlueTest, FullDiskKeepsWhatWasWritten) {
  std::string left;
  std::string right;
  std::string expected;
  for (int i = 0; i < 30000; ++i) {
    left += "name " + std::to_string(i) + "\r\n";
    right += std::to_string(i * 7) + "\r\n";
    expected += "name " + std::to_string(i) + " - " + std::to_string(i * 7) + "\r\n";
  }
  for (const std::int64_t room : {std::int64_t{0}, std::int64_t{30}, std::int64_t{400003}}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    Write("L.TXT", left);
    Write("R.TXT", right);
    std::remove(Path("OUT.TXT").c_str());
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(room);
    const std::optional<Failure> failure = RunGlueOn(fs, " - ");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error, errors::kDiskFull);
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_TRUE(Read("OUT.TXT") == expected.substr(0, static_cast<std::size_t>(room)))
        << "the output does not hold what was written";
    EXPECT_TRUE(Read("L.TXT") == left && Read("R.TXT") == right) << "a source changed";

    EXPECT_EQ(next_, Place::kMainMenu);
    EXPECT_EQ(harness_->Text(23, 26, 27), "DISK is FULL.  Use New Disk");
  }
}

}  // namespace
}  // namespace feldor
