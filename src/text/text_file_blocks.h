// The building blocks that the text reader, the line counter and the writer share
// (text_reader.cc, line_counter.cc, text_writer.cc): the bytes the line rules care about, the
// 64-byte block kernels of the reader's fast paths, the walk over plain lines and the aligned
// buffers. Internal to those files; nothing else includes it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "shell/failure.h"

namespace feldor::text_blocks {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kEndOfFile = 26;

// Bit i set when byte i of the 64-byte block at p is CR, LF, NUL or 26; the widest routine
// this processor has.
using SpecialMaskRoutine = std::uint64_t (*)(const char*);
extern const SpecialMaskRoutine SpecialMask;

// The first byte in [p, end) that is not a NUL, or end. Whole 64-byte blocks are tested at
// once: the hole of a sparse file is gigabytes of NULs.
inline const char* SkipNuls(const char* p, const char* end) {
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
// while the room lasts they are all taken at once. Plain lines end in CR LF, or with kUnix in a
// lone LF.
template <bool kUnix>
class PlainWalk {
 public:
  PlainWalk(std::size_t start, std::size_t end, std::int64_t max_lines, std::int64_t max_bytes)
      : start_(start),
        end_(end),
        max_lines_(max_lines),
        max_bytes_(max_bytes),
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
    std::uint64_t bad;
    std::uint64_t ends;  // the first byte of each line end
    if constexpr (kUnix) {
      // Not plain: a NUL, 26 or CR.
      bad = other | cr;
      ends = lf;
    } else {
      const std::uint64_t lf_after =
          held > 64 && buffer[base + 64] == kLf ? std::uint64_t{1} << 63 : 0;
      // Not plain: a NUL or 26, a LF not right after a CR, a CR not right before a LF.
      bad = other | (lf & ~(cr << 1)) | (cr & ~((lf >> 1) | lf_after));
      ends = cr;
    }
    // The lines that end before the first byte that is not plain.
    ends &= (bad & (~bad + 1)) - 1;
    const int count = __builtin_popcountll(ends);
    // Every line that ends here ends by base + 63 + kEndBytes; near the end of the room the
    // lines are taken one by one. Otherwise nothing here depends on how many lines the block
    // has.
    if (lines + count > max_lines_ ||
        static_cast<std::int64_t>(base + 63 + kEndBytes - start_) > max_bytes_) {
      for (std::uint64_t e = ends; e != 0; e &= e - 1) {
        const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(e));
        if (lines >= max_lines_ ||
            static_cast<std::int64_t>(at + kEndBytes - start_) > max_bytes_) {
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
    in_ = kUnix ? kAll : kAll << (cr >> 63);
    return true;
  }
  // Where the first line not taken starts: after the line end of the last line taken.
  std::size_t LineStart() const {
    if (lines == 0) return start_;
    return last_base_ + 63 + kEndBytes - static_cast<std::size_t>(__builtin_clzll(last_ends_));
  }

 private:
  static constexpr std::uint64_t kAll = ~std::uint64_t{0};
  // The bytes of a plain line's end; `ends` marks the first of them.
  static constexpr std::size_t kEndBytes = kUnix ? 1 : 2;
  std::size_t start_;
  std::size_t end_;
  std::int64_t max_lines_;
  std::int64_t max_bytes_;
  std::uint64_t in_;           // the bits of the next block that may start or end a line
  std::size_t last_base_ = 0;  // the last block with a line end taken, and its line ends
  std::uint64_t last_ends_ = 0;
};

// Walks from the walk's start while the lines are plain and fit; the buffer has the reader's
// slack after the end of the bytes held.
void WalkPlainLines(PlainWalk<false>& walk, const char* buffer);
void WalkPlainLines(PlainWalk<true>& walk, const char* buffer);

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
        data_(storage_.get() +
              (kAlignment - reinterpret_cast<std::uintptr_t>(storage_.get()) % kAlignment) %
                  kAlignment) {}
  char* get() const { return data_; }
  char& operator[](std::size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<char[]> storage_;
  char* data_;
};

[[noreturn]] inline void FailRead(Statement statement, ssize_t negative_errno) {
  Fail(statement, ErrorNumberFromErrno(static_cast<int>(-negative_errno)));
}

}  // namespace feldor::text_blocks
