// Find a word: the arrow's column, the part of a long found line shown, and whole runs against the
// reader read line by line: every find's count, line number, arrow and line, over odd line ends,
// block and buffer edges, lines of megabytes, and C.
#include "utilities/find_word.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "files/file_system.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/line_ends.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::ScriptHarness;
using support::Snapshot;

TEST(FindWordSteps, ArrowColumn) {
  struct Case {
    std::int64_t position;
    int column;
  };
  const Case kCases[] = {{1, 1},  {5, 5},    {79, 79}, {80, 80},  {81, 1},
                         {85, 5}, {160, 80}, {161, 1}, {250, 10}, {4000000001, 1}};
  for (const Case& c : kCases) {
    EXPECT_EQ(ArrowColumn(c.position), c.column) << "position " << c.position;
  }
}

TEST(FindWordSteps, PartShown) {
  struct Case {
    const char* label;
    std::int64_t length, at, size;
    FoundLinePart part;
  };
  const Case kCases[] = {
      {"a line that fits is whole", 100, 90, 3, {0, 100, false, false}},
      {"320 characters still fit", 320, 317, 3, {0, 320, false, false}},
      {"a longer line from its start when the word ends before the triangle",
       321,
       315,
       3,
       {0, 320, false, true}},
      {"a word that ends next to the triangle", 321, 316, 3, {0, 320, false, true}},
      {"the word under the triangle moves the part on", 321, 317, 3, {160, 161, true, false}},
      {"a word far on begins on the second row", 5000, 1000, 3, {880, 320, true, true}},
      {"a word on a multiple of 80", 5000, 960, 3, {880, 320, true, true}},
      {"a word of 99 characters on the second row ends before the triangle",
       5000,
       1039,
       99,
       {880, 320, true, true}},
      {"near the end the part is shorter", 1000, 990, 3, {880, 120, true, false}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const FoundLinePart got = PartShown(c.length, c.at, c.size);
    EXPECT_EQ(got.from, c.part.from);
    EXPECT_EQ(got.count, c.part.count);
    EXPECT_EQ(got.cut_before, c.part.cut_before);
    EXPECT_EQ(got.cut_after, c.part.cut_after);
    // The word's first character is shown, never under a triangle, in the arrow's column.
    EXPECT_GE(c.at, got.from);
    EXPECT_LT(c.at, got.from + got.count - (got.cut_after ? 1 : 0));
    EXPECT_TRUE(!got.cut_before || c.at > got.from);
    EXPECT_EQ(got.from % 80, 0);
  }
}

struct Expected {
  std::int64_t number;
  std::int64_t at;
  std::string line;  // the line's first 80 bytes
};

// The finds as the reader, read line by line, and a plain search give them.
std::vector<Expected> ReferenceFinds(const std::string& path, const std::string& word) {
  TextReader in(RealFileSystem(), path, Statement::kFindOpen, Statement::kFindRead);
  std::vector<Expected> finds;
  std::int64_t number = 0;
  std::string scratch;
  while (!in.AtEnd()) {
    const TextLine line = in.NextLine();
    ++number;
    std::string whole;
    in.VisitLine(line, 0, [&whole](std::string_view chunk) {
      whole += chunk;
      return false;
    });
    const std::size_t at = whole.find(word);
    if (at != std::string::npos) {
      finds.push_back({number, static_cast<std::int64_t>(at), whole.substr(0, 80)});
    }
  }
  return finds;
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string CountRow(std::size_t count) {
  return "So far, \"FELDOR\" has found the word " + std::to_string(count) + " time" +
         (count == 1 ? "." : "s.");
}

// Checks the find screen of find number `count` (1-based) against what the reference found.
void ExpectFindScreen(const Snapshot& s, std::size_t count, const Expected& e) {
  SCOPED_TRACE("find " + std::to_string(count) + ", line " + std::to_string(e.number));
  EXPECT_EQ(s.Text(15, 12, static_cast<int>(CountRow(count).size())), CountRow(count));
  EXPECT_EQ(s.Row(17), Padded("LINE # " + std::to_string(e.number) + " ", 80));
  EXPECT_EQ(
      s.Row(18),
      Padded(std::string(static_cast<std::size_t>(ArrowColumn(e.at + 1)) - 1, ' ') + "\u2193", 82));
  EXPECT_EQ(s.Row(19), Cp437ToUtf8(Padded(e.line, 80)));
}

class FindRun : public support::TempDirTest {
 protected:
  // Runs find on FIND.TXT with `keys` after the name and the word.
  std::vector<Snapshot> Run(const std::string& word, const std::string& keys) {
    support::ScopedCurrentDir here(dir.path());
    ScriptHarness h("FIND.TXT\n" + word + "\n" + keys);
    EXPECT_FALSE(h.Run([](Program& p) { RunFindWord(p); })) << "find did not wait at the end";
    return h.Snapshots();
  }
};

// Plain lines (CR LF, LF by Unix's rules), many with the word, and odd bytes between runs of them:
// a lone LF, a CR without its LF, NULs, a word cut by a NUL, a 26 to end the file.
std::string RandomSource(unsigned seed, std::size_t lines) {
  std::mt19937 random(seed);
  static const std::string_view kPieces[] = {
      "cat", "ca", "t", "the ", "x", "caat", std::string_view("c\0at", 4)};
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t words = random() % 12;
    for (std::size_t w = 0; w < words; ++w) {
      text += kPieces[random() % std::size(kPieces)];
    }
    switch (random() % 20) {
      case 0: text += "\n"; break;
      case 1: text += "\r"; break;
      case 2: text += "\n\r"; break;
      case 3: text += std::string(3, '\0') + "\r\n"; break;
      case 4: text += std::string_view("\r\0\n", 3); break;
      default: text += LineEnd(); break;
    }
  }
  return text;
}

TEST_F(FindRun, EveryFindAgreesWithTheReaderLineByLine) {
  // By the PC's rules and by Unix's, whose plain lines end in a lone LF.
  for (const LineEnds ends : {LineEnds::kPc, LineEnds::kUnix}) {
    const support::ScopedLineEnds set(ends);
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(support::LineEndsLabel(ends)) + ", seed " + std::to_string(seed));
      std::string source = RandomSource(seed, 600);
      if (seed == 4)
        source +=
            "cat\x1A"
            "cat\r\n";  // nothing after the 26 is found
      Write("FIND.TXT", source);
      const std::vector<Expected> finds = ReferenceFinds(Path("FIND.TXT"), "cat");
      ASSERT_GT(finds.size(), 50u);
      std::string keys;
      for (std::size_t i = 0; i < finds.size(); ++i) keys += "{Snap} ";
      const std::vector<Snapshot> snaps = Run("cat", keys + "{Snap}");
      ASSERT_EQ(snaps.size(), finds.size() + 1);
      for (std::size_t i = 0; i < finds.size(); ++i) ExpectFindScreen(snaps[i], i + 1, finds[i]);
      EXPECT_EQ(snaps.back().Text(23, 18, 12), "END-OF-FILE.");
      EXPECT_EQ(snaps.back().tones, "3000/2");
      EXPECT_EQ(Read("FIND.TXT"), source) << "the source was changed";
    }
  }
}

