// The source prompt on whole screens: the refusal of a binary file, the line count under its
// busy notice, the failures the trap turns into messages, and where each main-menu entry goes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "files/forwarding_file_system.h"
#include "shell/error_trap.h"
#include "shell/places.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScriptHarness;

// Passes every call on and lets a test look at the program between reads, or fail a read.
class ObservedFileSystem final : public ForwardingFileSystem {
 public:
  explicit ObservedFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}
  // Called before each read; a negative errno fails the read.
  std::function<int()> before_read = [] { return 0; };

  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    // Only a negative result stops the read and becomes its return value; 0 or more passes the
    // read on, so the hook cannot fake a byte count.
    if (int err = before_read(); err < 0) return err;
    return ForwardingFileSystem::Read(fd, buffer, size);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    // Positional reads go through the same hook, so a test sees a read whichever of the two calls
    // makes it.
    if (int err = before_read(); err < 0) return err;
    return ForwardingFileSystem::ReadAt(fd, buffer, size, offset);
  }
};

constexpr int kEntryN = EntryOf(Place::kCutIntoPieces);
constexpr int kEntryL = EntryOf(Place::kCutByLines);
constexpr int kEntryI = EntryOf(Place::kInspectAndSave);

// Four lines of three letters and a CR LF are 4 * 5 = 20 bytes, the size expected of the copies
// written below.
const std::string kFourLines = "aaa\r\nbbb\r\nccc\r\nddd\r\n";

// Runs each test with its temporary directory as the current one, so a bare name typed at the
// prompt finds the file the test wrote. Calls made on observed_ pass through to failing_, which
// counts opens and open descriptors; tests that need no hook use failing_ directly.
class SourcePromptTest : public support::TempDirTest {
 protected:
  SourcePromptTest() : here_(dir.path()), observed_(failing_) {}

  support::ScopedCurrentDir here_;
  FailingFileSystem failing_;
  ObservedFileSystem observed_;
};

TEST_F(SourcePromptTest, CountsTheLinesUnderTheBusyNotice) {
  Write("ABC.TXT", "A\r\n\r\nB\r\n");
  // The first Enter ends the source name, the second gives an empty answer to the destination
  // prompt.
  ScriptHarness h("ABC.TXT\n\n", observed_);
  Program& p = h.program();
  p.colours = {14, 1};
  p.MenuChoice = kEntryL;
  bool notice_seen = false;
  observed_.before_read = [&] {
    // The hook also runs for reads made before the count, such as those of the binary test, so
    // only reads with the notice on the screen are checked.
    if (h.Text(16, 35, 10) == " Counting ") {
      notice_seen = true;
      const Cell& cell = h.screen().at(16, 35);
      EXPECT_EQ(cell.fg, 16);
      // The cell keeps only the low three bits of the background: 15 & 7 = 7.
      EXPECT_EQ(cell.bg, 15 & 7);
      EXPECT_EQ(h.screen().foreground(), 14) << "normal colours while counting";
    }
    return 0;
  };
  // The prompt turns kEnd into kMainMenu before returning, so this starting value cannot be
  // mistaken for a result.
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& q) { next = RunSourcePrompt(q); }));
  EXPECT_TRUE(notice_seen);
  EXPECT_EQ(p.SourceLines, 3);  // A, an empty line, B
  // The lines take 3, 2 and 3 bytes with their ends, 8 in all.
  EXPECT_EQ(p.SourceSize, 8);
  EXPECT_EQ(next, Place::kCutByLines);
  EXPECT_EQ(failing_.open_descriptors(), 0);
}

