#include "cutting/cutting_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "shell/failure.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::ScriptHarness;

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

class CuttingLoopTest : public support::TempDirTest {
 protected:
  // Cuts `source` (written as SRC.TXT) by `rule` on `fs`, reading it through a buffer of
  // `buffer` bytes; the pieces are -SRC.1, -SRC.2, ...
  void Cut(const std::string& source, const PieceRule& rule, FileSystem& fs,
           std::size_t buffer = TextReader::kDefaultBuffer) {
    Write("SRC.TXT", source);
    ScriptHarness h("", fs);
    Program& p = h.program();
    p.SourceName = Path("SRC.TXT");
    p.SourceSize = static_cast<std::int64_t>(source.size());
    p.OutputBase = Path("-SRC.");
    CutText(p, rule, buffer);
  }
  void Cut(const std::string& source, const PieceRule& rule) {
    Cut(source, rule, RealFileSystem());
  }
  void RemoveAll() const {
    for (const std::string& name : support::ListFiles(dir.path())) {
      std::remove(Path(name).c_str());
    }
  }
  // Every file but the source, by name.
  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> outputs;
    for (const std::string& name : support::ListFiles(dir.path())) {
      if (name != "SRC.TXT") outputs[name] = Read(name);
    }
    return outputs;
  }
  // The pieces on disk, in order, as long as they are numbered without a gap.
  std::vector<std::string> Pieces() const {
    std::vector<std::string> pieces;
    for (int k = 1; support::FileExists(Path("-SRC." + std::to_string(k))); ++k) {
      pieces.push_back(Read("-SRC." + std::to_string(k)));
    }
    return pieces;
  }
};

TEST_F(CuttingLoopTest, PieceNumbersGoOnPast999) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 1002; ++i) lines.push_back("L" + std::to_string(i));
  // A budget of one byte: piece 1 stays empty and every line is a piece of its own.
  Cut(CrLf(lines), PieceRule::Bytes(1));
  std::vector<std::string> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 1003u);
  EXPECT_EQ(pieces[0], "");
  EXPECT_EQ(Read("-SRC.1000"), "L999\r\n");
  EXPECT_EQ(Read("-SRC.1003"), "L1002\r\n");
  EXPECT_FALSE(support::FileExists(Path("-SRC.1004")));
}

// The held-back line must come out whole in the next piece however the source arrives:
// lines longer than the reader's buffer, and reads of a few bytes, so that line ends and lines
// fall across the edges of every read.
TEST_F(CuttingLoopTest, TheHeldBackLineSurvivesAnyReadSize) {
  const std::string huge((1 << 20) + 3, 'h');
  const std::vector<std::string> lines = {"Intro", huge, "x", "Chapter 1", huge + "Chapter 2", "y"};
  struct Case {
    const char* name;
    PieceRule rule;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"bytes",
       PieceRule::Bytes(100),
       {CrLf({"Intro"}), CrLf({huge}), CrLf({"x", "Chapter 1"}), CrLf({huge + "Chapter 2"}),
        CrLf({"y"})}},
      {"lines",
       PieceRule::Lines(2),
       {CrLf({"Intro", huge}), CrLf({"x", "Chapter 1"}), CrLf({huge + "Chapter 2", "y"})}},
      {"phrase kept",
       PieceRule::Phrase("Chapter", true),
       {CrLf({"Intro", huge, "x"}), CrLf({"Chapter 1"}), CrLf({huge + "Chapter 2", "y"})}},
      {"phrase dropped",
       PieceRule::Phrase("Chapter", false),
       {CrLf({"Intro", huge, "x"}), "", CrLf({"y"})}},
  };
  for (const Case& c : cases) {
    for (std::size_t read_size : {std::size_t{0}, std::size_t{7}}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(read_size));
      for (const std::string& name : support::ListFiles(dir.path())) {
        std::remove(Path(name).c_str());
      }
      FailingFileSystem fs;
      fs.LimitReads(read_size);
      Cut(CrLf(lines), c.rule, fs);
      std::vector<std::string> pieces = Pieces();
      ASSERT_EQ(pieces.size(), c.pieces.size());
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_TRUE(pieces[i] == c.pieces[i]) << "piece " << i + 1 << " differs";
      }
      EXPECT_EQ(fs.open_descriptors(), 0);
    }
  }
}

