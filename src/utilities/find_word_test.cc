// Find a word: the arrow's column, the part of a long found line shown, and whole runs against the
// reader read line by line: every find's count, line number, arrow and line, over odd line ends,
// block and buffer edges, lines of megabytes, and C.
#include "utilities/find_word.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "files/file_system.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/program.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/line_ends.h"
#include "support/linux_text.h"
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

  // The reads find makes of FIND.TXT before it asks for the word (the file-type test), in the
  // current directory: a failure injected after them falls on the search itself.
  static int ReadsBeforeTheWord() {
    FailingFileSystem counting;
    ScriptHarness h("FIND.TXT\n", counting);
    EXPECT_FALSE(h.Run([](Program& p) { RunFindWord(p); }));
    return counting.reads();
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

std::string Times(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// In UTF-8 the rows of a found line are counted in columns: a character two wide never splits
// over a row end, a long line's part starts at a row's start, the arrow stands over the word.
TEST_F(FindRun, InUtf8TheFoundLineIsLaidOutInColumns) {
  support::ScopedLinuxText linux_text;
  const std::string kWide = "\u4E2D";  // two columns
  struct Case {
    const char* label;
    std::string line;
    int arrow;
    std::vector<std::string> rows;  // rows 19 to 22, each as it shows
    std::string word = "cat";
  };
  const Case kCases[] = {
      {"umlauts are one column each; the word ends before the triangle",
       Times("\u00FC", 300) + "cat" + Times("\u00FC", 100),
       61,
       {Times("\u00FC", 80), Times("\u00FC", 80), Times("\u00FC", 80),
        Times("\u00FC", 60) + "cat" + Times("\u00FC", 16) + "\u25BA"}},
      {"a wide character that would reach column 80 starts the next row",
       "a" + Times(kWide, 100) + " cat",
       44,
       {"a" + Times(kWide, 39) + " ", Times(kWide, 40),
        Times(kWide, 21) + " cat" + std::string(34, ' '), Padded("", 80)}},
      {"a word that starts with a wide character has the arrow over its first column",
       "ab" + Times(kWide, 5) + "cat",
       11,
       {"ab" + Times(kWide, 5) + "cat" + std::string(65, ' '), Padded("", 80), Padded("", 80),
        Padded("", 80)},
       kWide + "cat"},
      {"a word that ends in the cell of the triangle moves the part on",
       Times("\u00FC", 317) + "cat" + Times("\u00FC", 10),
       78,
       {"\u25C4" + Times("\u00FC", 79), Times("\u00FC", 77) + "cat",
        Times("\u00FC", 10) + std::string(70, ' '), Padded("", 80)}},
      {"a word far on is on the part's second row, the first wide character under the triangle",
       Times(kWide, 200) + "cat" + Times(kWide, 10),
       1,
       {"\u25C4 " + Times(kWide, 39), "cat" + Times(kWide, 10) + std::string(57, ' '),
        Padded("", 80), Padded("", 80)}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Write("FIND.TXT", "x\n" + c.line + "\n");
    const std::vector<Snapshot> snaps = Run(c.word, "{Snap}");
    ASSERT_FALSE(snaps.empty());
    const Snapshot& s = snaps[0];
    EXPECT_EQ(s.Row(17), Padded("LINE # 2 ", 80));
    EXPECT_EQ(s.Row(18),
              Padded(std::string(static_cast<std::size_t>(c.arrow) - 1, ' ') + "\u2193", 82));
    for (int r = 19; r <= 22; ++r) {
      EXPECT_EQ(s.Row(r), c.rows[static_cast<std::size_t>(r - 19)]) << "row " << r;
    }
  }
}

struct OutOfKeys {};

// A console that hands out keys from a list and keeps every screen it shows: the one at each
// key wait, and the one of each frame (a Present right after PresentDue said yes). Whether a
// frame is due comes from `due`, asked with the number of the question (from 0). At the key
// wait numbered `scribble_at` it first fills rows 18 to 22 with '#', as if something else had
// drawn there, to show what the finds after it clear and erase.
class FrameConsole final : public Console {
 public:
  struct Shown {
    std::int64_t asked;  // the PresentDue question before a frame; -1 at a key wait
    std::vector<Cell> cells;
    int row, col;
    bool cursor;
    bool operator==(const Shown&) const = default;
  };

  FrameConsole(std::vector<Key> keys, std::function<bool(std::int64_t)> due,
               std::size_t scribble_at)
      : keys_(std::move(keys)), due_(std::move(due)), scribble_at_(scribble_at) {}

  std::vector<Shown> waits;
  std::vector<Shown> frames;

  void Present() override {
    if (due_now_) frames.push_back(Now(asked_ - 1));
    due_now_ = false;
  }
  bool PresentDue() override {
    due_now_ = due_(asked_++);
    return due_now_;
  }
  Key PollKey() override { return keys::kNone; }
  Key WaitKey() override {
    due_now_ = false;
    if (waits.size() == scribble_at_) {
      for (int r = 18; r <= 22; ++r) {
        screen_.Locate(r, 1);
        screen_.Print(std::string(kCols - (r == 22 ? 1 : 0), '#'));
      }
    }
    waits.push_back(Now(-1));
    if (next_ >= keys_.size()) throw OutOfKeys{};
    return keys_[next_++];
  }
  Key WaitKeyUntil(TimePoint) override { return WaitKey(); }
  void Tone(int, int) override {}
  TimePoint Now() override { return {}; }
  void Pause(std::chrono::milliseconds) override {}
  int RunShell() override { return 0; }
  bool IsMonochrome() override { return false; }
  void Finish() override {}

 private:
  Shown Now(std::int64_t asked) const {
    Shown s{asked, {}, screen_.row(), screen_.col(), screen_.cursor_visible()};
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kCols; ++c) s.cells.push_back(screen_.at(r, c));
    }
    return s;
  }

  std::vector<Key> keys_;
  std::size_t next_ = 0;
  std::function<bool(std::int64_t)> due_;
  std::int64_t asked_ = 0;
  bool due_now_ = false;
  std::size_t scribble_at_;
};

// Lines of every length around the rows the found line may take (none to past 4 rows), with
// the word anywhere in them, some several times, in the mode's line ends; in UTF-8 some with
// characters of two bytes and of two columns.
std::string SourceWithLongLines(std::mt19937& random, std::size_t lines, bool utf8) {
  static const std::string_view kPieces[] = {"cat", "a", "bb ", "c", "\t", "ca"};
  static const std::string_view kUtf8Pieces[] = {"\u00FC", "\u4E2D", "\u00E9t"};
  const std::string_view line_end = utf8 ? "\n" : "\r\n";
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    const std::size_t length = random() % 3 == 0 ? random() % 420 : random() % 90;
    std::string line;
    while (line.size() < length) {
      line += utf8 && random() % 4 == 0 ? kUtf8Pieces[random() % std::size(kUtf8Pieces)]
                                        : kPieces[random() % std::size(kPieces)];
    }
    text += line;
    text += line_end;
  }
  return text;
}

