// Cutting a text file larger than 4 GiB: sizes, budgets and positions must be 64-bit all the
// way. The file is sparse (a hole of NULs, which the reader drops, between a few real lines),
// so it takes no disk space.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_feldor.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

TEST(CuttingLargeFile, ASparseFileOverFourGigabytesIsCutInTwoBySize) {
  support::TempDir dir;
  const std::string before = "before 1\r\nbefore 2\r\n";  // 20 bytes: piece 1 exactly
  const std::string after = "after 1\r\nafter 2\r\n";
  const std::int64_t after_at = (std::int64_t{1} << 32) + 100;
  const std::int64_t size = after_at + static_cast<std::int64_t>(after.size());
  {
    const std::string path = dir / "BIG.TXT";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, before.data(), before.size(), 0), static_cast<ssize_t>(before.size()));
    ASSERT_EQ(pwrite(fd, after.data(), after.size(), after_at), static_cast<ssize_t>(after.size()));
    ASSERT_EQ(close(fd), 0);
  }
  // {Snap} shows the cutting screen with the size before the reply is typed.
  support::ScriptResult result =
      support::RunKeyScript(dir.path(), "SBIG.TXT\n\n{Snap}20\n", {}, 600);
  EXPECT_EQ(result.run.status, 3) << result.run.Describe();
  ASSERT_TRUE(result.snaps_error.empty()) << result.snaps_error;
  ASSERT_GE(result.snaps.size(), 2u);
  const std::string size_row = "BIG.TXT is  " + std::to_string(size) + " bytes.";
  EXPECT_EQ(result.snaps[0].Text(8, 12, static_cast<int>(size_row.size())), size_row)
      << result.snaps[0].Picture();

  EXPECT_EQ(support::ListFiles(dir.path()),
            (std::vector<std::string>{"-BIG.1", "-BIG.2", "BIG.TXT"}));
  // The NULs of the hole are dropped; what the reader yields is split between the pieces.
  EXPECT_EQ(support::ReadFile(dir / "-BIG.1"), before);
  EXPECT_EQ(support::ReadFile(dir / "-BIG.2"), after);
}

}  // namespace
}  // namespace feldor
