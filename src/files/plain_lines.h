// The lines of a run of plain lines (TextReader::TakePlainLines) one at a time, for the
// operations that look at every line of a run and not only copy it whole.
//
// A plain line holds no LF but the one that ends it (after its CR by the PC's rules, alone in
// the Unix mode), so the LFs of a run are its line ends: they are found sixteen bytes at a time
// and handed out in order. Header only; any operation may use it on the bytes of a PlainRun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace feldor {

// Calls visit(std::string_view text, const char* line, const char* next) for each line of the
// run in order: its text without the line end, where the line starts and where the next one
// starts. Stops when visit returns false; returns whether every line was visited.
template <class Visit>
bool ForEachPlainLine(std::string_view run, Visit&& visit) {
  if (run.empty()) return true;
  const char* line = run.data();
  const char* const end = line + run.size();
  // The lines of a run all end alike: CR LF, or LF alone in the Unix mode (then no line holds a
  // CR), so the last line tells how many bytes before each LF belong to the line end.
  const std::size_t cr = run.size() >= 2 && end[-2] == '\r' ? 1 : 0;
  const char* at = line;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const auto mask16 = [&lf](const char* p) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf))));
  };
  for (; end - at >= 64; at += 64) {
    std::uint64_t mask =
        mask16(at) | mask16(at + 16) << 16 | mask16(at + 32) << 32 | mask16(at + 48) << 48;
    for (; mask != 0; mask &= mask - 1) {
      const char* next = at + __builtin_ctzll(mask) + 1;
      const auto length = static_cast<std::size_t>(next - 1 - cr - line);
      if (!visit(std::string_view(line, length), line, next)) return false;
      line = next;
    }
  }
#endif
  while (line < end) {
    const char* next = static_cast<const char*>(std::memchr(line, '\n', end - line)) + 1;
    const auto length = static_cast<std::size_t>(next - 1 - cr - line);
    if (!visit(std::string_view(line, length), line, next)) return false;
    line = next;
  }
  return true;
}

}  // namespace feldor
