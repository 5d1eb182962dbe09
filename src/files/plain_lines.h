// The lines of a block of plain lines, one after another, for the passes' transforms that take
// such blocks apart (see TextReader::TakePlainLines and the Plain members in line_pass.h).
//
// A plain block holds whole lines, each followed by its line end (CR LF, or a lone LF in the
// Unix mode), with no CR or LF inside a line: every LF in it ends a line, and a CR right
// before that LF belongs to the line end. PlainLines finds the LFs 64 bytes at a time and never
// reads outside the block; it allocates nothing. Anyone may use it on such a block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace feldor {

class PlainLines {
 public:
  explicit PlainLines(std::string_view block)
      : start_(block.data()), chunk_(block.data()), end_(block.data() + block.size()) {
    if (chunk_ < end_) mask_ = LineFeeds(chunk_);
  }

  // The next line: its text without the line end, and where the line after it starts; false
  // after the last line.
  bool Next(std::string_view& text, const char*& next) {
    while (mask_ == 0) {
      chunk_ += 64;
      if (chunk_ >= end_) return false;
      mask_ = LineFeeds(chunk_);
    }
    const char* line_feed = chunk_ + __builtin_ctzll(mask_);
    mask_ &= mask_ - 1;
    const char* text_end = line_feed;
    if (text_end > start_ && text_end[-1] == '\r') --text_end;
    text = std::string_view(start_, static_cast<std::size_t>(text_end - start_));
    start_ = line_feed + 1;
    next = start_;
    return true;
  }

 private:
  // The LFs among the 64 bytes from `at` (fewer at the block's end), one bit each.
  std::uint64_t LineFeeds(const char* at) const {
#if defined(__SSE2__)
    if (end_ - at >= 64) {
      const __m128i lf = _mm_set1_epi8('\n');
      const auto bits = [&lf](const char* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
      };
      return bits(at) | bits(at + 16) << 16 | bits(at + 32) << 32 | bits(at + 48) << 48;
    }
#endif
    std::uint64_t mask = 0;
    const std::ptrdiff_t n = end_ - at < 64 ? end_ - at : 64;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      if (at[i] == '\n') mask |= std::uint64_t{1} << i;
    }
    return mask;
  }

  const char* start_;  // the next line's first byte
  const char* chunk_;  // the 64 bytes the mask stands for
  const char* end_;
  std::uint64_t mask_ = 0;  // LFs of the chunk not yet handed out
};

}  // namespace feldor
