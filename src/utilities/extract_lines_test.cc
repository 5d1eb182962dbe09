// Extraction's runs of taken lines: which lines start, go on and end a listing, and the block
// reading of plain lines against the reading of one line at a time.
#include "utilities/extract_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::ScopedCurrentDir;
using support::ScriptHarness;

class ExtractListingsTest : public support::TempDirTest {
 protected:
  // Extracts SRC.TXT into SRC.1, SRC.2 ... and gives the outputs in number order.
  std::vector<std::string> Extract(const ListingRange& range, std::size_t buffer) {
    ScopedCurrentDir here(dir.path());
    ScriptHarness h("");
    EXPECT_TRUE(h.Run([&](Program& p) { ExtractListings(p, "SRC.TXT", "SRC.", range, buffer); }));
    std::vector<std::string> outputs;
    for (int n = 1;; ++n) {
      const std::string name = "SRC." + std::to_string(n);
      if (!support::FileExists(Path(name))) break;
      outputs.push_back(Read(name));
      std::remove(Path(name).c_str());
    }
    return outputs;
  }
};

TEST_F(ExtractListingsTest, RunsOfRisingNumbersAreTheListings) {
  using namespace std::string_literals;
  const ListingRange any;
  const ListingRange twenty_to_forty{true, 20, 40};
  struct Case {
    const char* name;
    std::string source;
    ListingRange range;
    std::vector<std::string> outputs;
  };
  const std::vector<Case> cases = {
      {"a number not above the one before ends the listing and is dropped",
       "10 A\r\n20 B\r\n20 C\r\n30 D\r\n",
       any,
       {"10 A\r\n20 B\r\n", "30 D\r\n"}},
      {"text between listings",
       "Intro\r\n10 A\r\n20 B\r\nText\r\n\r\n5 C\r\n",
       any,
       {"10 A\r\n20 B\r\n", "5 C\r\n"}},
      {"a line beginning with 0 is always taken",
       "10 A\r\n0 B\r\n05 C\r\n7 D\r\n",
       any,
       {"10 A\r\n0 B\r\n05 C\r\n7 D\r\n"}},
      {"numbers above 65000 are never taken",
       "10 A\r\n65000 B\r\n65001 C\r\n20 D\r\n",
       any,
       {"10 A\r\n65000 B\r\n", "20 D\r\n"}},
      {"blanks before the number and inside it",
       " 10 A\r\n\t2 0 B\r\n30 C\r\n3 5 D\r\n",
       any,
       {" 10 A\r\n\t2 0 B\r\n30 C\r\n3 5 D\r\n"}},
      {"fractions compare as they read",
       "10.5 A\r\n10.25 B\r\n11 C\r\n",
       any,
       {"10.5 A\r\n", "11 C\r\n"}},
      {"the range keeps its numbers in any order and ends at those outside it",
       "10 A\r\n20 B\r\n30 C\r\n25 D\r\n50 E\r\n40 F\r\n",
       twenty_to_forty,
       {"20 B\r\n30 C\r\n25 D\r\n", "40 F\r\n"}},
      {"lines that are not plain",
       "10 A\r\n20 B\n\r\n30\0 C\r35 D\r\n"s,
       any,
       {"10 A\r\n20 B\n\r\n30 C\r\n35 D\r\n"}},
      {"the last line without its line end", "10 A\r\n20 B", any, {"10 A\r\n20 B\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("SRC.TXT", c.source);
    for (std::size_t buffer : {9u, 1u << 20}) {
      EXPECT_EQ(Extract(c.range, buffer), c.outputs) << "buffer " << buffer;
    }
  }
}

// Random sources of listings, text and the bytes that make lines not plain (a lone CR or LF,
// NULs, a 26, lines longer than the small buffers), with either line ends: reading plain
// blocks must give the files that reading one line at a time gives. That reading is made by
// a NUL before every line end, which the reader drops but which makes no line plain. The
// number of a line longer than the buffer is read from its head, which is why the smallest
// buffer still holds the number of every line here.
TEST_F(ExtractListingsTest, PlainBlocksGiveWhatLineByLineGives) {
  std::mt19937 random(21);
  const std::vector<std::string> heads = {"",       "x text ", "0 ",    " 7 ", "1E2 ",
                                          "12 34 ", "-5 ",     "9.5 ",  "& ",  "65000 ",
                                          "70000 ", "3# ",     "10 END"};
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r", std::string("\0\r\n", 3)};
  for (int n = 0; n < 60; ++n) {
    std::string source;
    std::string line_by_line_source;
    int number = 0;
    const int lines = 1 + static_cast<int>(random() % 300);
    for (int i = 0; i < lines; ++i) {
      std::string line;
      const auto kind = random() % 10;
      if (kind < 6) {
        number = kind == 0 ? static_cast<int>(random() % 100) : number + 10;
        line = std::to_string(number) + " PRINT";
      } else {
        line = heads[random() % heads.size()];
      }
      if (random() % 25 == 0) line += std::string(100 + random() % 300, 'L');
      if (random() % 40 == 0) line += '\0';
      const std::string& end = ends[random() % std::size(ends)];
      source += line + end;
      line_by_line_source += line + '\0' + end;
    }
    if (n % 9 == 4) {
      source +=
          "\x1A"
          "20 after the end\r\n";
      line_by_line_source +=
          "\x1A"
          "20 after the end\r\n";
    }
    for (const LineEnds line_ends : {LineEnds::kPc, LineEnds::kUnix}) {
      SetLineEnds(line_ends);
      for (const ListingRange range : {ListingRange{}, ListingRange{true, 0, 300}}) {
        SCOPED_TRACE("source " + std::to_string(n) + (line_ends == LineEnds::kUnix ? " unix" : "") +
                     (range.given ? " range" : ""));
        Write("SRC.TXT", line_by_line_source);
        const std::vector<std::string> line_by_line = Extract(range, 1u << 20);
        Write("SRC.TXT", source);
        for (std::size_t buffer : {40u, 64u, 333u, 1u << 20}) {
          EXPECT_EQ(Extract(range, buffer), line_by_line) << "buffer " << buffer;
        }
      }
      SetLineEnds(LineEnds::kPc);
    }
  }
}

}  // namespace
}  // namespace feldor
