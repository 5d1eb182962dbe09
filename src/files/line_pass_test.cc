/*
 * Checks the passes over text lines, the helpers that walk plain lines, and the numbered output
 * files. The tests write small sources into a temporary directory, run a pass over them and
 * compare the bytes that come out. Small buffers make lines cross buffer ends, and
 * FailingFileSystem stands in for a full disk. The transforms here are a function and lambdas with
 * no Plain member, so LinePass and StepPass take their line-at-a-time branches; plain runs are
 * covered by the ForEachPlainLine and ForEachLine tests.
 */
#include "files/line_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "files/numbered_outputs.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using S = Statement;

PassSource Source(const std::string& name, std::size_t buffer = TextReader::kDefaultBuffer) {
  return {name, S::kVerticalCutOpen, S::kCutReadLine, buffer};
}
PassOutput Output(const std::string& name, std::size_t buffer = TextWriter::kDefaultBuffer) {
  // The mode is kAppend, so a test that runs several cases gives each its own output name.
  return {name, TextWriter::Mode::kAppend, S::kVerticalCutOpen, S::kCutWritePiece,
          S::kCutClosePiece, buffer};
}

// Each line written back reversed: a transform that uses the whole of every line.
bool Reverse(TextReader& in, const TextLine& line, TextWriter& out) {
  std::string text;
  // A line longer than the buffer comes in several chunks; returning false asks for the next one,
  // so `text` ends up with the whole line.
  in.VisitLine(line, 0, [&text](std::string_view chunk) {
    text += chunk;
    return false;
  });
  out.WriteLine(std::string(text.rbegin(), text.rend()));
  return true;
}

TEST(LinePass, HandsEveryLineToTheTransformAtEveryBufferSize) {
  support::TempDir dir;
  // Lines longer than the smallest buffers, an empty one, and a last line without a line end.
  support::WriteFile(dir / "IN", "abc\r\n\r\nlonger line here\r\nend");
  // With 3 bytes even "abc" and its line end do not fit at once; the last size holds the whole
  // file.
  for (std::size_t buffer : {3u, 4u, 7u, 64u, 1u << 20}) {
    SCOPED_TRACE(buffer);
    const std::string out = dir / ("OUT" + std::to_string(buffer));
    LinePass(RealFileSystem(), Source(dir / "IN", buffer), Output(out, buffer), Reverse);
    // The source's last line has no line end, but WriteLine gives it one, so "end" comes out as
    // "dne" with CR LF.
    EXPECT_EQ(support::ReadFile(out), "cba\r\n\r\nereh enil regnol\r\ndne\r\n");
  }
}

TEST(LinePass, ATransformThatSaysStopEndsThePassWithWhatItWrote) {
  support::TempDir dir;
  support::WriteFile(dir / "IN", "1\r\n2\r\nSTOP\r\n4\r\n");
  LinePass(RealFileSystem(), Source(dir / "IN"), Output(dir / "OUT"),
           [](TextReader&, const TextLine& line, TextWriter& out) {
             // Stopping before the write keeps STOP itself out of the output, and the line "4" is
             // never handed over.
             if (line.head == "STOP") return false;
             out.WriteLine(line.head);
             return true;
           });
  EXPECT_EQ(support::ReadFile(dir / "OUT"), "1\r\n2\r\n");
}

