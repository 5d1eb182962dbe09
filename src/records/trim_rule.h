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
#include <optional>
#include <string_view>

#include "shell/pad_entry.h"

namespace feldor {

class TrimRule {
 public:
  enum class Mode { kEqual, kBelow, kAbove };

  TrimRule(unsigned char character, Mode mode) : character_(character), mode_(mode) {
    for (int c = 0; c < 256; ++c) {
      removes_[static_cast<std::size_t>(c)] = mode == Mode::kEqual ? c == character
                                              : mode == Mode::kBelow ? c < character
                                                                     : c > character;
    }
  }

  unsigned char character() const { return character_; }
  Mode mode() const { return mode_; }
  bool Removes(char c) const { return removes_[static_cast<unsigned char>(c)]; }

  // The length of `text` once every trailing character the rule removes is gone.
  std::size_t KeptLength(std::string_view text) const {
    std::size_t n = text.size();
    while (n > 0 && Removes(text[n - 1])) --n;
    return n;
  }

 private:
  unsigned char character_;
  Mode mode_;
  std::array<bool, 256> removes_{};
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
