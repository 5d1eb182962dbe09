#include "text/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/forwarding_file_system.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/line_ends.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using Lines = std::vector<std::string>;

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/feldor-text-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string Make(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

  std::string Contents(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The whole of a line as the reader gives it back, checked against its handle: the head is
  // the start of the line, as much of it as the reader promises, and the length is exact.
  static std::string Whole(TextReader& reader, const TextLine& line, std::size_t buffer,
                           std::size_t overlap = 0) {
    std::string whole;
    reader.VisitLine(line, overlap, [&](std::string_view chunk) {
      if (!whole.empty()) {
        const std::size_t kept = std::min(overlap, whole.size());
        EXPECT_GE(chunk.size(), kept + 1);
        EXPECT_EQ(chunk.substr(0, kept), std::string_view(whole).substr(whole.size() - kept))
            << "overlap " << overlap;
        whole.append(chunk.substr(std::min(kept, chunk.size())));
      } else {
        whole.append(chunk);
      }
      return false;
    });
    EXPECT_EQ(static_cast<std::int64_t>(whole.size()), line.length);
    const std::size_t promised = std::min(whole.size(), std::min(buffer, TextReader::kHeadBytes));
    EXPECT_GE(line.head.size(), promised);
    EXPECT_EQ(line.head, std::string_view(whole).substr(0, line.head.size()));
    return whole;
  }

  static Lines ReadAll(FileSystem& fs, const std::string& path, std::size_t buffer) {
    TextReader reader(fs, path, Statement::kCutOpenSource, Statement::kCutReadLine, buffer);
    Lines lines;
    while (!reader.AtEnd()) {
      lines.push_back(Whole(reader, reader.NextLine(), buffer));
      if (lines.size() > 100000) break;  // a reader that never ends must not hang the test
    }
    return lines;
  }

  static std::int64_t Count(FileSystem& fs, const std::string& path, std::size_t buffer) {
    const int fd = fs.Open(path, O_RDONLY);
    EXPECT_GE(fd, 0);
    const std::int64_t n = CountTextLines(fs, fd, Statement::kSourceCountLines, buffer);
    fs.Close(fd);
    return n;
  }

  std::string dir_;
};

struct LineCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

// The line rules of either kind read as plainly as possible, on the whole file at once.
Lines ReferenceLines(const std::string& file, LineEnds ends) {
  // Character 26 ends the file.
  const std::string bytes = file.substr(0, file.find('\x1a'));
  if (bytes.empty()) return {};
  // NULs count as absent; a file that held nothing else still has one (empty) line, because
  // the end test before the first line sees bytes.
  std::string text;
  for (char c : bytes) {
    if (c != '\0') text += c;
  }
  if (text.empty()) return {""};
  Lines lines;
  std::string line;
  bool at_line_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // By the PC's rules a line's last byte can be a LF only if that LF is data, and a CR right
    // after one is data too.
    const bool after_data_lf = !line.empty() && line.back() == '\n';
    if ((c == '\r' && !after_data_lf) || (c == '\n' && ends == LineEnds::kUnix)) {
      lines.push_back(line);
      line.clear();
      at_line_start = true;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      at_line_start = false;
    }
  }
  if (!at_line_start) lines.push_back(line);
  return lines;
}

using namespace std::string_literals;

const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"empty file", ""s, {}},
      {"CR LF, lone LF kept, last line without CR", "A\r\nB\nC\rD"s, {"A", "B\nC", "D"}},
      {"LF CR kept as data", "A\n\rB\r"s, {"A\n\rB"}},
      {"26 after CR LF ends the file", "X\r\n\x1aY\r\n"s, {"X"}},
      {"26 between CR and LF", "X\r\x1a\n"s, {"X"}},
      {"only NULs: one empty line", "\0\0\0"s, {""}},
      {"ends right after CR LF", "A\r\n"s, {"A"}},
      {"empty line before the end", "A\r\n\r\n"s, {"A", ""}},
      {"ends right after CR", "A\r"s, {"A"}},
      {"lone CR ends a line", "A\rB"s, {"A", "B"}},
      {"two CRs: two empty lines", "\r\r"s, {"", ""}},
      {"blank lines", "\r\n\r\n"s, {"", ""}},
      {"LF after a CR LF is data", "A\r\n\nB\r"s, {"A", "\nB"}},
      {"LF after a CR LF at the end", "A\r\n\n"s, {"A", "\n"}},
      {"CR LF CR", "A\r\r\n"s, {"A", ""}},
      {"run of LFs then CR is data", "A\n\n\rB\rC"s, {"A\n\n\rB", "C"}},
      {"second CR after LF CR ends", "A\n\r\rB"s, {"A\n\r", "B"}},
      {"LF after a data CR is data too", "A\n\r\n\rB\r"s, {"A\n\r\n\rB"}},
      {"leading LF is data", "\nA\r"s, {"\nA"}},
      {"LF CR alone", "\n\r"s, {"\n\r"}},
      {"NULs dropped inside and inside the line end", "A\0B\r\0\nC"s, {"AB", "C"}},
      {"NUL between LF and CR", "A\n\0\rB\r"s, {"A\n\rB"}},
      {"NULs after the last line end", "A\r\n\0\0"s, {"A"}},
      {"NUL after the last CR", "A\r\0"s, {"A"}},
      {"NULs before the first line", "\0A\r"s, {"A"}},
      {"NUL line end NUL LF NUL", "A\r\0\n\0B\r\n"s, {"A", "B"}},
      {"NUL after CR LF, then LF is data", "A\r\n\0\nB"s, {"A", "\nB"}},
      {"26 at the start",
       "\x1a"
       "A\r\n"s,
       {}},
      {"NUL then 26", "\0\x1a"s, {""}},
      {"26 inside a line",
       "A\x1a"
       "B\r\n"s,
       {"A"}},
      {"26 after a data LF", "A\n\x1a\r"s, {"A\n"}},
      {"26 after CR LF at the end", "A\r\n\x1a"s, {"A"}},
      {"26 after CR and NUL", "X\r\0\x1a\n"s, {"X"}},
      {"other control bytes are data", "\t\x1b\x7f\xff\r\n"s, {"\t\x1b\x7f\xff"}},
      // Runs of NULs longer than the blocks they are skipped in, at odd places.
      {"long NUL runs after line ends",
       "A\r\n"s + std::string(200, '\0') + "B\r" + std::string(131, '\0') + "\n" +
           std::string(70, '\0'),
       {"A", "B"}},
      {"long NUL runs inside lines",
       "A"s + std::string(150, '\0') + "B\n" + std::string(129, '\0') + "\rC\r\n",
       {"AB\n\rC"}},
      {"mixed lines longer than the small buffers",
       "first line\r\nsecond\nhalf\r\n\r\nthird\0 line\rfourth\n\rstill fourth\r\nlast"s,
       {"first line", "second\nhalf", "", "third line", "fourth\n\rstill fourth", "last"}},
  };
  return cases;
}

const std::size_t kBufferSizes[] = {1, 2, 3, 7, 64, TextReader::kDefaultBuffer};

TEST_F(TextFileTest, ReaderFollowsTheLineRulesAtEveryBufferSize) {
  for (const LineCase& c : LineCases()) {
    const std::string path = Make("in.txt", c.bytes);
    for (std::size_t buffer : kBufferSizes) {
      EXPECT_EQ(ReadAll(RealFileSystem(), path, buffer), c.lines)
          << c.name << ", buffer " << buffer;
    }
  }
}

TEST_F(TextFileTest, ReaderCopesWithShortReads) {
  for (const LineEnds ends : {LineEnds::kPc, LineEnds::kUnix}) {
    const support::ScopedLineEnds set(ends);
    for (const LineCase& c : LineCases()) {
      const std::string path = Make("in.txt", c.bytes);
      for (std::size_t limit : {1, 2, 5}) {
        FailingFileSystem fs;
        fs.LimitReads(limit);
        EXPECT_EQ(ReadAll(fs, path, 8), ReferenceLines(c.bytes, ends))
            << c.name << ", reads of " << limit << (ends == LineEnds::kUnix ? ", Unix" : ", PC");
      }
    }
  }
}

