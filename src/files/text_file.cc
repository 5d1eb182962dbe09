#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "files/error_numbers.h"

namespace feldor {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFile = 26;

#if defined(__x86_64__)
// Bit i set when byte i of the 64-byte block at p is CR, LF, NUL or 26.
std::uint64_t SpecialMaskSse2(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i line_ends =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCr)), _mm_cmpeq_epi8(v, _mm_set1_epi8(kLf)));
    const __m128i others = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8(kEndOfFile)));
    const __m128i hit = _mm_or_si128(line_ends, others);
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * i);
  }
  return mask;
}

[[gnu::target("avx2")]] std::uint64_t SpecialMaskAvx2(const char* p) {
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i hit_lo =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(lo, cr), _mm256_cmpeq_epi8(lo, lf)),
                      _mm256_or_si256(_mm256_cmpeq_epi8(lo, nul), _mm256_cmpeq_epi8(lo, eof)));
  const __m256i hit_hi =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(hi, cr), _mm256_cmpeq_epi8(hi, lf)),
                      _mm256_or_si256(_mm256_cmpeq_epi8(hi, nul), _mm256_cmpeq_epi8(hi, eof)));
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hit_lo))) |
         (static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_epi8(hit_hi))) << 32);
}
#else
bool IsSpecial(char c) { return c == kCr || c == kLf || c == kNul || c == kEndOfFile; }

std::uint64_t SpecialMaskPortable(const char* p) {
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(IsSpecial(p[i])) << i;
  return mask;
}
#endif

using SpecialMaskRoutine = std::uint64_t (*)(const char*);

SpecialMaskRoutine ChooseSpecialMask() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") ? SpecialMaskAvx2 : SpecialMaskSse2;
#else
  return SpecialMaskPortable;
#endif
}

const SpecialMaskRoutine SpecialMask = ChooseSpecialMask();

// The first byte in [p, end) that is not a NUL, or end. Whole 64-byte blocks are tested at
// once: the hole of a sparse file is gigabytes of NULs.
const char* SkipNuls(const char* p, const char* end) {
  constexpr std::size_t kBlock = 64;
  while (static_cast<std::size_t>(end - p) >= kBlock) {
    std::uint64_t words[kBlock / 8];
    std::memcpy(words, p, kBlock);
    std::uint64_t any = 0;
    for (const std::uint64_t word : words) any |= word;
    if (any != 0) break;
    p += kBlock;
  }
  while (p < end && *p == kNul) ++p;
  return p;
}

// A walk over the plain lines held in a reader's buffer (see TextReader::TakePlainLines), one
// 64-byte block at a time: the bitmasks of a block settle all the line ends in it at once, and
// while the room lasts they are all taken at once.
class PlainWalk {
 public:
  PlainWalk(std::size_t start, std::size_t end, std::int64_t max_lines, std::int64_t max_bytes)
      : start_(start), end_(end), max_lines_(max_lines), max_bytes_(max_bytes),
        in_(kAll << (start % 64)) {}

  std::int64_t lines = 0;  // the lines taken

