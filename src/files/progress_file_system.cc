/*
 * Each call is forwarded first and its result returned unchanged; watching only looks at
 * successes. Open enters a non-empty regular file opened read-only in sources_, keyed by
 * descriptor. The three reading calls turn their result into a position for Reached, which decides
 * whether a line is due, and Close drops the entry. next_show_ and shown_ are shared by the
 * watched files, so together they show at most one line per interval.
 */
#include "files/progress_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

namespace feldor {

namespace {

constexpr auto kFirstShow = std::chrono::seconds(1);
constexpr auto kBetweenShows = std::chrono::milliseconds(250);

std::string Bytes(double bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  // Stops at TiB even when the value is still 1024 or more; 1536 becomes 1.5 KiB.
  while (bytes >= 1024 && unit < 4) {
    bytes /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, kUnits[unit]);
  return text;
}

std::string Duration(double seconds) {
  // Adding 0.5 before the cast rounds to the nearest second: 59.6 gives 60, printed as 1:00.
  // Negative times become 0.
  const auto s = static_cast<long long>(std::max(0.0, seconds) + 0.5);
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

ProgressFileSystem::ProgressFileSystem(FileSystem& inner, Show show,
                                       std::function<SteadyClock::time_point()> now)
    : ForwardingFileSystem(inner), show_(std::move(show)), now_(std::move(now)) {}

std::string ProgressFileSystem::Line(std::int64_t done, std::int64_t total, double seconds) {
  const double share =
      total > 0 ? 100.0 * static_cast<double>(done) / static_cast<double>(total) : 100.0;
  // Zero seconds gives rate 0, and rate 0 gives no time left, so neither division meets a zero.
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const double left = rate > 0 ? static_cast<double>(total - done) / rate : 0;
  char text[128];
  std::snprintf(text, sizeof text, " Read %s of %s   %3.0f%%   %s/s   %s left ",
                Bytes(static_cast<double>(done)).c_str(), Bytes(static_cast<double>(total)).c_str(),
                std::min(share, 100.0), Bytes(rate).c_str(), Duration(left).c_str());
  return text;
}

int ProgressFileSystem::Open(const std::string& path, int flags, int mode) {
  const int fd = ForwardingFileSystem::Open(path, flags, mode);
  // O_RDONLY is 0 on Linux and cannot be tested as a bit, hence the mask.
  if (fd >= 0 && (flags & O_ACCMODE) == O_RDONLY && FileType(fd) == S_IFREG) {
    const std::int64_t size = Size(fd);
    // A failed or zero size leaves the file unwatched, while the open still succeeds.
    if (size > 0) sources_[fd] = Source{size, 0, now_()};
  }
  return fd;
}

void ProgressFileSystem::Reached(int fd, std::int64_t position) {
  auto it = sources_.find(fd);
  if (it == sources_.end()) return;
  Source& source = it->second;
  // Reading earlier bytes again must not move the progress back.
  source.done = std::max(source.done, position);
  const SteadyClock::time_point now = now_();
  if (now - source.start < kFirstShow || now < next_show_) return;
  next_show_ = now + kBetweenShows;
  shown_ = true;
  show_(Line(source.done, source.total, std::chrono::duration<double>(now - source.start).count()));
}

ssize_t ProgressFileSystem::Read(int fd, void* buffer, std::size_t size) {
  const ssize_t n = ForwardingFileSystem::Read(fd, buffer, size);
  if (n > 0) {
    auto it = sources_.find(fd);
    // Read carries no offset, so the position is the furthest one so far plus n.
    if (it != sources_.end()) Reached(fd, it->second.done + n);
  }
  return n;
}

ssize_t ProgressFileSystem::ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  const ssize_t n = ForwardingFileSystem::ReadAt(fd, buffer, size, offset);
  if (n > 0) Reached(fd, offset + n);
  return n;
}

ssize_t ProgressFileSystem::CopyRange(int in_fd, std::int64_t in_offset, int out_fd,
                                      std::size_t size) {
  const ssize_t n = ForwardingFileSystem::CopyRange(in_fd, in_offset, out_fd, size);
  if (n > 0) Reached(in_fd, in_offset + n);
  return n;
}

int ProgressFileSystem::Close(int fd) {
  // The entry goes before the descriptor is closed, because the system may give the same number to
  // the next file opened.
  if (sources_.erase(fd) > 0 && shown_) {
    shown_ = false;
    show_("");
  }
  return ForwardingFileSystem::Close(fd);
}

}  // namespace feldor
