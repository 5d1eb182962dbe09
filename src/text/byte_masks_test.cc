#include "text/byte_masks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace feldor {
namespace {

using MaskRoutine = void (*)(const char*, std::size_t, char, std::uint64_t*);

struct Path {
  const char* name;
  MaskRoutine routine;
  bool present;
};

std::vector<Path> Paths() {
  return {{"SSE2", ByteMasks64Sse2, true},
          {"AVX2", ByteMasks64Avx2, HasByteMasks64Avx2()},
          {"widest", ByteMasks64, true}};
}

// The mask of `c` in the 64 bytes at p, a byte at a time.
std::uint64_t Expected(const char* p, char c) {
  std::uint64_t mask = 0;
  for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(p[k] == c) << k;
  return mask;
}

TEST(ByteMasks64, MarkTheByteAtEachOfTheSixtyFourPlacesAtEveryAlignment) {
  // Backgrounds next to the byte sought: one more and one less than it, and the same low bits
  // with the top bit set, which a signed comparison or a narrow load would confuse with it.
  struct Case {
    const char* label;
    char sought;
    char background;
  };
  const Case kCases[] = {
      {"LF among letters", '\n', 'a'},     {"LF among 11s", '\n', '\x0b'},
      {"LF among 9s", '\n', '\x09'},       {"LF among 0x8A", '\n', '\x8a'},
      {"CR among LFs", '\r', '\n'},        {"NUL among 0x80", '\0', '\x80'},
      {"0xFF among 0x7F", '\xff', '\x7f'},
  };
  std::vector<char> storage(3 * 64 + 64 + 64);
  for (const Path& path : Paths()) {
    if (!path.present) {
      std::printf("the processor lacks %s: its masks are not tried\n", path.name);
      continue;
    }
    for (const Case& c : kCases) {
      for (std::size_t align = 0; align < 64; ++align) {
        char* p = storage.data() + align;
        for (int place = 0; place < 64; ++place) {
          // Three blocks with the byte in the middle one; the others hold it nowhere.
          std::memset(storage.data(), c.background, storage.size());
          p[64 + place] = c.sought;
          std::uint64_t masks[3] = {1, 1, 1};
          path.routine(p, 3, c.sought, masks);
          ASSERT_EQ(masks[0], 0u) << path.name << ", " << c.label << ", align " << align;
          ASSERT_EQ(masks[1], std::uint64_t{1} << place)
              << path.name << ", " << c.label << ", align " << align << ", place " << place;
          ASSERT_EQ(masks[2], 0u) << path.name << ", " << c.label << ", align " << align;
        }
      }
    }
  }
}

TEST(ByteMasks64, GiveEveryBlockItsOwnMaskAndTouchNoMoreThanAskedFor) {
  // Bytes of every value in a varying order over 40 blocks: every path gives what a byte by
  // byte look gives, for any number of blocks, and leaves the masks after them alone.
  std::vector<char> bytes(40 * 64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 37 + i / 64) % 256);
  }
  for (const Path& path : Paths()) {
    if (!path.present) continue;
    for (const char c : {'\n', '\r', '\0', '\x1a', '\xc4'}) {
      for (const std::size_t blocks : {0, 1, 2, 15, 16, 17, 40}) {
        std::vector<std::uint64_t> masks(41, 7);
        path.routine(bytes.data(), blocks, c, masks.data());
        for (std::size_t b = 0; b < blocks; ++b) {
          ASSERT_EQ(masks[b], Expected(bytes.data() + 64 * b, c))
              << path.name << ", byte " << int(c) << ", block " << b << " of " << blocks;
        }
        EXPECT_EQ(masks[blocks], 7u) << path.name << ", " << blocks << " blocks";
      }
    }
  }
}

TEST(ByteCount64, CountsWhatTheMasksHoldOverTheBlocksAskedForOnly) {
  // The same bytes, and a run of the byte sought right after the blocks asked for, which no
  // count may reach.
  std::vector<char> bytes(41 * 64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 37 + i / 64) % 256);
  }
  using CountRoutine = std::int64_t (*)(const char*, std::size_t, char);
  const struct {
    const char* name;
    CountRoutine routine;
    bool present;
  } kRoutines[] = {{"SSE2", ByteCount64Sse2, true},
                   {"AVX2", ByteCount64Avx2, HasByteMasks64Avx2()},
                   {"widest", ByteCount64, true}};
  for (const auto& routine : kRoutines) {
    if (!routine.present) continue;
    for (const char c : {'\n', '\0', '\xc4'}) {
      for (const std::size_t blocks : {0, 1, 15, 16, 17, 40}) {
        std::vector<char> copy = bytes;
        std::memset(copy.data() + 64 * blocks, c, 64);
        std::int64_t expected = 0;
        for (std::size_t b = 0; b < blocks; ++b) {
          expected += __builtin_popcountll(Expected(copy.data() + 64 * b, c));
        }
        EXPECT_EQ(routine.routine(copy.data(), blocks, c), expected)
            << routine.name << ", byte " << int(c) << ", " << blocks << " blocks";
      }
    }
  }
}

TEST(CountBits64, CountsTheBitsOfTheMasksAskedForOnly) {
  const std::uint64_t masks[] = {
      0, 1, ~std::uint64_t{0}, std::uint64_t{1} << 63, 0x8000000000000001, 0x5555555555555555, 42};
  std::int64_t expected = 0;
  for (std::size_t n = 0; n <= std::size(masks); ++n) {
    EXPECT_EQ(CountBits64(masks, n), expected) << n << " masks";
    if (n < std::size(masks)) {
      for (int bit = 0; bit < 64; ++bit) expected += static_cast<std::int64_t>(masks[n] >> bit & 1);
    }
  }
}

}  // namespace
}  // namespace feldor
