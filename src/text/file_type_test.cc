#include "text/file_type.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "console/script_console.h"
#include "console/text_chars.h"
#include "shell/failure.h"
#include "support/failing_file_system.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

class FileTypeTestFixture : public support::TempDirTest {
 protected:
  ScriptConsole console_{ScriptOptions{}};
  FailingFileSystem fs_;
  Program p_{console_, fs_};
};

struct VerdictCase {
  const char* label;
  std::string bytes;
  FileKind kind;
  std::int64_t lines;
  std::int64_t chars;
  std::int64_t high;
};

using namespace std::string_literals;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

const std::string kHigh5 = Repeat('\xE9', 5);

const VerdictCase kVerdicts[] = {
    {"empty file", "", FileKind::kAscii, 0, 0, 0},
    {"only empty lines", "\r\n\r\n\r\r\n", FileKind::kAscii, 0, 0, 0},
    {"five high in the first three lines", "a\xE9\xE9\r\n\xE9\xE9\r\nb\xE9\r\n", FileKind::kBinary,
     3, 7, 5},
    {"four high in the first three lines", "a\xE9\xE9\r\n\xE9\r\nb\xE9\r\n", FileKind::kAscii, 3, 6,
     4},
    // Positions 246 to 250 are examined, 251 on are not.
    {"five high ending at position 250", Repeat('a', 245) + kHigh5 + "\r\nx\r\ny\r\n",
     FileKind::kBinary, 3, 252, 5},
    {"the fifth high at position 251", Repeat('a', 246) + kHigh5 + "\r\nx\r\ny\r\n",
     FileKind::kAscii, 3, 252, 4},
    {"high past position 250", Repeat('a', 250) + Repeat('\xE9', 40) + "\r\nx\r\ny\r\n",
     FileKind::kAscii, 3, 252, 0},
    {"high in the fourth line", "a\r\nb\r\nc\r\n" + kHigh5 + "\r\n", FileKind::kAscii, 3, 3, 0},
    {"a 26 before the first high", "abc\x1A" + kHigh5 + "\r\n" + kHigh5 + "\r\n", FileKind::kAscii,
     1, 3, 0},
    // Counted as lines, the empty ones would end the test before the fifth high character.
    {"empty lines between", "\r\n\xE9\xE9\r\n\r\n\xE9\xE9\r\n\r\n\r\n\xE9\r\n", FileKind::kBinary,
     3, 5, 5},
    {"lines of NULs are empty", "\0\0\0\r\n\xE9\xE9\r\n\0\r\n\xE9\0\xE9\r\n\xE9\r\n"s,
     FileKind::kBinary, 3, 5, 5},
    {"CR alone ends a line", "\xE9\xE9\r\xE9\xE9\r\xE9\r" + kHigh5, FileKind::kBinary, 3, 5, 5},
    // A line feed without a carriage return is data: the "fourth line" is still the first.
    {"line feeds alone do not end lines", "a\nb\nc\n" + kHigh5 + "\n", FileKind::kBinary, 1, 12, 5},
    {"a last line without a line end", "ab\r\n\r\n\xE9\xE9\xE9\xE9\xE9", FileKind::kBinary, 2, 7,
     5},
    // Lines far longer than the test's buffer: their first 250 characters count, the rest is
    // passed over, and the lines after them are still found.
    {"a line of megabytes then two more",
     Repeat('a', 250) + Repeat('\xE9', 3 << 20) + "\r\n\xE9\xE9\r\n\xE9\xE9\xE9\r\n",
     FileKind::kBinary, 3, 255, 5},
    {"a Unix file is one line", Repeat('\n', 3 << 20) + kHigh5 + "\n", FileKind::kAscii, 1, 250, 0},
    {"NULs far past the buffer before the characters",
     Repeat('\0', 200 << 10) + "x" + kHigh5 + Repeat('y', 1 << 20), FileKind::kBinary, 1, 250, 5},
};

TEST_F(FileTypeTestFixture, Verdicts) {
  for (const VerdictCase& c : kVerdicts) {
    SCOPED_TRACE(c.label);
    Write("SAMPLE.TXT", c.bytes);
    p_.file_kind = FileKind::kUnknown;
    FileTypeCounts counts = FileTypeTest(p_, Path("SAMPLE.TXT"));
    EXPECT_EQ(p_.file_kind, c.kind);
    EXPECT_EQ(counts.lines, c.lines);
    EXPECT_EQ(counts.chars, c.chars);
    EXPECT_EQ(counts.high, c.high);
  }
}

