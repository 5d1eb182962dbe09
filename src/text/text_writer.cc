#include "text/text_file.h"

#include <fcntl.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "files/error_numbers.h"
#include "text/text_file_blocks.h"

namespace feldor {

using text_blocks::AlignedBuffer;
using text_blocks::kLf;

namespace {

// A block copied through memory (CopyFrom where the kernel cannot copy): large enough that
// system calls cost nothing beside the bytes they move, small enough to stay in the
// processor's own cache between the read and the write. Larger blocks were measured up to
// twice as slow, the more so after other programs had written much.
constexpr std::size_t kCopyBlock = 1 << 17;
// How much one in-kernel copy call is asked to move.
constexpr std::size_t kKernelChunk = std::size_t{1} << 30;
constexpr std::int64_t kPage = 4096;

bool KernelCopyUnsupported(ssize_t result) {
  return result == -ENOSYS || result == -EXDEV || result == -EINVAL || result == -EOPNOTSUPP ||
         result == -EBADF;
}

struct PageAlignedDelete {
  void operator()(char* block) const { ::operator delete[](block, std::align_val_t(kPage)); }
};

}  // namespace

struct TextWriter::Impl {
  FileSystem& fs;
  int fd = -1;
  Statement write_statement;
  Statement close_statement;
  AlignedBuffer buffer;
  std::size_t capacity;
  std::size_t held = 0;
  std::int64_t flushed = 0;
  bool failed = false;  // a write failed: the rest of the buffer is given up
  bool append = false;  // every write lands at the file's end, wherever the file position is
  bool kernel = true;   // in-kernel copies have not been refused yet
  const std::string_view line_end = LineEnd();
  std::unique_ptr<char[], PageAlignedDelete> copy_block;  // CopyFrom's, made on first use

  Impl(FileSystem& f, Statement write, Statement close, std::size_t size)
      : fs(f),
        write_statement(write),
        close_statement(close),
        buffer(size, false),
        capacity(size) {}

  // Copies the source's bytes [from, from + count) to the end of what has been written.
  void CopyFrom(int source, std::int64_t from, std::int64_t count, Statement read_statement) {
    Flush();
    // Holes are kept only where the source can say where they are.
    const std::int64_t probe = fs.Seek(source, 0, SEEK_DATA);
    const bool holes = probe >= 0 || probe == -ENXIO;
    const std::int64_t start = flushed;  // where the source's byte `from` goes
    const std::int64_t end = from + count;
    std::int64_t pos = from;
    while (pos < end) {
      std::int64_t data_end = end;
      if (holes) {
        const std::int64_t data = fs.Seek(source, pos, SEEK_DATA);
        if (data == -ENXIO) break;  // only a hole from here to the end of the source
        if (data < 0) FailErrno(read_statement, static_cast<int>(data));
        if (data >= end) break;
        pos = data;
        const std::int64_t hole = fs.Seek(source, pos, SEEK_HOLE);
        if (hole < 0) FailErrno(read_statement, static_cast<int>(hole));
        if (hole > pos && hole < end) data_end = hole;
      }
      if (start + (pos - from) != flushed) PassHole(start + (pos - from));
      CopyData(source, pos, data_end - pos, read_statement);
      pos = data_end;
    }
    // The span ends in a hole: the length makes it, without writing zeros.
    if (flushed < start + count) PassHole(start + count, true);
  }

  // Leaves a hole from the end of what has been written up to `to` (counted as BytesWritten
  // counts); `last` when nothing of the copy follows, so the file's length must make the hole.
  void PassHole(std::int64_t to, bool last = false) {
    if (append) {
      // Writes land at the end, which is where the length is set, after what the file held.
      const std::int64_t size = fs.Size(fd);
      if (size < 0) FailErrno(write_statement, static_cast<int>(size));
      const int rc = fs.Truncate(fd, size + (to - flushed));
      if (rc < 0) FailErrno(write_statement, rc);
    } else {
      if (last) {
        const int rc = fs.Truncate(fd, to);
        if (rc < 0) FailErrno(write_statement, rc);
      }
      const std::int64_t at = fs.Seek(fd, to, SEEK_SET);
      if (at < 0) FailErrno(write_statement, static_cast<int>(at));
    }
    flushed = to;
  }

  // Copies `count` bytes of data from the source at `pos` to the end of what has been
  // written.
  void CopyData(int source, std::int64_t pos, std::int64_t count, Statement read_statement) {
    const std::int64_t page_shift = (flushed - pos) & (kPage - 1);
    // The kernel copies page to page fastest; where the source and the output are not at the
    // same place within their pages, a block through memory is quicker.
    while (kernel && page_shift == 0 && count > 0) {
      const auto ask = static_cast<std::size_t>(
          std::min<std::int64_t>(count, static_cast<std::int64_t>(kKernelChunk)));
      const ssize_t n = fs.CopyRange(source, pos, fd, ask);
      if (n > 0) {
        pos += n;
        count -= n;
        flushed += n;
        continue;
      }
      if (n < 0 && !KernelCopyUnsupported(n)) FailErrno(write_statement, static_cast<int>(n));
      // Not supported here, or no bytes: the plain path goes on and tells a real end of the
      // source from a file system that cannot copy in the kernel.
      kernel = false;
    }
    if (count == 0) return;
    char* block = CopyBlock(pos, page_shift);
    while (count > 0) {
      const auto ask = static_cast<std::size_t>(
          std::min<std::int64_t>(count, static_cast<std::int64_t>(kCopyBlock)));
      const ssize_t n = fs.ReadAt(source, block, ask, pos);
      if (n < 0) FailErrno(read_statement, static_cast<int>(n));
      // The source became shorter after it was measured.
      if (n == 0) Fail(read_statement, errors::kInputPastEnd);
      WriteOut(block, static_cast<std::size_t>(n));
      pos += n;
      count -= n;
    }
  }

