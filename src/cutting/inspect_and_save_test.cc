// Inspect and save when the disk or the source fails: what is left on disk afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "shell/failure.h"
#include "shell/operations.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScriptHarness;

class InspectFailureTest : public support::TempDirTest {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 30; ++i) source_ += "line " + std::string(i < 10 ? "0" : "") +
                                             std::to_string(i) + "\r\n";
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

}  // namespace
}  // namespace feldor
