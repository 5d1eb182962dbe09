#include "text/phrase_finder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace feldor {

PhraseFinder::PhraseFinder(std::string_view phrase) : phrase_(phrase) {
  // The anchors avoid spaces where they can: spaces are the commonest byte of text.
  const std::size_t a = phrase.find_first_not_of(' ');
  const std::size_t b = phrase.find_last_not_of(' ');
  if (a != std::string_view::npos && a != b) {
    a_ = a;
    b_ = b;
  } else if (!phrase.empty()) {
    a_ = 0;
    b_ = phrase.size() - 1;
  }
}

std::size_t PhraseFinder::Find(std::string_view text) const {
  constexpr std::size_t kNone = std::string_view::npos;
  const std::size_t m = phrase_.size();
  if (m == 0) return 0;
  if (text.size() < m) return kNone;
  const char* s = text.data();
  if (m == 1) {
    const void* at = std::memchr(s, phrase_[0], text.size());
    return at == nullptr ? kNone : static_cast<std::size_t>(static_cast<const char*>(at) - s);
  }
  const std::size_t places = text.size() - m + 1;  // the phrase can start at 0 .. places - 1
#if defined(__SSE2__)
  if (places >= 16) {
    const __m128i first = _mm_set1_epi8(phrase_[a_]);
    const __m128i second = _mm_set1_epi8(phrase_[b_]);
    // The last block may overlap the one before it: its places already tested hold no find, so
    // the first find of a block is still the first of the text.
    const std::size_t last_block = places - 16;
    for (std::size_t i = 0;; i = std::min(i + 16, last_block)) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + a_));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + b_));
      auto mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(y, second))));
      while (mask != 0) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
        if (At(s + at)) return at;
        mask &= mask - 1;
      }
      if (i == last_block) return kNone;
    }
  }
#endif
  for (std::size_t i = 0; i < places; ++i) {
    if (s[i + a_] == phrase_[a_] && At(s + i)) return i;
  }
  return kNone;
}

bool PhraseFinder::At(const char* p) const {
  for (std::size_t j = 0; j < phrase_.size(); ++j) {
    if (p[j] != phrase_[j]) return false;
  }
  return true;
}

}  // namespace feldor
