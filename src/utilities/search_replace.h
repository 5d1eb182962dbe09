// The pure steps of search and replace (utilities key S): what becomes of one line, the tag
// line written after a line whose conversion was refused, the byte position read from the
// typed answer and the line-length setting.
//
// A line is converted in place: every occurrence of the search text (or, with a position, only
// the first occurrence, and only when it starts at that byte) is replaced, each time unless
// the line as converted so far plus the growth (replacement length minus search length) would
// pass the longest line allowed; then the line is tagged and keeps the replacements already
// made. The search goes on after each replacement text, so a replacement that holds the search
// text never loops. For search_replace.cc and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/phrase_finder.h"

namespace feldor {

// The program's longest converted line, as its setting holds it: read by the number rules.
inline constexpr std::string_view kMaxLineLengthSetting = "00512";
std::int64_t MaxLineLength();
// The prompt screen's note when the setting is not the usual 512; empty when it is.
std::string MaxLineLengthNote(std::int64_t max_line_length);

struct ReplaceRule {
  std::string_view search;       // 1 to 99 bytes
  std::string_view replacement;  // 0 to 29 bytes
  std::int64_t position = 0;     // 0: every occurrence; k >= 1: the first, if it starts at byte k
  std::int64_t max_line_length = 512;

  std::int64_t Growth() const {
    return static_cast<std::int64_t>(replacement.size()) - static_cast<std::int64_t>(search.size());
  }
};

// The first step for a line of `length` bytes whose first occurrence of the search text
// starts at `first` (from 0), judged by those two alone: the line stays as it is, it is tagged
// with no replacement made, or its first occurrence is replaced.
enum class FirstStep { kUnchanged, kTagged, kReplace };
FirstStep FirstStepFor(const ReplaceRule& rule, std::int64_t length, std::int64_t first);

struct Conversion {
  std::int64_t replacements = 0;
  bool tagged = false;
};

// Converts the whole `line`, whose first occurrence of the search text (found by `finder`)
// starts at `first`. When a replacement was made, `converted` holds the line as converted;
// otherwise it is left alone and the line stays as it was.
Conversion ConvertLine(const ReplaceRule& rule, const PhraseFinder& finder, std::string_view line,
                       std::size_t first, std::string& converted);

// The line written after a tagged line.
std::string TagLine(std::string_view search, std::string_view replacement);

}  // namespace feldor
