// The utility C on whole screens: the verdict row as it stands during the pause, the share
// option in both spellings, and the way back after a name that does not open.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/error_trap.h"
#include "shell/places.h"
#include "support/expect.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScriptHarness;

// The inside of the result box, columns 11 to 70 of row 19.
std::string Inside(const std::string& text) {
  // RunAsciiCheck prints the verdict from column 12, so the blank in front stands for column 11.
  // Padding to the full 60 columns makes the comparison also catch stray characters after the
  // text.
  std::string row = " " + text;
  row.resize(60, ' ');
  return row;
}

// One run of the screen. `typed` is the answer without its Enter and may carry the share option
// after the name, while the file on disk is CHECK.TXT in every case.
struct CheckCase {
  const char* label;
  std::string bytes;  // the file CHECK.TXT
  const char* typed;
  std::string row19;
};

// Three such lines hold 6 high characters among 120, since line ends are not counted: 6 * 100 /
// 120 gives the 5 % expected below.
const std::string kLine40 = std::string(38, 'x') + "\xE9\xE9";  // two high of forty

// The comma is printed at the fixed column 42, not right after the verdict: "Binary" ends in
// column 40 and leaves one blank before it, "ASCII" ends in column 39 and leaves two. The share is
// an integer division, so 1 high character of 3 gives 100 / 3 = 33.
const CheckCase kChecks[] = {
    {"ASCII, no share", "plain text\r\n", "CHECK.TXT", "The file appears to be ASCII"},
    {"Binary, no share", "\xE9\xE9\xE9\r\n\xE9\xE9\r\n", "CHECK.TXT",
     "The file appears to be Binary"},
    {"share asked with /%", kLine40 + "\r\n" + kLine40 + "\r\n" + kLine40 + "\r\n", "CHECK.TXT/%",
     "The file appears to be Binary , 5 % of 120 were HASCII."},
    {"share asked with / %", kLine40 + "\r\n" + kLine40 + "\r\n" + kLine40 + "\r\n", "CHECK.TXT/ %",
     "The file appears to be Binary , 5 % of 120 were HASCII."},
    {"share cut to a whole number", "a\xE9z\r\n", "CHECK.TXT/%",
     "The file appears to be ASCII  , 33 % of 3 were HASCII."},
    {"an empty file has a share of 0", "", "CHECK.TXT/%",
     "The file appears to be ASCII  , 0 % of 0 were HASCII."},
    {"only empty lines have a share of 0", "\r\n\r\n", "CHECK.TXT/ %",
     "The file appears to be ASCII  , 0 % of 0 were HASCII."},
    {"text after the option is dropped with it", "ok\r\n", "CHECK.TXT/%more",
     "The file appears to be ASCII  , 0 % of 2 were HASCII."},
};

class AsciiCheckScreen : public support::TempDirTest {};

TEST_F(AsciiCheckScreen, ShowsTheVerdictDuringThePause) {
  // CHECK.TXT is typed without a directory, so it is looked up in the current one.
  support::ScopedCurrentDir here(dir.path());
  for (const CheckCase& c : kChecks) {
    SCOPED_TRACE(c.label);
    Write("CHECK.TXT", c.bytes);
    ScriptHarness h(std::string(c.typed) + "\n", {.pause_snaps = true});
    // Starts at a place the routine does not return, so the check below cannot pass by the initial
    // value.
    Place next = Place::kEnd;
    ASSERT_TRUE(h.Run([&](Program& p) { next = RunAsciiCheck(p); }));
    EXPECT_EQ(next, Place::kUtilitiesMenu);
    std::vector<support::Snapshot> snaps = h.Snapshots();
    ASSERT_EQ(snaps.size(), 1u);
    const support::Snapshot& s = snaps[0];
    EXPECT_TRUE(s.pause);
    EXPECT_EQ(s.tones, "-");
    EXPECT_EQ(s.Text(9, 28, 26), "ASCII or BINARY file Check");
    const std::string typed = c.typed;
    // The prompt is 17 characters long; the option stays on the screen as typed, though it is cut
    // from the name before the file is opened.
    EXPECT_EQ(s.Text(12, 12, 17 + static_cast<int>(typed.size())), "Enter File name: " + typed);
    EXPECT_EQ(s.Text(18, 10, 1), "┌");
    EXPECT_EQ(s.Text(19, 10, 1), "│");
    EXPECT_EQ(s.Text(19, 11, 60), Inside(c.row19));
    EXPECT_EQ(s.Text(19, 71, 1), "│");
    EXPECT_EQ(s.Text(20, 71, 1), "┘");
    EXPECT_FALSE(s.cursor_on);
    EXPECT_EQ(Read("CHECK.TXT"), c.bytes) << "the file was changed";
  }
}

// An empty answer returns before the file test and the pause, hence no snapshot and no need for a
// file.
TEST_F(AsciiCheckScreen, EnterAloneGoesBackWithoutATest) {
  ScriptHarness h("\n", {.pause_snaps = true});
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& p) { next = RunAsciiCheck(p); }));
  EXPECT_EQ(next, Place::kUtilitiesMenu);
  EXPECT_TRUE(h.Snapshots().empty());
}

TEST_F(AsciiCheckScreen, ANameThatDoesNotOpenAsksAgain) {
  support::ScopedCurrentDir here(dir.path());
  // The option is included to show that a failing open is handled the same way when a share was
  // asked for.
  ScriptHarness h("NOPE.TXT/%\n", {.pause_snaps = true});
  // Left set by an operation's test that failed earlier: the check must not inherit it.
  h.program().QuietTest = true;
  std::optional<Failure> failure;
  const Place next = h.RunTrapped(RunAsciiCheck, [&](const Failure& f) { failure = f; });
  ASSERT_TRUE(h.finished());
  ASSERT_TRUE(failure.has_value()) << "no failure";
  EXPECT_EQ(failure->StatementNumber, Statement::kFileTypeTestOpen);
  // The failure leaves RunAsciiCheck before it can return a place, so this one comes from the
  // trap: the same screen again, not the menu.
  EXPECT_EQ(next, Place::kAsciiCheck);
  std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 1u);
  support::ExpectNotice(snaps, 20, 30, "FILENAME ERROR...", "3000/2");
}

}  // namespace
}  // namespace feldor
