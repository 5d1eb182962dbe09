// The masks of one byte value in a 64-byte block (bit k set where byte k is that value): the
// one routine the line counter, the reader's walk over plain lines and the passes over plain
// blocks find their line ends with. ByteMask64 uses SSE2 where the processor has it (every
// x86-64 one); a caller with 32-byte registers loaded already (the counter's AVX2 paths) takes
// ByteMask64Avx2, and one with a 16-byte register ByteMask16. A caller that walks many blocks
// takes their masks a batch at a time from ByteMasks64, which goes through the widest routine
// this processor has, chosen once. Anyone in the text layer may use these.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace feldor {

#if defined(__x86_64__)
inline std::uint64_t ByteMask16(__m128i v, char c) {
  return static_cast<std::uint64_t>(
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c)))));
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t ByteMask64Avx2(__m256i lo,
                                                                                __m256i hi,
                                                                                char c) {
  const __m256i x = _mm256_set1_epi8(c);
  const auto low = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, x)));
  const auto high = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, x)));
  return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
}
#endif

inline std::uint64_t ByteMask64(const char* p, char c) {
#if defined(__x86_64__)
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    mask |= ByteMask16(v, c) << (16 * i);
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(p[k] == c) << k;
  return mask;
#endif
}

inline std::uint64_t LineFeedMask64(const char* p) { return ByteMask64(p, '\n'); }

// The masks of `c` in the `blocks` 64-byte blocks from p, one to each of masks[0, blocks).
// The SSE2 and AVX2 routines are there for the tests, which hold them to the same answers;
// ByteMasks64 calls the widest one the processor has (the portable one off x86-64).
void ByteMasks64Sse2(const char* p, std::size_t blocks, char c, std::uint64_t* masks);
void ByteMasks64Avx2(const char* p, std::size_t blocks, char c, std::uint64_t* masks);
bool HasByteMasks64Avx2();
void ByteMasks64(const char* p, std::size_t blocks, char c, std::uint64_t* masks);

// How many bytes of the `blocks` 64-byte blocks from p are `c`, from the same masks; the AVX2
// routine counts with the processor's population count, where the SSE2 one, for processors
// that may lack it, calls the compiler's. ByteCount64 takes the widest, as ByteMasks64 does.
std::int64_t ByteCount64Sse2(const char* p, std::size_t blocks, char c);
std::int64_t ByteCount64Avx2(const char* p, std::size_t blocks, char c);
std::int64_t ByteCount64(const char* p, std::size_t blocks, char c);

// The bits set in masks[0, n), through the processor's population count where it has one: for
// a caller that makes its own masks from these a batch at a time.
std::int64_t CountBits64(const std::uint64_t* masks, std::size_t n);

}  // namespace feldor
