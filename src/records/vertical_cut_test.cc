/*
 * Tests the vertical cut from both ends. The first half calls CutLines directly on generated files
 * and compares its output with a second, much simpler cut made on strings in memory, or, for mixed
 * line ends, with the output of CutLines itself on a source that forces it to go line by line. The
 * second half plays typed keys through the whole program and looks at screens, tones and the files
 * left in the directory. Both halves work in the test's temporary directory with relative names,
 * and need OUT.TXT to be gone before each cut, because the output is only created new.
 */
#include "records/vertical_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "menus/place_loop.h"
#include "shell/failure.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::ScriptHarness;
using support::Snapshot;

struct SectionSpan {
  float from;
  float to;
  std::string filling;
};

// Builds the table a run would have filled in from its screens. The typed texts stay empty, since
// CutLines works from the numbers alone. For a padding table, `left_cut` is set as well, but it is
// the separate `pad_records` argument of CutLines that selects padding.
SectionTable Table(const std::vector<SectionSpan>& spans, bool left_cut = false,
                   int pad_value = ' ') {
  SectionTable table;
  table.count = static_cast<int>(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    table.sections[i].from = spans[i].from;
    table.sections[i].to = spans[i].to;
    table.sections[i].filling = spans[i].filling;
  }
  table.LeftCutOnly = left_cut;
  table.PadValue = pad_value;
  return table;
}

// Rounds a half to the even neighbour under the default rounding mode, so 1.5 and 2.5 both give 2.
// It stands apart from the program's RoundHalfEven, so that a mistake there cannot hide in the
// expected text.
std::int64_t Nearest(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

// What the pass must write for lines that hold no line ends: each line cut straight from a
// string, NULs taken out first. Sets `stopped` when a line is too short for the last section.
std::string Expected(const std::vector<std::string>& lines, const SectionTable& table, bool pad,
                     bool& stopped) {
  std::string out;
  stopped = false;
  const Section& first = table.sections[0];
  for (std::string line : lines) {
    // NULs go before the length is taken, so they count neither for byte positions nor for the
    // too-short test.
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    const auto length = static_cast<std::int64_t>(line.size());
    if (pad) {
      const double record = first.to;
      // The padding is rounded on its own, and the record length again in the cut below. With a
      // record of 21.5, a line of 20 gets 1.5 rounded to 2 bytes and ends at 22, while a line of
      // 26 is cut to 22.
      if (static_cast<double>(length) < record) {
        line.append(static_cast<std::size_t>(Nearest(record - static_cast<double>(length))),
                    static_cast<char>(table.PadValue));
      }
      out += line.substr(0, static_cast<std::size_t>(Nearest(record))) + "\r\n";
    } else if (table.LeftCutOnly) {
      out += line.substr(0, static_cast<std::size_t>(Nearest(first.to))) + "\r\n";
    } else {
      // TO is compared unrounded: with a last TO of 6.6 a line of 6 bytes stops the pass. The
      // lines before it stay in the result, and nothing of the short line is added.
      if (static_cast<double>(length) < table.last().to) {
        stopped = true;
        return out;
      }
      for (int i = 0; i < table.count; ++i) {
        const Section& s = table.sections[static_cast<std::size_t>(i)];
        const std::int64_t from = Nearest(s.from) - 1;
        // The length is rounded from the unrounded difference, not from two rounded positions: 1.5
        // to 3.4 starts at byte 2 and takes 2.9, so 3 bytes, which are bytes 2 to 4.
        const std::int64_t count = Nearest(s.to - s.from + 1.0f);
        // A section that starts beyond the line adds nothing, and substr would throw for a start
        // past the end. Its filling is still written.
        if (from < length) {
          out += line.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
        }
        // The last section's filling is left out, as RunVerticalCut clears it before the cut.
        if (i + 1 < table.count) out += s.filling;
      }
      out += "\r\n";
    }
  }
  return out;
}

// Printable bytes that tell their place in the line apart.
std::string Text(std::size_t length, unsigned seed) {
  std::string text(length, ' ');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : text) {
    x = x * 1664525u + 1013904223u;
    // The top byte of x, modulo 94, gives the codes '!' to '~', so no space, NUL, CR or LF can
    // turn up and change where a line ends. The multiplications wrap in unsigned arithmetic, and
    // the same seed gives the same text.
    c = static_cast<char>('!' + (x >> 24) % 94);
  }
  return text;
}

