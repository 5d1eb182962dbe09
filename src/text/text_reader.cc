#include "text/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "files/error_numbers.h"
#include "text/text_file_blocks.h"

namespace feldor {

namespace {

LineEnds line_ends = LineEnds::kPc;

}  // namespace

void SetLineEnds(LineEnds ends) { line_ends = ends; }

LineEnds CurrentLineEnds() { return line_ends; }

std::string_view LineEnd() { return line_ends == LineEnds::kUnix ? "\n" : "\r\n"; }

using text_blocks::AlignedBuffer;
using text_blocks::FailRead;
using text_blocks::kCr;
using text_blocks::kEndOfFile;
using text_blocks::kLf;
using text_blocks::kNul;
using text_blocks::PlainWalk;
using text_blocks::SkipNuls;
using text_blocks::SpecialMask;
using text_blocks::WalkPlainLines;

int OpenTypedForReading(FileSystem& fs, const std::string& typed_name) {
  const std::string host = HostName(typed_name);
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK;
  int fd = fs.Open(host, kFlags);
  if (fd == -ENOENT && host.size() > 1 && host.back() == '.') {
    // The program appends "." to names typed without one; the file the user meant is the
    // name without it. A name like "dir/." is a directory reference, not an appended dot.
    const std::string bare = host.substr(0, host.size() - 1);
    if (bare.back() != '/' && bare.back() != '.') fd = fs.Open(bare, kFlags);
  }
  if (fd < 0) return fd;
  // A layer that cannot tell the type (a test's wrapper) gets the benefit of the doubt.
  const int type = fs.FileType(fd);
  int refused = 0;
  if (type == S_IFDIR) {
    refused = -EISDIR;
  } else if (type >= 0 && type != S_IFREG) {
    refused = -EBUSY;
  } else if (type < 0 && type != -ENOSYS) {
    refused = type;
  }
  if (refused == 0) {
    const int rc = fs.SetNonBlocking(fd, false);
    if (rc < 0 && rc != -ENOSYS) refused = rc;
  }
  if (refused != 0) {
    fs.Close(fd);
    return refused;
  }
  return fd;
}

TypedSource::TypedSource(FileSystem& fs, const std::string& typed_name, Statement open)
    : fs_(fs), fd_(OpenTypedForReading(fs, typed_name)) {
  if (fd_ < 0) FailErrnoOnTypedName(fs, open, fd_, typed_name);
}

TypedSource::~TypedSource() { fs_.Close(fd_); }

std::int64_t TypedSource::Size(Statement statement) const {
  const std::int64_t size = fs_.Size(fd_);
  if (size < 0) FailErrno(statement, static_cast<int>(size));
  return size;
}

std::int64_t TypedFileSize(FileSystem& fs, const std::string& typed_name, Statement open,
                           Statement measure) {
  return TypedSource(fs, typed_name, open).Size(measure);
}

// ---------------------------------------------------------------------------------------------
// TextReader

struct TextReader::Impl {
  FileSystem& fs;
  int fd = -1;
  bool& next_line_held;  // the reader's flag, see next_line_held_
  Statement read_statement;
  const bool unix_ends;  // a lone LF ends a line too
  AlignedBuffer buffer;
  std::size_t capacity;
  std::size_t pos = 0;        // next unread byte
  std::size_t end = 0;        // end of the bytes held
  std::int64_t base = 0;      // the file offset of buffer[0]
  bool physical_end = false;  // a read returned 0
  bool stopped = false;       // a 26 was met: nothing more is read
  // The last line end may go on: NULs may follow it, and after a CR one LF.
  bool line_end_open = false;
  bool lf_may_follow = false;
  // The specials of the 64-byte block at mask_base, worked out once for all the lines in it.
  std::size_t mask_base = 0;
  std::uint64_t mask = 0;
  bool mask_valid = false;
  // A line longer than the buffer: its first bytes and its length so far, NULs dropped.
  std::string head;
  std::size_t head_limit;
  std::int64_t long_length = 0;
  std::int64_t long_begin = 0;  // its first byte's file offset
  // Where a long line is read again, made on first use: chunk_front bytes for the end of the
  // chunk before, then the aligned part that the file is read into.
  std::unique_ptr<AlignedBuffer> chunk_buffer;
  std::size_t chunk_front = 0;
  std::size_t chunk_size;
  // Where parts of long lines are read again (LineBytes and the like), made on first use.
  std::unique_ptr<AlignedBuffer> part_buffer;