  // The block that holds the start.
  std::size_t FirstBlock() const { return start_ - start_ % 64; }
  // Takes the lines of the block at `base`, given as bitmasks (bit i for byte base + i) of its
  // CRs, LFs and other specials (NUL, 26); false once the walk is over.
  [[gnu::always_inline]] bool Block(const char* buffer, std::size_t base, std::uint64_t cr,
                                    std::uint64_t lf, std::uint64_t other) {
    const std::size_t held = end_ - base;
    if (held < 64) in_ &= ~(kAll << held);
    cr &= in_;
    lf &= in_;
    other &= in_;
    const std::uint64_t lf_after =
        held > 64 && buffer[base + 64] == kLf ? std::uint64_t{1} << 63 : 0;
    // Not plain: a NUL or 26, a LF not right after a CR, a CR not right before a LF.
    const std::uint64_t bad = other | (lf & ~(cr << 1)) | (cr & ~((lf >> 1) | lf_after));
    // The CRs of the lines that end before the first byte that is not plain.
    const std::uint64_t ends = cr & ((bad & (~bad + 1)) - 1);
    const int count = __builtin_popcountll(ends);
    // Every line that ends here ends by base + 65; near the end of the room the lines are
    // taken one by one. Otherwise nothing here depends on how many lines the block has.
    if (lines + count > max_lines_ || static_cast<std::int64_t>(base + 65 - start_) > max_bytes_) {
      for (std::uint64_t e = ends; e != 0; e &= e - 1) {
        const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(e));
        if (lines >= max_lines_ || static_cast<std::int64_t>(at + 2 - start_) > max_bytes_) {
          return false;
        }
        ++lines;
        last_base_ = base;
        last_ends_ = e & (~e + 1);
      }
    } else {
      lines += count;
      const bool some = ends != 0;
      last_base_ = some ? base : last_base_;
      last_ends_ = some ? ends : last_ends_;
    }
    if (bad != 0 || held <= 64) return false;
    // A CR at the end of this block has its LF first in the next.
    in_ = kAll << (cr >> 63);
    return true;
  }
  // Where the first line not taken starts: after the last CR taken and its LF.
  std::size_t LineStart() const {
    if (lines == 0) return start_;
    return last_base_ + 65 - static_cast<std::size_t>(__builtin_clzll(last_ends_));
  }

 private:
  static constexpr std::uint64_t kAll = ~std::uint64_t{0};
  std::size_t start_;
  std::size_t end_;
  std::int64_t max_lines_;
  std::int64_t max_bytes_;
  std::uint64_t in_;  // the bits of the next block that may start or end a line
  std::size_t last_base_ = 0;  // the last block with a line end taken, and its line ends
  std::uint64_t last_ends_ = 0;
};

// Walks from the walk's start while the lines are plain and fit; the buffer has the reader's
// slack after the end of the bytes held.
void WalkPlainLines(PlainWalk& walk, const char* buffer);

// A byte buffer that starts on a cache-line boundary: the kernel copies file data into and
// out of such a buffer several times faster than into one a few bytes off.
class AlignedBuffer {
 public:
  static constexpr std::size_t kAlignment = 64;
  // `size` usable bytes, and a further block of slack so whole 64-byte blocks can be loaded
  // up to the end of the usable part. A reader's buffer is cleared, so that those loads never
  // see bytes that were not set; a writer's need not be, and a cut into many pieces makes one
  // for each piece.
  explicit AlignedBuffer(std::size_t size, bool cleared = true)
      : storage_(cleared ? new char[size + 2 * kAlignment]() : new char[size + 2 * kAlignment]),
        data_(storage_.get() + (kAlignment - reinterpret_cast<std::uintptr_t>(storage_.get()) %
                                                 kAlignment) % kAlignment) {}
  char* get() const { return data_; }
  char& operator[](std::size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;
};

[[noreturn]] void FailRead(Statement statement, ssize_t negative_errno) {
  Fail(statement, ErrorNumberFromErrno(static_cast<int>(-negative_errno)));
}

}  // namespace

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

// ---------------------------------------------------------------------------------------------
// TextReader

struct TextReader::Impl {
  FileSystem& fs;
  int fd = -1;
  bool& next_line_held;  // the reader's flag, see next_line_held_
  Statement read_statement;
  AlignedBuffer buffer;
  std::size_t capacity;
  std::size_t pos = 0;          // next unread byte
  std::size_t end = 0;          // end of the bytes held
  std::int64_t base = 0;        // the file offset of buffer[0]
  bool physical_end = false;    // a read returned 0
  bool stopped = false;         // a 26 was met: nothing more is read
  bool after_cr = false;        // the last line ended at a CR whose LF may still follow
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