class CutLinesTest : public support::TempDirTest {
 protected:
  // Cuts one source with each of the reader buffer sizes given. The expected text is worked out
  // once, as the buffer size must not show in the output or in how the pass ends.
  void Check(const std::vector<std::string>& lines, const SectionTable& table, bool pad,
             const std::vector<std::size_t>& buffers) {
    std::string source;
    for (const std::string& line : lines) source += line + "\r\n";
    Write("SRC.TXT", source);
    bool stopped = false;
    const std::string expected = Expected(lines, table, pad, stopped);
    for (std::size_t buffer : buffers) {
      SCOPED_TRACE("buffer " + std::to_string(buffer));
      support::ScopedCurrentDir cd(dir.path());
      std::remove("OUT.TXT");
      const CutEnd end = CutLines(RealFileSystem(), table, pad, "SRC.TXT", "OUT.TXT", buffer);
      EXPECT_EQ(end == CutEnd::kLineTooShort, stopped);
      const std::string got = Read("OUT.TXT");
      EXPECT_EQ(got.size(), expected.size());
      // A plain comparison inside EXPECT_TRUE keeps megabytes of text out of a failure message;
      // the sizes are compared separately to give a first hint.
      EXPECT_TRUE(got == expected) << "the output differs";
      EXPECT_TRUE(Read("SRC.TXT") == source);
    }
  }
};