  Impl(FileSystem& f, bool& held, Statement read, std::size_t size)
      : fs(f),
        next_line_held(held),
        read_statement(read),
        unix_ends(CurrentLineEnds() == LineEnds::kUnix),
        buffer(size),
        capacity(size),
        head_limit(std::min(size, kHeadBytes)),
        chunk_size(std::min(size, kChunkBytes)) {}

  // Reads more bytes after `end`; false at the physical end of the file.
  bool Fill() {
    if (physical_end) return false;
    mask_valid = false;
    ssize_t n = fs.Read(fd, buffer.get() + end, capacity - end);
    if (n < 0) FailRead(read_statement, n);
    if (n == 0) {
      physical_end = true;
      return false;
    }
    end += static_cast<std::size_t>(n);
    return true;
  }

  // With every held byte consumed, reads a fresh buffer; false at the physical end.
  bool Refill() {
    base += static_cast<std::int64_t>(end);
    pos = end = 0;
    return Fill();
  }

  // Consumes the rest of a line end: the NULs after it, and after a CR one LF and the NULs
  // after that. The NULs go too because they count as absent, so a file padded with NULs after
  // its last line end has no extra empty line.
  void FinishLineEnd() {
    if (!line_end_open) return;
    line_end_open = false;
    bool lf_taken = !lf_may_follow;
    for (;;) {
      if (pos == end && !Refill()) return;
      const char c = buffer[pos];
      if (c == kNul) {
        pos = SkipNulsAt(pos);
      } else if (c == kLf && !lf_taken) {
        lf_taken = true;
        ++pos;
      } else {
        return;
      }
    }
  }

  // The first byte at or after `at` that is not a NUL, or end.
  std::size_t SkipNulsAt(std::size_t at) const {
    return static_cast<std::size_t>(SkipNuls(buffer.get() + at, buffer.get() + end) - buffer.get());
  }

  // The first CR, LF, NUL or 26 at or after `from`, or end.
  std::size_t NextSpecial(std::size_t from) {
    constexpr std::size_t kBlock = 64;
    if (!mask_valid || from < mask_base || from >= mask_base + kBlock) {
      mask_base = from - from % kBlock;
      mask = SpecialMask(buffer.get() + mask_base);
      mask_valid = true;
    }
    std::uint64_t m = mask & (~std::uint64_t{0} << (from - mask_base));
    while (m == 0) {
      mask_base += kBlock;
      if (mask_base >= end) return end;
      mask = SpecialMask(buffer.get() + mask_base);
      m = mask;
    }
    return std::min(end, mask_base + static_cast<std::size_t>(__builtin_ctzll(m)));
  }

  bool AtEnd() {
    if (stopped) return true;
    FinishLineEnd();
    if (pos == end && !Refill()) return true;
    if (buffer[pos] == kEndOfFile) stopped = true;
    return stopped;
  }

  // Takes the bytes held of a line longer than the buffer out of it, the line's first bytes
  // when `first`: counted, and kept while the head has room. Then the buffer is free again.
  [[gnu::noinline]] void SpillBuffer(bool first) {
    if (first) {
      head.clear();
      head.reserve(head_limit);
      long_length = 0;
      long_begin = base;
    }
    Spill(buffer.get(), buffer.get() + end);
    base += static_cast<std::int64_t>(end);
    pos = end = 0;
  }

  // Counts bytes of a long line, and keeps them while the head has room.
  [[gnu::noinline]] void Spill(const char* from, const char* to) {
    while (from < to) {
      const auto* nul =
          static_cast<const char*>(std::memchr(from, kNul, static_cast<std::size_t>(to - from)));
      const char* run_end = nul != nullptr ? nul : to;
      const auto run = static_cast<std::size_t>(run_end - from);
      if (head.size() < head_limit) head.append(from, std::min(run, head_limit - head.size()));
      long_length += static_cast<std::int64_t>(run);
      from = SkipNuls(run_end, to);
    }
  }

