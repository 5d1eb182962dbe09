/*
 * Translates operating-system errors into the program's error numbers; FailErrno looks its number
 * up through ErrorNumberFromErrno, then throws it with the statement.
 */
#include "shell/failure.h"

#include <cerrno>

namespace feldor {

int ErrorNumberFromErrno(int err) {
  switch (err) {
    case ENOENT: return errors::kFileNotFound;
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return errors::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return errors::kPermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return errors::kDiskNotReady;
    case EIO: return errors::kDiskMediaError;
    case EISDIR:
    case EBUSY: return errors::kPathFileAccessError;
    case ENOTDIR:
    case ELOOP: return errors::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return errors::kBadFileName;
    case EEXIST:
    case ENOTEMPTY: return errors::kFileAlreadyExists;
    case EMFILE:
    case ENFILE: return errors::kTooManyFiles;
    case EBADF: return errors::kBadFileNameOrNumber;
    case EXDEV: return errors::kRenameAcrossDisks;
    case ENOMEM: return errors::kOutOfMemory;
    // Zero and negative values land here too, so a caller must pass a positive errno: -ENOENT
    // would give 57 instead of 53.
    default: return errors::kDeviceIoError;
  }
}

void FailErrno(Statement statement, int negative_errno) {
  // Either sign is accepted: -ENOSPC and ENOSPC both throw 61.
  int err = negative_errno < 0 ? -negative_errno : negative_errno;
  Fail(statement, ErrorNumberFromErrno(err));
}

}  // namespace feldor
