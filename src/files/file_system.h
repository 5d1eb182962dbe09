// The file-system layer: every file operation of the program goes through FileSystem.
//
// Calls return the operating system's result (a descriptor, a count, 0) or a negative errno,
// and never throw; the layers above turn a failure into the program's error numbers. Names
// given here are host names (see HostName). Tests wrap the real layer to make the Nth write
// fail with a full disk or an open fail with a permission error.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace feldor {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2) flags and mode; returns a descriptor or -errno.
  virtual int Open(const std::string& path, int flags, int mode = 0666) = 0;
  // Returns bytes read (0 at the end) or -errno.
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  // Reads at an offset without moving the file position; bytes read or -errno.
  virtual ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) = 0;
  // Returns bytes written or -errno.
  virtual ssize_t Write(int fd, const void* buffer, std::size_t size) = 0;
  // Returns 0 or -errno.
  virtual int Close(int fd) = 0;
  // The size of an open file in bytes, or -errno.
  virtual std::int64_t Size(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Remove(const std::string& path) = 0;
  // 0 when the path names an existing directory, else -errno.
  virtual int IsDirectory(const std::string& path) = 0;
  // The names in a directory (no "." or ".."), or -errno in `error`.
  virtual std::vector<std::string> ListDirectory(const std::string& dir, int& error) = 0;
  // Free bytes on the file system holding the path, or -errno.
  virtual std::int64_t FreeSpace(const std::string& path) = 0;

  // The calls below have defaults that report "not supported", so a wrapper that does not
  // forward them makes its callers fall back to Read and Write (where its faults apply).
  //
  // Copies up to `size` bytes from `in_fd` at `in_offset` (the input's file position does not
  // move) to `out_fd` at its file position (which moves on), inside the kernel. Returns the
  // bytes copied, 0 at the end of the input, or -errno; -ENOSYS, -EXDEV, -EINVAL and
  // -EOPNOTSUPP mean the caller must copy through Read and Write instead.
  virtual ssize_t CopyRange(int /*in_fd*/, std::int64_t /*in_offset*/, int /*out_fd*/,
                            std::size_t /*size*/) {
    return -ENOSYS;
  }
  // lseek(2): the new offset or -errno. SEEK_DATA and SEEK_HOLE find the holes of a sparse
  // file.
  virtual std::int64_t Seek(int /*fd*/, std::int64_t /*offset*/, int /*whence*/) { return -ESPIPE; }
  // ftruncate(2): sets the length of an open file; 0 or -errno.
  virtual int Truncate(int /*fd*/, std::int64_t /*size*/) { return -ENOSYS; }
  // The type bits of an open file's mode (st_mode & S_IFMT from fstat(2): S_IFREG, S_IFDIR,
  // S_IFIFO, ...), or -errno.
  virtual int FileType(int /*fd*/) { return -ENOSYS; }
  // Renames, never over an existing name: -EEXIST when `to` is taken, with no window between
  // the test and the rename (renameat2 with RENAME_NOREPLACE, or a hard link and the unlink of
  // the old name where the file system lacks it). 0 or -errno.
  virtual int RenameNoReplace(const std::string& /*from*/, const std::string& /*to*/) {
    return -ENOSYS;
  }
  // Sets or clears O_NONBLOCK on an open file (fcntl(2)); 0 or -errno.
  virtual int SetNonBlocking(int /*fd*/, bool /*on*/) { return -ENOSYS; }
};

// The real file system, through POSIX calls.
FileSystem& RealFileSystem();

// A name as typed on the screen (code page 437, "\" or "/" as separators) turned into the
// host's name: "\" becomes "/" and characters above 127 become their UTF-8 form (in the Unix
// mode a name typed in UTF-8 stays as it is; see TextNameToHost).
std::string HostName(const std::string& typed);

}  // namespace feldor
