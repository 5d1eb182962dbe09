// The progress of long work, seen from the reading of its source.
//
// ProgressFileSystem passes every call on (ForwardingFileSystem) and watches the reads of the
// regular files opened for reading: how far into its file the latest one has come. Once such a
// file has been read for about a second, it hands a one-row progress line (bytes of the source
// read, the share, the rate and the time left) to `show` a few times a second, and an empty
// line when that file is closed. The terminal front end wraps the real file system with it and
// draws the line on row 25; scripted sessions never use it, so their screens stay exactly as
// the program draws them. Watching costs a clock reading per read of a buffer, nothing per line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "files/forwarding_file_system.h"

namespace feldor {

class ProgressFileSystem final : public ForwardingFileSystem {
 public:
  using Show = std::function<void(const std::string& line)>;
  using SteadyClock = std::chrono::steady_clock;

  ProgressFileSystem(FileSystem& inner, Show show,
                     std::function<SteadyClock::time_point()> now = SteadyClock::now);

  int Open(const std::string& path, int flags, int mode = 0666) override;
  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override;
  ssize_t CopyRange(int in_fd, std::int64_t in_offset, int out_fd, std::size_t size) override;
  int Close(int fd) override;

  // The progress line for `done` of `total` bytes after `seconds`.
  static std::string Line(std::int64_t done, std::int64_t total, double seconds);

 private:
  struct Source {
    std::int64_t total = 0;
    std::int64_t done = 0;
    SteadyClock::time_point start;
  };
  void Reached(int fd, std::int64_t position);

  Show show_;
  std::function<SteadyClock::time_point()> now_;
  std::map<int, Source> sources_;
  SteadyClock::time_point next_show_{};
  bool shown_ = false;
};

}  // namespace feldor
