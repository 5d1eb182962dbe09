#include "cutting/cluster_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "files/error_numbers.h"
#include "files/output_namer.h"
#include "files/text_file.h"
#include "shell/failure.h"

namespace feldor {

std::int64_t ClusterLayout::FileBytes(int i) const {
  std::int64_t bytes = clusters[static_cast<std::size_t>(i - 1)] * cluster_size;
  return i == files ? bytes + leftover : bytes;
}

ClusterLayout LayoutFromLengths(std::int64_t source_size, int cluster_size,
                                const std::array<std::int64_t, kBinaryMaxFiles>& lengths,
                                int files) {
  ClusterLayout layout;
  layout.source_size = source_size;
  layout.cluster_size = cluster_size;
  layout.files = files;
  std::int64_t whole = source_size / cluster_size;
  layout.leftover = source_size - whole * cluster_size;
  // Never hand out more clusters than the source holds, whatever the lengths say.
  std::int64_t remaining = whole;
  for (int i = 0; i + 1 < files; ++i) {
    std::int64_t c =
        std::clamp<std::int64_t>(lengths[static_cast<std::size_t>(i)] / cluster_size, 0, remaining);
    layout.clusters[static_cast<std::size_t>(i)] = c;
    remaining -= c;
  }
  layout.clusters[static_cast<std::size_t>(files - 1)] = remaining;
  return layout;
}

std::int64_t MeasureSource(FileSystem& fs, const std::string& source_name, Statement statement) {
  int fd = OpenTypedForReading(fs, source_name);
  if (fd < 0) FailErrnoOnPath(fs, statement, fd, HostName(source_name));
  std::int64_t size = fs.Size(fd);
  // One byte read tells a directory or an unreadable device from a file that can be cut.
  char byte = 0;
  ssize_t n = size < 0 ? 0 : fs.ReadAt(fd, &byte, 1, 0);
  fs.Close(fd);
  if (size < 0) FailErrno(statement, static_cast<int>(size));
  if (n < 0) FailErrno(statement, static_cast<int>(n));
  return size;
}

namespace {

// Large enough that system calls cost nothing beside the bytes they move, small enough to
// stay in the processor's own cache between the read and the write. Larger blocks were
// measured up to twice as slow, the more so after other programs had written much.
constexpr std::size_t kBlockSize = 1 << 17;
// How much one in-kernel copy call is asked to move.
constexpr std::size_t kKernelChunk = std::size_t{1} << 30;
constexpr std::int64_t kPage = 4096;

bool KernelCopyUnsupported(ssize_t result) {
  return result == -ENOSYS || result == -EXDEV || result == -EINVAL || result == -EOPNOTSUPP ||
         result == -EBADF;
}

// Closes a descriptor that a failure left open; a close that matters is made and checked by
// hand before the guard goes.
class OpenFile {
 public:
  OpenFile(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) fs_.Close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  FileSystem& fs_;
  int fd_;
};

class Copier {
 public:
  Copier(FileSystem& fs, int source) : fs_(fs), source_(source) {
    // Holes are kept only where the source can say where they are.
    std::int64_t at = fs_.Seek(source_, 0, SEEK_DATA);
    holes_ = at >= 0 || at == -ENXIO;
  }

  // Copies the source's bytes [from, from + count) into `out`, which is empty and at its
  // start; afterwards `out` holds exactly `count` bytes.
  void CopySpan(int out, std::int64_t from, std::int64_t count) {
    const std::int64_t end = from + count;
    std::int64_t pos = from;
    std::int64_t out_pos = 0;
    while (pos < end) {
      std::int64_t data_end = end;
      if (holes_) {
        std::int64_t data = fs_.Seek(source_, pos, SEEK_DATA);
        if (data == -ENXIO) break;  // only a hole from here to the end of the source
        if (data < 0) FailErrno(Statement::kBinaryCopyRead, static_cast<int>(data));
        if (data >= end) break;
        pos = data;
        std::int64_t hole = fs_.Seek(source_, pos, SEEK_HOLE);
        if (hole < 0) FailErrno(Statement::kBinaryCopyRead, static_cast<int>(hole));
        if (hole > pos && hole < end) data_end = hole;
      }
      if (pos - from != out_pos) {
        out_pos = pos - from;
        std::int64_t at = fs_.Seek(out, out_pos, SEEK_SET);
        if (at < 0) FailErrno(Statement::kBinaryWriteOutput, static_cast<int>(at));
      }
      CopyData(out, pos, out_pos, data_end - pos);
      out_pos += data_end - pos;
      pos = data_end;
    }
    if (out_pos < count) {
      // The span ends in a hole: the length makes it, without writing zeros.
      int rc = fs_.Truncate(out, count);
      if (rc < 0) FailErrno(Statement::kBinaryWriteOutput, rc);
    }
  }