  // Consumes the rest of a CR line end: the NULs after it, one LF, and the NULs after that.
  // The NULs go too because they count as absent, so a file padded with NULs after its last
  // line end has no extra empty line.
  void FinishLineEnd() {
    if (!after_cr) return;
    after_cr = false;
    bool lf_taken = false;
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
    return static_cast<std::size_t>(SkipNuls(buffer.get() + at, buffer.get() + end) -
                                    buffer.get());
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
      const auto* nul = static_cast<const char*>(
          std::memchr(from, kNul, static_cast<std::size_t>(to - from)));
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
            after_cr = true;
          }
          return Finish(start, line_end, is_long, has_nul);
        }
        case kLf:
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
  PlainRun TakePlainLines(std::int64_t max_lines, std::int64_t max_bytes) {
    if (stopped) return {};
    PlainWalk walk(pos, end, max_lines, max_bytes);
    WalkPlainLines(walk, buffer.get());
    if (walk.lines == 0) return {};
    const std::size_t run_start = pos;
    pos = walk.LineStart() - 1;
    // The LF of the last line end is left to FinishLineEnd, with any NULs after it.
    after_cr = true;
    next_line_held = false;
    return {{buffer.get() + run_start, pos + 1 - run_start}, walk.lines};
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
    return {{data, length}, static_cast<std::int64_t>(length),
            base + static_cast<std::int64_t>(start), file_end};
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
    : impl_(new Impl(fs, next_line_held_, read_statement, std::max<std::size_t>(buffer_size, 1))) {
  const int fd = OpenTypedForReading(fs, typed_name);
  if (fd < 0) {
    delete impl_;
    FailErrnoOnPath(fs, open_statement, fd, HostName(typed_name));
  }
  impl_->fd = fd;
}

TextReader::~TextReader() {
  Close();
  delete impl_;
}

bool TextReader::AtEndOfHeld() { return impl_->AtEnd(); }

TextLine TextReader::NextLine() { return impl_->NextLine(); }

TextReader::PlainRun TextReader::TakePlainLines(std::int64_t max_lines, std::int64_t max_bytes) {
  return impl_->TakePlainLines(max_lines, max_bytes);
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

std::string_view TextReader::LineBytes(const TextLine& line, std::int64_t from,
                                       std::int64_t count, std::string& scratch) {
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

// ---------------------------------------------------------------------------------------------
// CountTextLines

namespace {

// Where the count stands between two bytes, as far as the line rules care.
enum class CountState {
  kInLine,     // inside a line (or at the start of the file); the last byte is not a data LF
  kDataLf,     // the last byte of the line, NULs aside, is a LF kept as data
  kAfterCr,    // a CR ended a line; NULs and one LF may follow as part of the line end
  kAfterCrLf,  // a CR LF ended a line; NULs may follow as part of the line end
};

struct LineCounter {
  CountState state = CountState::kInLine;
  std::int64_t lines = 0;
  bool pending = false;  // bytes of an unfinished line have been seen
  bool stopped = false;  // a 26 was met

  // The exact rules, one byte at a time.
  void Exact(const char* p, const char* end) {
    for (; p < end; ++p) {
      const char c = *p;
      if (c == kEndOfFile) {
        stopped = true;
        return;
      }
      switch (state) {
        case CountState::kInLine:
          if (c == kCr) {
            ++lines;
            pending = false;
            state = CountState::kAfterCr;
          } else {
            // At the start of the file even a NUL makes a line: the end test before the
            // first line sees a byte.
            pending = true;
            if (c == kLf) state = CountState::kDataLf;
          }
          break;
        case CountState::kDataLf:
          if (c != kLf && c != kNul) state = CountState::kInLine;
          break;
        case CountState::kAfterCr:
        case CountState::kAfterCrLf:
          if (c == kNul) break;
          if (c == kLf && state == CountState::kAfterCr) {
            state = CountState::kAfterCrLf;
          } else if (c == kCr) {
            ++lines;
            state = CountState::kAfterCr;
          } else {
            pending = true;
            state = c == kLf ? CountState::kDataLf : CountState::kInLine;
          }
          break;
      }
    }
  }

  std::int64_t Total() const { return lines + (pending ? 1 : 0); }

  // A 64-byte block without NUL or 26, given as bitmasks (bit i = byte i) of its CRs and LFs.
  // The common blocks are settled from the masks alone; any other goes byte by byte.
  [[gnu::always_inline]] void CleanBlock(const char* p, std::uint64_t cr, std::uint64_t lf) {
    // Every LF right after a CR (or first, after a CR that ended the last block) and no LF
    // kept as data before the block: each CR ends a line.
    const std::uint64_t allowed = (cr << 1) | (state == CountState::kAfterCr ? 1 : 0);
    if (state != CountState::kDataLf && (lf & ~allowed) == 0) {
      lines += __builtin_popcountll(cr);
      pending = ((cr | lf) >> 63) == 0;
      state = (cr >> 63)   ? CountState::kAfterCr
              : (lf >> 63) ? CountState::kAfterCrLf
                           : CountState::kInLine;
      return;
    }
    // No CR at all (a file of LF lines is one long line): nothing ends, the line goes on.
    if (cr == 0) {
      pending = true;
      state = (lf >> 63) ? CountState::kDataLf : CountState::kInLine;
      return;
    }
    Exact(p, p + 64);
  }

  // Any 64-byte block, given as bitmasks of its CRs, LFs, NULs and 26s.
  [[gnu::always_inline]] void Block(const char* p, std::uint64_t cr, std::uint64_t lf,
                                    std::uint64_t nul, std::uint64_t eof) {
    if ((nul | eof) == 0) {
      CleanBlock(p, cr, lf);
    } else if (nul == ~std::uint64_t{0}) {
      // Only NULs: as if absent, except that at the start of the file they make a line.
      if (state == CountState::kInLine) pending = true;
    } else {
      Exact(p, p + 64);
    }
  }
};

#if defined(__x86_64__)
// The masks of the 64-byte block at q.
void BlockMasksSse2(const char* q, std::uint64_t& cr, std::uint64_t& lf, std::uint64_t& nul,
                    std::uint64_t& eof) {
  cr = lf = nul = eof = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
    const auto bits = [v, i](char c) {
      const __m128i hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit)))
             << (16 * i);
    };
    cr |= bits(kCr);
    lf |= bits(kLf);
    nul |= bits(kNul);
    eof |= bits(kEndOfFile);
  }
}

