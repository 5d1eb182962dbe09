/*
 * Marks or counts one byte value over runs of 64-byte blocks, with routines for different
 * instruction sets that give the same answers. On x86-64 the general entry points ask the
 * processor what it supports on their first call, keep the chosen routine in a static pointer and
 * go through it from then on. On other processors the same names lead to portable loops, so
 * callers need no conditions of their own. Only whole blocks are read, from any alignment, and
 * zero blocks touch nothing.
 */
#include "text/byte_masks.h"

namespace feldor {

namespace {

// The bits of the masks, compiled with whatever population count its caller's target allows.
[[gnu::always_inline]] inline std::int64_t CountBitsOf(const std::uint64_t* masks, std::size_t n) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) count += __builtin_popcountll(masks[i]);
  return count;
}

}  // namespace

// Stands outside the processor condition because both branches use it; ByteMask64 itself picks
// SSE2 or the byte loop.
std::int64_t ByteCount64Sse2(const char* p, std::size_t blocks, char c) {
  std::int64_t count = 0;
  for (std::size_t b = 0; b < blocks; ++b) count += __builtin_popcountll(ByteMask64(p + 64 * b, c));
  return count;
}

#if defined(__x86_64__)
void ByteMasks64Sse2(const char* p, std::size_t blocks, char c, std::uint64_t* masks) {
  for (std::size_t b = 0; b < blocks; ++b) masks[b] = ByteMask64(p + 64 * b, c);
}

// The target attribute allows AVX2 in this function alone, while the rest of the file keeps its
// base target. Calling it on a processor without AVX2 is an illegal instruction, so
// HasByteMasks64Avx2 must be asked first.
[[gnu::target("avx2")]] void ByteMasks64Avx2(const char* p, std::size_t blocks, char c,
                                             std::uint64_t* masks) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* q = p + 64 * b;
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    // The upper half gives bits 32 to 63: a match at byte 40 of the block is byte 8 here and ends
    // up as bit 40.
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    masks[b] = ByteMask64Avx2(lo, hi, c);
  }
}

bool HasByteMasks64Avx2() {
  // popcnt is asked for too, because this answer also admits ByteCount64Avx2, which is compiled
  // for both.
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return avx2;
}

void ByteMasks64(const char* p, std::size_t blocks, char c, std::uint64_t* masks) {
  using Routine = void (*)(const char*, std::size_t, char, std::uint64_t*);
  static const Routine widest = HasByteMasks64Avx2() ? ByteMasks64Avx2 : ByteMasks64Sse2;
  widest(p, blocks, c, masks);
}

[[gnu::target("avx2,popcnt")]] std::int64_t ByteCount64Avx2(const char* p, std::size_t blocks,
                                                            char c) {
  std::int64_t count = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* q = p + 64 * b;
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    // Each mask is counted at once, so no array of masks is needed however many blocks there are.
    count += __builtin_popcountll(ByteMask64Avx2(lo, hi, c));
  }
  return count;
}

std::int64_t ByteCount64(const char* p, std::size_t blocks, char c) {
  using Routine = std::int64_t (*)(const char*, std::size_t, char);
  static const Routine widest = HasByteMasks64Avx2() ? ByteCount64Avx2 : ByteCount64Sse2;
  return widest(p, blocks, c);
}

namespace {

// CountBitsOf is forced inline so that its loop is compiled for this function's target and the
// builtin can become the popcnt instruction.
[[gnu::target("popcnt")]] std::int64_t CountBitsPopcnt(const std::uint64_t* masks, std::size_t n) {
  return CountBitsOf(masks, n);
}

std::int64_t CountBitsPortable(const std::uint64_t* masks, std::size_t n) {
  return CountBitsOf(masks, n);
}

}  // namespace

std::int64_t CountBits64(const std::uint64_t* masks, std::size_t n) {
  using Routine = std::int64_t (*)(const std::uint64_t*, std::size_t);
  // Tests popcnt alone, since a processor can have it without AVX2 and still gain from it here.
  static const Routine routine =
      __builtin_cpu_supports("popcnt") ? CountBitsPopcnt : CountBitsPortable;
  return routine(masks, n);
}
#else
void ByteMasks64Sse2(const char* p, std::size_t blocks, char c, std::uint64_t* masks) {
  for (std::size_t b = 0; b < blocks; ++b) masks[b] = ByteMask64(p + 64 * b, c);
}

void ByteMasks64Avx2(const char* p, std::size_t blocks, char c, std::uint64_t* masks) {
  ByteMasks64Sse2(p, blocks, c, masks);
}

// False makes the tests skip the AVX2 names, though here they are still callable and forward to
// the portable loop.
bool HasByteMasks64Avx2() { return false; }

void ByteMasks64(const char* p, std::size_t blocks, char c, std::uint64_t* masks) {
  ByteMasks64Sse2(p, blocks, c, masks);
}

std::int64_t ByteCount64Avx2(const char* p, std::size_t blocks, char c) {
  return ByteCount64Sse2(p, blocks, c);
}

std::int64_t ByteCount64(const char* p, std::size_t blocks, char c) {
  return ByteCount64Sse2(p, blocks, c);
}

std::int64_t CountBits64(const std::uint64_t* masks, std::size_t n) {
  return CountBitsOf(masks, n);
}
#endif

}  // namespace feldor