 private:
  // Copies `count` bytes of data from the source at `pos` to the output, which stands at
  // `out_pos`.
  void CopyData(int out, std::int64_t pos, std::int64_t out_pos, std::int64_t count) {
    const std::int64_t page_shift = (out_pos - pos) & (kPage - 1);
    // The kernel copies page to page fastest; where the source and the output are not at the
    // same place within their pages, a block through memory is quicker.
    while (kernel_ && page_shift == 0 && count > 0) {
      std::size_t ask = static_cast<std::size_t>(
          std::min<std::int64_t>(count, static_cast<std::int64_t>(kKernelChunk)));
      ssize_t n = fs_.CopyRange(source_, pos, out, ask);
      if (n > 0) {
        pos += n;
        count -= n;
        continue;
      }
      if (n < 0 && !KernelCopyUnsupported(n)) {
        FailErrno(Statement::kBinaryWriteOutput, static_cast<int>(n));
      }
      // Not supported here, or no bytes: the plain path goes on and tells a real end of the
      // source from a file system that cannot copy in the kernel.
      kernel_ = false;
    }
    if (count == 0) return;
    char* block = Block(pos, page_shift);
    while (count > 0) {
      std::size_t ask = static_cast<std::size_t>(
          std::min<std::int64_t>(count, static_cast<std::int64_t>(kBlockSize)));
      ssize_t n = fs_.ReadAt(source_, block, ask, pos);
      if (n < 0) FailErrno(Statement::kBinaryCopyRead, static_cast<int>(n));
      // The source became shorter after it was measured.
      if (n == 0) Fail(Statement::kBinaryCopyRead, errors::kInputPastEnd);
      WriteAll(out, block, static_cast<std::size_t>(n));
      pos += n;
      count -= n;
    }
  }

  // The block to copy through, placed within its page so that neither copy (source pages to
  // the block, the block to output pages) runs between places only a few bytes apart within
  // their pages, which the processor's string copy does several times slower.
  char* Block(std::int64_t pos, std::int64_t page_shift) {
    if (!buffer_) buffer_.reset(new (std::align_val_t(kPage)) char[kBlockSize + kPage]);
    const std::int64_t to_block =
        page_shift > kPage * 3 / 8 && page_shift < kPage * 5 / 8 ? kPage / 4 : kPage / 2;
    const std::int64_t offset = ((pos & (kPage - 1)) + to_block) & (kPage - 1);
    return buffer_.get() + offset;
  }

  void WriteAll(int out, const char* data, std::size_t size) {
    while (size > 0) {
      ssize_t n = fs_.Write(out, data, size);
      if (n < 0) FailErrno(Statement::kBinaryWriteOutput, static_cast<int>(n));
      // A write that takes nothing and reports no error has run out of room.
      if (n == 0) Fail(Statement::kBinaryWriteOutput, errors::kDiskFull);
      data += n;
      size -= static_cast<std::size_t>(n);
    }
  }

  FileSystem& fs_;
  int source_;
  bool holes_ = false;
  bool kernel_ = true;
  struct AlignedDelete {
    void operator()(char* block) const { ::operator delete[](block, std::align_val_t(kPage)); }
  };
  std::unique_ptr<char[], AlignedDelete> buffer_;
};

}  // namespace

void CopyClusters(FileSystem& fs, const std::string& source_name, const ClusterLayout& layout,
                  const std::string& stem, const std::function<void(int)>& created) {
  int fd = OpenTypedForReading(fs, source_name);
  if (fd < 0) FailErrnoOnPath(fs, Statement::kBinaryCopyOpenSource, fd, HostName(source_name));
  OpenFile source(fs, fd);
  std::int64_t size = fs.Size(source.fd());
  if (size < 0) FailErrno(Statement::kBinaryCopyRead, static_cast<int>(size));
  if (size < layout.source_size) Fail(Statement::kBinaryCopyRead, errors::kInputPastEnd);

  Copier copier(fs, source.fd());
  std::int64_t from = 0;
  for (int i = 1; i <= layout.files; ++i) {
    std::string name = HostName(NumberedName(stem, i));
    // O_EXCL: a name that appeared since it was checked is never opened, let alone emptied.
    int out_fd = fs.Open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (out_fd < 0) FailErrnoOnPath(fs, Statement::kBinaryCreateOutput, out_fd, name);
    OpenFile out(fs, out_fd);
    if (created) created(i);
    std::int64_t bytes = layout.FileBytes(i);
    copier.CopySpan(out.fd(), from, bytes);
    from += bytes;
    int rc = fs.Close(out.Release());
    if (rc < 0) FailErrnoOnPath(fs, Statement::kBinaryCloseOutput, rc, name);
  }
}

}  // namespace feldor
