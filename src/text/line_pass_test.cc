#include "text/line_pass.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/failing_file_system.h"
#include "support/line_ends.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using S = Statement;
using support::Ended;

// The passes run with each of the program's line ends.
class LinePasses : public support::EachLineEnds {};

PassSource Source(const std::string& name, std::size_t buffer = TextReader::kDefaultBuffer) {
  return {name, S::kVerticalCutOpen, S::kCutReadLine, buffer};
}
PassOutput Output(const std::string& name, std::size_t buffer = TextWriter::kDefaultBuffer) {
  return {
      name,  S::kVerticalCutOpen, S::kCutWritePiece, S::kCutClosePiece, TextWriter::Mode::kAppend,
      buffer};
}

// Each line written back reversed: a transform that uses the whole of every line.
bool Reverse(TextReader& in, const TextLine& line, TextWriter& out) {
  std::string text;
  in.VisitLine(line, 0, [&text](std::string_view chunk) {
    text += chunk;
    return false;
  });
  out.WriteLine(std::string(text.rbegin(), text.rend()));
  return true;
}

TEST_P(LinePasses, HandEveryLineToTheTransformAtEveryBufferSize) {
  support::TempDir dir;
  // Lines longer than the smallest buffers, an empty one, and a last line without a line end.
  support::WriteFile(dir / "IN", Ended("abc\r\n\r\nlonger line here\r\nend"));
  for (std::size_t buffer : {3u, 4u, 7u, 64u, 1u << 20}) {
    SCOPED_TRACE(buffer);
    const std::string out = dir / ("OUT" + std::to_string(buffer));
    LinePass(RealFileSystem(), Source(dir / "IN", buffer), Output(out, buffer), Reverse);
    EXPECT_EQ(support::ReadFile(out), Ended("cba\r\n\r\nereh enil regnol\r\ndne\r\n"));
  }
}

TEST_P(LinePasses, ATransformThatSaysStopEndsThePassWithWhatItWrote) {
  support::TempDir dir;
  support::WriteFile(dir / "IN", Ended("1\r\n2\r\nSTOP\r\n4\r\n"));
  LinePass(RealFileSystem(), Source(dir / "IN"), Output(dir / "OUT"),
           [](TextReader&, const TextLine& line, TextWriter& out) {
             if (line.head == "STOP") return false;
             out.WriteLine(line.head);
             return true;
           });
  EXPECT_EQ(support::ReadFile(dir / "OUT"), Ended("1\r\n2\r\n"));
}

TEST_P(LinePasses, AFullDiskKeepsEveryByteWrittenBeforeItAndLeavesTheSourceAlone) {
  support::TempDir dir;
  std::string source;
  for (int i = 0; i < 200; ++i) source += "line " + std::to_string(i) + Ended("\r\n");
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
      ADD_FAILURE() << "the full disk was not reported";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, S::kCutWritePiece);
      EXPECT_EQ(f.error, errors::kDiskFull);
    }
    EXPECT_EQ(support::ReadFile(out), source.substr(0, static_cast<std::size_t>(budget)));
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
  EXPECT_EQ(support::ReadFile(dir / "IN"), source);
}

TEST(CountLineFeeds, CountsEveryLfAtEveryAlignmentAndNothingElse) {
  struct Case {
    const char* label;
    std::string bytes;
  };
  std::string spread(70000, 'x');
  for (std::size_t i = 3; i < spread.size(); i += 7) spread[i] = '\n';
  std::string mixed;
  for (int i = 0; i < 300; ++i) mixed += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "ab\n" : "\r\r";
  const Case kCases[] = {
      {"empty", ""},
      {"fewer than 64 bytes", "a\nb\r\n"},
      {"63", std::string(63, '\n')},
      {"64", std::string(64, '\n')},
      {"65", std::string(65, '\n')},
      {"more LFs than a byte counts at each place of a 16-byte row", std::string(9000, '\n')},
      {"CRs are not counted", std::string(140, '\r')},
      {"spread out", spread},
      {"CR LF, LF and CR mixed", mixed},
  };
  for (const Case& c : kCases) {
    // From every alignment of the 64-byte masks, and cut short of the end.
    for (std::size_t skip = 0; skip < std::min<std::size_t>(c.bytes.size() + 1, 70); ++skip) {
      const std::string_view tail = std::string_view(c.bytes).substr(skip);
      for (const std::string_view part : {tail, tail.substr(0, tail.size() / 2)}) {
        EXPECT_EQ(CountLineFeeds(part),
                  static_cast<std::int64_t>(std::count(part.begin(), part.end(), '\n')))
            << c.label << ", from " << skip << ", " << part.size() << " bytes";
      }
    }
  }
}