  [[gnu::always_inline]] TextLine NextLine() {
    next_line_held = false;
    FinishLineEnd();
    if (stopped) {
      const std::int64_t at = base + static_cast<std::int64_t>(pos);
      return {{}, 0, at, at};
    }
    std::size_t start = pos;
    bool is_long = false;
    bool has_nul = false;
    bool after_lf = false;  // the last byte of the line (NULs aside) is a LF kept as data
    for (;;) {
      if (pos == end) {
        if (physical_end) return Finish(start, end, is_long, has_nul);
        if (end == capacity && start > 0) {
          // Move the partial line to the front to make room for its rest, placed so that it
          // ends on a cache-line boundary where the next read then lands.
          const std::size_t length = end - start;
          const std::size_t a = AlignedBuffer::kAlignment;
          const std::size_t rounded = (length + a - 1) / a * a;
          const bool fits = rounded < capacity && rounded - length < start;
          const std::size_t to = fits ? rounded - length : 0;
          std::memmove(buffer.get() + to, buffer.get() + start, length);
          mask_valid = false;
          base += static_cast<std::int64_t>(start) - static_cast<std::int64_t>(to);
          start = to;
          end = pos = to + length;
        } else if (end == capacity) {
          // The line is longer than the buffer: it is counted and passed over, not kept.
          SpillBuffer(!is_long);
          is_long = true;
        }
        if (!Fill()) return Finish(start, end, is_long, has_nul);
      }
      if (after_lf) {
        const char c = buffer[pos];
        if (c == kCr || c == kLf || c == kNul) {
          has_nul = has_nul || c == kNul;
          after_lf = c != kCr;
          pos = c == kNul ? SkipNulsAt(pos) : pos + 1;
          continue;
        }
        after_lf = false;
      }
      pos = NextSpecial(pos);
      if (pos == end) continue;
      switch (buffer[pos]) {
        case kCr: {
          const std::size_t line_end = pos++;
          // The usual CR LF followed by text is settled here; anything else (the buffer's
          // edge, NULs) is left to FinishLineEnd before the next line.
          if (end - pos >= 2 && buffer[pos] == kLf && buffer[pos + 1] != kNul) {
            ++pos;
            next_line_held = buffer[pos] != kEndOfFile;
          } else {
            line_end_open = lf_may_follow = true;
          }
          return Finish(start, line_end, is_long, has_nul);
        }
        case kLf:
          if (unix_ends) {
            const std::size_t line_end = pos++;
            if (pos < end && buffer[pos] != kNul) {
              next_line_held = buffer[pos] != kEndOfFile;
            } else {
              line_end_open = true;
              lf_may_follow = false;
            }
            return Finish(start, line_end, is_long, has_nul);
          }
          after_lf = true;
          ++pos;
          break;
        case kNul:
          has_nul = true;
          pos = SkipNulsAt(pos);
          break;
        default:  // 26: the line ends here and so does the file
          stopped = true;
          return Finish(start, pos, is_long, has_nul);
      }
    }
  }

  // Takes the plain lines held from pos on, within the room given; see the header.
  template <bool kUnix>
  PlainRun TakePlainLines(std::int64_t max_lines, std::int64_t max_bytes) {
    if (stopped) return {};
    PlainWalk<kUnix> walk(pos, end, max_lines, max_bytes);
    WalkPlainLines(walk, buffer.get());
    if (walk.lines == 0) return {};
    const std::size_t run_start = pos;
    pos = walk.LineStart();
    // The rest of the last line end is left to FinishLineEnd: any NULs after it, and in the
    // PC's rules its LF, which pos is moved back onto.
    line_end_open = true;
    lf_may_follow = !kUnix;
    if constexpr (!kUnix) --pos;
    next_line_held = false;
    return {{buffer.get() + run_start, walk.LineStart() - run_start}, walk.lines};
  }

  TextLine Finish(std::size_t start, std::size_t line_end, bool is_long, bool has_nul) {
    const std::int64_t file_end = base + static_cast<std::int64_t>(line_end);
    if (is_long) {
      Spill(buffer.get() + start, buffer.get() + line_end);
      return {head, long_length, long_begin, file_end};
    }
    char* data = buffer.get() + start;
    std::size_t length = line_end - start;
    if (has_nul) length = static_cast<std::size_t>(std::remove(data, data + length, kNul) - data);
    return {{data, length},
            static_cast<std::int64_t>(length),
            base + static_cast<std::int64_t>(start),
            file_end};
  }