// Lines longer than the reader's buffer are only ever held in part: the phrase must still be
// found where it falls across the edge of two of the chunks the line is read again in (NULs
// in the file inside it too), and the byte tally must count the line without its NULs.
TEST_F(CuttingLoopTest, LongLinesAreSearchedAndCountedWhole) {
  using namespace std::string_literals;
  const std::size_t edge = TextReader::kChunkBytes;
  // A Unix text of two megabytes: LF line ends only, one line by the line rules.
  std::string unix_text;
  while (unix_text.size() < (2u << 20)) unix_text += "no phrase in this text\n";
  unix_text += "end";
  for (const std::string& in_file : {"Chapter"s, "Chap\0\0\0ter"s}) {
    for (std::size_t before_edge = 1; before_edge < 7; ++before_edge) {
      SCOPED_TRACE("\"Chapter\" " + std::to_string(before_edge) + " bytes before the edge" +
                   (in_file.size() > 7 ? ", NULs inside" : ""));
      std::string line(3u << 20, 'x');
      line.replace(edge - before_edge, in_file.size(), in_file);
      std::string whole = line;
      whole.erase(std::remove(whole.begin(), whole.end(), '\0'), whole.end());
      const std::string source = CrLf({"Intro", line, "y", unix_text, "z"});
      struct Case {
        PieceRule rule;
        std::vector<std::string> pieces;
      } cases[] = {
          {PieceRule::Phrase("Chapter", true),
           {CrLf({"Intro"}), CrLf({whole, "y", unix_text, "z"})}},
          {PieceRule::Phrase("Chapter", false), {CrLf({"Intro"}), CrLf({"y", unix_text, "z"})}},
          {PieceRule::Phrase("Chapters", true), {CrLf({"Intro", whole, "y", unix_text, "z"})}},
      };
      for (const Case& c : cases) {
        SCOPED_TRACE("looking for \"" + c.rule.phrase + "\"");
        for (const std::string& name : support::ListFiles(dir.path())) {
          std::remove(Path(name).c_str());
        }
        Cut(source, c.rule);
        const std::vector<std::string> pieces = Pieces();
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          EXPECT_TRUE(pieces[i] == c.pieces[i]) << "piece " << i + 1 << " differs";
        }
      }
    }
  }

  // Two megabytes of text and one of NULs: the line fills the piece to exactly its budget
  // (not past it), so it stays in piece 1, and the next line opens piece 2.
  const std::string padded = std::string(2u << 20, 'a') + std::string(1u << 20, '\0');
  for (const std::string& name : support::ListFiles(dir.path())) std::remove(Path(name).c_str());
  Cut(CrLf({"Intro", padded, "y"}), PieceRule::Bytes(7 + (2u << 20) + 2));
  const std::vector<std::string> pieces = Pieces();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(pieces[0] == CrLf({"Intro", std::string(2u << 20, 'a')})) << "piece 1 differs";
  EXPECT_EQ(pieces[1], CrLf({"y"}));
}