TEST(ForEachPlainLine, GivesEveryLineWithAndWithoutItsEndAcrossMaskBlocks) {
  // Lines of every length from 0 to 150 put the line ends at every place of the 64-byte blocks;
  // some end with a lone LF, as plain lines may where a LF ends a line.
  std::string block;
  std::vector<std::string> lines, with_ends;
  for (int n = 0; n <= 150; ++n) {
    std::string line(static_cast<std::size_t>(n), static_cast<char>('a' + n % 26));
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

TEST_P(LinePasses, ForEachLineGivesPlainRunsAndOtherLinesTogetherInOrder) {
  support::TempDir dir;
  // NULs, a LF inside a line and a last line without an end are not plain.
  const char kSource[] = "one\r\ntwo\r\nth\0ree\r\nfo\nur\r\nfive\r\nsix";
  support::WriteFile(dir / "IN", std::string(kSource, sizeof kSource - 1));
  for (std::size_t buffer : {4u, 16u, 1u << 20}) {
    SCOPED_TRACE(buffer);
    TextReader in(RealFileSystem(), dir / "IN", S::kCutOpenSource, S::kCutReadLine, buffer);
    std::string seen;
    ForEachLine(
        in, [&](std::string_view line, std::string_view) { seen += std::string(line) + "|"; },
        [&](TextReader& reader, const TextLine& line) {
          reader.VisitLine(line, 0, [&](std::string_view chunk) {
            seen += chunk;
            return false;
          });
          seen += "|";
        });
    // By the PC's rules a lone LF is data; by Unix's it ends a line.
    EXPECT_EQ(seen, Unix() ? "one|two|three|fo|ur|five|six|" : "one|two|three|fo\nur|five|six|");
  }
}

TEST_P(LinePasses, StepPassStopsWithTheShorterSource) {
  support::TempDir dir;
  struct Case {
    std::string left, right, glued;
  };
  const Case cases[] = {
      {"ANN\r\nBOB\r\n", "555-1234\r\n555-9876\r\n", "ANN-555-1234\r\nBOB-555-9876\r\n"},
      {"A\r\nB\r\nC\r\n", "1\r\n", "A-1\r\n"},
      {"A\r\n", "1\r\n2\r\n3\r\n", "A-1\r\n"},
      {"", "1\r\n", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string tag = std::to_string(++n);
    support::WriteFile(dir / ("L" + tag), Ended(c.left));
    support::WriteFile(dir / ("R" + tag), Ended(c.right));
    StepPass(RealFileSystem(), Source(dir / ("L" + tag)), Source(dir / ("R" + tag)),
             Output(dir / ("G" + tag)),
             [](TextReader&, const TextLine& l, TextReader&, const TextLine& r, TextWriter& out) {
               out.Write(l.head);
               out.Write("-");
               out.WriteLine(r.head);
               return true;
             });
    EXPECT_EQ(support::ReadFile(dir / ("G" + tag)), Ended(c.glued)) << tag;
  }
}

// Sources of short lines with the bytes that make lines not plain: a lone CR or LF, NULs, a
// 26 that ends the file, lines longer than the smaller buffers, no line end at the end.
std::vector<std::string> OddSources() {
  std::mt19937 random(7);
  std::vector<std::string> sources = {"", "\r\n", "a", "a\r\nb\r\n", "\r\r\n\n\r\n"};
  const std::string pieces[] = {"\r\n", "\r\n", "\r\n", "a",  "bc",
                                " ",    "\r",   "\n",   "\0", std::string(150, 'L')};
  for (int n = 0; n < 40; ++n) {
    std::string source;
    const int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) source += pieces[random() % std::size(pieces)];
    if (n % 7 == 3) source += "\x1A" + std::string("after the end\r\n");
    sources.push_back(source);
  }
  return sources;
}

std::string WholeLine(TextReader& in, const TextLine& line) {
  std::string text;
  in.VisitLine(line, 0, [&text](std::string_view chunk) {
    text += chunk;
    return false;
  });
  return text;
}

// Each line and a "#" after it, a line at a time, or a plain block at a time as well.
bool Marked(TextReader& in, const TextLine& line, TextWriter& out) {
  out.WriteLine(WholeLine(in, line) + "#");
  return true;
}
struct MarkedInBlocks {
  bool operator()(TextReader& in, const TextLine& line, TextWriter& out) {
    return Marked(in, line, out);
  }
  bool Plain(std::string_view lines, TextWriter& out) {
    PlainLines walk(lines);
    std::string_view text;
    const char* next = nullptr;
    while (walk.Next(text, next)) {
      out.Write(text);
      out.Write("#");
      out.Write(
          {text.data() + text.size(), static_cast<std::size_t>(next - text.data()) - text.size()});
    }
    ++blocks;
    return true;
  }
  int blocks = 0;
};

// The left line, "|" and the right line, a pair at a time, or plain blocks at a time as well.
bool Paired(TextReader& left_in, const TextLine& left, TextReader& right_in, const TextLine& right,
            TextWriter& out) {
  out.WriteLine(WholeLine(left_in, left) + "|" + WholeLine(right_in, right));
  return true;
}
struct PairedInBlocks {
  bool operator()(TextReader& left_in, const TextLine& left, TextReader& right_in,
                  const TextLine& right, TextWriter& out) {
    return Paired(left_in, left, right_in, right, out);
  }
  std::size_t Plain(std::string_view left, std::string_view right, std::int64_t lines,
                    TextWriter& out) {
    PlainLines left_lines(left);
    PlainLines right_lines(right);
    std::string_view left_text;
    std::string_view right_text;
    const char* left_next = left.data();
    const char* right_next = right.data();
    for (std::int64_t i = 0; i < lines; ++i) {
      EXPECT_TRUE(left_lines.Next(left_text, left_next));
      const char* right_start = right_next;
      EXPECT_TRUE(right_lines.Next(right_text, right_next));
      out.Write(left_text);
      out.Write("|");
      out.Write({right_start, static_cast<std::size_t>(right_next - right_start)});
    }
    EXPECT_FALSE(right_lines.Next(right_text, right_next)) << "more right lines than said";
    ++blocks;
    return static_cast<std::size_t>(left_next - left.data());
  }
  int blocks = 0;
};

// Taking plain blocks must give the very bytes that taking the lines one by one gives.
TEST_P(LinePasses, PlainBlocksGiveWhatLineByLineGives) {
  support::TempDir dir;
  int blocks = 0;
  const std::vector<std::string> sources = OddSources();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    support::WriteFile(dir / "IN", sources[i]);
    for (std::size_t buffer : {7u, 64u, 200u, 1u << 20}) {
      SCOPED_TRACE("source " + std::to_string(i) + ", buffer " + std::to_string(buffer));
      LinePass(RealFileSystem(), Source(dir / "IN", buffer), Output(dir / "ONE"), Marked);
      MarkedInBlocks in_blocks;
      LinePass(RealFileSystem(), Source(dir / "IN", buffer), Output(dir / "BLOCKS"), in_blocks);
      EXPECT_EQ(support::ReadFile(dir / "BLOCKS"), support::ReadFile(dir / "ONE"));
      blocks += in_blocks.blocks;
      std::remove((dir / "ONE").c_str());
      std::remove((dir / "BLOCKS").c_str());
    }
  }
  EXPECT_GT(blocks, 0) << "no plain block was ever taken";
}

// The lines of a file, read one by one.
std::int64_t LineCountOf(const std::string& name) {
  TextReader in(RealFileSystem(), name, Statement::kVerticalCutOpen, Statement::kCutReadLine);
  std::int64_t lines = 0;
  for (; !in.AtEnd(); ++lines) in.NextLine();
  in.Close();
  return lines;
}

TEST_P(LinePasses, StepPassPlainBlocksGiveWhatPairByPairGives) {
  support::TempDir dir;
  int blocks = 0;
  const std::vector<std::string> sources = OddSources();
  for (std::size_t i = 0; i + 1 < sources.size(); ++i) {
    // Each source with the next one, both ways round.
    support::WriteFile(dir / "L", sources[i]);
    support::WriteFile(dir / "R", sources[i + 1]);
    for (int turn = 0; turn < 2; ++turn) {
      for (std::size_t buffer : {7u, 64u, 1u << 20}) {
        SCOPED_TRACE("sources " + std::to_string(i) + ", turn " + std::to_string(turn) +
                     ", buffer " + std::to_string(buffer));
        const StepRest one = StepPass(RealFileSystem(), Source(dir / "L", buffer),
                                      Source(dir / "R", buffer), Output(dir / "ONE"), Paired);
        PairedInBlocks in_blocks;
        const StepRest in_block =
            StepPass(RealFileSystem(), Source(dir / "L", buffer), Source(dir / "R", buffer),
                     Output(dir / "BLOCKS"), in_blocks);
        EXPECT_EQ(support::ReadFile(dir / "BLOCKS"), support::ReadFile(dir / "ONE"));
        // The lines the longer source has left, as reading both line by line counts them.
        const std::int64_t left_lines = LineCountOf(dir / "L"),
                           right_lines = LineCountOf(dir / "R");
        for (const StepRest& rest : {one, in_block}) {
          EXPECT_EQ(rest.lines,
                    std::max(left_lines, right_lines) - std::min(left_lines, right_lines));
          if (rest.lines > 0) {
            EXPECT_EQ(rest.left, left_lines > right_lines);
          }
        }
        blocks += in_blocks.blocks;
        std::remove((dir / "ONE").c_str());
        std::remove((dir / "BLOCKS").c_str());
      }
      std::rename((dir / "L").c_str(), (dir / "T").c_str());
      std::rename((dir / "R").c_str(), (dir / "L").c_str());
      std::rename((dir / "T").c_str(), (dir / "R").c_str());
    }
  }
  EXPECT_GT(blocks, 0) << "no plain blocks were ever paired";
}

struct WalkedLine {
  std::string text;
  std::size_t next;  // where the line after it starts, from the block's start
  bool operator==(const WalkedLine&) const = default;
};

// The lines PlainLines hands out of `block`, which lies alone in an allocation of its own
// size, so that a read outside it shows under the address sanitizer.
std::vector<WalkedLine> LinesOf(const std::string& block) {
  std::unique_ptr<char[]> copy(new char[block.size() + (block.empty() ? 1 : 0)]);
  std::memcpy(copy.get(), block.data(), block.size());
  PlainLines lines({copy.get(), block.size()});
  std::vector<WalkedLine> found;
  std::string_view text;
  const char* next = nullptr;
  while (lines.Next(text, next)) {
    found.push_back({std::string(text), static_cast<std::size_t>(next - copy.get())});
  }
  return found;
}

// A block made of the lines with the given lengths, each ended by `line_end`, and the lines
// that are in it.
void Block(const std::vector<std::size_t>& lengths, const std::string& line_end, std::string& block,
           std::vector<WalkedLine>& lines) {
  block.clear();
  lines.clear();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::string text(lengths[i], static_cast<char>('a' + i % 26));
    block += text + line_end;
    lines.push_back({text, block.size()});
  }
}