TEST(LinePass, AFullDiskKeepsEveryByteWrittenBeforeItAndLeavesTheSourceAlone) {
  support::TempDir dir;
  std::string source;
  // The lines take 8, 9 or 10 bytes by the digits of their number: 80 + 810 + 1000 = 1890 bytes,
  // more than the largest budget below, so every budget runs out.
  for (int i = 0; i < 200; ++i) source += "line " + std::to_string(i) + "\r\n";
  support::WriteFile(dir / "IN", source);
  for (std::int64_t budget : {0, 1, 5, 100, 1000}) {
    SCOPED_TRACE(budget);
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(budget);
    const std::string out = dir / ("OUT" + std::to_string(budget));
    try {
      LinePass(fs, Source(dir / "IN"), Output(out, 16),
               [](TextReader& in, const TextLine& line, TextWriter& w) {
                 in.CopyLine(line, w);
                 return true;
               });
      // Reached only if LinePass returns normally, which would mean the failure was lost on its
      // way out.
      ADD_FAILURE() << "the full disk was not reported";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, S::kCutWritePiece);
      EXPECT_EQ(f.error, errors::kDiskFull);
    }
    // The cut may fall inside a line: a budget of 5 leaves just "line " in the file.
    EXPECT_EQ(support::ReadFile(out), source.substr(0, static_cast<std::size_t>(budget)));
    // The failure has left LinePass by now, so its reader and writer must have closed their files
    // while it passed through.
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
  EXPECT_EQ(support::ReadFile(dir / "IN"), source);
}

TEST(ForEachPlainLine, GivesEveryLineWithAndWithoutItsEndAcrossMaskBlocks) {
  // Lines of every length from 0 to 150 put the line ends at every place of the 64-byte blocks;
  // some end with a lone LF, as plain lines may where a LF ends a line.
  std::string block;
  std::vector<std::string> lines, with_ends;
  for (int n = 0; n <= 150; ++n) {
    // The letter changes with the length, so a line cut at the wrong place or given out of order
    // shows up in the comparison.
    std::string line(static_cast<std::size_t>(n), static_cast<char>('a' + n % 26));
    // Lengths 3, 10, 17 and so on up to 150 get the lone LF, so both kinds of line end occur in
    // one block.
    const std::string end = n % 7 == 3 ? "\n" : "\r\n";
    lines.push_back(line);
    with_ends.push_back(line + end);
    block += line + end;
  }
  std::vector<std::string> seen, seen_with_ends;
  ForEachPlainLine(block, [&](std::string_view line, std::string_view with_end) {
    seen.emplace_back(line);
    seen_with_ends.emplace_back(with_end);
  });
  EXPECT_EQ(seen, lines);
  EXPECT_EQ(seen_with_ends, with_ends);
}

TEST(ForEachLine, PlainRunsAndOtherLinesTogetherAreEveryLineInOrder) {
  support::TempDir dir;
  // NULs, a LF inside a line and a last line without an end are not plain.
  const char kSource[] = "one\r\ntwo\r\nth\0ree\r\nfo\nur\r\nfive\r\nsix";
  // The explicit size keeps the NUL inside "th\0ree", where a plain C string would stop; the 1
  // taken off is the literal's closing NUL.
  support::WriteFile(dir / "IN", std::string(kSource, sizeof kSource - 1));
  for (std::size_t buffer : {4u, 16u, 1u << 20}) {
    SCOPED_TRACE(buffer);
    TextReader in(RealFileSystem(), dir / "IN", S::kCutOpenSource, S::kCutReadLine, buffer);
    std::string seen;
    ForEachLine(
        in, [&](std::string_view line, std::string_view) { seen += std::string(line) + "|"; },
        [&](TextReader& reader, const TextLine& line) {
          // VisitLine leaves the NUL out, so "th\0ree" is seen as "three", while the LF inside
          // "fo\nur" stays.
          reader.VisitLine(line, 0, [&](std::string_view chunk) {
            seen += chunk;
            return false;
          });
          // The bar goes in after the last chunk, not after each, so a line that came in pieces
          // still counts once.
          seen += "|";
        });
    EXPECT_EQ(seen, "one|two|three|fo\nur|five|six|");
  }
}

TEST(ReadPass, VisitsLinesInOrderWithoutAnOutput) {
  support::TempDir dir;
  support::WriteFile(dir / "IN", "a\r\nbb\r\nccc");
  std::string seen;
  ReadPass(RealFileSystem(), Source(dir / "IN", 2), [&](TextReader&, const TextLine& line) {
    // The length leaves out the line end and covers the whole line, even "ccc", which is longer
    // than the buffer of 2 asked for.
    seen += std::to_string(line.length);
    return true;
  });
  EXPECT_EQ(seen, "123");
}

