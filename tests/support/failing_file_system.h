// A FileSystem for tests that passes every call to a real one and fails chosen calls.
//
// It makes the failures a test cannot arrange on a real disk, above all when the tests run as
// root: the Nth write failing with a full disk (ENOSPC), a disk that fills up after so many
// bytes (a short write, then ENOSPC), an open of certain names refused (EACCES), a failing
// close or read, and reads that return only a few bytes at a time. Counts of the calls let a
// test see what the code under test did. The kernel copy, Seek and Truncate report "not
// supported", so that the code under test copies through Read and Write, where the faults
// apply. Header only; tests include it as "support/failing_file_system.h".
#pragma once

#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "files/forwarding_file_system.h"

namespace feldor {

class FailingFileSystem final : public ForwardingFileSystem {
 public:
  explicit FailingFileSystem(FileSystem& inner = RealFileSystem())
      : ForwardingFileSystem(inner) {}

  // The nth Write call from now on (1 = the next one) writes nothing and fails with `err`.
  void FailNthWrite(int n, int err = ENOSPC) { write_fail_ = Countdown{n, err}; }
  // Writes succeed until `bytes` more bytes have been written; the write that would pass that
  // writes only up to it, and every write after that fails with `err`: a disk filling up.
  void FailWritesAfterBytes(std::int64_t bytes, int err = ENOSPC) {
    write_budget_ = bytes;
    budget_error_ = err;
  }
  // The nth Close call from now on fails with `err` (the descriptor is still closed).
  void FailNthClose(int n, int err = EIO) { close_fail_ = Countdown{n, err}; }
  // The nth Read or ReadAt call from now on fails with `err`.
  void FailNthRead(int n, int err = EIO) { read_fail_ = Countdown{n, err}; }
  // Every Open of a path matching the shell pattern (fnmatch, "*" also matches "/") fails.
  void FailOpens(const std::string& pattern, int err = EACCES) {
    open_fails_.push_back({pattern, err});
  }
  // Each Read returns at most `bytes` bytes (0 = no limit), as a pipe or slow device might.
  void LimitReads(std::size_t bytes) { read_limit_ = bytes; }

  int opens() const { return opens_; }
  int reads() const { return reads_; }
  int writes() const { return writes_; }
  int closes() const { return closes_; }
  // Descriptors opened through this layer and not yet closed through it.
  int open_descriptors() const { return static_cast<int>(open_fds_.size()); }

  int Open(const std::string& path, int flags, int mode = 0666) override {
    ++opens_;
    for (const auto& rule : open_fails_) {
      if (fnmatch(rule.pattern.c_str(), path.c_str(), 0) == 0) return -rule.err;
    }
    const int fd = inner().Open(path, flags, mode);
    if (fd >= 0) open_fds_.push_back(fd);
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    ++reads_;
    if (read_fail_.Fires()) return -read_fail_.err;
    return inner().Read(fd, buffer, Limited(size));
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    ++reads_;
    if (read_fail_.Fires()) return -read_fail_.err;
    return inner().ReadAt(fd, buffer, Limited(size), offset);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    ++writes_;
    if (write_fail_.Fires()) return -write_fail_.err;
    if (write_budget_ >= 0) {
      if (write_budget_ == 0 && size > 0) return -budget_error_;
      size = static_cast<std::size_t>(std::min<std::int64_t>(write_budget_,
                                                             static_cast<std::int64_t>(size)));
    }
    const ssize_t n = inner().Write(fd, buffer, size);
    if (n > 0 && write_budget_ >= 0) write_budget_ -= n;
    return n;
  }
  int Close(int fd) override {
    ++closes_;
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    const int result = inner().Close(fd);
    if (close_fail_.Fires()) return -close_fail_.err;
    return result;
  }
  // Copies that bypass Read and Write would slip past the faults above.
  ssize_t CopyRange(int fd_in, std::int64_t offset, int fd_out, std::size_t size) override {
    return FileSystem::CopyRange(fd_in, offset, fd_out, size);
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    return FileSystem::Seek(fd, offset, whence);
  }
  int Truncate(int fd, std::int64_t size) override { return FileSystem::Truncate(fd, size); }

 private:
  struct Countdown {
    int left = 0;  // calls until the failing one; 0 = not armed
    int err = 0;
    bool Fires() {
      if (left <= 0) return false;
      return --left == 0;
    }
  };
  struct OpenRule {
    std::string pattern;
    int err;
  };

  std::size_t Limited(std::size_t size) const {
    return read_limit_ > 0 ? std::min(size, read_limit_) : size;
  }

  Countdown write_fail_;
  Countdown close_fail_;
  Countdown read_fail_;
  std::int64_t write_budget_ = -1;  // -1 = no limit
  int budget_error_ = ENOSPC;
  std::vector<OpenRule> open_fails_;
  std::size_t read_limit_ = 0;
  int opens_ = 0;
  int reads_ = 0;
  int writes_ = 0;
  int closes_ = 0;
  std::vector<int> open_fds_;
};

}  // namespace feldor
