#include "files/typed_files.h"

#include <fcntl.h>

#include <cerrno>

namespace feldor {

bool TypedNameExists(FileSystem& fs, const std::string& typed_name) {
  return fs.IsDirectory(HostName(typed_name)) != -ENOENT;
}

std::int64_t TypedFileSizeForWriting(FileSystem& fs, const std::string& typed_name) {
  const int fd = fs.Open(HostName(typed_name), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  const std::int64_t size = fs.Size(fd);
  fs.Close(fd);
  return size;
}

int RemoveTyped(FileSystem& fs, const std::string& typed_name) {
  return fs.Remove(HostName(typed_name));
}

int RenameTypedNoReplace(FileSystem& fs, const std::string& from, const std::string& to) {
  return fs.RenameNoReplace(HostName(from), HostName(to));
}

}  // namespace feldor