  // Reads all of the file's bytes [at, at + size) into `to`.
  void ReadAllAt(char* to, std::size_t size, std::int64_t at) {
    while (size > 0) {
      const ssize_t n = fs.ReadAt(fd, to, size, at);
      if (n < 0) FailRead(read_statement, n);
      // The line was there when it was read the first time: a file that has shrunk since
      // cannot give it back.
      if (n == 0) FailRead(read_statement, -EIO);
      to += n;
      size -= static_cast<std::size_t>(n);
      at += n;
    }
  }

  char* PartBuffer() {
    if (!part_buffer) part_buffer = std::make_unique<AlignedBuffer>(chunk_size);
    return part_buffer->get();
  }

  // The file offset of the line's byte `index` (NULs dropped, 0 <= index < length), found
  // from the nearer end of the line.
  std::int64_t PlaceOf(const TextLine& line, std::int64_t index) {
    // Without NULs the bytes in the file are the line itself.
    if (line.end - line.begin == line.length) return line.begin + index;
    char* part = PartBuffer();
    const auto piece = [this](std::int64_t bytes) {
      return static_cast<std::size_t>(
          std::min<std::int64_t>(bytes, static_cast<std::int64_t>(chunk_size)));
    };
    const auto bytes_in = [part](std::size_t n) {
      return static_cast<std::int64_t>(n) -
             static_cast<std::int64_t>(std::count(part, part + n, kNul));
    };
    if (index <= line.length - index) {
      std::int64_t pass = index;  // line bytes still to pass over
      for (std::int64_t at = line.begin; at < line.end;) {
        const std::size_t n = piece(line.end - at);
        ReadAllAt(part, n, at);
        const std::int64_t held = bytes_in(n);
        if (pass < held) {
          for (std::size_t i = 0;; ++i) {
            if (part[i] != kNul && pass-- == 0) return at + static_cast<std::int64_t>(i);
          }
        }
        pass -= held;
        at += static_cast<std::int64_t>(n);
      }
    } else {
      std::int64_t back = line.length - index;  // line bytes from it to the end, it included
      for (std::int64_t at = line.end; at > line.begin;) {
        const std::size_t n = piece(at - line.begin);
        at -= static_cast<std::int64_t>(n);
        ReadAllAt(part, n, at);
        const std::int64_t held = bytes_in(n);
        if (back <= held) {
          for (std::size_t i = n;;) {
            --i;
            if (part[i] != kNul && --back == 0) return at + static_cast<std::int64_t>(i);
          }
        }
        back -= held;
      }
    }
    // The file no longer holds the line it held.
    FailRead(read_statement, -EIO);
  }

  // Hands the line's bytes [from, from + count), NULs dropped, within the line and not empty,
  // to `take(std::string_view)` in pieces of at most chunk_size, each valid during its call.
  template <class Take>
  void VisitPart(const TextLine& line, std::int64_t from, std::int64_t count, Take&& take) {
    std::int64_t at = PlaceOf(line, from);
    char* part = PartBuffer();
    while (count > 0) {
      if (at >= line.end) FailRead(read_statement, -EIO);
      // No more file bytes than are still wanted: the NULs among them only make it fewer.
      const auto n = static_cast<std::size_t>(
          std::min({line.end - at, count, static_cast<std::int64_t>(chunk_size)}));
      ReadAllAt(part, n, at);
      at += static_cast<std::int64_t>(n);
      const std::size_t kept = static_cast<std::size_t>(std::remove(part, part + n, kNul) - part);
      if (kept == 0) continue;
      take(std::string_view(part, kept));
      count -= static_cast<std::int64_t>(kept);
    }
  }