// Runs of plain lines go into the pieces in one block, so the piece rules are applied to each
// line of a run by counting; the pieces must be exactly those of copying line by line, wherever
// a piece closes, whatever breaks a run and wherever the reader's buffer ends. A buffer of one
// byte never holds a line with its CR LF, so that cut goes line by line throughout.
TEST_F(CuttingLoopTest, PlainRunsAreCutExactlyLikeSingleLines) {
  using namespace std::string_literals;
  std::vector<std::string> l;  // ten bytes each with their CR LF
  for (int i = 1; i <= 8; ++i) l.push_back("line000" + std::to_string(i));
  const std::string six = CrLf({l[0], l[1], l[2], l[3], l[4], l[5]});
  const std::string eight = six + CrLf({l[6], l[7]});
  const std::string big(100, 'b');  // longer than the small buffers
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back("forty-" + std::to_string(10 + i));
  struct Case {
    const char* name;
    std::string source;
    PieceRule rule;
    std::vector<std::string> pieces;
    std::string old_piece_2 = "";  // what -SRC.2 holds before the cut, if anything
  };
  const std::vector<Case> cases = {
      {"a piece closes inside a run",
       six,
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3]}), CrLf({l[4], l[5]})}},
      {"a tally equal to the target stays open",
       six,
       PieceRule::Bytes(30),
       {CrLf({l[0], l[1], l[2]}), CrLf({l[3], l[4], l[5]})}},
      {"a fractional target",
       six,
       PieceRule::Bytes(19.5),
       {CrLf({l[0]}), CrLf({l[1]}), CrLf({l[2]}), CrLf({l[3]}), CrLf({l[4]}), CrLf({l[5]})}},
      {"the piece limit reached inside a run",
       eight,
       PieceRule::Bytes(20, 2),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3], l[4], l[5], l[6], l[7]})}},
      {"a fractional piece limit",
       eight,
       PieceRule::Bytes(20, 2.5),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3]}), CrLf({l[4], l[5], l[6], l[7]})}},
      {"forty lines into four",
       CrLf(forty),
       PieceRule::Bytes(400 / 4.0, 4),
       {CrLf({forty.begin(), forty.begin() + 10}), CrLf({forty.begin() + 10, forty.begin() + 20}),
        CrLf({forty.begin() + 20, forty.begin() + 30}), CrLf({forty.begin() + 30, forty.end()})}},
      {"lines per piece, an exact multiple",
       six,
       PieceRule::Lines(2),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3]}), CrLf({l[4], l[5]})}},
      {"lines per piece, the rest last",
       six,
       PieceRule::Lines(4),
       {CrLf({l[0], l[1], l[2], l[3]}), CrLf({l[4], l[5]})}},
      {"empty lines",
       CrLf({"", "", "", "", "", "", ""}),
       PieceRule::Lines(3),
       {CrLf({"", "", ""}), CrLf({"", "", ""}), CrLf({""})}},
      {"a NUL breaks a run and does not count",
       CrLf({l[0], l[1],
             "line\0"
             "0003"s,
             l[3], l[4], l[5]}),
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3]}), CrLf({l[4], l[5]})}},
      {"a LF kept as data",
       CrLf({l[0], l[1], "line\n003", l[3], l[4], l[5]}),
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), CrLf({"line\n003", l[3]}), CrLf({l[4], l[5]})}},
      {"a lone CR ends a line that gets CR LF",
       l[0] + "\r\n" + l[1] + "\r" + l[2] + "\r\n" + CrLf({l[3], l[4], l[5]}),
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3]}), CrLf({l[4], l[5]})}},
      {"a 26 ends the file inside a run",
       CrLf({l[0], l[1], l[2]}) + l[3] + "\x1a" + six,
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), CrLf({l[2], l[3]})}},
      {"a line longer than the buffer, by bytes",
       CrLf({l[0], l[1], big, l[2], l[3]}),
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), CrLf({big}), CrLf({l[2], l[3]})}},
      {"a line longer than the buffer, by lines",
       CrLf({l[0], l[1], big, l[2], l[3]}),
       PieceRule::Lines(2),
       {CrLf({l[0], l[1]}), CrLf({big, l[2]}), CrLf({l[3]})}},
      {"NULs between runs",
       CrLf({l[0], l[1]}) + "\0\0\0"s + CrLf({l[2], l[3]}),
       PieceRule::Lines(3),
       {CrLf({l[0], l[1], l[2]}), CrLf({l[3]})}},
      {"NULs after the last line end",
       CrLf({l[0], l[1], l[2]}) + std::string(300, '\0'),
       PieceRule::Lines(3),
       {CrLf({l[0], l[1], l[2]})}},
      {"the first line alone over the target",
       CrLf({l[0], l[1]}),
       PieceRule::Bytes(5),
       {"", CrLf({l[0]}), CrLf({l[1]})}},
      {"an existing piece appended to",
       six,
       PieceRule::Bytes(25),
       {CrLf({l[0], l[1]}), "old\r\n" + CrLf({l[2], l[3]}), CrLf({l[4], l[5]})},
       "old\r\n"},
  };
  for (const Case& c : cases) {
    for (const std::size_t buffer : {1, 7, 16, 64, 1 << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
      RemoveAll();
      if (!c.old_piece_2.empty()) Write("-SRC.2", c.old_piece_2);
      Cut(c.source, c.rule, RealFileSystem(), buffer);
      const std::vector<std::string> pieces = Pieces();
      EXPECT_EQ(pieces, c.pieces);
      EXPECT_EQ(Outputs().size(), c.pieces.size()) << "a piece too many";
    }
  }
}

// Random sources of CR LF lines with NULs, lone LFs and CRs, 26s and lines longer than the
// buffer among them, cut by random rules through buffers of several sizes, must give the same
// files byte for byte as cutting them line by line (a buffer of one byte).
TEST_F(CuttingLoopTest, PlainRunsGiveTheSamePiecesAsSingleLinesOnRandomSources) {
  using namespace std::string_literals;
  const std::string odd_bytes = "\0\n\r"s;
  std::mt19937 random(4004);
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 150; ++round) {
    std::string source;
    const std::size_t length = pick(3000);
    while (source.size() < length) {
      const std::size_t kind = pick(40);
      if (kind == 0) {
        source += std::string(150 + pick(200), 'L') + "\r\n";
      } else if (kind < 4) {
        source += odd_bytes[pick(odd_bytes.size())];
      } else {
        source += std::string(pick(40), static_cast<char>('a' + pick(26))) + "\r\n";
      }
    }
    if (pick(4) == 0) source.insert(pick(source.size() + 1), "\x1a");
    const double limits[] = {std::numeric_limits<double>::infinity(), 2, 3.5, 9};
    const PieceRule rule =
        pick(2) == 0 ? PieceRule::Bytes(10 + static_cast<double>(pick(4000)) / 10, limits[pick(4)])
                     : PieceRule::Lines(static_cast<double>(1 + pick(12)));
    const bool old_piece = pick(3) == 0;
    SCOPED_TRACE("round " + std::to_string(round));
    RemoveAll();
    if (old_piece) Write("-SRC.2", "old\r\n");
    Cut(source, rule, RealFileSystem(), 1);
    const std::map<std::string, std::string> expected = Outputs();
    for (const std::size_t buffer : {16, 64, 100, 4096}) {
      RemoveAll();
      if (old_piece) Write("-SRC.2", "old\r\n");
      Cut(source, rule, RealFileSystem(), buffer);
      ASSERT_TRUE(Outputs() == expected) << "buffer " << buffer << ": the pieces differ";
    }
  }
}

