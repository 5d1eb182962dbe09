#include "text/text_file.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "text/byte_masks.h"
#include "text/text_file_blocks.h"

namespace feldor {
namespace text_blocks {
namespace {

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

SpecialMaskRoutine ChooseSpecialMask() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") ? SpecialMaskAvx2 : SpecialMaskSse2;
#else
  return SpecialMaskPortable;
#endif
}

}  // namespace

const SpecialMaskRoutine SpecialMask = ChooseSpecialMask();

}  // namespace text_blocks

using text_blocks::AlignedBuffer;
using text_blocks::FailRead;
using text_blocks::kCr;
using text_blocks::kEndOfFile;
using text_blocks::kLf;
using text_blocks::kNul;
using text_blocks::PlainWalk;

namespace {

// Where the count stands between two bytes, as far as the line rules care.
enum class CountState {
  kInLine,     // inside a line (or at the start of the file); the last byte is not a data LF
  kDataLf,     // the last byte of the line, NULs aside, is a LF kept as data (the PC's rules)
  kAfterCr,    // a CR ended a line; NULs and one LF may follow as part of the line end
  kAfterCrLf,  // a CR LF (or by the Unix rules a LF) ended a line; NULs may follow
};

// The count by the PC's rules, or with kUnix by the Unix rules.
template <bool kUnix>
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
          if (c == kCr || (kUnix && c == kLf)) {
            ++lines;
            pending = false;
            state = c == kCr ? CountState::kAfterCr : CountState::kAfterCrLf;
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
          } else if (kUnix && c == kLf) {
            ++lines;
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
    // The LFs right after a CR (or first, after a CR that ended the last block).
    const std::uint64_t after_cr = (cr << 1) | (state == CountState::kAfterCr ? 1 : 0);
    if constexpr (kUnix) {
      // Each CR ends a line, and so does each other LF: every block is settled here.
      lines += __builtin_popcountll(cr | (lf & ~after_cr));
      EndBlock(cr, lf);
    } else {
      // Every LF right after a CR and no LF kept as data before the block: each CR ends a
      // line.
      if (state != CountState::kDataLf && (lf & ~after_cr) == 0) {
        lines += __builtin_popcountll(cr);
        EndBlock(cr, lf);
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
  }

  // The state after a block whose line ends are all counted, from its last byte.
  [[gnu::always_inline]] void EndBlock(std::uint64_t cr, std::uint64_t lf) {
    pending = ((cr | lf) >> 63) == 0;
    state = (cr >> 63)   ? CountState::kAfterCr
            : (lf >> 63) ? CountState::kAfterCrLf
                         : CountState::kInLine;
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
    const auto bits = [v, i](char c) { return ByteMask16(v, c) << (16 * i); };
    cr |= bits(kCr);
    lf |= bits(kLf);
    nul |= bits(kNul);
    eof |= bits(kEndOfFile);
  }
}

template <bool kUnix>
const char* CountBlocksSse2(LineCounter<kUnix>& counter, const char* p, const char* end) {
  while (end - p >= 64 && !counter.stopped) {
    std::uint64_t cr, lf, nul, eof;
    BlockMasksSse2(p, cr, lf, nul, eof);
    counter.Block(p, cr, lf, nul, eof);
    p += 64;
  }
  return p;
}

template <bool kUnix>
[[gnu::target("avx2,popcnt")]] const char* CountBlocksAvx2(LineCounter<kUnix>& shared,
                                                           const char* p, const char* end) {
  // A local copy stays in registers: stores through the reference might alias the bytes.
  LineCounter<kUnix> counter = shared;
  const __m256i nul = _mm256_setzero_si256();
  const __m256i eof = _mm256_set1_epi8(kEndOfFile);
  while (end - p >= 64 && !counter.stopped) {
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i stops =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(lo, nul), _mm256_cmpeq_epi8(lo, eof)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(hi, nul), _mm256_cmpeq_epi8(hi, eof)));
    const std::uint64_t cr = ByteMask64Avx2(lo, hi, kCr);
    const std::uint64_t lf = ByteMask64Avx2(lo, hi, kLf);
    if (_mm256_testz_si256(stops, stops)) {
      counter.CleanBlock(p, cr, lf);
    } else {
      counter.Block(p, cr, lf, ByteMask64Avx2(lo, hi, kNul), ByteMask64Avx2(lo, hi, kEndOfFile));
    }
    p += 64;
  }
  shared = counter;
  return p;
}
#endif

// The whole blocks of [p, end) through the widest routine this processor has.
template <bool kUnix>
const char* CountWholeBlocks(LineCounter<kUnix>& counter, const char* p, const char* end) {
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
template <bool kUnix>
void WalkPlainLinesSse2(PlainWalk<kUnix>& shared, const char* buffer) {
  PlainWalk<kUnix> walk = shared;
  for (std::size_t base = walk.FirstBlock();; base += 64) {
    std::uint64_t cr, lf, nul, eof;
    BlockMasksSse2(buffer + base, cr, lf, nul, eof);
    if (!walk.Block(buffer, base, cr, lf, nul | eof)) break;
  }
  shared = walk;
}

template <bool kUnix>
[[gnu::target("avx2,popcnt")]] void WalkPlainLinesAvx2(PlainWalk<kUnix>& shared,
                                                       const char* buffer) {
  PlainWalk<kUnix> walk = shared;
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
    if (!walk.Block(buffer, base, ByteMask64Avx2(lo, hi, kCr), ByteMask64Avx2(lo, hi, kLf),
                    other)) {
      break;
    }
  }
  shared = walk;
}
#else
template <bool kUnix>
void WalkPlainLinesPortable(PlainWalk<kUnix>& walk, const char* buffer) {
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

template <bool kUnix>
void WalkPlainLinesWidest(PlainWalk<kUnix>& walk, const char* buffer) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  avx2 ? WalkPlainLinesAvx2(walk, buffer) : WalkPlainLinesSse2(walk, buffer);
#else
  WalkPlainLinesPortable(walk, buffer);
#endif
}

template <bool kUnix>
std::int64_t CountLines(FileSystem& fs, int fd, Statement read_statement, std::size_t buffer_size) {
  buffer_size = std::max<std::size_t>(buffer_size, 1);
  AlignedBuffer buffer(buffer_size);
  LineCounter<kUnix> counter;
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

}  // namespace

void text_blocks::WalkPlainLines(PlainWalk<false>& walk, const char* buffer) {
  WalkPlainLinesWidest(walk, buffer);
}

void text_blocks::WalkPlainLines(PlainWalk<true>& walk, const char* buffer) {
  WalkPlainLinesWidest(walk, buffer);
}

std::int64_t CountTextLines(FileSystem& fs, int fd, Statement read_statement,
                            std::size_t buffer_size) {
  return CurrentLineEnds() == LineEnds::kUnix
             ? CountLines<true>(fs, fd, read_statement, buffer_size)
             : CountLines<false>(fs, fd, read_statement, buffer_size);
}

}  // namespace feldor
