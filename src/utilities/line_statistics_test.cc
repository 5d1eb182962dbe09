// The count of line lengths: the tallies of a file with every kind of line, and the block
// count of plain lines against the count of one line at a time.
#include "utilities/line_statistics.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {

void PrintTo(const LineCounts& c, std::ostream* os) {
  *os << "{lines " << c.lines << ", at most " << c.at_most << ", exact " << c.exact << ", larger "
      << c.larger << ", smaller " << c.smaller << ", min " << c.minimum << " x" << c.at_minimum
      << ", max " << c.maximum << " x" << c.at_maximum << "}";
}

namespace {

using support::ScriptHarness;

class CountLineLengthsTest : public support::TempDirTest {
 protected:
  // Counts SRC.TXT, answering N at the first stop.
  LineCounts Count(std::int64_t compare, std::size_t buffer) {
    ScriptHarness h("n");
    LineCounts counts;
    EXPECT_TRUE(
        h.Run([&](Program& p) { counts = CountLineLengths(p, Path("SRC.TXT"), compare, buffer); }));
    return counts;
  }
};

TEST_F(CountLineLengthsTest, TalliesOfEveryLength) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string source;
    std::int64_t compare;
    LineCounts counts;  // lines, at most, exact, larger, smaller, min, max, at min, at max
    LineEnds ends = LineEnds::kPc;
  };
  const std::vector<Case> cases = {
      {"one line", "abc\r\n", 3, {1, 1, 1, 0, 0, 3, 3, 1, 1}},
      {"the first line is both extremes until others move them",
       "abcd\r\nab\r\nabcd\r\nabcdef\r\nab\r\n",
       4,
       {5, 4, 2, 1, 2, 2, 6, 2, 1}},
      {"empty lines and a last line without its end",
       "\r\n\r\nabc\r\nab",
       2,
       {4, 3, 1, 1, 2, 0, 3, 2, 1}},
      {"a compare length of 1", "a\r\nab\r\n\r\n", 1, {3, 2, 1, 1, 1, 0, 2, 1, 1}},
      {"NULs do not count, a LF is data, a lone CR ends a line",
       "a\0b\r\nab\ncd\r\nx\ry\r\n"s,
       3,
       {4, 3, 0, 1, 3, 1, 5, 2, 1}},
      {"a 26 ends the file",
       "abc\r\nde\x1A"
       "fghij\r\n",
       3,
       {2, 2, 1, 0, 1, 2, 3, 1, 1}},
      // After the stop at the long line, the last line ends 63 bytes after the line before it,
      // in the same 64 bytes of the block: the longest line that can, and as long as the
      // compare length.
      {"the longest line to end after another in 64 bytes",
       "\r\n" + std::string(100, 'x') + "\r\n" + std::string(63, 'a') + "\r\n" +
           std::string(61, 'b') + "\r\n",
       61,
       {4, 2, 1, 2, 1, 0, 100, 1, 1}},
      {"the same with Unix line ends",
       "\n" + std::string(100, 'x') + "\n" + std::string(64, 'a') + "\n" + std::string(62, 'b') +
           "\n",
       62,
       {4, 2, 1, 2, 1, 0, 100, 1, 1},
       LineEnds::kUnix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("SRC.TXT", c.source);
    SetLineEnds(c.ends);
    for (std::size_t buffer : {std::size_t{4}, std::size_t{64}, kLineCountBuffer}) {
      EXPECT_EQ(Count(c.compare, buffer), c.counts) << "buffer " << buffer;
    }
    SetLineEnds(LineEnds::kPc);
  }
}

// Random sources of lines of every length, some longer than the small buffers, and the bytes
// that make lines not plain, with either line ends, against compare lengths on both sides of
// the longest line that can end after another in 64 bytes: the count of plain blocks must give what
// counting one line at a time gives. That count is made by a NUL before every line end, which
// the reader drops but which makes no line plain.
TEST_F(CountLineLengthsTest, PlainBlocksGiveWhatLineByLineGives) {
  std::mt19937 random(80);
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
  for (int n = 0; n < 60; ++n) {
    std::string source;
    std::string line_by_line_source;
    const int lines = 1 + static_cast<int>(random() % 400);
    // Lines up to 66 bytes long end side by side in 64 bytes at every length the count of a
    // block's other line ends must tell apart from the compare length and the extremes.
    const std::size_t widest = n % 4 == 0 ? 20 : n % 4 == 1 ? 120 : n % 4 == 2 ? 700 : 66;
    for (int i = 0; i < lines; ++i) {
      std::string line(random() % widest, 'a');
      if (random() % 50 == 0) line.insert(line.size() / 2, 1, '\0');
      const std::string& end = ends[random() % std::size(ends)];
      source += line + end;
      line_by_line_source += line + '\0' + end;
    }
    if (n % 7 == 2) source.pop_back();
    if (n % 7 == 2) line_by_line_source.pop_back();
    for (const LineEnds line_ends : {LineEnds::kPc, LineEnds::kUnix}) {
      SetLineEnds(line_ends);
      for (const std::int64_t compare : {1, 10, 61, 62, 63, 80}) {
        SCOPED_TRACE("source " + std::to_string(n) + (line_ends == LineEnds::kUnix ? " unix" : "") +
                     ", compare " + std::to_string(compare));
        Write("SRC.TXT", line_by_line_source);
        const LineCounts line_by_line = Count(compare, kLineCountBuffer);
        Write("SRC.TXT", source);
        for (std::size_t buffer :
             {std::size_t{5}, std::size_t{64}, std::size_t{333}, kLineCountBuffer}) {
          EXPECT_EQ(Count(compare, buffer), line_by_line) << "buffer " << buffer;
        }
      }
      SetLineEnds(LineEnds::kPc);
    }
  }
}

}  // namespace
}  // namespace feldor
