// View a file: the percentage and the status bar, including names and numbers that do not fit
// the row; lines of megabytes shown by all of their bytes; a failing read.
#include "utilities/view_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "shell/failure.h"
#include "shell/places.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/linux_text.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/file_type.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::ScriptHarness;
using support::Snapshot;

TEST(ViewFileSteps, PercentThrough) {
  struct Case {
    const char* label;
    std::int64_t read, length;
    bool at_end;
    std::int64_t percent;
  };
  // The first row is 24 of 48 lines read: 24 * 10 = 240 characters, against 48 * 12 = 576 bytes
  // with CR and LF, so half the lines give 24000 / 576 = 41 and not 50. The last row needs 64-bit
  // products: 3 * 2^32 * 100 / 2^35 is 37.5, cut to 37.
  const Case kCases[] = {
      {"48 lines of 10 after the first screen", 240, 576, false, 41},
      {"rounded down", 999, 1000, false, 99},
      {"nothing read", 0, 1000, false, 0},
      {"the end is 100 whatever was read", 10, 576, true, 100},
      {"an empty file", 0, 0, true, 100},
      {"many gigabytes", 3LL << 32, 1LL << 35, false, 37},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PercentThrough(c.read, c.length, c.at_end), c.percent) << c.label;
  }
}

TEST(ViewFileSteps, StatusBarText) {
  struct Case {
    const char* label;
    std::int64_t first, last;
    std::string name;
    std::int64_t percent;
    bool at_end;
    std::string bar;
  };
  // The bar holds the block as one byte, so its size in bytes equals the columns it takes.
  const std::string b = "\xDB";
  const std::string fits_exactly(32, 'N');  // 47 characters besides the name: 79 in all
  const Case kCases[] = {
      {"the first screen", 1, 24, "VIEW.TXT", 41, false,
       "Lines 1 to 24 " + b + " VIEW.TXT " + b + " 41 % thru " + b + " (M)ENU " + b + " [ENTER]"},
      {"the end", 25, 30, "VIEW.TXT", 100, true,
       "Lines 25 to 30 " + b + " VIEW.TXT " + b + " 100 % thru " + b + " *EOF* " + b + " [ENTER]"},
      {"an empty file", 1, 0, "E", 100, true,
       "Lines 1 to 0 " + b + " E " + b + " 100 % thru " + b + " *EOF* " + b + " [ENTER]"},
      {"a name that just fits", 1, 24, fits_exactly, 41, false,
       "Lines 1 to 24 " + b + " " + fits_exactly + " " + b + " 41 % thru " + b + " (M)ENU " + b +
           " [ENTER]"},
      {"a name one too long keeps its end", 1, 24, "X" + fits_exactly, 41, false,
       "Lines 1 to 24 " + b + " ..." + std::string(29, 'N') + " " + b + " 41 % thru " + b +
           " (M)ENU " + b + " [ENTER]"},
      {"a path keeps the file's own name", 1000001, 1000024,
       "C:\\SOME\\VERY\\LONG\\DIRECTORY\\NAMES\\ON\\THE\\WAY\\REPORT.TXT", 7, false,
       "Lines 1000001 to 1000024 " + b + " ...\\THE\\WAY\\REPORT.TXT " + b + " 7 % thru " + b +
           " (M)ENU " + b + " [ENTER]"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const std::string bar = StatusBarText(c.first, c.last, c.name, c.percent, c.at_end);
    EXPECT_EQ(bar, c.bar);
    EXPECT_LE(bar.size(), 79u);
  }
  // Numbers too long for the row leave no room for the name, and the bar stops at column 80.
  const std::string huge = StatusBarText(999999999999999999, 999999999999999999, "NAME", 1, false);
  // The front is 49 characters and the back 30, exactly 79, so the room is 0 and neither the name
  // nor the dots go in.
  EXPECT_EQ(huge.size(), 79u);
  EXPECT_EQ(huge.find("NAME"), std::string::npos);
  EXPECT_EQ(huge.substr(0, 25), "Lines 999999999999999999 ");
}

class ViewRun : public support::TempDirTest {
 protected:
  // The script types the bare file name, so the current directory must stay the test's own until
  // the run is over.
  std::vector<Snapshot> Run(const std::string& keys, FileSystem& fs = RealFileSystem()) {
    support::ScopedCurrentDir here(dir.path());
    ScriptHarness h("VIEW.TXT\n" + keys, fs);
    h.Run([](Program& p) { RunViewFile(p); });
    return h.Snapshots();
  }
};

// Each line is looked at through all of its bytes: a control code far into a line of
// megabytes changes its row, and a long plain line shows its start and the triangle.
TEST_F(ViewRun, LinesOfMegabytes) {
  std::string note_far_on(3u << 20, 'a');
  // This is 7 bytes past 2.5 MiB, so a scan of only the line's start would miss it.
  note_far_on[(5u << 19) + 7] = '\x0B';
  std::string blank_far_on(2u << 20, 'b');
  // Code 11 comes first here, yet the form feed at 1.5 MiB must still win and blank the row.
  blank_far_on[10] = '\x0B';
  blank_far_on[(3u << 20) / 2] = '\x0C';
  std::string plain(2u << 20, 'c');
  // The NULs are dropped in reading, so "start" must appear in column 1 although it lies 1000
  // bytes in.
  plain.replace(0, 1000, std::string(1000, '\0'));
  plain.replace(1000, 5, "start");
  const std::string source = note_far_on + "\r\n" + blank_far_on + "\r\n" + plain + "\r\nlast\r\n";
  Write("VIEW.TXT", source);
  const std::vector<Snapshot> snaps = Run("{Snap}");
  ASSERT_EQ(snaps.size(), 1u);
  const Snapshot& s = snaps[0];
  EXPECT_EQ(s.Row(1), "** PCWRITE printer command ALT-G, ASCII 11, not printed here **" +
                          std::string(17, ' '));
  EXPECT_EQ(s.Row(2), std::string(80, ' '));
  EXPECT_EQ(s.Row(3), "start" + std::string(74, 'c') + "\u25BA");
  EXPECT_EQ(s.Row(4), "last" + std::string(76, ' '));
  // The end is met at row 5 with the next line number also 5, which gives 5 - 5 + 1 = 1 as the
  // first line and 4 as the last.
  EXPECT_EQ(s.Text(25, 2, 54),
            "Lines 1 to 4 \u2588 VIEW.TXT \u2588 100 % thru \u2588 *EOF* \u2588 [ENTER]");
  // The single tone is the beep for reaching the end of the file.
  EXPECT_EQ(s.tones, "3000/2");
  EXPECT_EQ(Read("VIEW.TXT"), source) << "the source was changed";
}

TEST_F(ViewRun, AFailingReadIsViewsOwn) {
  Write("VIEW.TXT", "one\r\ntwo\r\n");
  support::ScopedCurrentDir here(dir.path());
  FailingFileSystem counting;
  {
    ScriptHarness h("", counting);
    QuietFileTypeTest(h.program(), "VIEW.TXT");
  }
  ASSERT_GT(counting.reads(), 0);
  FailingFileSystem fs;
  fs.FailNthRead(counting.reads() + 1, EIO);
  ScriptHarness h("VIEW.TXT\n", fs);
  support::ExpectFailure([&] { h.Run([](Program& p) { RunViewFile(p); }); }, Statement::kViewRead,
                         ErrorNumberFromErrno(EIO));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

// In UTF-8 the code 140 that blanks a line is a byte of its own, never the last byte of a
// character such as 行 (E8 A1 8C), wherever a line longer than the reader's chunks is cut.
TEST_F(ViewRun, InUtf8CodesInsideCharactersAreNoMarkers) {
  support::ScopedLinuxText linux_text;
  std::string chars;
  for (int i = 0; i < 1000000; ++i) chars += "\xE8\xA1\x8C";
  // U+1F300 is F0 9F 8C 80: after one byte in front, some chunk ends right after its 140.
  std::string swirls = "x";
  for (int i = 0; i < 1000000; ++i) swirls += "\xF0\x9F\x8C\x80";
  std::string lone_in_the_middle = chars;
  lone_in_the_middle.insert(1500000, "\x8C");
  const std::string source = chars + "\n" + lone_in_the_middle + "\n" + std::string(1000, '\0') +
                             chars + "\x8C\n" + std::string(1000, '\0') + chars + "\n" + swirls +
                             "\nlast\n";
  Write("VIEW.TXT", source);
  const std::vector<Snapshot> snaps = Run("{Snap}");
  ASSERT_EQ(snaps.size(), 1u);
  const Snapshot& s = snaps[0];
  std::string row;
  for (int i = 0; i < 39; ++i) row += "\xE8\xA1\x8C";
  row += " \u25BA";
  EXPECT_EQ(s.Row(1), row);
  EXPECT_EQ(s.Row(2), std::string(80, ' '));
  EXPECT_EQ(s.Row(3), std::string(80, ' '));
  EXPECT_EQ(s.Row(4), row);
  std::string swirl_row = "x";
  for (int i = 0; i < 39; ++i) swirl_row += "\xF0\x9F\x8C\x80";
  EXPECT_EQ(s.Row(5), swirl_row + "\u25BA");
  EXPECT_EQ(s.Row(6), "last" + std::string(76, ' '));
}

}  // namespace
}  // namespace feldor