TEST_F(TextFileTest, CountAgreesWithTheReaderOnTheTable) {
  for (const LineCase& c : LineCases()) {
    const std::string path = Make("in.txt", c.bytes);
    for (std::size_t buffer : kBufferSizes) {
      EXPECT_EQ(Count(RealFileSystem(), path, buffer), static_cast<std::int64_t>(c.lines.size()))
          << c.name << ", buffer " << buffer;
    }
  }
}

// The counter settles whole 64-byte blocks from bitmasks, carrying what it knows across each
// block edge; every table case is put at every position around the edges, after a line in
// progress and after finished lines, with enough text behind it to fill the blocks.
TEST_F(TextFileTest, CountAgreesWithTheReaderAcrossBlockEdges) {
  const std::string tail = "0123456789abcdefghijklmnopqrstuvwxyz\r\n";
  for (const LineCase& c : LineCases()) {
    for (std::size_t k = 0; k <= 80; ++k) {
      std::string finished_lines;
      while (finished_lines.size() + 2 < k) finished_lines += std::string(9, 'f') + "\r\n";
      finished_lines.resize(k < 2 ? 0 : k - 2, 'f');
      if (k >= 2) finished_lines += "\r\n";
      for (const std::string& prefix : {std::string(k, 'y'), finished_lines}) {
        const std::string path = Make("edge.txt", prefix + c.bytes + tail + tail + tail + tail);
        const auto expected = static_cast<std::int64_t>(ReadAll(RealFileSystem(), path, 3).size());
        ASSERT_EQ(Count(RealFileSystem(), path, 1 << 16), expected)
            << c.name << " after " << prefix.size() << " bytes of "
            << (prefix == finished_lines ? "finished lines" : "a line in progress");
      }
    }
  }
}

// Random files over alphabets heavy in the bytes the rules care about, long enough that the
// counter's 64-byte blocks meet every kind of boundary, by the PC's rules and by Unix's.
TEST_F(TextFileTest, CountAgreesWithTheReaderOnRandomFiles) {
  const std::string alphabets[] = {"\r\n",     "a\r\n",      "ab\r\n\r\n\n",
                                   "a\r\n\0"s, "a\r\n\x1a"s, "abcdefgh\r\n\r\n\r\n\0"s};
  for (const LineEnds ends : {LineEnds::kPc, LineEnds::kUnix}) {
    const support::ScopedLineEnds set(ends);
    std::mt19937 random(20240506);
    for (const std::string& alphabet : alphabets) {
      for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const std::size_t length = random() % 700;
        // Mostly well-formed CR LF text with the odd stray byte, so the fast blocks occur too.
        const bool mostly_crlf = round % 2 == 0;
        while (bytes.size() < length) {
          if (mostly_crlf && random() % 8 != 0) {
            bytes += std::string(random() % 90, 'x') + "\r\n";
          } else {
            bytes += alphabet[random() % alphabet.size()];
          }
        }
        const std::string path = Make("random.txt", bytes);
        const auto expected = static_cast<std::int64_t>(ReadAll(RealFileSystem(), path, 5).size());
        for (std::size_t buffer : {1, 63, 64, 65, 200, 1 << 20}) {
          ASSERT_EQ(Count(RealFileSystem(), path, buffer), expected)
              << "alphabet " << &alphabet - alphabets << ", round " << round << ", buffer "
              << buffer << (ends == LineEnds::kUnix ? ", Unix" : ", PC");
        }
        ASSERT_EQ(static_cast<std::int64_t>(ReadAll(RealFileSystem(), path, 1 << 20).size()),
                  expected);
      }
    }
  }
}

