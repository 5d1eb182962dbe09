// The pure steps of view a file (utilities key V): how far through the file a screen stands,
// and the status bar's text. Only view_file.cc and its test use them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace feldor {

// The whole-number part of the share of the file's bytes that the lines read so far hold
// (their characters, line ends not counted), in percent; 100 once the end is reached.
std::int64_t PercentThrough(std::int64_t characters_read, std::int64_t file_length, bool at_end);

// The status bar as it stands from column 2 of row 25: "Lines", the first and last line
// numbers on the screen, the file name, the percentage and the status word ("(M)ENU " or
// "*EOF* " with a full block), and " [ENTER]". It never goes past column 80: a name that does
// not fit loses its front to "..." and keeps as much of its end as the row holds.
std::string StatusBarText(std::int64_t first_line, std::int64_t last_line, std::string_view name,
                          std::int64_t percent, bool at_end);

}  // namespace feldor
