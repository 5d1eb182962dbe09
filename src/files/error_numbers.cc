#include "files/error_numbers.h"

#include <cerrno>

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

int ErrorNumberForPath(FileSystem& fs, int err, const std::string& host_path) {
  // A missing directory on the way makes the whole path unknown, not just the file.
  if (err == ENOENT && !host_path.empty()) {
    int dir = fs.IsDirectory(ParentOf(host_path));
    if (dir == -ENOENT || dir == -ENOTDIR) return errors::kPathNotFound;
  }
  return ErrorNumberFromErrno(err);
}

void FailErrnoOnPath(FileSystem& fs, Statement statement, int negative_errno,
                     const std::string& host_path) {
  int err = negative_errno < 0 ? -negative_errno : negative_errno;
  Fail(statement, ErrorNumberForPath(fs, err, host_path));
}

void FailErrnoOnTypedName(FileSystem& fs, Statement statement, int negative_errno,
                          const std::string& typed_name) {
  FailErrnoOnPath(fs, statement, negative_errno, HostName(typed_name));
}

}  // namespace feldor
