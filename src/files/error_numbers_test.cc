#include "files/error_numbers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace feldor {
namespace {

TEST(ErrorNumberForPath, MissingDirectoryIsPathNotFound) {
  support::TempDir dir;
  ASSERT_EQ(mkdir((dir / "SUB").c_str(), 0755), 0);
  support::WriteFile(dir / "FILE", "x");
  struct Case {
    std::string path;
    int number;
  };
  const Case cases[] = {
      {dir / "MISSING", errors::kFileNotFound},
      {dir / "SUB/MISSING", errors::kFileNotFound},
      {dir / "NO/MISSING", errors::kPathNotFound},
      {dir / "NO/DEEPER/MISSING", errors::kPathNotFound},
      // A file where a directory should be.
      {dir / "FILE/MISSING", errors::kPathNotFound},
      // A bare name lives in the current directory, which exists.
      {"NO-SUCH-NAME-HERE", errors::kFileNotFound},
      {"", errors::kFileNotFound},
      // A name in the root directory, which exists.
      {"/no-such-name-in-the-root", errors::kFileNotFound},
      {"/no-such-directory-in-the-root/MISSING", errors::kPathNotFound},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ErrorNumberForPath(RealFileSystem(), ENOENT, c.path), c.number) << c.path;
}

}  // namespace
}  // namespace feldor