TEST(PlainLines, HandsOutEveryLineWithoutItsLineEnd) {
  const std::vector<std::vector<std::size_t>> shapes = {
      {},
      {0},
      {0, 0, 0},
      {1},
      {61, 0},  // the line end's LF is the 64th byte
      {62},     // its CR is the 64th byte, its LF the 65th
      {63, 63, 63},
      {64, 1, 200, 0},  // lines longer than a block of 64
      {5, 100, 3, 127, 128, 129, 2},
      {1020, 0, 1, 2100, 3},  // line ends on both sides of 1024 bytes and of 2048
  };
  for (const std::string line_end : {"\r\n", "\n"}) {
    for (const auto& lengths : shapes) {
      std::string block;
      std::vector<WalkedLine> expected;
      Block(lengths, line_end, block, expected);
      SCOPED_TRACE(std::to_string(block.size()) + " bytes, line end of " +
                   std::to_string(line_end.size()));
      EXPECT_EQ(LinesOf(block), expected);
    }
  }
  // Many short lines: several line ends in one block of 64, empty lines among them.
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < 300; ++i) lengths.push_back((i * 7) % 13);
  std::string block;
  std::vector<WalkedLine> expected;
  Block(lengths, "\r\n", block, expected);
  EXPECT_EQ(LinesOf(block), expected);
}

INSTANTIATE_EACH_LINE_ENDS(LinePasses);

}  // namespace
}  // namespace feldor