// Plain lines are taken in one block only while each is held whole with its CR LF and has no
// NUL, 26, LF or other CR in it, and only as many as the room allows; whatever is not taken
// must then come back from NextLine exactly as if nothing had been taken.
TEST_F(TextFileTest, PlainLinesAreTakenWhilePlainAndWithinTheRoom) {
  constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  const std::string three = "ab\r\ncd\r\nef\r\n";
  const std::string x63(63, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t buffer;
    std::int64_t max_lines;
    std::int64_t max_bytes;
    std::string taken;
    Lines rest;                  // the lines NextLine gives after the take
    std::size_t read_first = 0;  // lines read with NextLine before the take
  } cases[] = {
      {"all plain, room for all", three, 64, kAll, kAll, three, {}},
      {"bytes up to exactly a line end", three, 64, kAll, 8, "ab\r\ncd\r\n", {"ef"}},
      {"one byte short of a line end", three, 64, kAll, 7, "ab\r\n", {"cd", "ef"}},
      {"room for two lines", three, 64, 2, kAll, "ab\r\ncd\r\n", {"ef"}},
      {"no room for a line", three, 64, 0, kAll, "", {"ab", "cd", "ef"}},
      {"no room for a byte", three, 64, kAll, -5, "", {"ab", "cd", "ef"}},
      {"empty lines", "\r\n\r\n\r\n"s, 64, 2, kAll, "\r\n\r\n", {""}},
      {"a NUL inside a line", "ab\r\nc\0d\r\nef\r\n"s, 64, kAll, kAll, "ab\r\n", {"cd", "ef"}},
      {"a LF kept as data", "ab\r\nc\nd\r\nef\r\n"s, 64, kAll, kAll, "ab\r\n", {"c\nd", "ef"}},
      {"a lone CR", "ab\r\ncd\ref\r\n"s, 64, kAll, kAll, "ab\r\n", {"cd", "ef"}},
      {"CR CR LF", "ab\r\n\r\r\n"s, 64, kAll, kAll, "ab\r\n", {"", ""}},
      {"a 26 inside a line", "ab\r\ncd\x1a\r\n"s, 64, kAll, kAll, "ab\r\n", {"cd"}},
      {"a 26 after a line end",
       "ab\r\n\x1a"
       "cd\r\n"s,
       64,
       kAll,
       kAll,
       "ab\r\n",
       {}},
      {"NULs after the last line end", "ab\r\n\0\0\0"s, 64, kAll, kAll, "ab\r\n", {}},
      {"NULs between two lines", "ab\r\n\0\0cd\r\n"s, 64, kAll, kAll, "ab\r\n", {"cd"}},
      {"NULs and a LF after a line end", "ab\r\n\0\ncd\r\n"s, 64, kAll, kAll, "ab\r\n", {"\ncd"}},
      {"a LF after a line end is data", "ab\r\n\ncd\r\n"s, 64, kAll, kAll, "ab\r\n", {"\ncd"}},
      {"a last line without CR", "ab\r\ncd"s, 64, kAll, kAll, "ab\r\n", {"cd"}},
      {"a last line ending in CR", "ab\r\ncd\r"s, 64, kAll, kAll, "ab\r\n", {"cd"}},
      {"a line across the buffer's edge", "ab\r\ncd\r\n"s, 5, kAll, kAll, "ab\r\n", {"cd"}},
      {"a LF beyond the buffer's edge", "ab\r\ncd\r\n"s, 3, kAll, kAll, "", {"ab", "cd"}},
      {"a first line longer than the buffer",
       "abcdef\r\ngh\r\n"s,
       4,
       kAll,
       kAll,
       "",
       {"abcdef", "gh"}},
      {"a NUL first", "\0ab\r\n"s, 64, kAll, kAll, "", {"ab"}},
      {"a CR LF across a block edge", x63 + "\r\nyy\r\n", 128, kAll, kAll, x63 + "\r\nyy\r\n", {}},
      {"a lone CR at a block's end", x63 + "\ryy\r\n", 128, kAll, kAll, "", {x63, "yy"}},
      {"a lone LF at a block's start", x63 + "y\nz\r\n", 128, kAll, kAll, "", {x63 + "y\nz"}},
      {"a long last line without CR",
       "ab\r\n" + std::string(150, 'x'),
       4096,
       kAll,
       kAll,
       "ab\r\n",
       {std::string(150, 'x')}},
      {"lines across blocks",
       "ab\r\n" + x63 + x63 + "\r\ncd\r\n",
       4096,
       kAll,
       kAll,
       "ab\r\n" + x63 + x63 + "\r\ncd\r\n",
       {}},
      {"after a line read one by one",
       "a\nb\r\ncd\r\nef\r\n",
       64,
       kAll,
       kAll,
       "cd\r\nef\r\n",
       {},
       1},
      {"after a lone CR read one by one", "ab\rcd\r\n\r\n", 64, kAll, kAll, "cd\r\n\r\n", {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make("in.txt", c.bytes);
    TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine,
                      c.buffer);
    for (std::size_t i = 0; i < c.read_first; ++i) {
      ASSERT_FALSE(reader.AtEnd());
      reader.NextLine();
    }
    ASSERT_FALSE(reader.AtEnd());
    const TextReader::PlainRun run = reader.TakePlainLines(c.max_lines, c.max_bytes);
    EXPECT_EQ(run.bytes, c.taken);
    EXPECT_EQ(run.lines, std::count(c.taken.begin(), c.taken.end(), '\r'));
    Lines rest;
    while (!reader.AtEnd() && rest.size() <= c.rest.size()) {
      rest.push_back(Whole(reader, reader.NextLine(), c.buffer));
    }
    EXPECT_EQ(rest, c.rest);
  }
}

// Random files of lines with odd bytes among them, read by taking plain lines with random room
// wherever the reader allows and reading the rest line by line, must give exactly the lines and
// bytes of reading all of them line by line, by the PC's rules (CR LF lines) and by the Unix
// rules (LF lines), and those lines must be the reference's.
TEST_F(TextFileTest, TakingPlainLinesIsTheSameAsReadingThemOneByOne) {
  constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  const std::string odd_bytes = "\0\0\n\r\x1a"s;
  std::mt19937 random(1125);
  for (const LineEnds ends : {LineEnds::kPc, LineEnds::kUnix}) {
    const support::ScopedLineEnds mode(ends);
    const std::string line_end(LineEnd());
    std::int64_t taken_in_all = 0;
    for (int round = 0; round < 300; ++round) {
      std::string bytes;
      const std::size_t length = random() % 2000;
      while (bytes.size() < length) {
        if (random() % 12 != 0) {
          bytes += std::string(random() % 70, static_cast<char>('a' + random() % 26)) + line_end;
        } else if (random() % 20 != 0) {
          bytes += odd_bytes[random() % 4];
        } else {
          bytes += odd_bytes[random() % odd_bytes.size()];  // now and then a 26
        }
      }
      const std::string path = Make("random.txt", bytes);
      for (std::size_t buffer : {5, 64, 65, 300, 4096}) {
        SCOPED_TRACE(std::string(ends == LineEnds::kUnix ? "Unix" : "PC") + ", round " +
                     std::to_string(round) + ", buffer " + std::to_string(buffer));
        std::string expected;
        const Lines lines = ReadAll(RealFileSystem(), path, buffer);
        ASSERT_EQ(lines, ReferenceLines(bytes, ends));
        for (const std::string& line : lines) expected += line + line_end;

        TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource,
                          Statement::kCutReadLine, buffer);
        std::string got;
        std::int64_t got_lines = 0;
        while (!reader.AtEnd() && got_lines <= static_cast<std::int64_t>(lines.size())) {
          if (random() % 4 != 0) {
            const std::int64_t max_lines = random() % 2 ? kAll : random() % 6;
            const std::int64_t max_bytes = random() % 2 ? kAll : random() % 400;
            const TextReader::PlainRun run = reader.TakePlainLines(max_lines, max_bytes);
            ASSERT_LE(run.lines, max_lines);
            ASSERT_LE(static_cast<std::int64_t>(run.bytes.size()), max_bytes);
            if (run.lines > 0) {
              got += run.bytes;
              got_lines += run.lines;
              taken_in_all += run.lines;
              continue;
            }
          }
          got += Whole(reader, reader.NextLine(), buffer) + line_end;
          ++got_lines;
        }
        ASSERT_EQ(got_lines, static_cast<std::int64_t>(lines.size()));
        ASSERT_TRUE(got == expected) << "the bytes differ";
      }
    }
    EXPECT_GT(taken_in_all, 10000) << "too few lines were taken in blocks to tell";
  }
}

TEST_F(TextFileTest, CountStartsAtTheCurrentPositionAndAcceptsShortReads) {
  const std::string path = Make("in.txt", "A\r\nB\r\nC\r\n");
  FailingFileSystem fs;
  fs.LimitReads(1);
  const int fd = fs.Open(path, O_RDONLY);
  char first[3];
  ASSERT_EQ(RealFileSystem().Read(fd, first, 3), 3);
  EXPECT_EQ(CountTextLines(fs, fd, Statement::kSourceCountLines), 2);
  fs.Close(fd);
}

TEST_F(TextFileTest, HundredMegabyteLineComesBackWhole) {
  constexpr std::size_t kLength = 100u << 20;
  std::string line(kLength, 'x');
  // A LF CR pair kept as data straddles the first buffer edge; a NUL is dropped further on.
  line[TextReader::kDefaultBuffer - 4] = '\n';
  line[TextReader::kDefaultBuffer - 3] = '\r';
  line[kLength / 2] = '\0';
  line.back() = 'z';
  const std::string path = Make("long.txt", "A\r\n" + line + "\r\nB");
  line.erase(kLength / 2, 1);

  TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine);
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.NextLine().head, "A");
  ASSERT_FALSE(reader.AtEnd());
  const TextLine got = reader.NextLine();
  EXPECT_EQ(got.length, static_cast<std::int64_t>(line.size()));
  EXPECT_EQ(got.head.size(), TextReader::kHeadBytes) << "only the head is kept";
  EXPECT_TRUE(Whole(reader, got, TextReader::kDefaultBuffer) == line) << "the long line differs";
  ASSERT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.NextLine().head, "B");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(Count(RealFileSystem(), path, TextReader::kDefaultBuffer), 3);
}

