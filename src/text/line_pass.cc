/*
 * Drains a reader into a writer, in whole blocks where it can, keeping one line count.
 */
#include "text/line_pass.h"

namespace feldor {

std::int64_t CopyRemainingLines(TextReader& in, TextWriter& out) {
  std::int64_t lines = 0;
  while (!in.AtEnd()) {
    const TextReader::PlainRun run = in.TakePlainLines(kAllPlainLines, kAllPlainLines);
    if (run.lines > 0) {
      out.Write(run.bytes);
      lines += run.lines;
      continue;
    }
    // An empty run takes nothing, so this line must be consumed here for the loop to advance.
    in.CopyLine(in.NextLine(), out);
    ++lines;
  }
  return lines;
}

}  // namespace feldor