// A source of several megabytes: blocks of plain lines end at the reader's buffer edges, and
// C shows every find without a stop and waits only at the end, with the last find on screen.
TEST_F(FindRun, CountsAutomaticallyThroughManyFinds) {
  std::mt19937 random(7);
  std::string source;
  while (source.size() < (3u << 20) + 500) {
    std::string line(20 + random() % 100, 'a');
    if (random() % 25 == 0) line.replace(random() % (line.size() - 3), 3, "cat");
    source += line + "\r\n";
  }
  Write("FIND.TXT", source);
  const std::vector<Expected> finds = ReferenceFinds(Path("FIND.TXT"), "cat");
  ASSERT_GT(finds.size(), 1000u);

  const std::vector<Snapshot> stepped = Run("cat", "{Snap} {Snap}C{Snap}");
  ASSERT_EQ(stepped.size(), 3u);
  ExpectFindScreen(stepped[0], 1, finds[0]);
  ExpectFindScreen(stepped[1], 2, finds[1]);
  ExpectFindScreen(stepped[2], finds.size(), finds.back());
  EXPECT_EQ(stepped[2].Row(23),
            "                 END-OF-FILE.   Press any Key to return to Menu.                ");
  EXPECT_EQ(stepped[2].tones, "3000/2");
  EXPECT_FALSE(stepped[2].cursor_on);
}