// Linux text: LF ends lines and well-formed UTF-8 is ordinary text.
const VerdictCase kUtf8Verdicts[] = {
    {"umlauts, accents, Cyrillic and CJK",
     "M\xC3\xBCller Stra\xC3\x9F\x65\n\xC3\xA9t\xC3\xA9 "
     "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\n"
     "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\n",
     FileKind::kAscii, 3, 44, 0},
    // Latin-1 and code page 437 letters are no UTF-8: every one counts, as in the PC's test.
    {"Latin-1 letters", "M\xFCller\nStra\xDF\x65\n\xE9t\xE9 \xE0\n", FileKind::kBinary, 3, 17, 5},
    {"code page 437 letters", "M\x81ller \x84\x94\x81\n\xE1\n", FileKind::kBinary, 2, 11, 5},
    // Each byte of a sequence that is cut, overlong, a surrogate or past U+10FFFF counts.
    {"broken sequences", "a\xC3\n\xE4\xB8\n\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80\n",
     FileKind::kBinary, 3, 15, 1 + 2 + 2 + 3 + 4},
    {"four broken bytes in good text", "\xC3\xBC\xC3\n\xC3\xBC\xE4\xB8\n\xD0\n", FileKind::kAscii,
     3, 8, 4},
    // A character that starts at position 249 and ends past 250 is judged whole.
    {"a character cut by the limit is judged whole", Repeat('a', 248) + "\xE4\xB8\xAD\nx\ny\n",
     FileKind::kAscii, 3, 252, 0},
    {"a broken one at the limit counts", Repeat('a', 245) + kHigh5 + "\xE4\xB8\nx\ny\n",
     FileKind::kBinary, 3, 252, 5},
    {"a character that the line end cuts counts", Repeat('a', 249) + "\xE4\xB8\nx\ny\n",
     FileKind::kAscii, 3, 252, 1},
};

TEST_F(FileTypeTestFixture, VerdictsOnUtf8Text) {
  SetLineEnds(LineEnds::kUnix);
  SetTextCharacters(TextCharacters::kUtf8);
  for (const VerdictCase& c : kUtf8Verdicts) {
    SCOPED_TRACE(c.label);
    Write("SAMPLE.TXT", c.bytes);
    p_.file_kind = FileKind::kUnknown;
    FileTypeCounts counts = FileTypeTest(p_, Path("SAMPLE.TXT"));
    EXPECT_EQ(p_.file_kind, c.kind);
    EXPECT_EQ(counts.lines, c.lines);
    EXPECT_EQ(counts.chars, c.chars);
    EXPECT_EQ(counts.high, c.high);
  }
  SetLineEnds(LineEnds::kPc);
  SetTextCharacters(TextCharacters::kPc);
}

TEST_F(FileTypeTestFixture, StopsAfterTheThirdNonEmptyLine) {
  // Eight megabytes after the three lines: reading them would take over a hundred reads.
  Write("BIG.TXT", "one\r\ntwo\r\nthree\r\n" + Repeat('\xE9', 8 << 20));
  FileTypeTest(p_, Path("BIG.TXT"));
  EXPECT_EQ(p_.file_kind, FileKind::kAscii);
  EXPECT_LE(fs_.reads(), 2);
  EXPECT_EQ(fs_.open_descriptors(), 0);
}

TEST_F(FileTypeTestFixture, QuietEntryClearsQuietTestAfterAVerdict) {
  Write("BIN.DAT", "a\xE9\xE9\r\n\xE9\xE9\xE9\r\n");
  EXPECT_EQ(QuietFileTypeTest(p_, Path("BIN.DAT")), FileKind::kBinary);
  EXPECT_FALSE(p_.QuietTest);
}

TEST_F(FileTypeTestFixture, AFileThatDoesNotOpenFailsAtTheOpenAndLeavesQuietTestSet) {
  p_.file_kind = FileKind::kAscii;
  try {
    QuietFileTypeTest(p_, Path("MISSING.TXT"));
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.StatementNumber, Statement::kFileTypeTestOpen);
    EXPECT_EQ(f.error, errors::kFileNotFound);
  }
  // The trap tells an operation's test from the utility's by this flag.
  EXPECT_TRUE(p_.QuietTest);
  EXPECT_EQ(p_.file_kind, FileKind::kUnknown);
}

// Names that open but are no files to test: a FIFO would wait for a writer, a device might
// never end.
TEST_F(FileTypeTestFixture, ANameThatIsNoRegularFileFailsAtTheOpen) {
  const std::string fifo = Path("FIFO");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {dir.path(), std::string("/dev/null"), fifo}) {
    SCOPED_TRACE(name);
    auto tested = std::async(std::launch::async, [&] {
      try {
        FileTypeTest(p_, name);
      } catch (const Failure& f) {
        return f;
      }
      return Failure{Statement::kFileTypeTestRead, 0};
    });
    if (tested.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Let the waiting open go before failing.
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "the test waited";
    }
    const Failure f = tested.get();
    EXPECT_EQ(f.StatementNumber, Statement::kFileTypeTestOpen);
    EXPECT_EQ(f.error, errors::kPathFileAccessError);
    EXPECT_EQ(fs_.open_descriptors(), 0);
  }
}

TEST(KindNames, NameTheVerdicts) {
  EXPECT_EQ(KindName(FileKind::kAscii), "ASCII");
  EXPECT_EQ(KindName(FileKind::kBinary), "Binary");
}

}  // namespace
}  // namespace feldor
