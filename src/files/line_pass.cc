/*
 * Alternates between block writes and single-line copies: when no plain run is on offer, one line
 * goes through CopyLine, so each turn moves forward.
 */
#include "files/line_pass.h"

#include <limits>

namespace feldor {

std::int64_t CopyRemainingLines(TextReader& in, TextWriter& out) {
  constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  std::int64_t lines = 0;
  while (!in.AtEnd()) {
    const TextReader::PlainRun run = in.TakePlainLines(kAll, kAll);
    if (run.lines > 0) {
      out.Write(run.bytes);
      lines += run.lines;
      continue;
    }
    in.CopyLine(in.NextLine(), out);
    ++lines;
  }
  return lines;
}

}  // namespace feldor