// Counting on its own draws only the finds a frame or a key wait shows; every screen shown
// must be the one that drawing every find gives. The source starts in the box's rows with a
// few finds stepped through, then C; frames come never, always (drawing every find), or now
// and then.
TEST_F(FindRun, CountingDrawsOnlyWhatIsShownAndShowsWhatDrawingEveryFindGives) {
  struct Mode {
    const char* label;
    bool linux_text;
  };
  for (const Mode& mode : {Mode{"PC", false}, Mode{"Linux, UTF-8", true}}) {
    std::optional<support::ScopedLinuxText> linux_text;
    if (mode.linux_text) linux_text.emplace();
    for (unsigned seed = 1; seed <= 6; ++seed) {
      SCOPED_TRACE(std::string(mode.label) + ", seed " + std::to_string(seed));
      std::mt19937 random(seed);
      Write("FIND.TXT", SourceWithLongLines(random, 400 + seed * 100, mode.linux_text));
      std::vector<Key> keys;
      for (const char c : std::string("FIND.TXT\rcat\r")) keys.push_back(keys::Char(c));
      for (unsigned step = 0; step < seed % 4; ++step) keys.push_back(keys::Char(' '));
      keys.push_back(keys::Char('C'));
      keys.push_back(keys::Char(' '));
      support::ScopedCurrentDir here(dir.path());
      auto run = [&](std::function<bool(std::int64_t)> due) {
        // Scribbled on at the key wait that takes C.
        auto console = std::make_unique<FrameConsole>(keys, std::move(due), keys.size() - 2);
        Program p(*console, RealFileSystem());
        RunFindWord(p);
        return console;
      };
      const auto every = run([](std::int64_t) { return true; });
      ASSERT_EQ(every->waits.size(), keys.size()) << "the finds are fewer than the steps";
      ASSERT_GT(every->frames.size(), 100u);
      const auto never = run([](std::int64_t) { return false; });
      EXPECT_TRUE(never->frames.empty());
      EXPECT_TRUE(never->waits == every->waits) << "a key wait shows another screen";
      const unsigned gap = 1 + seed * 3;
      const auto sometimes = run([gap](std::int64_t asked) { return asked % gap == 0; });
      EXPECT_TRUE(sometimes->waits == every->waits) << "a key wait shows another screen";
      ASSERT_EQ(sometimes->frames.size(), (every->frames.size() + gap - 1) / gap);
      for (const FrameConsole::Shown& frame : sometimes->frames) {
        const auto at = static_cast<std::size_t>(frame.asked);
        ASSERT_LT(at, every->frames.size());
        EXPECT_TRUE(frame == every->frames[at]) << "frame " << at << " differs";
      }
    }
  }
}

