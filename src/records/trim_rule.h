// The trim tool's rule: which characters come off the right-hand end of a line.
//
// The trim entry (1 to 4 characters) gives a character and a mode. An entry longer than one
// character that begins with "<", "=" or ">" takes off trailing characters whose codes lie
// below, equal to or above the code its rest gives by the PAD-entry rule (one character itself,
// two hexadecimal, three decimal); any other entry takes off trailing copies of its first
// character, so a lone "<" trims "<". Codes compare as 0 to 255. TrimRuleOf refuses an entry
// whose code after a prefix lies outside 0 to 255. Pure functions, for the trim tool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "shell/pad_entry.h"

namespace feldor {

class TrimRule {
 public:
  enum class Mode { kEqual, kBelow, kAbove };

  TrimRule(unsigned char character, Mode mode) : character_(character), mode_(mode) {
    for (int c = 0; c < 256; ++c) {
      removes_[static_cast<std::size_t>(c)] = mode == Mode::kEqual   ? c == character
                                              : mode == Mode::kBelow ? c < character
                                                                     : c > character;
    }
#if defined(__SSE2__)
    // Below a code is at most the code before it, above it at least the one after; below 0 and
    // above 255 remove nothing and keep to the table.
    wide_ =
        !(mode == Mode::kBelow && character == 0) && !(mode == Mode::kAbove && character == 255);
    bound_ = static_cast<char>(mode == Mode::kBelow   ? character - 1
                               : mode == Mode::kAbove ? character + 1
                                                      : character);
#endif
  }

  unsigned char character() const { return character_; }
  Mode mode() const { return mode_; }
  bool Removes(char c) const { return removes_[static_cast<unsigned char>(c)]; }

  // The length of `text` once every trailing character the rule removes is gone. `lead` bytes
  // in front of the text may be read too (they are never counted): with them the last 64 bytes
  // are settled at once, which takes a short record's padding off without a branch that
  // depends on its length; longer runs are passed over 16 bytes at a time.
  std::size_t KeptLength(std::string_view text, std::size_t lead = 0) const {
    std::size_t n = text.size();
    if (n == 0 || !Removes(text[n - 1])) return n;
#if defined(__SSE2__)
    if (wide_) {
      const char* const end = text.data() + n;
      if (n + lead >= 64) {
        std::uint64_t removed = 0;
        for (int i = 0; i < 4; ++i) removed |= RemovedMask(end - 64 + 16 * i) << (16 * i);
        // The bytes in front of the text stop the run as a kept byte would.
        std::uint64_t kept = ~removed;
        if (n < 64) kept |= (std::uint64_t{1} << (64 - n)) - 1;
        if (kept != 0) {
          const std::size_t last_kept = static_cast<std::size_t>(63 - __builtin_clzll(kept));
          return last_kept + 1 + n < 64 ? 0 : last_kept + 1 + n - 64;
        }
        n -= 64;
      }
      while (n >= 16) {
        const auto kept = ~static_cast<unsigned>(RemovedMask(text.data() + n - 16)) & 0xFFFFu;
        if (kept != 0) return n - 16 + static_cast<std::size_t>(32 - __builtin_clz(kept));
        n -= 16;
      }
    }
#endif
    while (n > 0 && Removes(text[n - 1])) --n;
    return n;
  }

 private:
  unsigned char character_;
  Mode mode_;
  std::array<bool, 256> removes_{};
#if defined(__SSE2__)
  // One bit for each of the 16 bytes from `at` that the rule removes.
  std::uint64_t RemovedMask(const char* at) const {
    const __m128i bound = _mm_set1_epi8(bound_);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i removed = mode_ == Mode::kEqual   ? _mm_cmpeq_epi8(v, bound)
                            : mode_ == Mode::kBelow ? _mm_cmpeq_epi8(_mm_min_epu8(v, bound), v)
                                                    : _mm_cmpeq_epi8(_mm_max_epu8(v, bound), v);
    return static_cast<unsigned>(_mm_movemask_epi8(removed));
  }

  bool wide_ = false;
  char bound_ = 0;
#endif
};

// The rule of a trim entry (not empty), or nothing when its code cannot be a character.
inline std::optional<TrimRule> TrimRuleOf(std::string_view entry) {
  if (entry.empty()) return std::nullopt;
  const char prefix = entry[0];
  if (entry.size() == 1 || (prefix != '<' && prefix != '=' && prefix != '>')) {
    return TrimRule(static_cast<unsigned char>(prefix), TrimRule::Mode::kEqual);
  }
  const std::optional<int> code = PadEntryCode(entry.substr(1));
  if (!code) return std::nullopt;
  const TrimRule::Mode mode = prefix == '<'   ? TrimRule::Mode::kBelow
                              : prefix == '>' ? TrimRule::Mode::kAbove
                                              : TrimRule::Mode::kEqual;
  return TrimRule(static_cast<unsigned char>(*code), mode);
}

}  // namespace feldor