TEST_F(SourcePromptTest, AFailingCountIsNotAnAsciiFile) {
  Write("ABC.TXT", "A\r\nB\r\n");
  ScriptHarness h("ABC.TXT\n", observed_, {.pause_snaps = true});
  h.program().MenuChoice = kEntryL;
  // Reads before the notice succeed, so the file passes the binary test and is measured; the error
  // then carries the statement of the count and not that of an earlier step.
  observed_.before_read = [&] { return h.Text(16, 35, 10) == " Counting " ? -EIO : 0; };
  std::optional<Failure> failure;
  const Place next = h.RunTrapped(RunSourcePrompt, [&](const Failure& f) { failure = f; });
  ASSERT_TRUE(h.finished());
  ASSERT_TRUE(failure.has_value()) << "no failure";
  EXPECT_EQ(failure->StatementNumber, Statement::kSourceCountLines);
  EXPECT_EQ(next, Place::kMainMenu);
  ASSERT_EQ(h.Snapshots().size(), 1u);
  EXPECT_EQ(h.Snapshots()[0].Text(16, 5, 69),
            "Probably NOT an ASCII file - cannot continue this operation - Sorry !");
  // The failure leaves the prompt from inside the block that holds the source, so the descriptor
  // has to be closed by unwinding.
  EXPECT_EQ(failing_.open_descriptors(), 0) << "the source was left open";
}

// Reached with a choice that starts no cut (as after the trap), the prompt measures the source
// and goes back to the main menu, never to the end of the program.
TEST_F(SourcePromptTest, AChoiceThatStartsNoCutGoesBackToTheMainMenu) {
  Write("REPORT.TXT", kFourLines);
  // One answer is enough: a choice without a place in the source menu skips the destination
  // prompt.
  ScriptHarness h("REPORT.TXT\n", failing_);
  h.program().MenuChoice = EntryOf(Place::kMerge);
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& p) { next = RunSourcePrompt(p); }));
  EXPECT_EQ(next, Place::kMainMenu);
  EXPECT_EQ(h.program().SourceSize, static_cast<std::int64_t>(kFourLines.size()));
}

TEST_F(SourcePromptTest, RefusesABinaryFileAndAsksAgain) {
  Write("BIN.DAT", "\xE9\xE9\xE9\r\n\xFF\xFE\r\n");
  Write("REPORT.TXT", kFourLines);
  // {Snap} takes a picture after the refusal and before the second name is typed, so the pause is
  // snapshot 0 and the repeated prompt snapshot 1.
  ScriptHarness h("BIN.DAT\n{Snap}REPORT.TXT\n\n", failing_, {.pause_snaps = true});
  h.program().MenuChoice = kEntryN;
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& p) { next = RunSourcePrompt(p); }));
  std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_GE(snaps.size(), 2u);
  const support::Snapshot& refusal = snaps[0];
  EXPECT_TRUE(refusal.pause);
  EXPECT_EQ(refusal.tones, "3000/2");
  EXPECT_EQ(refusal.Text(13, 12, 31), "Enter Source filename : BIN.DAT");
  EXPECT_EQ(refusal.Text(16, 25, 33), "CANNOT WORK WITH a BINARY FILE...");
  // The prompt screen again, cleared: no message, an empty answer.
  const support::Snapshot& again = snaps[1];
  EXPECT_FALSE(again.pause);
  EXPECT_EQ(again.Text(13, 10, 62), "│ Enter Source filename :" + std::string(36, ' ') + "│");
  EXPECT_EQ(again.Row(16), std::string(80, ' '));
  EXPECT_EQ(again.cursor_row, 13);
  // The prompt starts at column 12 and is 24 characters long with its last blank, so the answer
  // begins at 12 + 24 = 36.
  EXPECT_EQ(again.cursor_col, 36);
  EXPECT_TRUE(again.cursor_on);
  EXPECT_EQ(next, Place::kCutIntoPieces);
  EXPECT_EQ(h.program().SourceName, "REPORT.TXT");
  // The flag is set while the file type is tested, as the missing source below shows, and must be
  // off again once the prompt is done.
  EXPECT_FALSE(h.program().QuietTest);
}