TEST(StepPass, StopsWithTheShorterSource) {
  support::TempDir dir;
  struct Case {
    std::string left, right, glued;
  };
  // The pass ends as soon as either side has no line left: in the second case B and C find no
  // partner and are dropped, and an empty left source gives an empty output.
  const Case cases[] = {
      {"ANN\r\nBOB\r\n", "555-1234\r\n555-9876\r\n", "ANN-555-1234\r\nBOB-555-9876\r\n"},
      {"A\r\nB\r\nC\r\n", "1\r\n", "A-1\r\n"},
      {"A\r\n", "1\r\n2\r\n3\r\n", "A-1\r\n"},
      {"", "1\r\n", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string tag = std::to_string(++n);
    support::WriteFile(dir / ("L" + tag), c.left);
    support::WriteFile(dir / ("R" + tag), c.right);
    StepPass(RealFileSystem(), Source(dir / ("L" + tag)), Source(dir / ("R" + tag)),
             Output(dir / ("G" + tag)),
             [](TextReader&, const TextLine& l, TextReader&, const TextLine& r, TextWriter& out) {
               // `head` gives the whole of these short lines; a transform for lines of any length
               // goes through the reader, as Reverse does.
               out.Write(l.head);
               out.Write("-");
               out.WriteLine(r.head);
               return true;
             });
    EXPECT_EQ(support::ReadFile(dir / ("G" + tag)), c.glued) << tag;
  }
}

TEST(NumberedOutputs, StopsAtATakenNameWithTheNoticeAndKeepsTheFilesBefore) {
  support::TempDir dir;
  // The third name is taken beforehand, so the first two calls of Next succeed and the third must
  // refuse.
  support::WriteFile(dir / "DATA.3", "keep me");
  support::ScriptHarness h("", {.pause_snaps = true});
  Program& p = h.program();
  NumberedOutputs outputs(p, dir / "DATA.", {S::kFieldSplitOpen, S::kCutWritePiece, S::kCutClosePiece},
                          {15, 12, "That Filespec cannot be used because it already exists",
                           {.tone = {2000, 2}}});
  int made = 0;
  while (outputs.Next()) {
    outputs.out().WriteLine("file " + std::to_string(outputs.number()));
    ++made;
  }
  EXPECT_EQ(made, 2);
  // After the refusal no output is open, so out() has nothing to write to.
  EXPECT_FALSE(outputs.open());
  EXPECT_EQ(support::ReadFile(dir / "DATA.1"), "file 1\r\n");
  EXPECT_EQ(support::ReadFile(dir / "DATA.2"), "file 2\r\n");
  EXPECT_EQ(support::ReadFile(dir / "DATA.3"), "keep me");
  // The numbering ends at the taken name; it does not skip to the next free one.
  EXPECT_FALSE(support::FileExists(dir / "DATA.4"));
  auto snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 1u);  // the pause of the notice
  // The notice is 54 characters long and is read back from the row and column given to
  // NumberedOutputs above.
  EXPECT_EQ(snaps[0].Text(15, 12, 54), "That Filespec cannot be used because it already exists");
  EXPECT_EQ(snaps[0].tones, "2000/2");
}

TEST(NumberedOutputs, ADirectoryUnderTheNameIsTakenToo) {
  support::TempDir dir;
  // Nothing can be written to a directory, yet its name must count as taken just as a file's does.
  ASSERT_EQ(mkdir((dir / "X.1").c_str(), 0755), 0);
  support::ScriptHarness h("");
  NumberedOutputs outputs(h.program(), dir / "X.",
                          {S::kFieldSplitOpen, S::kCutWritePiece, S::kCutClosePiece},
                          {15, 12, "taken"});
  EXPECT_FALSE(outputs.Next());
  // The number stays at 0 because no file was made; the first one made would be 1.
  EXPECT_EQ(outputs.number(), 0);
}

}  // namespace
}  // namespace feldor