TEST_F(CutLinesTest, SectionsLeftCutsAndPaddingOnShortAndLongerLines) {
  std::string with_nuls = Text(300, 1);
  // Takes out 43 of the 300 bytes, so 257 remain, one more than the 256 up to which SectionCut
  // puts a line together before writing it.
  for (std::size_t at = 0; at < with_nuls.size(); at += 7) with_nuls[at] = '\0';
  const std::vector<std::string> lines = {
      "0123456789ABCDEFGHIJKLMNOP",
      "abcdefghijklmnopqrstuvwxyz0123",
      Text(50000, 2),
      with_nuls,
      Text(40, 3),
      std::string(20, 'x'),
      Text(999, 4),
  };
  struct Case {
    const char* name;
    SectionTable table;
    bool pad = false;
  };
  // Some cases sit on a boundary. A last TO of 20 equals the length of the shortest line, which
  // must still be cut. A section from 15 to 100 gives only 12 bytes of the 26-byte line, then its
  // filling. A TO of 20.6 keeps 21 bytes. A record of 9000 needs 8974 pad bytes after the 26-byte
  // line: two blocks of 4096 and a rest of 782.
  const Case cases[] = {
      {"after and before", Table({{10, 20, ""}, {1, 5, ""}})},
      {"overlapping, one byte, out of order, fillings",
       Table({{3, 3, "<>"}, {1, 2, "*"}, {2, 9, "\t"}, {5, 9, ""}})},
      {"past the end of shorter lines", Table({{15, 100, "|"}, {1, 2, ""}})},
      {"wide sections", Table({{1, 200, "="}, {3, 300, "(8,46)"}, {1, 2, ""}})},
      // Around the sizes a short line's sections are copied in: 16, 32, 33 bytes.
      {"sections of 33, 32 and 16 bytes", Table({{1, 33, "|"}, {2, 33, "|"}, {3, 18, ""}})},
      {"rounded positions and lengths",
       Table({{1.5f, 3.4f, "-"}, {2.5f, 2.5f, "+"}, {4, 6.6f, ""}})},
      {"positions above 32767", Table({{40000, 40010, "/"}, {32767, 32768, ""}, {1, 3, ""}})},
      {"a last section that ends at byte 20", Table({{5, 30, "."}, {1, 20, ""}})},
      // A filling larger than the gathered block: no line can be put together in place.
      {"a filling of megabytes", Table({{1, 5, std::string(5u << 20, '-')}, {3, 8, ""}})},
      {"ten sections, the most there are", Table({{1, 1, "a"},
                                                  {2, 3, "b"},
                                                  {4, 6, "c"},
                                                  {7, 10, "d"},
                                                  {11, 15, "e"},
                                                  {16, 21, "f"},
                                                  {22, 28, "g"},
                                                  {29, 36, "h"},
                                                  {37, 45, "i"},
                                                  {46, 55, "j"}})},
      {"left cut", Table({{1, 20, ""}}, true)},
      {"left cut to a TO that rounds up", Table({{1, 20.6f, ""}}, true)},
      {"left cut above 32767", Table({{1, 40000, ""}}, true)},
      {"padded with periods", Table({{1, 45, ""}}, true, '.'), true},
      {"padded to a length with a fraction", Table({{1, 21.5f, ""}}, true, '#'), true},
      {"padded longer than a pad block", Table({{1, 9000, ""}}, true, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Even the shortest line, 20 bytes, is longer than the smallest buffer.
    Check(lines, c.table, c.pad, {16, 100, 4096, TextReader::kDefaultBuffer});
  }
}

TEST_F(CutLinesTest, ATooShortLineStopsThePassAndKeepsTheLinesBefore) {
  // With a last TO of 12, the 12-byte line is still cut, giving only bytes 10 to 12 for its first
  // section. The 11-byte line stops the pass, so the 30-byte line after it must not appear. In the
  // second check the last TO is 11 and all four lines get through, although the first section asks
  // for byte 29.
  const std::vector<std::string> lines = {Text(30, 5), Text(12, 6), Text(11, 7), Text(30, 8)};
  Check(lines, Table({{10, 20, ":"}, {1, 12, ""}}), false, {16, TextReader::kDefaultBuffer});
  // Only the last section's TO byte counts.
  Check(lines, Table({{1, 29, ""}, {2, 11, ""}}), false, {TextReader::kDefaultBuffer});
}

TEST_F(CutLinesTest, LinesOfMegabytesCutWithPartsFarIntoThem) {
  const std::vector<std::string> lines = {Text(3 << 20, 9), Text(70000, 10), Text(5 << 20, 11)};
  // The sections run backwards through the line, so bytes already passed are needed again. Two of
  // them straddle 1048576 and 65536. The 70000-byte line ends before the first two sections begin
  // and gives only their fillings there.
  Check(lines,
        Table({{2000000, 3000000, "|"}, {1048570, 1048590, "|"}, {65530, 65540, ""}, {1, 5, ""}}),
        false, {4096, TextReader::kDefaultBuffer});
  Check(lines, Table({{1, 2500000, ""}}, true), false, {TextReader::kDefaultBuffer});
  // The same record length pads the line of 3145728 bytes and cuts the one of 5242880.
  Check(lines, Table({{1, 4000000, ""}}, true, '.'), true, {TextReader::kDefaultBuffer});
}

// Random sources of lines of every length, some longer than the small buffers, and the bytes
// that make lines not plain (a lone CR or LF, NULs), with either line ends: cutting plain
// blocks must give what cutting one line at a time gives, up to the same too-short line. That
// cut is made by a NUL before every line end, which the reader drops but which makes no line
// plain.
TEST_F(CutLinesTest, PlainBlocksGiveWhatLineByLineGives) {
  std::mt19937 random(1020);
  const std::string ends[] = {"\r\n", "\r\n", "\r\n", "\r\n", "\n", "\r"};
  const SectionTable tables[] = {
      Table({{10, 20, ""}, {1, 5, ""}}),
      Table({{3, 3, "<>"}, {30, 300, "(3,46)"}, {1, 2, ""}}),
      Table({{1, 20, ""}}, true),
      Table({{1, 500, ""}}, true),
  };
  support::ScopedCurrentDir cd(dir.path());
  for (int n = 0; n < 40; ++n) {
    std::string source;
    std::string line_by_line_source;
    const int lines = 1 + static_cast<int>(random() % 300);
    // Most sources have a line too short for the sections somewhere.
    const std::size_t shortest = n % 4 == 0 ? 5 : 20;
    for (int i = 0; i < lines; ++i) {
      // Even-numbered sources add up to 99 bytes to the shortest length, odd ones up to 699, so
      // lines fall on both sides of the 256 bytes that are put together in place.
      std::string line =
          Text(shortest + random() % (n % 2 == 0 ? 100 : 700), static_cast<unsigned>(random()));
      if (random() % 50 == 0) line.insert(line.size() / 2, 1, '\0');
      const std::string& end = ends[random() % std::size(ends)];
      source += line + end;
      line_by_line_source += line + '\0' + end;
    }
    for (const LineEnds line_ends : {LineEnds::kPc, LineEnds::kUnix}) {
      SetLineEnds(line_ends);
      for (std::size_t t = 0; t < std::size(tables); ++t) {
        SCOPED_TRACE("source " + std::to_string(n) + (line_ends == LineEnds::kUnix ? " unix" : "") +
                     ", table " + std::to_string(t));
        std::remove("OUT.TXT");
        Write("SRC.TXT", line_by_line_source);
        // This first cut is the reference; its text is read into memory before the loop below
        // removes the file.
        const CutEnd line_by_line_end = CutLines(RealFileSystem(), tables[t], false, "SRC.TXT",
                                                 "OUT.TXT", TextReader::kDefaultBuffer);
        const std::string line_by_line = Read("OUT.TXT");
        Write("SRC.TXT", source);
        for (std::size_t buffer : {16u, 64u, 333u, 1u << 20}) {
          std::remove("OUT.TXT");
          EXPECT_EQ(CutLines(RealFileSystem(), tables[t], false, "SRC.TXT", "OUT.TXT", buffer),
                    line_by_line_end)
              << "buffer " << buffer;
          EXPECT_TRUE(Read("OUT.TXT") == line_by_line) << "buffer " << buffer;
        }
      }
      // The setting outlasts the call, so it is put back for the tests that follow. The checks
      // inside the loop are EXPECT and not ASSERT, since an early return would skip this line.
      SetLineEnds(LineEnds::kPc);
    }
  }
}

// The whole program in the test's directory: the pause snapshots and the one taken at the end.
class VerticalCutRun : public support::TempDirTest {
 protected:
  // The two records are 36 and 26 bytes long. The second file is there to be refused as binary.
  void SetUp() override {
    Write("REC.TXT", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nabcdefghijklmnopqrstuvwxyz\r\n");
    Write("BIN.DAT", std::string(10, '\xE9') + "\r\n");
  }

  std::vector<Snapshot> Play(const std::string& keys, FileSystem& fs = RealFileSystem()) {
    support::ScopedCurrentDir cd(dir.path());
    ScriptHarness h(keys, fs, {.pause_snaps = true});
    // The program is expected to be still running when the keys are used up, so Run must return
    // false. The snapshot taken next is then the screen the run was left on, and the tests read it
    // as the last one.
    EXPECT_FALSE(h.Run([](Program& p) { RunProgram(p); })) << "the program ended";
    h.Snap();
    return h.Snapshots();
  }
};

TEST_F(VerticalCutRun, NoticesWithTheirPlacesTonesAndWhereTheRunGoesOn) {
  const std::string kEntryError = "ERROR in entry,  a byte cannot be SMALLER than 1";
  const std::string kExists = "File already exists - choose another name";
  struct Case {
    const char* name;
    std::string keys;
    int row;
    int col;
    std::string text;
    std::string tones;
    int then_row;  // the screen afterwards: this row from column `then_col`
    int then_col;
    std::string then;
  };
  // The first key picks the menu entry and the rest answers the prompts: "VREC.TXT" is V and then
  // the name REC.TXT. The entry error appears at row section count + 9, hence 11, 10 and 12 in the
  // first three cases. The pair -5 and -2 is in order, so it is refused for rounding below 1 and
  // not for ending before it begins.
  const Case cases[] = {
      {"FROM above TO", "VREC.TXT\n2\n1\n3\n8\n5\n", 11, 17, kEntryError, "3000/3", 8, 12,
       "Enter Filename TO BE CUT UP: "},
      {"FROM rounds to 0", "VREC.TXT\n1\n0.4\n5\n", 10, 17, kEntryError, "3000/3", 8, 12,
       "Enter Filename TO BE CUT UP: "},
      {"both below 1", "VREC.TXT\n3\n1\n2\n-5\n-2\n", 12, 17, kEntryError, "3000/3", 8, 12,
       "Enter Filename TO BE CUT UP: "},
      {"too many sections", "VREC.TXT\n11\n", 12, 22, "Maximum of 10 at a time, please", "3000/2",
       10, 12, "How many sections to cut out? __     "},
      {"missing source", "VNONE.TXT\n", 20, 30, "FILENAME ERROR...", "3000/2", 19, 20,
       "V = Vertical cuts from ASCII files"},
      {"binary source", "VBIN.DAT\n", 12, 25, "CANNOT WORK WITH a BINARY FILE...", "3000/2", 19, 20,
       "V = Vertical cuts from ASCII files"},
      {"output exists", "VREC.TXT\n1\n2\n3\nREC.TXT\n", 22, 19, kExists, "2000/2", 11, 18,
       "Enter Filename to CREATE:" + std::string(32, ' ')},
      {"output that cannot be made", "VREC.TXT\n1\n2\n3\nNODIR/OUT.TXT\n\n", 20, 30,
       "FILENAME ERROR...", "3000/2", 19, 20, "V = Vertical cuts from ASCII files"},
      {"padding: missing source", "PNONE.TXT\n", 20, 30, "FILENAME ERROR...", "3000/2", 20, 20,
       "P = PAD records with a Character on the right"},
      {"padding: output exists", "PREC.TXT\n10\n*\nREC.TXT\n", 22, 19, kExists, "2000/2", 19, 12,
       "Enter Filename to CREATE:" + std::string(34, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Snapshot> snaps = Play(c.keys);
    ASSERT_NE(support::ExpectNotice(snaps, c.row, c.col, c.text, c.tones), nullptr);
    EXPECT_EQ(snaps.back().Text(c.then_row, c.then_col, static_cast<int>(c.then.size())), c.then)
        << snaps.back().Picture();
    // The listing is compared whole, so an output file created before the refusal would be
    // noticed.
    EXPECT_EQ(support::ListFiles(dir.path()), (std::vector<std::string>{"BIN.DAT", "REC.TXT"}));
  }
}

TEST_F(VerticalCutRun, RefusalsWithoutANoticeSoundTheirToneOnly) {
  struct Case {
    const char* name;
    std::string keys;
    int then_row;
    int then_col;
    std::string then;
  };
  const Case cases[] = {
      {"a filling that cannot be built", "VREC.TXT\n2\n1\n5\n9\n12\nOUT.TXT\n(32768,65)\n", 19, 20,
       "V = Vertical cuts from ASCII files"},
      {"an example line too wide", "VREC.TXT\n2\n1\n5\n1\n32768\nOUT.TXT\n\n", 19, 20,
       "V = Vertical cuts from ASCII files"},
      {"a record length above 2000", "PREC.TXT\n2001\n", 7, 12, "Enter Filename TO BE PADDED: "},
      {"a record length of 0", "PREC.TXT\n0\n", 7, 12, "Enter Filename TO BE PADDED: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Snapshot> snaps = Play(c.keys);
    // No pause may occur in the whole run, while the tone below shows that the input was refused
    // and not just ignored.
    for (const Snapshot& s : snaps) EXPECT_FALSE(s.pause) << s.Picture();
    EXPECT_EQ(snaps.back().tones, "3000/2");
    EXPECT_EQ(snaps.back().Text(c.then_row, c.then_col, static_cast<int>(c.then.size())), c.then)
        << snaps.back().Picture();
    EXPECT_EQ(support::ListFiles(dir.path()), (std::vector<std::string>{"BIN.DAT", "REC.TXT"}));
  }
}

TEST_F(VerticalCutRun, AnExampleLineOfTheLongestTextIsShown) {
  const std::vector<Snapshot> snaps = Play("VREC.TXT\n2\n1\n5\n1\n32767\nOUT.TXT\n\n");
  const Snapshot& last = snaps.back();
  EXPECT_EQ(last.tones, "-");
  // 32767 = 409 * 80 + 47: the example's last row holds 47 letters.
  EXPECT_EQ(last.Text(21, 1, 80), std::string(80, 'Z'));
  // Reads one column more than the 47 letters, so a row that runs on too far fails too.
  EXPECT_EQ(last.Text(22, 1, 48), std::string(47, 'Z') + " ");
  EXPECT_EQ(last.Text(24, 1, 29), "Is this what you want (Y/n)? ") << last.Picture();
}

// The example is as wide as the section will be: its length rounded, 5.6 bytes as 6.
TEST_F(VerticalCutRun, AnExampleLineIsAsWideAsTheRoundedSection) {
  const Snapshot last = Play("VREC.TXT\n2\n1\n5\n1\n5.6\nOUT.TXT\n\n").back();
  EXPECT_EQ(last.Text(12, 1, 7), "ZZZZZZ ") << last.Picture();
  EXPECT_EQ(last.Text(14, 1, 29), "Is this what you want (Y/n)? ");
}

// An empty FROM or TO starts the cut again at once, with no notice and no tone.
TEST_F(VerticalCutRun, AnEmptyByteNumberStartsAgainQuietly) {
  // The first keys leave FROM empty, the second give FROM as 2 and leave TO empty.
  for (const char* keys : {"VREC.TXT\n1\n\n", "VREC.TXT\n1\n2\n\n"}) {
    SCOPED_TRACE(keys);
    const std::vector<Snapshot> snaps = Play(keys);
    for (const Snapshot& s : snaps) EXPECT_FALSE(s.pause) << s.Picture();
    EXPECT_EQ(snaps.back().tones, "-");
    EXPECT_EQ(snaps.back().Text(8, 12, 29), "Enter Filename TO BE CUT UP: ")
        << snaps.back().Picture();
  }
}

TEST_F(VerticalCutRun, AFromAndToThatRoundToOneAreAccepted) {
  // Both 0.6 round to 1. The prompt for the output name, at row section count + 10, shows that the
  // entry was accepted.
  const std::vector<Snapshot> snaps = Play("VREC.TXT\n1\n0.6\n0.6\n");
  for (const Snapshot& s : snaps) EXPECT_FALSE(s.pause) << s.Picture();
  EXPECT_EQ(snaps.back().Text(11, 18, 26), "Enter Filename to CREATE: ");
}

TEST_F(VerticalCutRun, AFullDiskMidPassKeepsEveryByteWritten) {
  std::string source;
  for (int i = 0; i < 40000; ++i) {
    // Starting at 100000 keeps the number at six digits for all 40000 records, so they have one
    // length and the number stays in bytes 8 to 13.
    source += "record " + std::to_string(100000 + i) + " of a fixed layout text\r\n";
  }
  Write("SRC.TXT", source);
  struct Case {
    const char* name;
    std::string keys;
    SectionTable table;
    bool pad;
  };
  // Each table repeats by hand what its keys enter, so the two must be changed together.
  const Case cases[] = {
      {"sections", "VSRC.TXT\n2\n8\n13\n1\n6\nOUT.TXT\n|\n\n", Table({{8, 13, "|"}, {1, 6, ""}}),
       false},
      {"left cut", "VSRC.TXT\n1\n1\n20\nOUT.TXT\nn", Table({{1, 20, ""}}, true), false},
      {"padding", "PSRC.TXT\n60\n.\nOUT.TXT\n", Table({{1, 60, ""}}, true, '.'), true},
  };
  std::vector<std::string> lines;
  // Relies on every record ending in CR LF; without one at the end, find would return npos and
  // `at` would wrap.
  for (std::size_t at = 0; at < source.size();) {
    const std::size_t end = source.find("\r\n", at);
    lines.push_back(source.substr(at, end - at));
    at = end + 2;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool stopped = false;
    const std::string expected = Expected(lines, c.table, c.pad, stopped);
    // Makes sure the disk fills before the pass is over. The smallest output is that of the
    // sections: 15 bytes for each of 40000 records, 600000 in all.
    ASSERT_GT(expected.size(), 560000u);
    FailingFileSystem fs;
    // For the sections the limit falls exactly between records, 37037 times 15. The left cut, at
    // 22 bytes a record, breaks off 11 bytes into one, and the padding, at 62, breaks off 35 bytes
    // in.
    fs.FailWritesAfterBytes(555555);
    const std::vector<Snapshot> snaps = Play(c.keys, fs);
    ASSERT_NE(support::ExpectNotice(snaps, 23, 26, "DISK is FULL.  Use New Disk", "3000/2"),
              nullptr);
    EXPECT_EQ(snaps.back().Text(19, 20, 34), "V = Vertical cuts from ASCII files");
    EXPECT_TRUE(Read("OUT.TXT") == expected.substr(0, 555555)) << "the output differs";
    EXPECT_TRUE(Read("SRC.TXT") == source);
    EXPECT_EQ(fs.open_descriptors(), 0);
    // Without this the next case would be told that OUT.TXT already exists.
    std::remove(Path("OUT.TXT").c_str());
  }
}

}  // namespace
}  // namespace feldor