// A failure stops the cut with the failing statement and the program's error number, leaves
// nothing open, and keeps every byte that reached the disk.
TEST_F(CuttingLoopTest, FailuresKeepWhatWasWritten) {
  // Six lines of 10 bytes with CR LF, 20 bytes to a piece: three pieces of two lines.
  const std::vector<std::string> lines = {"line0001", "line0002", "line0003",
                                          "line0004", "line0005", "line0006"};
  const std::string p1 = CrLf({lines[0], lines[1]});
  const std::string p2 = CrLf({lines[2], lines[3]});
  const std::string p3 = CrLf({lines[4], lines[5]});
  struct Case {
    const char* name;
    std::function<void(FailingFileSystem&)> arrange;
    Statement statement;
    int error;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"disk full in piece 2",
       [](FailingFileSystem& fs) { fs.FailWritesAfterBytes(30); },
       Statement::kCutWritePiece,
       61,
       {p1, p2.substr(0, 10)}},
      {"file too large",
       [](FailingFileSystem& fs) { fs.FailWritesAfterBytes(30, EFBIG); },
       Statement::kCutWritePiece,
       61,
       {p1, p2.substr(0, 10)}},
      {"quota in piece 3",
       [](FailingFileSystem& fs) { fs.FailWritesAfterBytes(45, EDQUOT); },
       Statement::kCutWritePiece,
       61,
       {p1, p2, p3.substr(0, 5)}},
      {"piece 2 refused",
       [](FailingFileSystem& fs) { fs.FailOpens("*-SRC.2", EACCES); },
       Statement::kCutOpenPiece,
       70,
       {p1}},
      {"close of piece 2",
       [](FailingFileSystem& fs) { fs.FailNthClose(2, EIO); },
       Statement::kCutClosePiece,
       72,
       {p1, p2}},
      {"reading the source",
       [](FailingFileSystem& fs) { fs.FailNthRead(1, EIO); },
       Statement::kCutReadLine,
       72,
       {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : support::ListFiles(dir.path())) {
      std::remove(Path(name).c_str());
    }
    FailingFileSystem fs;
    c.arrange(fs);
    try {
      Cut(CrLf(lines), PieceRule::Bytes(20), fs);
      ADD_FAILURE() << "the cut did not fail";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.StatementNumber, c.statement);
      EXPECT_EQ(failure.error, c.error);
    }
    EXPECT_EQ(Pieces(), c.pieces);
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_EQ(Read("SRC.TXT"), CrLf(lines));
  }
}

// Blocks of lines far larger than the piece's buffer go straight to the disk: a disk that fills
// up in the middle of one keeps exactly what fitted, and a read that fails after one finds it
// already written.
TEST_F(CuttingLoopTest, FailuresInTheMiddleOfABlockOfLinesKeepWhatWasWritten) {
  std::string source;
  for (int i = 0; source.size() < 600000; ++i) source += "line " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::function<void(FailingFileSystem&)> arrange;
    PieceRule rule;
    Statement statement;
    std::string piece;
  };
  const std::vector<Case> cases = {
      {"disk full, by bytes", [](FailingFileSystem& fs) { fs.FailWritesAfterBytes(300001); },
       PieceRule::Bytes(1 << 30), Statement::kCutWritePiece, source.substr(0, 300001)},
      {"disk full, by lines", [](FailingFileSystem& fs) { fs.FailWritesAfterBytes(300001); },
       PieceRule::Lines(1e6), Statement::kCutWritePiece, source.substr(0, 300001)},
      {"the read after the block", [](FailingFileSystem& fs) { fs.FailNthRead(2, EIO); },
       PieceRule::Bytes(1 << 30), Statement::kCutReadLine, source},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoveAll();
    FailingFileSystem fs;
    c.arrange(fs);
    try {
      Cut(source, c.rule, fs);
      ADD_FAILURE() << "the cut did not fail";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.StatementNumber, c.statement);
    }
    const std::vector<std::string> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0] == c.piece) << "piece 1 holds " << pieces[0].size() << " bytes";
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
}

}  // namespace
}  // namespace feldor