  // The block to copy through, placed within its page so that neither copy (source pages to
  // the block, the block to output pages) runs between places only a few bytes apart within
  // their pages, which the processor's string copy does several times slower.
  char* CopyBlock(std::int64_t pos, std::int64_t page_shift) {
    if (!copy_block) copy_block.reset(new (std::align_val_t(kPage)) char[kCopyBlock + kPage]);
    const std::int64_t to_block =
        page_shift > kPage * 3 / 8 && page_shift < kPage * 5 / 8 ? kPage / 4 : kPage / 2;
    const std::int64_t offset = ((pos & (kPage - 1)) + to_block) & (kPage - 1);
    return copy_block.get() + offset;
  }

  // Writes all of [data, data + size) or throws; what was written before a failure stays.
  void WriteOut(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t n = fs.Write(fd, data, size);
      if (n <= 0) {
        failed = true;
        // A write that takes nothing without an error has met a full disk.
        const int err = n < 0 ? static_cast<int>(-n) : ENOSPC;
        Fail(write_statement, ErrorNumberFromErrno(err));
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      flushed += n;
    }
  }

  void Flush() {
    const std::size_t size = held;
    held = 0;
    WriteOut(buffer.get(), size);
  }

  // Fills the buffer to the brim before each write, so the file grows in whole buffers; bytes
  // as many as the buffer holds gain nothing from it and go straight out after what it holds.
  void Append(const char* data, std::size_t size) {
    if (size >= capacity) {
      Flush();
      WriteOut(data, size);
      return;
    }
    while (size > 0) {
      const std::size_t part = std::min(size, capacity - held);
      std::memcpy(buffer.get() + held, data, part);
      held += part;
      data += part;
      size -= part;
      if (held == capacity) Flush();
    }
  }
};

TextWriter::TextWriter(FileSystem& fs, const std::string& typed_name, Mode mode,
                       Statement open_statement, Statement write_statement,
                       Statement close_statement, std::size_t buffer_size)
    : impl_(std::make_unique<Impl>(fs, write_statement, close_statement,
                                   std::max<std::size_t>(buffer_size, 1))) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                    (mode == Mode::kAppend   ? O_APPEND
                     : mode == Mode::kCreate ? O_TRUNC
                                             : O_EXCL);
  const std::string host = HostName(typed_name);
  const int fd = fs.Open(host, flags, 0666);
  if (fd < 0) FailErrnoOnPath(fs, open_statement, fd, host);
  impl_->fd = fd;
  impl_->append = mode == Mode::kAppend;
}

TextWriter::~TextWriter() {
  if (impl_->fd >= 0) {
    if (!impl_->failed && impl_->held > 0) {
      try {
        impl_->Flush();
      } catch (const Failure&) {
        // Best effort only: the destructor runs while another failure is on its way.
      }
    }
    impl_->fs.Close(impl_->fd);
  }
}

void TextWriter::WriteLine(std::string_view line) {
  Impl& w = *impl_;
  if (line.size() + 2 <= w.capacity - w.held) {
    // The usual line: copied with its line end in one step. Both line ends are set as two
    // bytes, the second a LF; the Unix one, a single LF, leaves it past what is held.
    char* at = w.buffer.get() + w.held;
    // An empty line may have no bytes at all to point at, which memcpy must not be given.
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    at[line.size()] = w.line_end[0];
    at[line.size() + 1] = kLf;
    w.held += line.size() + w.line_end.size();
    if (w.held == w.capacity) w.Flush();
    return;
  }
  w.Append(line.data(), line.size());
  w.Append(w.line_end.data(), w.line_end.size());
}

void TextWriter::Write(std::string_view bytes) { impl_->Append(bytes.data(), bytes.size()); }

void TextWriter::CopyFrom(int source, std::int64_t from, std::int64_t count,
                          Statement read_statement) {
  impl_->CopyFrom(source, from, count, read_statement);
}

std::int64_t TextWriter::BytesWritten() const {
  return impl_->flushed + static_cast<std::int64_t>(impl_->held);
}

void TextWriter::Close() {
  if (impl_->fd < 0) return;
  if (!impl_->failed) {
    try {
      impl_->Flush();
    } catch (const Failure&) {
      impl_->fs.Close(impl_->fd);
      impl_->fd = -1;
      throw;
    }
  }
  const int fd = impl_->fd;
  impl_->fd = -1;
  const int result = impl_->fs.Close(fd);
  if (result < 0) Fail(impl_->close_statement, ErrorNumberFromErrno(-result));
}

}  // namespace feldor