// Lines far longer than a small buffer: only their heads are held, yet their lengths, their
// chunks and their copies must be exactly the lines the rules give, NULs dropped, also when a
// line is copied after later lines have been read (the held-back line of the cutting loop).
TEST_F(TextFileTest, LongLinesComeBackWholeThroughTheirHandles) {
  const auto drop_nuls = [](std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
  };
  // A Unix text file: LF line ends only, so all of it is one line.
  std::string unix_text;
  for (int i = 0; i < 30; ++i) unix_text += "line " + std::to_string(i) + " of text\n";
  // Runs of NULs of many lengths, so that they cover and straddle every buffer edge.
  std::string nul_runs;
  for (std::size_t run = 1; run <= 40; run += 3) {
    nul_runs += std::string(run, '\0') + "text" + std::to_string(run);
  }
  const std::string nuls_then_two = std::string(300, '\0') + "ab";
  // LF CR pairs kept as data at many offsets.
  std::string lf_cr;
  for (int i = 0; i < 20; ++i) lf_cr += std::string(static_cast<std::size_t>(i), 'q') + "\n\r";

  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a Unix text file is one line", unix_text, {unix_text}},
      {"NUL runs across the edges", "A\r\n" + nul_runs + "\r\nB", {"A", drop_nuls(nul_runs), "B"}},
      {"a long run of NULs leaves two bytes",
       nuls_then_two + "\r\n" + unix_text,
       {"ab", unix_text}},
      {"LF CR pairs kept as data", lf_cr + "\r\n" + lf_cr, {lf_cr, lf_cr}},
      {"a 26 ends a long line", unix_text + "\x1a" + "after\r\n", {unix_text}},
      // A CR after a LF kept as data is data too: this Unix text ends in "end".
      {"long lines back to back",
       unix_text + "end\r" + nul_runs + "\r\n\r\n" + unix_text,
       {unix_text + "end", drop_nuls(nul_runs), "", unix_text}},
  };
  for (const Case& c : cases) {
    const std::string path = Make("long.txt", c.bytes);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\r\n";
    for (std::size_t buffer : {8, 16, 64}) {
      for (std::size_t overlap : {0, 3}) {
        SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer) + ", overlap " +
                     std::to_string(overlap));
        TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource,
                          Statement::kCutReadLine, buffer);
        TextWriter copied(RealFileSystem(), Path("copied.txt"), TextWriter::Mode::kCreate,
                          Statement::kCutOpenPiece, Statement::kCutWritePiece,
                          Statement::kCutClosePiece, 5);
        std::vector<std::pair<std::size_t, TextLine>> long_lines;  // with their places in got
        Lines got;
        while (!reader.AtEnd() && got.size() <= c.lines.size()) {
          const TextLine line = reader.NextLine();
          EXPECT_LE(line.head.size(), std::max(buffer, std::size_t{1}));
          got.push_back(Whole(reader, line, buffer, overlap));
          reader.CopyLine(line, copied);
          if (!line.Whole()) long_lines.emplace_back(got.size() - 1, line);
        }
        copied.Close();
        EXPECT_EQ(got, c.lines);
        EXPECT_TRUE(Contents("copied.txt") == expected) << "the copies differ";
        EXPECT_FALSE(long_lines.empty()) << "no line was longer than the buffer";

        // Kept since and copied now, after every later line has been read.
        TextWriter later(RealFileSystem(), Path("later.txt"), TextWriter::Mode::kCreate,
                         Statement::kCutOpenPiece, Statement::kCutWritePiece,
                         Statement::kCutClosePiece);
        std::string expected_later;
        for (const auto& [index, line] : long_lines) {
          reader.CopyLine(line, later);
          if (index < c.lines.size()) expected_later += c.lines[index] + "\r\n";
        }
        later.Close();
        EXPECT_TRUE(Contents("later.txt") == expected_later) << "the later copies differ";
      }
    }
  }
}

// The bytes [from, from + count) of `line` that lie inside it, one by one: the plain reference
// for the parts of lines.
std::string PartOf(const std::string& line, std::int64_t from, std::int64_t count) {
  std::string part;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(line.size()); ++i) {
    if (i >= from && i - from < count) part += line[static_cast<std::size_t>(i)];
  }
  return part;
}

// Parts of lines, as columns and right ends are cut: for every line of a file of short and long
// lines with NULs inside them, at buffer sizes of a few bytes (so that the parts cross buffer
// and chunk edges), every part must be exactly the reference's, from the line as just read and
// from a handle kept until the whole file has been read, which must read its bytes again.
TEST_F(TextFileTest, PartsOfLinesAreTheLinesOwnBytes) {
  std::mt19937 random(7);
  std::string bytes;
  Lines lines;  // NULs dropped
  const auto add = [&](const std::string& in_file, const char* line_end) {
    bytes += in_file + line_end;
    std::string line = in_file;
    line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    lines.push_back(line);
  };
  add("short", "\r\n");
  add(""s, "\r\n");
  add("\0\0\0"s, "\r\n");  // an empty line in the file's bytes
  add("no NULs in this line of forty-odd bytes", "\r\n");
  add("\0\0lead and trail\0\0\0"s, "\r");
  for (int n = 0; n < 6; ++n) {
    std::string in_file;
    const auto length = static_cast<std::size_t>(random() % 70);
    for (std::size_t i = 0; i < length; ++i) {
      in_file += random() % 5 == 0 ? '\0' : static_cast<char>('a' + random() % 26);
    }
    add(in_file, "\r\n");
  }
  add("a LF\nkept\nas data, last line without CR", "");
  const std::string path = Make("parts.txt", bytes);

  const std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  for (std::size_t buffer : {1, 2, 3, 5, 8, 16}) {
    TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine,
                      buffer);
    std::vector<TextLine> kept;
    std::vector<std::string> kept_heads;
    // Checks every part of line number `index` through `line`; copies go to the writer in the
    // same order as `expected_copies`.
    const auto check = [&](const TextLine& line, std::size_t index, const char* how) {
      const std::string& want = lines[index];
      const auto length = static_cast<std::int64_t>(want.size());
      SCOPED_TRACE("buffer " + std::to_string(buffer) + ", line " + std::to_string(index) + ", " +
                   how);
      ASSERT_EQ(line.length, length);
      TextWriter copies(RealFileSystem(), Path("copies.txt"), TextWriter::Mode::kCreate,
                        Statement::kCutOpenPiece, Statement::kCutWritePiece,
                        Statement::kCutClosePiece, 3);
      std::string expected_copies;
      std::string scratch;
      for (std::int64_t from = -2; from <= length + 1; ++from) {
        for (std::int64_t count : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2},
                                   std::int64_t{3}, std::int64_t{7}, length, length + 3, kAll}) {
          const std::string part = PartOf(want, from, count);
          EXPECT_EQ(reader.LineBytes(line, from, count, scratch), part)
              << "from " << from << ", count " << count;
          reader.CopyLineBytes(line, from, count, copies);
          expected_copies += part;
          copies.Write("|");
          expected_copies += "|";
        }
      }
      for (std::int64_t count : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1},
                                 std::int64_t{2}, length - 1, length, length + 1, kAll}) {
        EXPECT_EQ(reader.LineRightEnd(line, count, scratch),
                  PartOf(want, length - std::max<std::int64_t>(count, 0), kAll))
            << "right end of " << count;
      }
      copies.Close();
      EXPECT_EQ(Contents("copies.txt"), expected_copies);
    };
    for (std::size_t index = 0; !reader.AtEnd(); ++index) {
      ASSERT_LT(index, lines.size());
      const TextLine line = reader.NextLine();
      check(line, index, "as read");
      kept.push_back(line);
      // The caller keeps a copy of only the first two bytes as the head.
      kept_heads.emplace_back(line.head.substr(0, 2));
    }
    ASSERT_EQ(kept.size(), lines.size());
    for (std::size_t index = 0; index < kept.size(); ++index) {
      kept[index].head = kept_heads[index];
      check(kept[index], index, "kept");
    }
  }
}

// A part of a long line read again fails with the reader's statement when the read fails.
TEST_F(TextFileTest, PartsOfLongLinesCarryTheReadStatement) {
  const std::string path = Make("long.txt", "A\0B"s + std::string(100, 'x') + "\r\n");
  FailingFileSystem fs;
  TextReader reader(fs, path, Statement::kCutOpenSource, Statement::kCutReadLine, 8);
  const TextLine line = reader.NextLine();
  ASSERT_FALSE(line.Whole());
  std::string scratch;
  fs.FailNthRead(1, EIO);
  try {
    reader.LineRightEnd(line, 10, scratch);
    FAIL() << "the read should fail";
  } catch (const Failure& f) {
    EXPECT_EQ(f.StatementNumber, Statement::kCutReadLine);
    EXPECT_EQ(f.error, ErrorNumberFromErrno(EIO));
  }
  EXPECT_EQ(reader.LineRightEnd(line, 3, scratch), "xxx");
}

// A phrase must be found in a long line wherever it lies, also across the edge of two chunks,
// and with NULs inside it in the file.
TEST_F(TextFileTest, ChunksOverlapEnoughToSeeAPhraseAcrossTheirEdges) {
  const std::string phrase = "PHRASE";
  for (const std::string& in_file : {std::string("PHRASE"), "PH\0\0\0RA\0SE"s}) {
    for (std::size_t at = 0; at + in_file.size() <= 100; ++at) {
      std::string line(100, 'x');
      line.replace(at, in_file.size(), in_file);
      const std::string path = Make("phrase.txt", "A\r\n" + line + "\r\nB\r\n");
      TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine,
                        16);
      ASSERT_EQ(reader.NextLine().head, "A");
      const TextLine long_line = reader.NextLine();
      ASSERT_FALSE(long_line.Whole());
      const auto finds = [&](const std::string& wanted) {
        return reader.VisitLine(long_line, wanted.size() - 1, [&](std::string_view chunk) {
          return chunk.find(wanted) != std::string_view::npos;
        });
      };
      EXPECT_TRUE(finds(phrase)) << "at " << at << (in_file.size() > phrase.size() ? ", NULs" : "");
      EXPECT_FALSE(finds("PHRASEX")) << "at " << at;
      EXPECT_EQ(reader.NextLine().head, "B");
    }
  }
}