// A failing read of the source, after the file-type test, reaches the trap with find's own
// statement and leaves no file open.
TEST_F(FindRun, AFailingReadIsFindsOwn) {
  Write("FIND.TXT", "one\r\ntwo cat\r\nthree\r\n");
  support::ScopedCurrentDir here(dir.path());
  FailingFileSystem fs;
  fs.FailNthRead(ReadsBeforeTheWord() + 1, EIO);
  ScriptHarness h("FIND.TXT\ncat\n", fs);
  support::ExpectFailure([&] { h.Run([](Program& p) { RunFindWord(p); }); }, Statement::kFindRead,
                         ErrorNumberFromErrno(EIO));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// A read that fails while C counts finds the screen as drawing every find leaves it: the
// trap's notice goes over the last find read, not over the one C was pressed at.
TEST_F(FindRun, AFailingReadWhileCountingFindsTheLastFindDrawn) {
  std::string source;
  for (int i = 0; i < 400000; ++i) source += "cat\r\n";  // past the reader's first read
  Write("FIND.TXT", source);
  support::ScopedCurrentDir here(dir.path());
  FailingFileSystem fs;
  fs.FailNthRead(ReadsBeforeTheWord() + 2, EIO);
  ScriptHarness h("FIND.TXT\ncat\nC", fs);
  bool failed = false;
  h.RunTrapped(
      [](Program& p) { return RunFindWord(p); },
      [&](const Failure&) {
        failed = true;
        const std::string count_row = h.Text(15, 12, 60);
        const std::string line_row = h.Row(17);
        ASSERT_EQ(line_row.substr(0, 7), "LINE # ");
        const std::string number = line_row.substr(7, line_row.find(' ', 7) - 7);
        EXPECT_GT(std::stoll(number), 1000) << "the find C was pressed at is shown";
        const std::string counted = "So far, \"FELDOR\" has found the word " + number + " ";
        EXPECT_EQ(count_row.substr(0, counted.size()), counted) << "every line holds the word";
        EXPECT_EQ(h.Row(19), Padded("cat", 80));
      });
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace feldor