TEST_F(SourcePromptTest, AMissingSourceIsAFilenameErrorAndTheMainMenu) {
  ScriptHarness h("NOPE.TXT\n", failing_, {.pause_snaps = true});
  h.program().MenuChoice = kEntryN;
  std::optional<Failure> failure;
  bool quiet_at_failure = false;
  const Place next = h.RunTrapped(RunSourcePrompt, [&](const Failure& f) {
    failure = f;
    // Taken in the callback, at the moment of the failure, since the value may differ once the
    // trap has finished.
    quiet_at_failure = h.program().QuietTest;
  });
  ASSERT_TRUE(h.finished());
  ASSERT_TRUE(failure.has_value()) << "no failure";
  // The binary test is the first step to open the file, so a missing name fails there, before the
  // source is opened for its size.
  EXPECT_EQ(failure->StatementNumber, Statement::kFileTypeTestOpen);
  EXPECT_TRUE(quiet_at_failure);
  EXPECT_EQ(next, Place::kMainMenu);
  ASSERT_EQ(h.Snapshots().size(), 1u);
  EXPECT_EQ(h.Snapshots()[0].Text(20, 30, 17), "FILENAME ERROR...");
}

TEST_F(SourcePromptTest, EnterAloneGoesBackToTheMainMenu) {
  ScriptHarness h("\n", failing_, {.pause_snaps = true});
  h.program().MenuChoice = kEntryN;
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& p) { next = RunSourcePrompt(p); }));
  EXPECT_EQ(next, Place::kMainMenu);
  EXPECT_TRUE(h.Snapshots().empty());
  // An empty name returns before the binary test, so the file system is not touched.
  EXPECT_EQ(failing_.opens(), 0);
}

TEST_F(SourcePromptTest, EachEntryGoesToItsOperation) {
  Write("NOTES", kFourLines);
  struct Case {
    int entry;
    const char* keys;  // the inspector is not asked for a destination
    Place place;
  };
  // The entries are plain numbers, so the test also pins which number leads to which place.
  const Case cases[] = {{2, "NOTES\n\n", Place::kCutIntoPieces},
                        {3, "NOTES\n\n", Place::kCutByLines},
                        {4, "NOTES\n\n", Place::kCutBySize},
                        {5, "NOTES\n\n", Place::kCutOnPhrase},
                        {6, "NOTES\n", Place::kInspectAndSave}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ScriptHarness h(c.keys, failing_);
    Program& p = h.program();
    p.MenuChoice = c.entry;
    // A marker value: only the cut by lines counts and replaces it with 4, while the other entries
    // must leave 99 standing.
    p.SourceLines = 99;
    Place next = Place::kEnd;
    ASSERT_TRUE(h.Run([&](Program& q) { next = RunSourcePrompt(q); }));
    EXPECT_EQ(next, c.place);
    // A name without an extension comes back with a closing dot, and the dash and output names are
    // built on that form.
    EXPECT_EQ(p.SourceName, "NOTES.");
    EXPECT_EQ(p.SourceSize, 20);
    EXPECT_EQ(p.SourceLines, c.entry == kEntryL ? 4 : 99);
    EXPECT_EQ(p.SourceDir, "");
    EXPECT_EQ(p.DashName, "-NOTES.");
    EXPECT_EQ(p.OutputBase, "-NOTES.");
    // The harness is new for each case, so this text can only come from the destination prompt of
    // the present entry.
    const bool asked = h.Text(17, 12, 36) == "Enter Drive/Path to put the files : ";
    EXPECT_EQ(asked, c.entry != kEntryI);
  }
}

TEST_F(SourcePromptTest, MeasuresSizesPastFourGigabytesExactly) {
  Write("HUGE.TXT", "one\r\ntwo\r\nthree\r\n");
  // 5 * 2^30 + 7 = 5368709127, above 2^32; a size cut to 32 bits would come out as 1073741831.
  const std::uintmax_t size = (std::uintmax_t{5} << 30) + 7;
  std::filesystem::resize_file(Path("HUGE.TXT"), size);  // sparse: no disk is used
  ScriptHarness h("HUGE.TXT\n", failing_);
  // The inspector's entry skips the line count, which would have to read through the five
  // gigabytes, and needs no second answer.
  h.program().MenuChoice = kEntryI;
  ASSERT_TRUE(h.Run([](Program& p) { RunSourcePrompt(p); }));
  EXPECT_EQ(h.program().SourceSize, static_cast<std::int64_t>(size));
}

}  // namespace
}  // namespace feldor
