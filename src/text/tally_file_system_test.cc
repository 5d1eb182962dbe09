// The tally of what is written, on the real file system: line ends split between two calls,
// files opened for writing that are no outputs, removals of files the run did not write.
#include "text/tally_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace feldor {
namespace {

class TallyFileSystemTest : public support::TempDirTest {
 protected:
  // Writes the pieces one call each into a new file.
  void WritePieces(TallyFileSystem& fs, const std::string& name,
                   const std::vector<std::string>& pieces) {
    const int fd = fs.Open(Path(name), O_WRONLY | O_CREAT | O_APPEND, 0666);
    ASSERT_GE(fd, 0);
    for (const std::string& piece : pieces) {
      ASSERT_EQ(fs.Write(fd, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    fs.Close(fd);
  }
  // Reads a file `chunk` bytes a call.
  void ReadInChunks(TallyFileSystem& fs, const std::string& name, std::size_t chunk) {
    const int fd = fs.Open(Path(name), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string buffer(chunk, '\0');
    while (fs.Read(fd, buffer.data(), chunk) > 0) {
    }
    fs.Close(fd);
  }

  RunFacts facts;
};

TEST_F(TallyFileSystemTest, LineEndsCountedAcrossWrites) {
  struct Case {
    std::vector<std::string> pieces;
    bool pc;
    std::int64_t lines;
  };
  const std::vector<Case> cases = {
      {{"a\r", "\nb\r\n"}, true, 2},       // a CR LF split between two writes
      {{"a\n", "b\r\n"}, true, 1},         // a LF alone is data under the PC line ends
      {{"\n", "a\r\n"}, true, 1},          // a first LF with nothing before it
      {{"a\n", "b\r\n", "\n"}, false, 3},  // every LF ends a line under the Unix line ends
      // Short writes: a CR LF across two of them, and a LF alone between line ends.
      {{"1234567\r\n234567\r\n", "abcdefg\r", "\nxy\nz\r\n"}, true, 4},
      {{"1234567\r\n234567\r\n", "abcdefg\r", "\nxy\nz\r\n"}, false, 5},
      // 64 bytes at a time: a CR LF across two blocks, a CR ending a block without a LF, a
      // CR ending a write of whole blocks.
      {{std::string(63, 'a') + "\r\n" + std::string(62, 'b') + "\r\n"}, true, 2},
      {{std::string(127, 'c') + "\r\n" + std::string(62, 'd') + "\r\n"}, true, 2},
      {{std::string(127, 'c') + "\r\n" + std::string(62, 'd') + "\r\n"}, false, 2},
      {{std::string(63, 'e') + "\r", "\n" + std::string(70, 'f') + "\n"}, true, 1},
      {{std::string(63, 'e') + "\r", "\n" + std::string(70, 'f') + "\n"}, false, 2},
      // The masks come 1024 bytes at a time: a CR LF and a LF alone across their ends.
      {{std::string(1023, 'g') + "\r\n" + std::string(1022, 'h') + "\n\n"}, true, 1},
      {{std::string(1023, 'g') + "\r\n" + std::string(1022, 'h') + "\n\n"}, false, 3},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    facts = RunFacts{};
    TallyFileSystem fs(RealFileSystem(), facts, cases[i].pc);
    WritePieces(fs, "out" + std::to_string(i), cases[i].pieces);
    EXPECT_EQ(facts.lines, cases[i].lines) << "case " << i;
    std::int64_t bytes = 0;
    for (const std::string& p : cases[i].pieces) bytes += static_cast<std::int64_t>(p.size());
    EXPECT_EQ(facts.bytes, bytes) << "case " << i;
  }
}

TEST_F(TallyFileSystemTest, LoneLfFoundWhereverTheReadsSplit) {
  struct Case {
    std::string bytes;
    std::size_t chunk;
    bool lone;
  };
  const std::vector<Case> cases = {
      {"abc\r\ndef\r\n", 4, false},  // the CR ends one read, its LF starts the next
      {"abc\r\ndef\r\n", 1, false},
      {"abc\r\ndef\nx", 3, true},
      {"\nabc", 64, true},  // a LF with nothing before it
      {"abc\rdef", 2, false},
      {"0123456\r\n0123456\r\n", 64, false},  // CR LF across a word's end
      {"0123456\r\r\n01234\n6\r\n", 64, true},
      {"0123456\r", 8, false},
      // Across the end of the 1024 bytes whose masks are taken at once.
      {std::string(1023, 'g') + "\r\nh\r\n", 4096, false},
      {std::string(1024, 'g') + "\nh\r\n", 4096, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    facts = RunFacts{};
    TallyFileSystem fs(RealFileSystem(), facts, true);
    const std::string name = "in" + std::to_string(i);
    Write(name, cases[i].bytes);
    ReadInChunks(fs, name, cases[i].chunk);
    EXPECT_EQ(facts.lone_lf_source, cases[i].lone ? Path(name) : "") << "case " << i;
  }
  // Under the Unix line ends a LF is a line end: nothing to note.
  facts = RunFacts{};
  TallyFileSystem unix_fs(RealFileSystem(), facts, false);
  Write("lf", "a\nb\n");
  ReadInChunks(unix_fs, "lf", 64);
  EXPECT_EQ(facts.lone_lf_source, "");
}

TEST_F(TallyFileSystemTest, OnlyOutputsAndTheirRemovalsCount) {
  TallyFileSystem fs(RealFileSystem(), facts, true);
  Write("old", "held\r\n");
  Write("other", "x");
  // Opened for writing only to learn its size: no output.
  const int probe = fs.Open(Path("old"), O_WRONLY);
  ASSERT_GE(probe, 0);
  fs.Close(probe);
  EXPECT_EQ(facts.files, 0);

  WritePieces(fs, "old", {"more\r\n"});
  WritePieces(fs, "new", {""});
  EXPECT_EQ(facts.files, 2);
  EXPECT_EQ(facts.first_file, Path("old"));
  EXPECT_EQ(facts.last_file, Path("new"));
  EXPECT_EQ(facts.grown, 1);
  EXPECT_EQ(facts.first_grown, Path("old"));

  // A file the run did not write is no output removed.
  EXPECT_EQ(fs.Remove(Path("other")), 0);
  EXPECT_EQ(facts.removed, 0);
  EXPECT_EQ(fs.Remove(Path("new")), 0);
  EXPECT_EQ(facts.removed, 1);
  EXPECT_EQ(facts.first_removed, Path("new"));
  // A failed removal is none either.
  EXPECT_LT(fs.Remove(Path("new")), 0);
  EXPECT_EQ(facts.removed, 1);
}

}  // namespace
}  // namespace feldor
