/*
 * Checks the errno mapping row by row, then that FailErrno throws the matching Failure.
 */
#include "shell/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace feldor {
namespace {

TEST(ErrorNumberFromErrno, MapsTheSystemsErrorsOntoTheProgramsNumbers) {
  struct Case {
    int err;
    int number;
  };
  // Expected numbers are literals, not the errors constants, so changing a constant's value for a
  // listed errno fails here.
  const Case cases[] = {
      {ENOENT, 53},
      {ENOSPC, 61},
      {EFBIG, 61},
      {EDQUOT, 61},
      {EACCES, 70},
      {EPERM, 70},
      {EROFS, 70},
      {ENXIO, 71},
      {ENODEV, 71},
      {ENOMEDIUM, 71},
      {EIO, 72},
      {EISDIR, 75},
      {ENOTDIR, 76},
      {ENAMETOOLONG, 64},
      {EINVAL, 64},
      {EEXIST, 58},
      {EMFILE, 67},
      {ENFILE, 67},
      {EXDEV, 74},
      {EBADF, 52},
      // Anything else is a device I/O error.
      {EPROTO, 57},
      {ECONNRESET, 57},
  };
  // EXPECT_EQ lets the loop continue after a mismatch; the streamed errno tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(ErrorNumberFromErrno(c.err), c.number) << c.err;
}

TEST(FailErrno, ThrowsTheStatementWithItsErrorNumber) {
  // Both signs must give the same failure, since FailErrno drops the sign before the lookup.
  for (int negative_errno : {-ENOSPC, ENOSPC}) {
    try {
      FailErrno(Statement::kCutWritePiece, negative_errno);
      ADD_FAILURE() << "nothing thrown";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kCutWritePiece);
      EXPECT_EQ(f.error, errors::kDiskFull);
    }
  }
}

}  // namespace
}  // namespace feldor
