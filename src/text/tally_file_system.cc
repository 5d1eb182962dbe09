#include "text/tally_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/byte_masks.h"

namespace feldor {

TallyFileSystem::TallyFileSystem(FileSystem& inner, RunFacts& facts, bool lone_lf_is_data)
    : ForwardingFileSystem(inner), facts_(facts), lone_lf_is_data_(lone_lf_is_data) {}

int TallyFileSystem::Open(const std::string& path, int flags, int mode) {
  const int fd = ForwardingFileSystem::Open(path, flags, mode);
  if (fd < 0) return fd;
  if ((flags & O_ACCMODE) == O_RDONLY) {
    if (lone_lf_is_data_ && facts_.lone_lf_source.empty() && FileType(fd) == S_IFREG) {
      sources_[fd] = Source{path};
    }
    return fd;
  }
  if ((flags & O_CREAT) == 0) return fd;
  outputs_[fd] = Output{path};
  if (++facts_.files == 1) facts_.first_file = path;
  facts_.last_file = path;
  if ((flags & O_APPEND) != 0 && Size(fd) > 0 && facts_.grown++ == 0) facts_.first_grown = path;
  return fd;
}

namespace {

// The LFs of a block with a CR before them (`after_cr`: the byte before the block was a CR),
// and those without, from the line-feed and CR masks of 64 bytes at a time.
struct LfCount {
  std::int64_t after_cr = 0;
  std::int64_t alone = 0;
};

LfCount CountLfs(const unsigned char* bytes, std::size_t size, bool after_cr) {
  const char* text = reinterpret_cast<const char*>(bytes);
  LfCount count;
  std::uint64_t carry = after_cr ? 1 : 0;  // a CR just before the next block's first byte
  // The masks of a batch of blocks at a time, through the widest routine there is.
  constexpr std::size_t kBatch = 16;
  std::uint64_t lfs[kBatch];
  std::uint64_t crs[kBatch];
  std::size_t i = 0;
  while (size - i >= 64) {
    const std::size_t blocks = std::min(kBatch, (size - i) / 64);
    ByteMasks64(text + i, blocks, '\n', lfs);
    ByteMasks64(text + i, blocks, '\r', crs);
    // In place: each LF mask becomes the LFs with a CR before them, each CR mask the others.
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::uint64_t lf = lfs[b];
      const std::uint64_t cr = crs[b];
      lfs[b] = lf & ((cr << 1) | carry);
      crs[b] = lf & ~lfs[b];
      carry = cr >> 63;
    }
    count.after_cr += CountBits64(lfs, blocks);
    count.alone += CountBits64(crs, blocks);
    i += 64 * blocks;
  }
  bool cr_before = carry != 0;
  for (; i < size; ++i) {
    if (text[i] == '\n') ++(cr_before ? count.after_cr : count.alone);
    cr_before = text[i] == '\r';
  }
  return count;
}

}  // namespace

ssize_t TallyFileSystem::Read(int fd, void* buffer, std::size_t size) {
  const ssize_t n = ForwardingFileSystem::Read(fd, buffer, size);
  if (n <= 0) return n;
  auto it = sources_.find(fd);
  if (it == sources_.end()) return n;
  Source& source = it->second;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  if (CountLfs(bytes, static_cast<std::size_t>(n), source.after_cr).alone > 0) {
    if (facts_.lone_lf_source.empty()) facts_.lone_lf_source = source.path;
    // One such file is enough to tell of.
    sources_.erase(it);
    return n;
  }
  source.after_cr = bytes[n - 1] == '\r';
  return n;
}

ssize_t TallyFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  const ssize_t n = ForwardingFileSystem::Write(fd, buffer, size);
  if (n <= 0) return n;
  auto it = outputs_.find(fd);
  if (it == outputs_.end()) return n;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  facts_.bytes += n;
  Output& output = it->second;
  const LfCount count = CountLfs(bytes, static_cast<std::size_t>(n), output.after_cr);
  // Under the PC line ends a LF alone is data inside a line.
  facts_.lines += count.after_cr + (lone_lf_is_data_ ? 0 : count.alone);
  output.after_cr = bytes[n - 1] == '\r';
  return n;
}

ssize_t TallyFileSystem::CopyRange(int in_fd, std::int64_t in_offset, int out_fd,
                                   std::size_t size) {
  const ssize_t n = ForwardingFileSystem::CopyRange(in_fd, in_offset, out_fd, size);
  if (n > 0 && outputs_.count(out_fd) > 0) facts_.bytes += n;
  return n;
}

int TallyFileSystem::Close(int fd) {
  outputs_.erase(fd);
  sources_.erase(fd);
  return ForwardingFileSystem::Close(fd);
}

int TallyFileSystem::Remove(const std::string& path) {
  const int rc = ForwardingFileSystem::Remove(path);
  // The operations that remove an output write only that one; no list of names is kept, so
  // that a cut into a million pieces costs no more memory than one into two.
  const bool written = facts_.files > 0 && (path == facts_.first_file || path == facts_.last_file);
  if (rc == 0 && written && facts_.removed++ == 0) {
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