// Only regular files are sources: nothing that would wait for a writer or never end is read.
TEST_F(TextFileTest, AnythingButARegularFileIsRefusedAtOnce) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("dir"));
  Make("plain.txt", "A\r\n");
  std::filesystem::create_symlink(Path("plain.txt"), Path("link"));
  // Runs `open` on a thread of its own; an open that waits for a writer is let go by one, and
  // fails the test.
  const auto within_seconds = [this](auto open) {
    auto opened = std::async(std::launch::async, open);
    if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ::close(::open(Path("fifo").c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "the open waited";
    }
    return opened.get();
  };
  struct Case {
    std::string name;
    int result;  // the expected -errno, or 0 for a descriptor
  } cases[] = {
      {Path("fifo"), -EBUSY}, {"/dev/null", -EBUSY}, {Path("dir"), -EISDIR},
      {Path("plain.txt"), 0}, {Path("link"), 0},
  };
  for (const Case& c : cases) {
    for (const bool through_wrapper : {false, true}) {
      SCOPED_TRACE(c.name + (through_wrapper ? ", through the test wrapper" : ""));
      FailingFileSystem wrapper;
      FileSystem& fs = through_wrapper ? static_cast<FileSystem&>(wrapper) : RealFileSystem();
      const int fd = within_seconds([&] { return OpenTypedForReading(fs, c.name); });
      if (c.result != 0) {
        EXPECT_EQ(fd, c.result);
        EXPECT_EQ(ErrorNumberFromErrno(-fd), errors::kPathFileAccessError);
        EXPECT_EQ(wrapper.open_descriptors(), 0);
        continue;
      }
      ASSERT_GE(fd, 0);
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "O_NONBLOCK left set";
      fs.Close(fd);
    }
  }
  const Failure failure = within_seconds([this] {
    try {
      TextReader reader(RealFileSystem(), Path("fifo"), Statement::kFileTypeTestOpen,
                        Statement::kFileTypeTestRead);
    } catch (const Failure& f) {
      return f;
    }
    return Failure{Statement::kFileTypeTestRead, 0};
  });
  EXPECT_EQ(failure.StatementNumber, Statement::kFileTypeTestOpen);
  EXPECT_EQ(failure.error, errors::kPathFileAccessError);
}

TEST_F(TextFileTest, ReaderSizeIsSixtyFourBit) {
  const std::string path = Make("big.txt", "");
  ASSERT_EQ(truncate(path.c_str(), (5LL << 30) + 7), 0);  // sparse: nothing is written
  TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine);
  EXPECT_EQ(reader.Size(), (5LL << 30) + 7);
}

TEST_F(TextFileTest, ReaderFailuresCarryTheirStatements) {
  const std::string path = Make("in.txt", "A\r\nB\r\n");
  {
    FailingFileSystem fs;
    fs.FailOpens("*/in.txt", EACCES);
    try {
      TextReader reader(fs, path, Statement::kCutOpenSource, Statement::kCutReadLine);
      FAIL() << "open should fail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kCutOpenSource);
      EXPECT_EQ(f.error, errors::kPermissionDenied);
    }
  }
  try {
    TextReader reader(RealFileSystem(), Path("missing.txt"), Statement::kCutOpenSource,
                      Statement::kCutReadLine);
    FAIL() << "open should fail";
  } catch (const Failure& f) {
    EXPECT_EQ(f.StatementNumber, Statement::kCutOpenSource);
    EXPECT_EQ(f.error, errors::kFileNotFound);
  }
  {
    FailingFileSystem fs;
    fs.LimitReads(2);
    fs.FailNthRead(2, EIO);
    TextReader reader(fs, path, Statement::kCutOpenSource, Statement::kCutReadLine);
    try {
      while (!reader.AtEnd()) reader.NextLine();
      FAIL() << "read should fail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kCutReadLine);
      EXPECT_EQ(f.error, ErrorNumberFromErrno(EIO));
    }
  }
  {
    FailingFileSystem fs;
    fs.FailNthRead(1, EIO);
    const int fd = fs.Open(path, O_RDONLY);
    EXPECT_THROW(CountTextLines(fs, fd, Statement::kSourceCountLines), Failure);
    fs.Close(fd);
  }
}

TEST_F(TextFileTest, ReaderClosesItsFile) {
  const std::string path = Make("in.txt", "A\r\n");
  FailingFileSystem fs;
  {
    TextReader reader(fs, path, Statement::kCutOpenSource, Statement::kCutReadLine);
    EXPECT_EQ(fs.open_descriptors(), 1);
  }
  EXPECT_EQ(fs.open_descriptors(), 0);
  TextReader reader(fs, path, Statement::kCutOpenSource, Statement::kCutReadLine);
  reader.Close();
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(TextFileTest, TypedNameWithTheAppendedDotOpensTheFileAsTyped) {
  Make("notes", "plain");
  Make("both", "plain");
  Make("both.", "dotted");
  std::filesystem::create_directory(Path("sub"));
  Make("sub/inner", "inner");
  struct Case {
    std::string typed;
    std::string contents;  // empty: the open fails with ENOENT
  } cases[] = {
      {Path("notes."), "plain"}, {Path("notes"), "plain"},          {Path("both."), "dotted"},
      {Path("missing."), ""},    {dir_ + "\\sub\\inner.", "inner"},
  };
  for (const Case& c : cases) {
    const int fd = OpenTypedForReading(RealFileSystem(), c.typed);
    if (c.contents.empty()) {
      EXPECT_EQ(fd, -ENOENT) << c.typed;
      continue;
    }
    ASSERT_GE(fd, 0) << c.typed;
    char got[16] = {};
    const ssize_t n = RealFileSystem().Read(fd, got, sizeof got);
    RealFileSystem().Close(fd);
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), c.contents)
        << c.typed;
  }
}

// ---------------------------------------------------------------------------------------------
// Writer

TEST_F(TextFileTest, WriterEndsLinesWithCrLfAndAppendsOrCreates) {
  struct Case {
    const char* name;
    bool exists;
    TextWriter::Mode mode;
    std::string expected;
  } cases[] = {
      {"append to a new file", false, TextWriter::Mode::kAppend, "one\r\ntwo-three\r\n\r\n"},
      {"append after existing", true, TextWriter::Mode::kAppend, "old\r\none\r\ntwo-three\r\n\r\n"},
      {"create empties existing", true, TextWriter::Mode::kCreate, "one\r\ntwo-three\r\n\r\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t buffer : {1, 4, 1 << 18}) {
      std::filesystem::remove(Path("out.txt"));
      if (c.exists) Make("out.txt", "old\r\n");
      TextWriter writer(RealFileSystem(), Path("out.txt"), c.mode, Statement::kCutOpenPiece,
                        Statement::kCutWritePiece, Statement::kCutClosePiece, buffer);
      writer.WriteLine("one");
      writer.Write("two-");
      writer.WriteLine("three");
      writer.WriteLine("");
      EXPECT_EQ(writer.BytesWritten(), 18);
      writer.Close();
      EXPECT_EQ(Contents("out.txt"), c.expected) << c.name << ", buffer " << buffer;
    }
  }
}