const char* CountBlocksSse2(LineCounter& counter, const char* p, const char* end) {
  while (end - p >= 64 && !counter.stopped) {
    std::uint64_t cr, lf, nul, eof;
    BlockMasksSse2(p, cr, lf, nul, eof);
    counter.Block(p, cr, lf, nul, eof);
    p += 64;
  }
  return p;
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t Bits64Avx2(__m256i lo, __m256i hi,
                                                                           char c) {
  const __m256i x = _mm256_set1_epi8(c);
  const auto low = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, x)));
  const auto high = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, x)));
  return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}

[[gnu::target("avx2,popcnt")]] const char* CountBlocksAvx2(LineCounter& shared, const char* p,
                                                            const char* end) {
  // A local copy stays in registers: stores through the reference might alias the bytes.
  LineCounter counter = shared;
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  while (end - p >= 64 && !counter.stopped) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i stops =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(lo, nul), _mm256_cmpeq_epi8(lo, eof)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(hi, nul), _mm256_cmpeq_epi8(hi, eof)));
    const std::uint64_t cr = Bits64Avx2(lo, hi, kCr);
    const std::uint64_t lf = Bits64Avx2(lo, hi, kLf);
    if (_mm256_testz_si256(stops, stops)) {
      counter.CleanBlock(p, cr, lf);
    } else {
      counter.Block(p, cr, lf, Bits64Avx2(lo, hi, kNul), Bits64Avx2(lo, hi, kEndOfFile));
    }
    p += 64;
  }
  shared = counter;
  return p;
}
#endif

