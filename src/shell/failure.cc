#include "shell/failure.h"

#include <cerrno>

#include "files/file_system.h"

namespace feldor {

namespace {

// The directory part of a host path: "." for a bare name.
std::string ParentOf(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;  // "dir/" names dir itself
  std::size_t slash = path.rfind('/', end - 1);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int ErrorNumberFromErrno(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      // A missing directory on the way makes the whole path unknown, not just the file.
      if (!path.empty()) {
        int dir = RealFileSystem().IsDirectory(ParentOf(path));
        if (dir == -ENOENT || dir == -ENOTDIR) return errors::kPathNotFound;
      }
      return errors::kFileNotFound;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return errors::kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return errors::kPermissionDenied;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return errors::kDiskNotReady;
    case EIO:
      return errors::kDiskMediaError;
    case EISDIR:
    case EBUSY:
      return errors::kPathFileAccessError;
    case ENOTDIR:
    case ELOOP:
      return errors::kPathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return errors::kBadFileName;
    case EEXIST:
    case ENOTEMPTY:
      return errors::kFileAlreadyExists;
    case EMFILE:
    case ENFILE:
      return errors::kTooManyFiles;
    case EBADF:
      return errors::kBadFileNameOrNumber;
    case EXDEV:
      return errors::kRenameAcrossDisks;
    case ENOMEM:
      return errors::kOutOfMemory;
    default:
      return errors::kDeviceIoError;
  }
}

void FailErrno(Statement statement, int negative_errno, const std::string& path) {
  int err = negative_errno < 0 ? -negative_errno : negative_errno;
  Fail(statement, ErrorNumberFromErrno(err, path));
}

}  // namespace feldor
