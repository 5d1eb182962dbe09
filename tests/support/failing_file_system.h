// A FileSystem for tests that passes every call to a real one and fails chosen calls.
//
// It makes the failures a test cannot arrange on a real disk, above all when the tests run as
// root: the Nth write failing with a full disk (ENOSPC), a disk that fills up after so many
// bytes (a short write, then ENOSPC), an open of certain names refused (EACCES), every open or
// only the Nth one of a name, a failing close or read, the reads or the closing of one name's
// file failing, a refused rename or directory listing, and reads that return only a few bytes
// at a time. Names are matched as shell patterns (fnmatch, "*" also matches "/") against the
// host path the program opens. Counts of the calls let a test see what the code under test
// did. The kernel copy, Seek and Truncate report "not supported", so that the code under test
// copies through Read and Write, where the faults apply. Header only; tests include it as
// "support/failing_file_system.h".
#pragma once

#include <fcntl.h>
#include <fnmatch.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "files/forwarding_file_system.h"

namespace feldor {

class FailingFileSystem final : public ForwardingFileSystem {
 public:
  explicit FailingFileSystem(FileSystem& inner = RealFileSystem()) : ForwardingFileSystem(inner) {}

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
  // Only the nth Open (1 = the next) of a path matching the pattern fails; the others pass.
  void FailNthOpen(const std::string& pattern, int n, int err = EACCES) {
    nth_open_fails_.push_back({pattern, n, err});
  }
  // Every Read and ReadAt of the file that the nth Open of a matching path gave fails.
  void FailReadsOfNthOpen(const std::string& pattern, int n, int err = EIO) {
    read_opens_.push_back({pattern, n, err});
  }
  // The Close of every descriptor opened for writing under a matching path fails (the
  // descriptor is still closed, and what was written stays written).
  void FailWriterCloses(const std::string& pattern, int err = EIO) {
    writer_close_fails_.push_back({pattern, err});
  }
  // Every Rename and RenameNoReplace fails.
  void FailRenames(int err = EACCES) { rename_error_ = err; }
  // Every ListDirectory fails.
  void FailListings(int err = EACCES) { listing_error_ = err; }
  // Each Read returns at most `bytes` bytes (0 = no limit), as a pipe or slow device might.
  void LimitReads(std::size_t bytes) { read_limit_ = bytes; }

  int opens() const { return opens_; }
  int reads() const { return reads_; }
  int writes() const { return writes_; }
  int closes() const { return closes_; }
  // Calls this layer made fail so far.
  int failures() const { return failures_; }
  // Descriptors opened through this layer and not yet closed through it.
  int open_descriptors() const { return static_cast<int>(open_fds_.size()); }

  int Open(const std::string& path, int flags, int mode = 0666) override {
    ++opens_;
    for (const auto& rule : open_fails_) {
      if (Matches(rule.pattern, path)) return Injected(rule.err);
    }
    int failing_reads = 0;
    for (auto& rule : read_opens_) {
      if (Matches(rule.pattern, path) && ++rule.seen == rule.n) failing_reads = rule.err;
    }
    for (auto& rule : nth_open_fails_) {
      if (Matches(rule.pattern, path) && ++rule.seen == rule.n) return Injected(rule.err);
    }
    const int fd = inner().Open(path, flags, mode);
    if (fd < 0) return fd;
    open_fds_.push_back(fd);
    if (failing_reads != 0) failing_reads_[fd] = failing_reads;
    if ((flags & O_ACCMODE) != O_RDONLY) {
      for (const auto& rule : writer_close_fails_) {
        if (Matches(rule.pattern, path)) failing_closes_[fd] = rule.err;
      }
    }
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    ++reads_;
    if (read_fail_.Fires()) return Injected(read_fail_.err);
    if (const auto it = failing_reads_.find(fd); it != failing_reads_.end()) {
      return Injected(it->second);
    }
    return inner().Read(fd, buffer, Limited(size));
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    ++reads_;
    if (read_fail_.Fires()) return Injected(read_fail_.err);
    if (const auto it = failing_reads_.find(fd); it != failing_reads_.end()) {
      return Injected(it->second);
    }
    return inner().ReadAt(fd, buffer, Limited(size), offset);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    ++writes_;
    if (write_fail_.Fires()) return Injected(write_fail_.err);
    if (write_budget_ >= 0) {
      if (write_budget_ == 0 && size > 0) return Injected(budget_error_);
      size = static_cast<std::size_t>(
          std::min<std::int64_t>(write_budget_, static_cast<std::int64_t>(size)));
    }
    const ssize_t n = inner().Write(fd, buffer, size);
    if (n > 0 && write_budget_ >= 0) write_budget_ -= n;
    return n;
  }
  int Close(int fd) override {
    ++closes_;
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    failing_reads_.erase(fd);
    const auto failing_close = failing_closes_.find(fd);
    const int close_error = failing_close == failing_closes_.end() ? 0 : failing_close->second;
    if (failing_close != failing_closes_.end()) failing_closes_.erase(failing_close);
    const int result = inner().Close(fd);
    if (close_fail_.Fires()) return Injected(close_fail_.err);
    if (close_error != 0) return Injected(close_error);
    return result;
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (rename_error_ != 0) return Injected(rename_error_);
    return inner().Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (rename_error_ != 0) return Injected(rename_error_);
    return inner().RenameNoReplace(from, to);
  }
  std::vector<std::string> ListDirectory(const std::string& dir, int& error) override {
    if (listing_error_ != 0) {
      error = Injected(listing_error_);
      return {};
    }
    return inner().ListDirectory(dir, error);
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
  struct NthOpenRule {
    std::string pattern;
    int n;
    int err;
    int seen = 0;  // matching opens so far
  };

  // The result of a call made to fail: -err, counted.
  int Injected(int err) {
    ++failures_;
    return -err;
  }
  static bool Matches(const std::string& pattern, const std::string& path) {
    return fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
  }
  std::size_t Limited(std::size_t size) const {
    return read_limit_ > 0 ? std::min(size, read_limit_) : size;
  }

  Countdown write_fail_;
  Countdown close_fail_;
  Countdown read_fail_;
  std::int64_t write_budget_ = -1;  // -1 = no limit
  int budget_error_ = ENOSPC;
  std::vector<OpenRule> open_fails_;
  std::vector<NthOpenRule> nth_open_fails_;
  std::vector<NthOpenRule> read_opens_;
  std::vector<OpenRule> writer_close_fails_;
  std::map<int, int> failing_reads_;   // descriptor -> errno of its reads
  std::map<int, int> failing_closes_;  // descriptor -> errno of its close
  int rename_error_ = 0;
  int listing_error_ = 0;
  std::size_t read_limit_ = 0;
  int opens_ = 0;
  int reads_ = 0;
  int writes_ = 0;
  int closes_ = 0;
  int failures_ = 0;
  std::vector<int> open_fds_;
};

}  // namespace feldor
