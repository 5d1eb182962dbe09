// A FileSystem that passes every call, unchanged, to an inner one.
//
// It is the base of the wrappers: the progress line of the terminal and the tests'
// fault-injecting file systems derive from it and override only the calls they change, and
// every call they leave alone (the kernel copy, Seek and Truncate included) still reaches the
// inner file system. A wrapper that wants its callers to fall back to plain reads and writes
// overrides those calls to report "not supported" again, as the defaults of FileSystem do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_system.h"

namespace feldor {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner = RealFileSystem()) : inner_(inner) {}

  int Open(const std::string& path, int flags, int mode = 0666) override {
    return inner_.Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    return inner_.Read(fd, buffer, size);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    return inner_.ReadAt(fd, buffer, size, offset);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    return inner_.Write(fd, buffer, size);
  }
  int Close(int fd) override { return inner_.Close(fd); }
  std::int64_t Size(int fd) override { return inner_.Size(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int Remove(const std::string& path) override { return inner_.Remove(path); }
  int IsDirectory(const std::string& path) override { return inner_.IsDirectory(path); }
  std::vector<std::string> ListDirectory(const std::string& dir, int& error) override {
    return inner_.ListDirectory(dir, error);
  }
  std::int64_t FreeSpace(const std::string& path) override { return inner_.FreeSpace(path); }
  ssize_t CopyRange(int in_fd, std::int64_t in_offset, int out_fd, std::size_t size) override {
    return inner_.CopyRange(in_fd, in_offset, out_fd, size);
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    return inner_.Seek(fd, offset, whence);
  }
  int Truncate(int fd, std::int64_t size) override { return inner_.Truncate(fd, size); }
  int FileType(int fd) override { return inner_.FileType(fd); }
  int SetNonBlocking(int fd, bool on) override { return inner_.SetNonBlocking(fd, on); }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return inner_.RenameNoReplace(from, to);
  }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace feldor