// Copies of a file's bytes between lines: in the kernel and through memory, at the same place
// in a page as the source and not, after what a file held (append) or in a new one, and from a
// sparse source whose holes must stay holes, wherever the copy starts and ends.
TEST_F(TextFileTest, WriterCopiesBytesOfAFileInOrderAndKeepsItsHoles) {
  constexpr std::int64_t kMiB = 1 << 20;
  std::string dense(static_cast<std::size_t>(kMiB + 333), '\0');
  std::mt19937 random(3);
  for (char& c : dense) c = static_cast<char>(random());
  Make("dense.bin", dense);
  // 4 MiB of hole, DATA, 4 MiB of hole.
  const std::int64_t hole = 4 * kMiB;
  std::string sparse(static_cast<std::size_t>(2 * hole + 4), '\0');
  sparse.replace(static_cast<std::size_t>(hole), 4, "DATA");
  {
    const int fd = ::open(Path("sparse.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "DATA", 4, hole), 4);
    ASSERT_EQ(::ftruncate(fd, 2 * hole + 4), 0);
    ::close(fd);
  }
  struct Case {
    const char* name;
    const char* source;
    TextWriter::Mode mode;
    std::string before;  // written first: not a whole page, so the copy is out of step
    std::int64_t from;
    std::int64_t count;
  } cases[] = {
      {"all of it, in step", "dense.bin", TextWriter::Mode::kCreateNew, "", 0, kMiB + 333},
      {"out of step", "dense.bin", TextWriter::Mode::kCreateNew, "a line", 5, kMiB},
      {"after what the file held", "dense.bin", TextWriter::Mode::kAppend, "", 4096, 70000},
      {"nothing", "dense.bin", TextWriter::Mode::kCreate, "x", 10, 0},
      {"holes around data", "sparse.bin", TextWriter::Mode::kCreateNew, "", 0, 2 * hole + 4},
      {"hole, data, hole", "sparse.bin", TextWriter::Mode::kCreate, "", hole / 2, hole},
      {"ends in a hole", "sparse.bin", TextWriter::Mode::kCreateNew, "", hole + 2, hole},
      {"only a hole", "sparse.bin", TextWriter::Mode::kCreateNew, "", 0, hole},
      {"holes after what the file held", "sparse.bin", TextWriter::Mode::kAppend, "head", 1,
       2 * hole},
  };
  for (const Case& c : cases) {
    const std::string& source = std::string(c.source) == "dense.bin" ? dense : sparse;
    // The real layer copies in the kernel; this one only reads and writes, a little at a time.
    FailingFileSystem plain;
    plain.LimitReads(777);
    for (FileSystem* fs : {&RealFileSystem(), static_cast<FileSystem*>(&plain)}) {
      SCOPED_TRACE(std::string(c.name) + (fs == &plain ? ", through memory" : ", in the kernel"));
      std::filesystem::remove(Path("out.bin"));
      std::string expected;
      if (c.mode == TextWriter::Mode::kAppend) {
        Make("out.bin", "held\r\n");
        expected = "held\r\n";
      }
      const int in = ::open(Path(c.source).c_str(), O_RDONLY);
      ASSERT_GE(in, 0);
      TextWriter writer(*fs, Path("out.bin"), c.mode, Statement::kBinaryCreateOutput,
                        Statement::kBinaryWriteOutput, Statement::kBinaryCloseOutput, 64);
      writer.Write(c.before);
      writer.CopyFrom(in, c.from, c.count, Statement::kBinaryCopyRead);
      writer.WriteLine("after");
      EXPECT_EQ(writer.BytesWritten(), static_cast<std::int64_t>(c.before.size()) + c.count + 7);
      writer.Close();
      ::close(in);
      expected +=
          c.before +
          source.substr(static_cast<std::size_t>(c.from), static_cast<std::size_t>(c.count)) +
          "after\r\n";
      EXPECT_TRUE(Contents("out.bin") == expected) << "the copy differs";
      struct stat st;
      ASSERT_EQ(::stat(Path("out.bin").c_str(), &st), 0);
      if (source.size() > dense.size() && fs == &RealFileSystem()) {
        EXPECT_LT(st.st_blocks * 512, kMiB) << "the holes were written out";
      }
    }
  }
}

// A copy from a source that fails or ends too soon fails with the read statement, keeping
// what was copied; the writer is closed without losing anything written before.
TEST_F(TextFileTest, WriterCopyFailuresCarryTheirStatements) {
  const std::string source(100000, 's');
  Make("in.bin", source);
  const int in = ::open(Path("in.bin").c_str(), O_RDONLY);
  ASSERT_GE(in, 0);
  struct Case {
    const char* name;
    int failing_read;  // 0: none
    std::int64_t count;
    int error;
  } cases[] = {
      {"a read fails", 2, 100000, ErrorNumberFromErrno(EIO)},
      {"the source ends too soon", 0, 100001, errors::kInputPastEnd},
  };
  for (const Case& c : cases) {
    FailingFileSystem fs;
    fs.LimitReads(777);
    if (c.failing_read > 0) fs.FailNthRead(c.failing_read, EIO);
    TextWriter writer(fs, Path("out.bin"), TextWriter::Mode::kCreate,
                      Statement::kBinaryCreateOutput, Statement::kBinaryWriteOutput,
                      Statement::kBinaryCloseOutput);
    writer.Write("before");
    try {
      writer.CopyFrom(in, 0, c.count, Statement::kBinaryCopyRead);
      ADD_FAILURE() << c.name << ": the copy did not fail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kBinaryCopyRead) << c.name;
      EXPECT_EQ(f.error, c.error) << c.name;
    }
    writer.Close();
    const std::string got = Contents("out.bin");
    EXPECT_EQ(got.substr(0, 6), "before") << c.name;
    EXPECT_EQ(got.substr(6), source.substr(0, got.size() - 6)) << c.name;
  }
  ::close(in);
}

// A write that takes nothing and reports no error has met a full disk: the writer fails then,
// as for ENOSPC, instead of trying again for ever.
TEST_F(TextFileTest, AWriteThatTakesNothingIsAFullDisk) {
  class TakesNothing final : public ForwardingFileSystem {
   public:
    ssize_t Write(int, const void*, std::size_t) override { return 0; }
  } fs;
  TextWriter writer(fs, Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                    Statement::kCutWritePiece, Statement::kCutClosePiece, 16);
  support::ExpectFailure(
      [&] {
        writer.WriteLine(std::string(40, 'x'));
        writer.Close();
      },
      Statement::kCutWritePiece, errors::kDiskFull);
}

TEST_F(TextFileTest, WriterKeepsLongAndShortWritesInOrder) {
  FailingFileSystem fs;
  std::string expected;
  {
    TextWriter writer(fs, Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                      Statement::kCutWritePiece, Statement::kCutClosePiece, 16);
    for (int i = 0; i < 200; ++i) {
      const std::string line(static_cast<std::size_t>(i * 7 % 41), static_cast<char>('a' + i % 26));
      writer.WriteLine(line);
      expected += line + "\r\n";
    }
    EXPECT_EQ(writer.BytesWritten(), static_cast<std::int64_t>(expected.size()));
    writer.Close();
  }
  EXPECT_EQ(Contents("out.txt"), expected);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(TextFileTest, FailingWriteKeepsTheEarlierBytes) {
  for (int err : {ENOSPC, EFBIG}) {
    FailingFileSystem fs;
    fs.FailNthWrite(3, err);
    std::string stream;
    try {
      TextWriter writer(fs, Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                        Statement::kCutWritePiece, Statement::kCutClosePiece, 8);
      for (int i = 0; i < 10; ++i) {
        stream += "line" + std::to_string(i) + "\r\n";
        writer.WriteLine("line" + std::to_string(i));
      }
      writer.Close();
      FAIL() << "the third write should fail";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kCutWritePiece);
      EXPECT_EQ(f.error, errors::kDiskFull) << "errno " << err;
    }
    // Two buffers of 8 bytes reached the disk; nothing after the failure did.
    EXPECT_EQ(Contents("out.txt"), stream.substr(0, 16));
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
}

TEST_F(TextFileTest, DiskFillingUpMidWriteKeepsWhatFitted) {
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(10);
  try {
    TextWriter writer(fs, Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                      Statement::kCutWritePiece, Statement::kCutClosePiece);
    writer.WriteLine("abcdefgh");
    writer.WriteLine("ijklmnop");
    writer.Close();
    FAIL() << "the close should meet the full disk";
  } catch (const Failure& f) {
    EXPECT_EQ(f.StatementNumber, Statement::kCutWritePiece);
    EXPECT_EQ(f.error, errors::kDiskFull);
  }
  EXPECT_EQ(Contents("out.txt"), "abcdefgh\r\n");
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(TextFileTest, FailingCloseIsReported) {
  FailingFileSystem fs;
  fs.FailNthClose(1, EIO);
  TextWriter writer(fs, Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                    Statement::kCutWritePiece, Statement::kCutClosePiece);
  writer.WriteLine("kept");
  try {
    writer.Close();
    FAIL() << "the close should fail";
  } catch (const Failure& f) {
    EXPECT_EQ(f.StatementNumber, Statement::kCutClosePiece);
    EXPECT_EQ(f.error, ErrorNumberFromErrno(EIO));
  }
  EXPECT_EQ(Contents("out.txt"), "kept\r\n");
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(TextFileTest, WriterDestructorFlushesAndNeverThrows) {
  {
    FailingFileSystem fs;
    {
      TextWriter writer(fs, Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                        Statement::kCutWritePiece, Statement::kCutClosePiece);
      writer.WriteLine("unclosed");
    }
    EXPECT_EQ(Contents("out.txt"), "unclosed\r\n");
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
  {
    FailingFileSystem fs;
    fs.FailNthWrite(1, ENOSPC);
    fs.FailNthClose(1, EIO);
    {
      TextWriter writer(fs, Path("out2.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                        Statement::kCutWritePiece, Statement::kCutClosePiece);
      writer.WriteLine("lost");
    }  // must neither throw nor leak the descriptor
    EXPECT_EQ(Contents("out2.txt"), "");
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
}

TEST_F(TextFileTest, WriterOpenFailureCarriesItsStatement) {
  FailingFileSystem fs;
  fs.FailOpens("*locked*", EACCES);
  try {
    TextWriter writer(fs, Path("locked.txt"), TextWriter::Mode::kAppend, Statement::kCutOpenPiece,
                      Statement::kCutWritePiece, Statement::kCutClosePiece);
    FAIL() << "open should fail";
  } catch (const Failure& f) {
    EXPECT_EQ(f.StatementNumber, Statement::kCutOpenPiece);
    EXPECT_EQ(f.error, errors::kPermissionDenied);
  }
  EXPECT_FALSE(std::filesystem::exists(Path("locked.txt")));
}

// ---------------------------------------------------------------------------------------------
// Unix line ends

const std::vector<LineCase>& UnixLineCases() {
  static const std::vector<LineCase> cases = {
      {"empty file", ""s, {}},
      {"lone LFs end lines", "A\nB\nC"s, {"A", "B", "C"}},
      {"CR LF is still one line end", "A\r\nB\r\n"s, {"A", "B"}},
      {"a lone CR still ends a line", "A\rB\r"s, {"A", "B"}},
      {"LF CR is two line ends", "A\n\rB"s, {"A", "", "B"}},
      {"LF LF: an empty line", "A\n\nB\n"s, {"A", "", "B"}},
      {"CR LF LF", "A\r\n\n"s, {"A", ""}},
      {"CR CR LF", "A\r\r\n"s, {"A", ""}},
      {"LF CR LF", "A\n\r\nB"s, {"A", "", "B"}},
      {"a leading LF", "\nA"s, {"", "A"}},
      {"a LF alone", "\n"s, {""}},
      {"ends right after a LF", "A\n"s, {"A"}},
      {"NULs after the last LF", "A\n\0\0"s, {"A"}},
      {"NULs between lines", "A\n\0\0B\n"s, {"A", "B"}},
      {"NUL between CR and LF", "A\r\0\nB"s, {"A", "B"}},
      {"NUL before a LF", "A\0\nB"s, {"A", "B"}},
      {"NUL then LF at the start", "\0\n"s, {""}},
      {"LF then NUL", "\n\0"s, {""}},
      {"only NULs: one empty line", "\0\0\0"s, {""}},
      {"26 after a LF ends the file",
       "A\n\x1a"
       "B\n"s,
       {"A"}},
      {"26 inside a line", "A\x1a\n"s, {"A"}},
      {"26 between CR and LF", "X\r\x1a\n"s, {"X"}},
      {"26 after LF and NULs", "X\n\0\x1a"s, {"X"}},
      {"other control bytes are data", "\t\x1b\x7f\xff\n"s, {"\t\x1b\x7f\xff"}},
      {"long NUL runs after line ends",
       "A\n"s + std::string(200, '\0') + "B\r" + std::string(131, '\0') + "\n" +
           std::string(70, '\0'),
       {"A", "B"}},
      {"long NUL runs inside lines",
       "A"s + std::string(150, '\0') + "B\n" + std::string(129, '\0') + "\rC\n",
       {"AB", "", "C"}},
      {"mixed lines longer than the small buffers",
       "first line\nsecond\r\nthird\0 line\rfourth\n\rlast"s,
       {"first line", "second", "third line", "fourth", "", "last"}},
  };
  return cases;
}

// By the Unix rules at every buffer size (so that every line end meets a buffer edge) and with
// short reads, the reader gives the table's lines, and the counter their number; the same
// bytes by the PC's rules give the reference's PC lines, so that the setting is what decides.
TEST_F(TextFileTest, UnixRulesEndLinesAtLoneLfsToo) {
  for (const LineCase& c : UnixLineCases()) {
    const std::string path = Make("in.txt", c.bytes);
    ASSERT_EQ(ReferenceLines(c.bytes, LineEnds::kUnix), c.lines) << c.name;
    {
      const support::ScopedLineEnds unix_ends(LineEnds::kUnix);
      for (std::size_t buffer : kBufferSizes) {
        EXPECT_EQ(ReadAll(RealFileSystem(), path, buffer), c.lines)
            << c.name << ", buffer " << buffer;
        EXPECT_EQ(Count(RealFileSystem(), path, buffer), static_cast<std::int64_t>(c.lines.size()))
            << c.name << ", buffer " << buffer;
      }
      for (std::size_t limit : {1, 2, 5}) {
        FailingFileSystem fs;
        fs.LimitReads(limit);
        EXPECT_EQ(ReadAll(fs, path, 8), c.lines) << c.name << ", reads of " << limit;
      }
    }
    EXPECT_EQ(ReadAll(RealFileSystem(), path, 3), ReferenceLines(c.bytes, LineEnds::kPc))
        << c.name << " by the PC's rules";
  }
  // And the other way round: the PC table read by the Unix rules is the Unix reference.
  const support::ScopedLineEnds unix_ends(LineEnds::kUnix);
  for (const LineCase& c : LineCases()) {
    const std::string path = Make("in.txt", c.bytes);
    EXPECT_EQ(ReadAll(RealFileSystem(), path, 3), ReferenceLines(c.bytes, LineEnds::kUnix))
        << c.name;
  }
}

// The counter's blocks by the Unix rules: every case at every place around the block edges,
// after a line in progress and after finished LF lines, and random files heavy in CR, LF, NUL
// and 26; the count is the reference's number of lines each time.
TEST_F(TextFileTest, UnixCountAgreesWithTheReferenceAcrossBlockEdges) {
  const support::ScopedLineEnds unix_ends(LineEnds::kUnix);
  const std::string tail = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  for (const LineCase& c : UnixLineCases()) {
    for (std::size_t k = 0; k <= 80; ++k) {
      std::string finished_lines;
      while (finished_lines.size() + 1 < k) finished_lines += std::string(9, 'f') + "\n";
      finished_lines.resize(k == 0 ? 0 : k - 1, 'f');
      if (k >= 1) finished_lines += "\n";
      for (const std::string& prefix :
           {std::string(k, 'y'), finished_lines, std::string(k, '\r')}) {
        const std::string bytes = prefix + c.bytes + tail + tail + tail + tail;
        const std::string path = Make("edge.txt", bytes);
        ASSERT_EQ(Count(RealFileSystem(), path, 1 << 16),
                  static_cast<std::int64_t>(ReferenceLines(bytes, LineEnds::kUnix).size()))
            << c.name << " after " << prefix.size() << " bytes of prefix";
      }
    }
  }
  const std::string alphabets[] = {"\n", "a\n", "a\r\n", "ab\r\n\n\n", "a\n\0"s, "a\n\r\x1a"s};
  std::mt19937 random(4242);
  for (const std::string& alphabet : alphabets) {
    for (int round = 0; round < 40; ++round) {
      std::string bytes;
      const std::size_t length = random() % 700;
      while (bytes.size() < length) {
        if (round % 2 == 0 && random() % 8 != 0) {
          bytes += std::string(random() % 90, 'x') + "\n";
        } else {
          bytes += alphabet[random() % alphabet.size()];
        }
      }
      const std::string path = Make("random.txt", bytes);
      const Lines expected = ReferenceLines(bytes, LineEnds::kUnix);
      for (std::size_t buffer : {1, 63, 64, 65, 200, 1 << 20}) {
        ASSERT_EQ(Count(RealFileSystem(), path, buffer), static_cast<std::int64_t>(expected.size()))
            << "alphabet " << &alphabet - alphabets << ", round " << round << ", buffer " << buffer;
      }
      ASSERT_EQ(ReadAll(RealFileSystem(), path, 7), expected);
    }
  }
}

// By the Unix rules the plain lines are those ended by a lone LF: a CR LF line is not plain,
// since it is copied with a LF alone; the room counts each line's length plus 1.
TEST_F(TextFileTest, UnixPlainLinesEndInALoneLf) {
  const support::ScopedLineEnds unix_ends(LineEnds::kUnix);
  constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
  const std::string three = "ab\ncd\nef\n";
  const std::string x63(63, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t buffer;
    std::int64_t max_lines;
    std::int64_t max_bytes;
    std::string taken;
    Lines rest;
  } cases[] = {
      {"all plain, room for all", three, 64, kAll, kAll, three, {}},
      {"bytes up to exactly a line end", three, 64, kAll, 6, "ab\ncd\n", {"ef"}},
      {"one byte short of a line end", three, 64, kAll, 5, "ab\n", {"cd", "ef"}},
      {"room for two lines", three, 64, 2, kAll, "ab\ncd\n", {"ef"}},
      {"empty lines", "\n\n\n"s, 64, 2, kAll, "\n\n", {""}},
      {"a CR LF line", "ab\ncd\r\nef\n"s, 64, kAll, kAll, "ab\n", {"cd", "ef"}},
      {"a lone CR", "ab\ncd\ref\n"s, 64, kAll, kAll, "ab\n", {"cd", "ef"}},
      {"a NUL inside a line", "ab\nc\0d\nef\n"s, 64, kAll, kAll, "ab\n", {"cd", "ef"}},
      {"a 26 after a line end",
       "ab\n\x1a"
       "cd\n"s,
       64,
       kAll,
       kAll,
       "ab\n",
       {}},
      {"NULs after the last line end", "ab\n\0\0"s, 64, kAll, kAll, "ab\n", {}},
      {"NULs between two lines", "ab\n\0\0cd\n"s, 64, kAll, kAll, "ab\n", {"cd"}},
      {"a last line without LF", "ab\ncd"s, 64, kAll, kAll, "ab\n", {"cd"}},
      {"a line across the buffer's edge", "ab\ncd\n"s, 4, kAll, kAll, "ab\n", {"cd"}},
      {"a LF at a block's end", x63 + "\nyy\n", 128, kAll, kAll, x63 + "\nyy\n", {}},
      {"a LF at a block's start", x63 + "y\nz\n", 128, kAll, kAll, x63 + "y\nz\n", {}},
      {"a CR at a block's end", x63 + "\ryy\n", 128, kAll, kAll, "", {x63, "yy"}},
      {"lines across blocks",
       "ab\n" + x63 + x63 + "\ncd\n",
       4096,
       kAll,
       kAll,
       "ab\n" + x63 + x63 + "\ncd\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Make("in.txt", c.bytes);
    TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine,
                      c.buffer);
    ASSERT_FALSE(reader.AtEnd());
    const TextReader::PlainRun run = reader.TakePlainLines(c.max_lines, c.max_bytes);
    EXPECT_EQ(run.bytes, c.taken);
    EXPECT_EQ(run.lines, std::count(c.taken.begin(), c.taken.end(), '\n'));
    Lines rest;
    while (!reader.AtEnd() && rest.size() <= c.rest.size()) {
      rest.push_back(Whole(reader, reader.NextLine(), c.buffer));
    }
    EXPECT_EQ(rest, c.rest);
  }
}

// The writer ends every line with the line end of the setting it was made under, lines copied
// whole or read again from the file alike; the setting is the PC's unless changed.
TEST_F(TextFileTest, WriterEndsLinesAsTheSettingSays) {
  EXPECT_EQ(CurrentLineEnds(), LineEnds::kPc);
  EXPECT_EQ(LineEnd(), "\r\n");
  const std::string source = Make("in.txt", "short\n" + std::string(40, 'L') + "\r\nend");
  struct Case {
    LineEnds ends;
    std::string_view line_end;
    std::string expected;
  } cases[] = {
      {LineEnds::kPc, "\r\n", "one\r\n\r\nshort\n" + std::string(40, 'L') + "\r\nend\r\n"},
      {LineEnds::kUnix, "\n", "one\n\nshort\n" + std::string(40, 'L') + "\nend\n"},
  };
  for (const Case& c : cases) {
    for (std::size_t buffer : {1, 2, 4, 1 << 18}) {
      SCOPED_TRACE(std::string(c.line_end == "\n" ? "Unix" : "PC") + ", buffer " +
                   std::to_string(buffer));
      std::unique_ptr<TextWriter> writer;
      std::unique_ptr<TextReader> reader;
      {
        const support::ScopedLineEnds mode(c.ends);
        EXPECT_EQ(LineEnd(), c.line_end);
        writer = std::make_unique<TextWriter>(
            RealFileSystem(), Path("out.txt"), TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
            Statement::kCutWritePiece, Statement::kCutClosePiece, buffer);
        reader = std::make_unique<TextReader>(RealFileSystem(), source, Statement::kCutOpenSource,
                                              Statement::kCutReadLine, 16);
      }
      // Both keep the setting they were made under.
      writer->WriteLine("one");
      writer->WriteLine("");
      while (!reader->AtEnd()) reader->CopyLine(reader->NextLine(), *writer);
      writer->Close();
      EXPECT_EQ(Contents("out.txt"), c.expected);
    }
  }
}

// A long line read again after its file has shrunk cannot be given back whole: both ways of
// reading it again fail at the read statement instead of waiting for bytes that will not come.
TEST(TextReader, ALongLineReadAgainAfterTheFileShrankFails) {
  for (const bool in_chunks : {true, false}) {
    SCOPED_TRACE(in_chunks ? "in chunks" : "a part");
    support::TempDir dir;
    const std::string path = dir / "F";
    support::WriteFile(path, std::string(1000, 'x') + "\r\nnext\r\n");
    TextReader reader(RealFileSystem(), path, Statement::kCutOpenSource, Statement::kCutReadLine,
                      16);
    const TextLine line = reader.NextLine();
    ASSERT_FALSE(line.Whole());
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    std::string scratch;
    support::ExpectFailure(
        [&] {
          if (in_chunks) {
            reader.VisitLine(line, 0, [](std::string_view) { return false; });
          } else {
            reader.LineBytes(line, 0, 1000, scratch);
          }
        },
        Statement::kCutReadLine, ErrorNumberFromErrno(EIO));
  }
}

}  // namespace
}  // namespace feldor