TEST_F(FindRun, NoFindGoesStraightToTheEnd) {
  Write("FIND.TXT", "The cat\r\nTHE END\r\n");
  const std::vector<Snapshot> snaps = Run("the", "{Snap}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0].Text(15, 12, 8), Padded("", 8)) << "a count was shown";
  EXPECT_EQ(snaps[0].Row(17), Padded("", 80));
  EXPECT_EQ(snaps[0].Text(23, 18, 12), "END-OF-FILE.");
}

// Lines longer than the reader's buffer: the word is looked for in all of the line, NULs
// dropped, across the edges of the chunks it is read again in; the rows show the part around
// it between the triangles.
TEST_F(FindRun, FindsInLinesOfMegabytes) {
  std::string far_on(3u << 20, 'a');
  far_on.replace(1u << 20, 1000, std::string(1000, '\0'));
  const std::int64_t far_at = (5u << 19) - 1000;  // its place once the NULs are dropped
  far_on.replace((5u << 19), 3, "cat");
  std::string on_chunk_edge(2u << 20, 'b');
  const std::int64_t edge_at = TextReader::kChunkBytes - 1;
  on_chunk_edge.replace(static_cast<std::size_t>(edge_at), 3, "cat");
  Write("FIND.TXT", "short\r\n" + far_on + "\r\n" + on_chunk_edge + "\r\na cat\r\n");

  const std::vector<Snapshot> snaps = Run("cat", "{Snap} {Snap} {Snap} {Snap}");
  ASSERT_EQ(snaps.size(), 4u);
  struct Long {
    std::int64_t number, at;
    char fill;
  };
  const Long kLong[] = {{2, far_at, 'a'}, {3, edge_at, 'b'}};
  for (std::size_t i = 0; i < 2; ++i) {
    const Long& l = kLong[i];
    const Snapshot& s = snaps[i];
    SCOPED_TRACE("line " + std::to_string(l.number));
    EXPECT_EQ(s.Row(17), Padded("LINE # " + std::to_string(l.number) + " ", 80));
    const int column = ArrowColumn(l.at + 1);
    EXPECT_EQ(s.Text(18, column, 1), "\u2193");
    // The word begins on the second row of the part, the part is cut on both sides.
    EXPECT_EQ(s.Row(19), "\u25C4" + std::string(79, l.fill));
    EXPECT_EQ(s.Text(20, column, 3), "cat");
    EXPECT_EQ(s.Row(22), std::string(79, l.fill) + "\u25BA");
    EXPECT_EQ(s.Row(23).substr(0, 7), "\u2550\u2550 ");
  }
  // After the long lines the short one shows whole, with the rows of the part cleared.
  const Snapshot& s = snaps[2];
  EXPECT_EQ(s.Row(17), Padded("LINE # 4 ", 80));
  EXPECT_EQ(s.Row(19), Padded("a cat", 80));
  for (int r = 20; r <= 22; ++r) EXPECT_EQ(s.Row(r), Padded("", 80)) << "row " << r;
  EXPECT_EQ(s.Text(18, 3, 1), "\u2193");
  EXPECT_EQ(s.Row(18), Padded("  \u2193", 82));
}

// A failing read of the source, after the file-type test, reaches the trap with find's own
// statement and leaves no file open.
TEST_F(FindRun, AFailingReadIsFindsOwn) {
  Write("FIND.TXT", "one\r\ntwo cat\r\nthree\r\n");
  support::ScopedCurrentDir here(dir.path());
  FailingFileSystem counting;
  {
    ScriptHarness h("FIND.TXT\n", counting);
    EXPECT_FALSE(h.Run([](Program& p) { RunFindWord(p); }));
  }
  FailingFileSystem fs;
  fs.FailNthRead(counting.reads() + 1, EIO);
  ScriptHarness h("FIND.TXT\ncat\n", fs);
  support::ExpectFailure([&] { h.Run([](Program& p) { RunFindWord(p); }); }, Statement::kFindRead,
                         ErrorNumberFromErrno(EIO));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

}  // namespace
}  // namespace feldor
