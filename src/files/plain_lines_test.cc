// The walk over the lines of a run of plain lines: every line end in and between the blocks it
// looks at, both line ends, and the stop.
#include "files/plain_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feldor {
namespace {

struct Seen {
  std::vector<std::string> texts;
  std::vector<std::size_t> starts;  // each line's offset in the run
  std::size_t last_next = 0;
};

Seen Walk(const std::string& run) {
  Seen seen;
  ForEachPlainLine(run, [&](std::string_view text, const char* line, const char* next) {
    seen.texts.emplace_back(text);
    seen.starts.push_back(static_cast<std::size_t>(line - run.data()));
    seen.last_next = static_cast<std::size_t>(next - run.data());
    return true;
  });
  return seen;
}

TEST(ForEachPlainLine, HandsOutEveryLineAcrossTheBlockEdges) {
  // Lines of every length from 0 to 140, so that line ends fall on every place of the 16- and
  // 64-byte blocks and in the tail after the last whole block; CR LF and lone LF line ends.
  for (const char* line_end : {"\r\n", "\n"}) {
    std::string run;
    std::vector<std::string> lines;
    std::vector<std::size_t> starts;
    for (std::size_t length = 0; length <= 140; ++length) {
      lines.emplace_back(length, static_cast<char>('a' + length % 26));
      starts.push_back(run.size());
      run += lines.back() + line_end;
    }
    const Seen seen = Walk(run);
    EXPECT_EQ(seen.texts, lines);
    EXPECT_EQ(seen.starts, starts);
    EXPECT_EQ(seen.last_next, run.size());
  }
}

TEST(ForEachPlainLine, StopsWhenTheVisitSaysSo) {
  std::string run;
  for (int i = 0; i < 100; ++i) run += "line " + std::to_string(i) + "\r\n";
  bool whole = true;
  for (int stop : {1, 7, 100}) {
    int visits = 0;
    whole = ForEachPlainLine(
        run, [&](std::string_view, const char*, const char*) { return ++visits != stop; });
    EXPECT_EQ(visits, stop);
    EXPECT_FALSE(whole);
  }
  EXPECT_TRUE(ForEachPlainLine(std::string_view(),
                               [](std::string_view, const char*, const char*) { return false; }));
}

}  // namespace
}  // namespace feldor
