// The field-change split's readings of its answers and its key of a line.
//
// The numbered files are the base name followed by 1, 2, ...: the output name as typed, cut
// after its first "." (one is appended first when it has none), so DATA and DATA.TXT both
// give DATA. and the files DATA.1, DATA.2, ... The base with its final "." names a file
// without extension, DATA, and that is the name whose existence refuses the base. The field's
// position and length are whole numbers from 1 to 4096. A line's key is its bytes at the
// field, fewer or none when the line is shorter. Pure functions, for the field-change split.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feldor {

inline constexpr int kFieldLimit = 4096;

// The base name of the numbered files, from the output name as typed.
std::string FieldSplitBase(std::string_view answer);

// The name whose existence refuses a base: the base without its final ".".
std::string BaseProbeName(std::string_view base);

// A field position or length from its answer: the number read (single precision), rounded
// down; 0, which an empty answer gives, becomes 1. Nothing when the result lies outside 1 to
// kFieldLimit.
std::optional<int> FieldAnswer(std::string_view answer);

// The key of a line: `length` bytes from byte `offset` (0 for the first), clipped to the line.
inline std::string_view KeyOf(std::string_view line, std::int64_t offset, std::int64_t length) {
  if (offset >= static_cast<std::int64_t>(line.size())) return {};
  return line.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

}  // namespace feldor
