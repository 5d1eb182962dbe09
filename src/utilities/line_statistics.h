// The count of line lengths of the line statistics, utilities key L (RunLineLengthTest in
// shell/places.h). Only line_statistics.cc and its test use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/program.h"

namespace feldor {

struct LineCounts {
  std::int64_t lines = 0;
  std::int64_t at_most = 0;  // at most the compare length
  std::int64_t exact = 0;
  std::int64_t larger = 0;
  std::int64_t smaller = 0;
  std::int64_t minimum = 0;
  std::int64_t maximum = 0;
  std::int64_t at_minimum = 0;
  std::int64_t at_maximum = 0;

  bool operator==(const LineCounts&) const = default;
};

// The count walks each block of the reader twice (the reader's walk and the count's): a buffer
// that stays in the core's second-level cache makes the second walk cheap.
inline constexpr std::size_t kLineCountBuffer = 256 << 10;

// Counts the lines of the file `name` against the compare length, stopping at each line
// longer than it (the line shown, a key asked for) until the user says N; reads through a
// buffer of `buffer` bytes (tests make it small).
LineCounts CountLineLengths(Program& p, const std::string& name, std::int64_t compare,
                            std::size_t buffer = kLineCountBuffer);

}  // namespace feldor
