#include "files/text_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/text_file_blocks.h"

namespace feldor {

using text_blocks::AlignedBuffer;
using text_blocks::kCr;
using text_blocks::kLf;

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

  Impl(FileSystem& f, Statement write, Statement close, std::size_t size)
      : fs(f),
        write_statement(write),
        close_statement(close),
        buffer(size, false),
        capacity(size) {}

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
                    (mode == Mode::kAppend ? O_APPEND
                     : mode == Mode::kCreate ? O_TRUNC
                                             : O_EXCL);
  const std::string host = HostName(typed_name);
  const int fd = fs.Open(host, flags, 0666);
  if (fd < 0) FailErrno(open_statement, fd, host);
  impl_->fd = fd;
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
    // The usual line: copied with its line end in one step.
    char* at = w.buffer.get() + w.held;
    std::memcpy(at, line.data(), line.size());
    at[line.size()] = kCr;
    at[line.size() + 1] = kLf;
    w.held += line.size() + 2;
    if (w.held == w.capacity) w.Flush();
    return;
  }
  w.Append(line.data(), line.size());
  w.Append("\r\n", 2);
}

void TextWriter::Write(std::string_view bytes) { impl_->Append(bytes.data(), bytes.size()); }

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
