// The ASCII-or-binary test that guards every text operation.
//
// FileTypeTest reads the first three non-empty lines of a file by the text-line rules, looks
// at no more than the first 250 characters of each, and counts the characters above 127: more
// than four of them make the file Binary, anything else (an empty file included) is ASCII. It
// only reads, never changes the file, and stops after the third non-empty line, so it is fast
// on a file of any size. The verdict goes to p.file_kind.
//
// Operations call QuietFileTypeTest, which runs the test with QuietTest set; the utility C
// (AsciiCheck) runs FileTypeTest itself with QuietTest clear and shows the result. A name that
// does not open, or names anything but a regular file (a directory, a FIFO, a device), throws
// Failure{Statement::kFileTypeTestOpen}; QuietTest is left as it was when the test started, so
// the error trap can tell the two callers apart. Memory stays small on a line of any length.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/program.h"

namespace feldor {

// The verdicts as the screens name them, indexed by FileKind.
inline constexpr std::array<std::string_view, 3> KindNames = {"", "ASCII", "Binary"};

inline std::string_view KindName(FileKind kind) { return KindNames[static_cast<int>(kind)]; }

// What the test looked at.
struct FileTypeCounts {
  std::int64_t lines = 0;  // non-empty lines examined
  std::int64_t chars = 0;  // characters examined
  std::int64_t high = 0;   // characters above 127 among them
};

// The test on a typed file name: sets p.file_kind and returns the counts.
FileTypeCounts FileTypeTest(Program& p, const std::string& test_name);

// The operations' entry: file_kind 0 and QuietTest set while the test runs, QuietTest clear
// after it. Returns the verdict.
FileKind QuietFileTypeTest(Program& p, const std::string& test_name);

}  // namespace feldor
