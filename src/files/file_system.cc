/*
 * Carries out the file operations of FileSystem through direct system calls. Apart from
 * ListDirectory, which reports through `error`, a method returns the call's result or the negated
 * errno, so callers need not read errno. Open, the reads, Write, CopyRange and Truncate start
 * again when a signal interrupts them. The class keeps no state, so RealFileSystem can hand one
 * shared object to its callers.
 */
#include "files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "console/text_chars.h"

namespace feldor {
namespace {

class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, int flags, int mode) override {
    int fd;
    do {
      // O_CLOEXEC keeps the descriptor from passing to a program started by exec.
      fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -errno : fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    ssize_t n;
    do {
      n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    ssize_t n;
    do {
      n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    ssize_t n;
    do {
      // A short count goes back as it is, so the caller must write the rest itself.
      n = ::write(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }
  // Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
  // a new file with the same number.
  int Close(int fd) override { return ::close(fd) < 0 ? -errno : 0; }
  std::int64_t Size(int fd) override {
    struct stat st;
    if (::fstat(fd, &st) < 0) return -errno;
    return st.st_size;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) < 0 ? -errno : 0;
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return 0;
    }
    // These three mean the flag or the call is not supported; any other error, EEXIST included, is
    // the answer.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -errno;
    // The file system cannot rename without replacing: a link fails on a taken name just as
    // surely, and the old name goes only once the new one stands.
    if (::link(from.c_str(), to.c_str()) < 0) return -errno;
    if (::unlink(from.c_str()) < 0) {
      // The unlink that takes the new name away again may change errno, so the first error is
      // saved.
      const int err = errno;
      ::unlink(to.c_str());
      return -err;
    }
    return 0;
  }
  int Remove(const std::string& path) override { return ::unlink(path.c_str()) < 0 ? -errno : 0; }
  int IsDirectory(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) < 0) return -errno;
    return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
  }
  std::vector<std::string> ListDirectory(const std::string& dir, int& error) override {
    std::vector<std::string> names;
    error = 0;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
      error = -errno;
      return names;
    }
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(d);
    return names;
  }
  std::int64_t FreeSpace(const std::string& path) override {
    struct statvfs st;
    if (::statvfs(path.empty() ? "." : path.c_str(), &st) < 0) return -errno;
    // Both factors are widened before they are multiplied: 1000 blocks of 4096 bytes give 4096000.
    return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
  }
  ssize_t CopyRange(int in_fd, std::int64_t in_offset, int out_fd, std::size_t size) override {
    loff_t offset = static_cast<loff_t>(in_offset);
    ssize_t n;
    do {
      // The kernel advances the local `offset`, not the input's position; the null pointer makes
      // it use and move the output's own position.
      n = ::copy_file_range(in_fd, &offset, out_fd, nullptr, size, 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -errno : n;
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
    return at < 0 ? -errno : at;
  }
  int Truncate(int fd, std::int64_t size) override {
    int rc;
    do {
      rc = ::ftruncate(fd, static_cast<off_t>(size));
    } while (rc < 0 && errno == EINTR);
    return rc < 0 ? -errno : 0;
  }
  int FileType(int fd) override {
    struct stat st;
    if (::fstat(fd, &st) < 0) return -errno;
    return static_cast<int>(st.st_mode & S_IFMT);
  }
  int SetNonBlocking(int fd, bool on) override {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -errno;
    // Only O_NONBLOCK changes; the other status flags are written back as they were read.
    const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0) return -errno;
    return 0;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

std::string HostName(const std::string& typed) {
  std::string name = typed;
  // Done on the typed bytes, before the conversion: "SUB\A" becomes "SUB/A". No byte of a
  // multibyte UTF-8 character equals "\", so such names stay whole.
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return TextNameToHost(name);
}

}  // namespace feldor