// The whole blocks of [p, end) through the widest routine this processor has.
const char* CountWholeBlocks(LineCounter& counter, const char* p, const char* end) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return avx2 ? CountBlocksAvx2(counter, p, end) : CountBlocksSse2(counter, p, end);
#else
  return p;
#endif
}

// The walks of TextReader::TakePlainLines through the widest routine this processor has. The
// walk stays in registers in a copy.
#if defined(__x86_64__)
void WalkPlainLinesSse2(PlainWalk& shared, const char* buffer) {
  PlainWalk walk = shared;
  for (std::size_t base = walk.FirstBlock();; base += 64) {
    std::uint64_t cr, lf, nul, eof;
    BlockMasksSse2(buffer + base, cr, lf, nul, eof);
    if (!walk.Block(buffer, base, cr, lf, nul | eof)) break;
  }
  shared = walk;
}

[[gnu::target("avx2,popcnt")]] void WalkPlainLinesAvx2(PlainWalk& shared, const char* buffer) {
  PlainWalk walk = shared;
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  for (std::size_t base = walk.FirstBlock();; base += 64) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + base));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + base + 32));
    const auto other_lo = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(lo, nul), _mm256_cmpeq_epi8(lo, eof))));
    const auto other_hi = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(hi, nul), _mm256_cmpeq_epi8(hi, eof))));
    const std::uint64_t other =
        static_cast<std::uint64_t>(other_lo) | (static_cast<std::uint64_t>(other_hi) << 32);
    if (!walk.Block(buffer, base, Bits64Avx2(lo, hi, kCr), Bits64Avx2(lo, hi, kLf), other)) {
      break;
    }
  }
  shared = walk;
}
#else
void WalkPlainLinesPortable(PlainWalk& walk, const char* buffer) {
  for (std::size_t base = walk.FirstBlock();; base += 64) {
    std::uint64_t cr = 0, lf = 0, other = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      const char c = buffer[base + i];
      cr |= static_cast<std::uint64_t>(c == kCr) << i;
      lf |= static_cast<std::uint64_t>(c == kLf) << i;
      other |= static_cast<std::uint64_t>(c == kNul || c == kEndOfFile) << i;
    }
    if (!walk.Block(buffer, base, cr, lf, other)) break;
  }
}
#endif

void WalkPlainLines(PlainWalk& walk, const char* buffer) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  avx2 ? WalkPlainLinesAvx2(walk, buffer) : WalkPlainLinesSse2(walk, buffer);
#else
  WalkPlainLinesPortable(walk, buffer);
#endif
}

}  // namespace

std::int64_t CountTextLines(FileSystem& fs, int fd, Statement read_statement,
                            std::size_t buffer_size) {
  buffer_size = std::max<std::size_t>(buffer_size, 1);
  AlignedBuffer buffer(buffer_size);
  LineCounter counter;
  while (!counter.stopped) {
    const ssize_t n = fs.Read(fd, buffer.get(), buffer_size);
    if (n < 0) FailRead(read_statement, n);
    if (n == 0) break;
    const char* end = buffer.get() + n;
    const char* rest = CountWholeBlocks(counter, buffer.get(), end);
    if (!counter.stopped) counter.Exact(rest, end);
  }
  return counter.Total();
}

// ---------------------------------------------------------------------------------------------
// TextWriter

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
    : impl_(new Impl(fs, write_statement, close_statement,
                     std::max<std::size_t>(buffer_size, 1))) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC |
                    (mode == Mode::kAppend ? O_APPEND
                     : mode == Mode::kCreate ? O_TRUNC
                                             : O_EXCL);
  const std::string host = HostName(typed_name);
  const int fd = fs.Open(host, flags, 0666);
  if (fd < 0) {
    delete impl_;
    FailErrnoOnPath(fs, open_statement, fd, host);
  }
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
  delete impl_;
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
