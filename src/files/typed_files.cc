/*
 * Each call maps its names through HostName and keeps no state; those that open a descriptor close
 * it before returning.
 */
#include "files/typed_files.h"

#include <fcntl.h>

#include <cerrno>

namespace feldor {

bool TypedNameExists(FileSystem& fs, const std::string& typed_name) {
  // Only -ENOENT counts as absent; another error, such as -EACCES, still reports the name as
  // taken.
  return fs.IsDirectory(HostName(typed_name)) != -ENOENT;
}

std::int64_t TypedFileSizeForWriting(FileSystem& fs, const std::string& typed_name) {
  // Without O_CREAT a missing file is not created; O_NONBLOCK keeps the open from waiting on a
  // FIFO.
  const int fd = fs.Open(HostName(typed_name), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  const std::int64_t size = fs.Size(fd);
  fs.Close(fd);
  return size;
}

int TypedLastByte(FileSystem& fs, const std::string& typed_name, int& last) {
  last = -1;
  const int fd = fs.Open(HostName(typed_name), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  const std::int64_t size = fs.Size(fd);
  int rc = size < 0 ? static_cast<int>(size) : 0;
  if (size > 0) {
    unsigned char byte = 0;
    const ssize_t n = fs.ReadAt(fd, &byte, 1, size - 1);
    if (n == 1) {
      last = byte;
    } else {
      // A read of 0 bytes, as when the file shrank after Size, carries no errno, so -EIO is
      // returned.
      rc = n < 0 ? static_cast<int>(n) : -EIO;
    }
  }
  fs.Close(fd);
  return rc;
}

int RemoveTyped(FileSystem& fs, const std::string& typed_name) {
  return fs.Remove(HostName(typed_name));
}

int RenameTypedNoReplace(FileSystem& fs, const std::string& from, const std::string& to) {
  return fs.RenameNoReplace(HostName(from), HostName(to));
}

}  // namespace feldor
