// What the benchmark file generators share: a small seeded random source and the reading of a
// byte count with a K, M or G suffix (powers of 1024). Header only, for bench/*_tool.cc.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace bench {

// splitmix64: small, fast and the same everywhere.
struct Random {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

// A count such as 100, 8K, 100M or 1G; false when the text is not one.
inline bool ParseByteCount(const char* text, std::int64_t& count) {
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  if (end == text || n < 0) return false;
  std::int64_t unit = 1;
  if (*end == 'K' || *end == 'k') unit = 1LL << 10;
  if (*end == 'M' || *end == 'm') unit = 1LL << 20;
  if (*end == 'G' || *end == 'g') unit = 1LL << 30;
  if (unit != 1) ++end;
  if (*end != '\0') return false;
  count = n * unit;
  return true;
}

}  // namespace bench