  // The next chunk of a long line read again; false when the line is used up.
  bool NextChunk(Chunks& chunks, std::string_view& chunk) {
    const std::size_t a = AlignedBuffer::kAlignment;
    const std::size_t front = (chunks.overlap + a - 1) / a * a;
    if (!chunk_buffer || front > chunk_front) {
      // Only ever before the first chunk of a line: its overlap does not change.
      chunk_buffer = std::make_unique<AlignedBuffer>(front + chunk_size);
      chunk_front = front;
    }
    char* read_at = chunk_buffer->get() + chunk_front;
    // The end of the chunk before goes in front of the next.
    const std::size_t keep = std::min(chunks.overlap, chunks.kept + chunks.fresh);
    std::memmove(read_at - keep, read_at + chunks.fresh - keep, keep);
    chunks.kept = keep;
    chunks.fresh = 0;
    while (chunks.at < chunks.end) {
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(chunks.end - chunks.at, static_cast<std::int64_t>(chunk_size)));
      const ssize_t n = fs.ReadAt(fd, read_at, want, chunks.at);
      if (n < 0) FailRead(read_statement, n);
      // The line was there when it was read the first time; a file that has shrunk since
      // cannot give it back.
      if (n == 0) FailRead(read_statement, -EIO);
      chunks.at += n;
      char* got_end = read_at + n;
      if (std::memchr(read_at, kNul, static_cast<std::size_t>(n)) != nullptr) {
        got_end = std::remove(read_at, got_end, kNul);
      }
      if (got_end == read_at) continue;  // only NULs: nothing new to see
      chunks.fresh = static_cast<std::size_t>(got_end - read_at);
      chunk = {read_at - keep, keep + chunks.fresh};
      return true;
    }
    return false;
  }
};

TextReader::TextReader(FileSystem& fs, const std::string& typed_name, Statement open_statement,
                       Statement read_statement, std::size_t buffer_size)
    : impl_(std::make_unique<Impl>(fs, next_line_held_, read_statement,
                                   std::max<std::size_t>(buffer_size, 1))) {
  const int fd = OpenTypedForReading(fs, typed_name);
  if (fd < 0) FailErrnoOnTypedName(fs, open_statement, fd, typed_name);
  impl_->fd = fd;
}

TextReader::~TextReader() { Close(); }

bool TextReader::AtEndOfHeld() { return impl_->AtEnd(); }

TextLine TextReader::NextLine() { return impl_->NextLine(); }

TextReader::PlainRun TextReader::TakePlainLines(std::int64_t max_lines, std::int64_t max_bytes) {
  return impl_->unix_ends ? impl_->TakePlainLines<true>(max_lines, max_bytes)
                          : impl_->TakePlainLines<false>(max_lines, max_bytes);
}

bool TextReader::NextChunk(Chunks& chunks, std::string_view& chunk) {
  return impl_->NextChunk(chunks, chunk);
}

namespace {

// Clips [from, from + count) to [0, length); false when nothing is left.
bool ClipPart(std::int64_t length, std::int64_t& from, std::int64_t& count) {
  if (from < 0) {
    if (count <= -from) return false;
    count += from;
    from = 0;
  }
  if (count <= 0 || from >= length) return false;
  count = std::min(count, length - from);
  return true;
}

}  // namespace

std::string_view TextReader::LineBytes(const TextLine& line, std::int64_t from, std::int64_t count,
                                       std::string& scratch) {
  if (!ClipPart(line.length, from, count)) return {};
  if (from + count <= static_cast<std::int64_t>(line.head.size())) {
    return line.head.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
  }
  scratch.clear();
  scratch.reserve(static_cast<std::size_t>(count));
  impl_->VisitPart(line, from, count, [&scratch](std::string_view part) { scratch += part; });
  return scratch;
}

void TextReader::CopyLineBytes(const TextLine& line, std::int64_t from, std::int64_t count,
                               TextWriter& out) {
  if (!ClipPart(line.length, from, count)) return;
  if (from + count <= static_cast<std::int64_t>(line.head.size())) {
    out.Write(line.head.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    return;
  }
  impl_->VisitPart(line, from, count, [&out](std::string_view part) { out.Write(part); });
}

std::string_view TextReader::LineRightEnd(const TextLine& line, std::int64_t count,
                                          std::string& scratch) {
  if (count <= 0) return {};
  const std::int64_t taken = std::min(count, line.length);
  return LineBytes(line, line.length - taken, taken, scratch);
}

std::int64_t TextReader::Size() {
  const std::int64_t size = impl_->fs.Size(impl_->fd);
  if (size < 0) FailRead(impl_->read_statement, static_cast<ssize_t>(size));
  return size;
}

void TextReader::Close() {
  if (impl_->fd >= 0) {
    // A file read to its end has nothing to lose at its close.
    impl_->fs.Close(impl_->fd);
    impl_->fd = -1;
  }
}

}  // namespace feldor
