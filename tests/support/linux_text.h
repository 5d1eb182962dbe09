// Linux text for the length of a test: LF line ends and UTF-8, as --unix sets them at the
// start of the program; the PC's rules come back when it ends.
#pragma once

#include "console/text_chars.h"
#include "text/text_file.h"

namespace feldor::support {

class ScopedLinuxText {
 public:
  ScopedLinuxText() {
    SetLineEnds(LineEnds::kUnix);
    SetTextCharacters(TextCharacters::kUtf8);
  }
  ~ScopedLinuxText() {
    SetLineEnds(LineEnds::kPc);
    SetTextCharacters(TextCharacters::kPc);
  }
  ScopedLinuxText(const ScopedLinuxText&) = delete;
  ScopedLinuxText& operator=(const ScopedLinuxText&) = delete;
};

}  // namespace feldor::support
