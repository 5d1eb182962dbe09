/*
 * Passes each call to the wrapped file system and notes in a shared RunFacts what the run wrote,
 * removed and renamed. Open sorts descriptors into two maps: outputs_ for files opened with
 * O_CREAT and, when a lone LF is data, sources_ for regular files opened read-only. Read and Write
 * look the descriptor up there and scan the bytes that really moved, and Close drops it. Facts
 * change only after the wrapped call has succeeded, and its result is returned as it came.
 */
#include "files/tally_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace feldor {

TallyFileSystem::TallyFileSystem(FileSystem& inner, RunFacts& facts, bool lone_lf_is_data)
    : ForwardingFileSystem(inner), facts_(facts), lone_lf_is_data_(lone_lf_is_data) {}

int TallyFileSystem::Open(const std::string& path, int flags, int mode) {
  const int fd = ForwardingFileSystem::Open(path, flags, mode);
  if (fd < 0) return fd;
  if ((flags & O_ACCMODE) == O_RDONLY) {
    // Once a lone LF has been found no further source is watched, as only the first one's path is
    // kept.
    if (lone_lf_is_data_ && facts_.lone_lf_source.empty() && FileType(fd) == S_IFREG) {
      sources_[fd] = Source{path};
    }
    return fd;
  }
  if ((flags & O_CREAT) == 0) return fd;
  outputs_[fd] = Output{path};
  // The run's facts start afresh at each operation; what was written before is forgotten.
  if (facts_.files == 0) written_.clear();
  written_.insert(path);
  if (++facts_.files == 1) facts_.first_file = path;
  facts_.last_file = path;
  // An append to an empty or new file does not count as grown; the post-increment keeps the first
  // path.
  if ((flags & O_APPEND) != 0 && Size(fd) > 0 && facts_.grown++ == 0) facts_.first_grown = path;
  return fd;
}

ssize_t TallyFileSystem::Read(int fd, void* buffer, std::size_t size) {
  const ssize_t n = ForwardingFileSystem::Read(fd, buffer, size);
  if (n <= 0) return n;
  auto it = sources_.find(fd);
  if (it == sources_.end()) return n;
  Source& source = it->second;
  const char* bytes = static_cast<const char*>(buffer);
  const char* end = bytes + n;
  bool after_cr = source.after_cr;
  for (const char* at = bytes; at < end;) {
    const char* lf =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (lf == nullptr) break;
    // A CR LF may be split between reads: after "ab\r", a read of "\ncd" has its LF at bytes[0],
    // so the remembered flag decides.
    const bool cr_before = lf > bytes ? lf[-1] == '\r' : after_cr;
    if (!cr_before) {
      if (facts_.lone_lf_source.empty()) facts_.lone_lf_source = source.path;
      // One lone LF settles this file. The erase ends the life of `source`, so nothing may use it
      // afterwards.
      sources_.erase(it);
      return n;
    }
    at = lf + 1;
  }
  source.after_cr = end[-1] == '\r';
  return n;
}

ssize_t TallyFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  const ssize_t n = ForwardingFileSystem::Write(fd, buffer, size);
  if (n <= 0) return n;
  auto it = outputs_.find(fd);
  if (it == outputs_.end()) return n;
  const char* bytes = static_cast<const char*>(buffer);
  const char* end = bytes + n;
  facts_.bytes += n;
  if (!lone_lf_is_data_) {
    facts_.lines += std::count(bytes, end, '\n');
    return n;
  }
  Output& output = it->second;
  for (const char* at = bytes; at < end;) {
    const char* lf =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (lf == nullptr) break;
    // "a\nb\r\n" adds one line, since its first LF is data.
    if (lf > bytes ? lf[-1] == '\r' : output.after_cr) ++facts_.lines;
    at = lf + 1;
  }
  output.after_cr = end[-1] == '\r';
  return n;
}

ssize_t TallyFileSystem::CopyRange(int in_fd, std::int64_t in_offset, int out_fd,
                                   std::size_t size) {
  const ssize_t n = ForwardingFileSystem::CopyRange(in_fd, in_offset, out_fd, size);
  if (n > 0 && outputs_.count(out_fd) > 0) facts_.bytes += n;
  return n;
}

int TallyFileSystem::Close(int fd) {
  // The system may give this number to the next file opened, which must not inherit the entries.
  outputs_.erase(fd);
  sources_.erase(fd);
  return ForwardingFileSystem::Close(fd);
}

int TallyFileSystem::Remove(const std::string& path) {
  const int rc = ForwardingFileSystem::Remove(path);
  // With files at 0, written_ may still hold the names of the run before, so it is not consulted.
  if (rc == 0 && facts_.files > 0 && written_.count(path) > 0 && facts_.removed++ == 0) {
    facts_.first_removed = path;
  }
  return rc;
}

void TallyFileSystem::Renamed(const std::string& from, const std::string& to) {
  facts_.renamed_from = from;
  facts_.renamed_to = to;
}

int TallyFileSystem::Rename(const std::string& from, const std::string& to) {
  const int rc = ForwardingFileSystem::Rename(from, to);
  if (rc == 0) Renamed(from, to);
  return rc;
}

int TallyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  const int rc = ForwardingFileSystem::RenameNoReplace(from, to);
  if (rc == 0) Renamed(from, to);
  return rc;
}

}  // namespace feldor
