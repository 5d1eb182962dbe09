#include "text/file_type.h"

#include <algorithm>

#include "console/text_chars.h"
#include "files/file_system.h"
#include "shell/failure.h"
#include "text/text_file.h"

namespace feldor {
namespace {

constexpr std::int64_t kLinesToExamine = 3;
constexpr std::size_t kCharsPerLine = 250;
constexpr std::int64_t kMostHighForAscii = 4;
// The test reads a few lines only; a small buffer keeps it cheap on any file.
constexpr std::size_t kReadBuffer = 1 << 16;

// The bytes above 127 among the first `examined` bytes of a line. In UTF-8 those of a
// well-formed character are ordinary characters and only the others count; a character that
// starts before the limit and ends after it is judged whole, on the bytes of the line that
// follow (the head holds them), so that a limit never turns a good character into a bad one.
std::int64_t HighBytes(std::string_view head, std::size_t examined) {
  std::int64_t high = 0;
  if (CurrentTextCharacters() == TextCharacters::kPc) {
    for (std::size_t i = 0; i < examined; ++i) {
      if (static_cast<unsigned char>(head[i]) > 127) ++high;
    }
    return high;
  }
  for (std::size_t i = 0; i < examined;) {
    const TextChar c = FirstTextChar(head.substr(i));
    if (!c.well_formed) ++high;
    i += static_cast<std::size_t>(c.bytes);
  }
  return high;
}

}  // namespace

FileTypeCounts FileTypeTest(Program& p, const std::string& test_name) {
  // A directory, a FIFO or a device is refused by the open: a name that cannot be used.
  TextReader reader(p.fs, test_name, Statement::kFileTypeTestOpen, Statement::kFileTypeTestRead,
                    kReadBuffer);
  p.file_kind = FileKind::kAscii;
  FileTypeCounts counts;
  while (!reader.AtEnd()) {
    // The head of a line holds far more than the characters examined; the rest of a long
    // line is passed over by the reader, never kept.
    const TextLine line = reader.NextLine();
    if (line.length == 0) continue;
    ++counts.lines;
    const std::size_t examined = std::min(line.head.size(), kCharsPerLine);
    counts.high += HighBytes(line.head, examined);
    counts.chars += static_cast<std::int64_t>(examined);
    if (counts.lines >= kLinesToExamine && counts.chars >= kLinesToExamine) break;
  }
  reader.Close();
  p.file_kind = counts.high > kMostHighForAscii ? FileKind::kBinary : FileKind::kAscii;
  return counts;
}

FileKind QuietFileTypeTest(Program& p, const std::string& test_name) {
  p.file_kind = FileKind::kUnknown;
  p.QuietTest = true;
  // A failure leaves QuietTest set on purpose: the trap reads it to pick its rule.
  FileTypeTest(p, test_name);
  p.QuietTest = false;
  return p.file_kind;
}

}  // namespace feldor
