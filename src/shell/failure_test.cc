#include "shell/failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace feldor {
namespace {

TEST(ErrorNumberFromErrno, MapsTheSystemsErrorsOntoTheProgramsNumbers) {
  struct Case {
    int err;
    int number;
  };
  const Case cases[] = {
      {ENOENT, 53},    {ENOSPC, 61}, {EFBIG, 61},     {EDQUOT, 61},  {EACCES, 70},
      {EPERM, 70},     {EROFS, 70},  {ENXIO, 71},     {ENODEV, 71},  {ENOMEDIUM, 71},
      {EIO, 72},       {EISDIR, 75}, {ENOTDIR, 76},   {ENAMETOOLONG, 64}, {EINVAL, 64},
      {EEXIST, 58},    {EMFILE, 67}, {ENFILE, 67},    {EXDEV, 74},   {EBADF, 52},
      // Anything else is a device I/O error.
      {EPROTO, 57},    {ECONNRESET, 57},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberFromErrno(c.err), c.number) << c.err;
}

TEST(ErrorNumberFromErrno, MissingDirectoryIsPathNotFound) {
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
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberFromErrno(ENOENT, c.path), c.number) << c.path;
}

TEST(FailErrno, ThrowsTheStatementWithItsErrorNumber) {
  for (int negative_errno : {-ENOSPC, ENOSPC}) {
    try {
      FailErrno(Statement::kCutWritePiece, negative_errno, "x");
      ADD_FAILURE() << "nothing thrown";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kCutWritePiece);
      EXPECT_EQ(f.error, errors::kDiskFull);
    }
  }
}

}  // namespace
}  // namespace feldor
