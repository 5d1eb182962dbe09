// The numbered output names of the text cutting operations.
//
// OutputNamer turns a source name as the user typed it into the names the pieces get: the
// source's directory (the default destination), the dashed name (-REPORT. for REPORT.TXT, an
// eight-character name shortened to seven) and the output base, the directory followed by the
// dashed name. Piece k is the base followed by the digits of k. "\" and "/" both separate
// directories and the typed text is kept as typed; a drive such as B: in front of the name is
// kept as the directory. The first "." of the whole name ends the stem, so a name without one
// gets one appended. It is a pure function: any caller may use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace feldor {

struct OutputNames {
  std::string SourceName;  // as typed, with a "." appended when it had none
  std::string SourceDir;   // empty, a drive such as B:, or a path ending in a separator
  std::string DashName;    // "-" and the name part, e.g. -REPORT.
  std::string OutputBase;  // SourceDir followed by DashName
};

OutputNames OutputNamer(std::string_view source_name);

// Numbered output file k: the base (which ends in "." or a dashed name) followed by the
// decimal digits of k. Text pieces, binary pieces and every numbered output are named so.
std::string NumberedName(std::string_view base, std::int64_t k);

}  // namespace feldor
