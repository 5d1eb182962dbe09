/*
 * Drives the error trap and the existence probe with a console that records instead of sounding or
 * waiting, and checks what the user would have seen and where the program resumes. A table of
 * failures feeds one test body, which sets QuietTest, asks TrapResumesAfterProbe, runs ErrorTrap
 * and compares the recorded events and the final screen with the row. A second, smaller table
 * covers failures that end on the error-code screen. The probe tests look up names in a temporary
 * directory and, where the probe throws, hand the failure on to ErrorTrap.
 */
#include "shell/error_trap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "prompts/name_screens.h"
#include "shell/routines.h"
#include "support/failing_file_system.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

// A console that records every tone, pause and key wait together with the screen as it stood
// at that moment, so a test can tell whether a tone came before or after a message.
class RecordingConsole final : public Console {
 public:
  // The screen is held by value, so what the trap prints or clears later does not change what an
  // earlier event shows.
  struct Event {
    std::string what;  // "tone 3000/2", "pause", "key"
    Screen screen;
  };

  void Present() override {}
  bool PresentDue() override { return false; }
  Key PollKey() override { return Take(); }
  Key WaitKey() override { return Take(); }
  Key WaitKeyUntil(TimePoint) override { return Take(); }
  void Tone(int frequency, int ticks) override {
    events.push_back({"tone " + std::to_string(frequency) + "/" + std::to_string(ticks), screen_});
  }
  // The clock stands still, and WaitKeyUntil ignores its deadline, so code under test cannot wait
  // for time to pass here.
  TimePoint Now() override { return TimePoint{}; }
  // Returns at once, so a four-second notice costs the test no time; the length survives in the
  // event name, as in "pause 4000".
  void Pause(std::chrono::milliseconds duration) override {
    events.push_back({"pause " + std::to_string(duration.count()), screen_});
  }
  int RunShell() override { return 0; }
  bool IsMonochrome() override { return false; }
  void Finish() override {}

  std::vector<Event> events;

 private:
  // Shared by the three key calls, so a poll is recorded exactly like a wait and a key is always
  // ready. The screen is saved before the key is handed over, which keeps a page that the caller
  // clears on return.
  Key Take() {
    events.push_back({"key", screen_});
    return "x";
  }
};

// Rows and columns count from 1, as on the console: column 30 with length 17 reads bytes 29 to 45
// of the row. A column of 0 would wrap to a huge offset and make substr throw, so cases without a
// message must not get here.
std::string TextAt(const Screen& s, int row, int col, std::size_t length) {
  return s.RowBytes(row).substr(static_cast<std::size_t>(col - 1), length);
}

// Compares with exactly 80 spaces, so a row of any other width counts as not blank.
bool RowBlank(const Screen& s, int row) { return s.RowBytes(row) == std::string(80, ' '); }

class TrapTest : public ::testing::Test {
 protected:
  // The console and the file system must be declared before the program, because members are built
  // in order of declaration and the program is built from these two.
  RecordingConsole console;
  FailingFileSystem fs;
  Program p{console, fs};

  std::vector<std::string> EventNames() const {
    std::vector<std::string> names;
    for (const auto& e : console.events) names.push_back(e.what);
    return names;
  }
};

// --- The rule table, case by case ----------------------------------------------------------

constexpr bool kSet = true;
constexpr bool kClear = false;

// The table fills this by position, so a field added or moved here means changing the rows too.
struct RuleCase {
  // Labels the case in its test name and in failure output. No assertion reads it; the rule is
  // recognised by its place, message and events.
  int rule;  // the rule expected to decide
  Statement statement;
  int error;
  bool quiet;
  std::optional<Place> resume;  // nullopt: the step after the probe
  // The message and where it stands when the trap is done (row 0: no message).
  int row;
  int col;
  // A null text means more than "do not look": the test then requires every row of the final
  // screen to be blank, and row and col are not used.
  const char* text;
  // What the console saw, in order; a "tone" entry with a "*" after it was sounded while
  // the message was already on the screen.
  std::vector<std::string> events;
};

// GoogleTest finds this through the argument's namespace, so it must stay in the same namespace as
// RuleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
  *os << "rule " << c.rule << " (statement " << static_cast<int>(c.statement) << ", error "
      << c.error << ", QuietTest " << c.quiet << ")";
}

using S = Statement;
using P = Place;
// Any error number the rule does not test.
constexpr int kAny = errors::kFileNotFound;

// The table is built on the first call and lives to the end of the program, so the returned
// reference stays valid.
const std::vector<RuleCase>& RuleCases() {
  // Several rows are pairs that pin down the order of the rules. The same kFileTypeTestOpen
  // failure goes to rule 3 with QuietTest clear and to rule 11 with it set, and kGlueProbe goes to
  // rule 15 or 16 by its error number alone. Keep both halves of such a pair when a rule changes.
  static const std::vector<RuleCase> cases = {
      {1,
       S::kSourceOpenForSize,
       errors::kDiskNotReady,
       kClear,
       P::kMainMenu,
       16,
       47,
       "ERROR in FILESPEC",
       {"tone 3000/2*", "pause 4000"}},
      {2,
       S::kSourceCountLines,
       errors::kInputPastEnd,
       kClear,
       P::kMainMenu,
       16,
       5,
       "Probably NOT an ASCII file - cannot continue this operation - Sorry !",
       {"tone 3000/2*", "pause 4000"}},
      {3,
       S::kFileTypeTestOpen,
       kAny,
       kClear,
       P::kAsciiCheck,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {4,
       S::kGlueOpenLeft,
       kAny,
       kClear,
       P::kUtilitiesMenu,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {5,
       S::kGlueOpenRight,
       kAny,
       kClear,
       P::kGlue,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {6, S::kTrimProbe, errors::kFileNotFound, kClear, std::nullopt, 0, 0, nullptr, {}},
      {7, S::kDestinationProbe, errors::kDiskNotReady, kSet, std::nullopt, 0, 0, nullptr, {}},
      {8,
       S::kMergeOpen,
       kAny,
       kSet,
       P::kMainMenu,
       16,
       25,
       "FILE NAME PROBLEM - Please Check",
       {"tone 3000/3*", "pause 4000"}},
      {9, S::kTrimOpenSource, errors::kDiskFull, kClear, P::kTrim, 0, 0, nullptr, {}},
      {10,
       S::kDataRangeCompare,
       errors::kIllegalFunctionCall,
       kClear,
       P::kDataRangeReport,
       21,
       29,
       "*DATA line too SMALL*",
       {"tone 3000/2*", "key"}},
      {11,
       S::kFileTypeTestOpen,
       kAny,
       kSet,
       P::kMainMenu,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {11,
       S::kVerticalOpenSourceExists,
       kAny,
       kClear,
       P::kMainMenu,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {11,
       S::kVerticalCutOpen,
       errors::kPermissionDenied,
       kClear,
       P::kMainMenu,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {12, S::kMergeProbe, kAny, kClear, std::nullopt, 0, 0, nullptr, {}},
      {13, S::kPadProbe, errors::kBadFileName, kClear, std::nullopt, 0, 0, nullptr, {}},
      {14, S::kDataRangeProbe, kAny, kClear, std::nullopt, 0, 0, nullptr, {}},
      {15, S::kGlueProbe, errors::kFileNotFound, kClear, std::nullopt, 0, 0, nullptr, {}},
      {16, S::kGlueProbe, errors::kBadFileName, kClear, P::kGlue, 0, 0, nullptr, {}},
      {17, S::kVerticalProbe, kAny, kClear, std::nullopt, 0, 0, nullptr, {}},
      {18, S::kBinaryProbe, errors::kPathNotFound, kClear, std::nullopt, 0, 0, nullptr, {}},
      {19, S::kSearchReplaceProbe, kAny, kClear, std::nullopt, 0, 0, nullptr, {}},
      {20, S::kInspectProbe, errors::kDiskMediaError, kClear, std::nullopt, 0, 0, nullptr, {}},
      {21,
       S::kAppendOpenFirst,
       kAny,
       kClear,
       P::kUtilitiesMenu,
       20,
       31,
       "ERROR in FILE NAME",
       {"tone 3000/2", "pause 4000"}},
      {22, S::kFieldSplitOpen, kAny, kClear, P::kUtilitiesMenu, 0, 0, nullptr, {}},
      {23, S::kAppendProbe, kAny, kClear, std::nullopt, 0, 0, nullptr, {}},
      {24, S::kFieldSplitProbe, kAny, kClear, std::nullopt, 0, 0, nullptr, {}},
      {25,
       S::kRenameFile,
       errors::kFileAlreadyExists,
       kClear,
       P::kUtilitiesMenu,
       20,
       30,
       "UNSUCCESSFUL RENAME",
       {"tone 3000/2", "pause 4000"}},
      // Rule 26 names its statement, so it comes before rule 39's printer errors. The message
      // is printed on row 24 with a line end, which scrolls it up to row 23.
      {26,
       S::kPrintLine,
       errors::kOutOfPaper,
       kClear,
       P::kPrint,
       23,
       23,
       "ERROR OCCURRED - PRINTER PROBLEM?",
       {"tone 2000/2", "pause 4000"}},
      {27,
       S::kPrintReadLine,
       errors::kInputPastEnd,
       kClear,
       P::kPrint,
       12,
       23,
       "ERROR OCCURRED - BINARY FILE ????",
       {"tone 3000/2", "pause 4000"}},
      {28,
       S::kStatsOpen,
       kAny,
       kClear,
       P::kUtilitiesMenu,
       20,
       30,
       "FILENAME ERROR...",
       {"tone 3000/2", "pause 4000"}},
      {29,
       S::kExtractOpen,
       kAny,
       kClear,
       P::kExtractLines,
       8,
       35,
       "File ERROR",
       {"tone 3000/2", "pause 4000"}},
      {30,
       S::kPrintOpen,
       kAny,
       kClear,
       P::kUtilitiesMenu,
       16,
       35,
       "CANNOT FIND",
       {"tone 3000/2", "pause 4000"}},
      {30,
       S::kFindOpen,
       kAny,
       kClear,
       P::kUtilitiesMenu,
       16,
       35,
       "CANNOT FIND",
       {"tone 3000/2", "pause 4000"}},
      {30,
       S::kViewOpen,
       errors::kPermissionDenied,
       kClear,
       P::kUtilitiesMenu,
       16,
       35,
       "CANNOT FIND",
       {"tone 3000/2", "pause 4000"}},
      {31,
       S::kDataRangeOpen,
       kAny,
       kClear,
       P::kDataRange,
       15,
       35,
       "CANNOT FIND",
       {"tone 3000/2", "pause 4000"}},
      // BeepNotice blanks its text again when its pause is over.
      {32,
       S::kDirectoryListing,
       errors::kBadFileName,
       kClear,
       P::kMainMenu,
       0,
       0,
       nullptr,
       {"tone 3000/1", "pause 4000"}},
      {33,
       S::kBinaryOpenSourceLengths,
       kAny,
       kClear,
       P::kBinaryCut,
       20,
       35,
       "CANNOT FIND",
       {"tone 3000/2*", "pause 4000"}},
      {33,
       S::kBinaryOpenSourceRatio,
       kAny,
       kClear,
       P::kBinaryCut,
       20,
       35,
       "CANNOT FIND",
       {"tone 3000/2*", "pause 4000"}},
      {34,
       S::kFieldSplitTakeField,
       errors::kIllegalFunctionCall,
       kClear,
       P::kUtilitiesMenu,
       20,
       32,
       "DATA SIZE ERROR",
       {"tone 3000/2*", "pause 4000"}},
      {35,
       S::kAppendOpenSecond,
       kAny,
       kClear,
       P::kUtilitiesMenu,
       20,
       31,
       "ERROR in FILE NAME",
       {"tone 3000/2", "pause 4000"}},
      {36,
       S::kCutWritePiece,
       errors::kDiskFull,
       kClear,
       P::kMainMenu,
       23,
       26,
       "DISK is FULL.  Use New Disk",
       {"tone 3000/2*", "pause 4000"}},
      // A trim probe that is not "file not found" falls past rule 6 to the general rules.
      {36,
       S::kTrimProbe,
       errors::kDiskFull,
       kClear,
       P::kMainMenu,
       23,
       26,
       "DISK is FULL.  Use New Disk",
       {"tone 3000/2*", "pause 4000"}},
      {37,
       S::kFillingBuild,
       errors::kIllegalFunctionCall,
       kClear,
       P::kMainMenu,
       0,
       0,
       nullptr,
       {"tone 3000/2"}},
      {37, S::kFillingExample, kAny, kClear, P::kMainMenu, 0, 0, nullptr, {"tone 3000/2"}},
      {37, S::kVerticalShortLine, kAny, kClear, P::kMainMenu, 0, 0, nullptr, {"tone 3000/2"}},
      // A full disk is rule 36 even where rule 37 names the statement.
      {36,
       S::kFillingBuild,
       errors::kDiskFull,
       kClear,
       P::kMainMenu,
       23,
       26,
       "DISK is FULL.  Use New Disk",
       {"tone 3000/2*", "pause 4000"}},
      {38,
       S::kInspectWriteSave,
       errors::kPermissionDenied,
       kClear,
       P::kMainMenu,
       23,
       35,
       "CHECK DRIVE",
       {"tone 3000/2*", "pause 4000"}},
      {38,
       S::kBinaryCreateOutput,
       errors::kDiskNotReady,
       kClear,
       P::kMainMenu,
       23,
       35,
       "CHECK DRIVE",
       {"tone 3000/2*", "pause 4000"}},
      {38,
       S::kTrimProbe,
       errors::kDiskMediaError,
       kClear,
       P::kMainMenu,
       23,
       35,
       "CHECK DRIVE",
       {"tone 3000/2*", "pause 4000"}},
      {39,
       S::kCutReadLine,
       errors::kOutOfPaper,
       kClear,
       P::kMainMenu,
       23,
       21,
       "Check PRINTER PAPER and ON-LINE SWITCH",
       {"tone 3000/2*", "pause 4000"}},
      {39,
       S::kRunShell,
       errors::kDeviceTimeout,
       kClear,
       P::kMainMenu,
       23,
       21,
       "Check PRINTER PAPER and ON-LINE SWITCH",
       {"tone 3000/2*", "pause 4000"}},
  };
  return cases;
}

// GoogleTest builds a new fixture for each row, so no event, screen text or QuietTest value
// carries over from one case to the next.
class TrapRuleTest : public TrapTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(TrapRuleTest, ShowsTheRulesNoticeAndResumesAtItsPlace) {
  const RuleCase& c = GetParam();
  // Must be set before both calls below, since QuietTest takes part in choosing the rule.
  p.QuietTest = c.quiet;
  const Failure failure{c.statement, c.error};

  // Asked before ErrorTrap runs, while the program is still as the case set it up. The two
  // functions must agree on which failures mean a free name.
  EXPECT_EQ(TrapResumesAfterProbe(p, failure), !c.resume.has_value());
  Place place = ErrorTrap(p, failure);
  if (c.resume) {
    EXPECT_EQ(place, *c.resume);
  } else {
    // Thrown past its probe, a free-name failure can only end the operation.
    EXPECT_EQ(place, Place::kMainMenu);
  }

  // Rebuilds the event list in the table's notation. For rule 1 the screen saved with the tone
  // already holds the message at row 16, column 47, giving "tone 3000/2*"; for rule 3 the message
  // comes after the tone, so there is no star.
  std::vector<std::string> seen;
  for (const auto& e : console.events) {
    bool shown =
        c.text != nullptr && TextAt(e.screen, c.row, c.col, std::string(c.text).size()) == c.text;
    // Stars go on tones alone. A pause also has the message in view, and that is checked
    // separately below.
    seen.push_back(e.what + (shown && e.what.starts_with("tone") ? "*" : ""));
  }
  // Comparing whole lists also catches an extra tone, a missing pause or a changed order.
  EXPECT_EQ(seen, c.events);

  const Screen& s = console.screen();
  if (c.text != nullptr) {
    // The message must still stand after the trap returns, so a rule that blanks its notice needs
    // a null text in the table and a test of its own.
    EXPECT_EQ(TextAt(s, c.row, c.col, std::string(c.text).size()), c.text);
    // The pause (or the key wait) comes with the message in view.
    ASSERT_FALSE(console.events.empty());
    // Looks at the last event, the pause or key wait, because a message printed after it would
    // pass the final-screen check yet come too late. The ASSERT above protects back(), which is
    // undefined on an empty vector.
    EXPECT_EQ(TextAt(console.events.back().screen, c.row, c.col, std::string(c.text).size()),
              c.text);
  } else {
    for (int row = 1; row <= kRows; ++row) EXPECT_TRUE(RowBlank(s, row)) << "row " << row;
  }
}

// "Rule11_Statement210_Error53_QuietSet": the rule, then what makes the case.
std::string RuleCaseName(const RuleCase& c) {
  // GoogleTest needs unique names made of letters, digits and underscores. The rule number is not
  // enough, as rule 11 has three rows, so the statement, the error and QuietTest are added; two
  // rows equal in all four would clash.
  return "Rule" + std::to_string(c.rule) + "_Statement" +
         std::to_string(static_cast<int>(c.statement)) + "_Error" + std::to_string(c.error) +
         (c.quiet ? "_QuietSet" : "");
}

INSTANTIATE_TEST_SUITE_P(EveryRule, TrapRuleTest, ::testing::ValuesIn(RuleCases()),
                         [](const auto& test) { return RuleCaseName(test.param); });

TEST_F(TrapTest, RuleTwentySevenClearsTheScreenAfterItsTone) {
  // A marker on a row the notice does not use: still there in the tone's screen and gone at the
  // end, it shows that the clearing comes after the tone.
  PrintAt(p, 3, 1, "the print screen");
  ErrorTrap(p, Failure{Statement::kPrintReadLine, errors::kDiskMediaError});
  ASSERT_EQ(EventNames(), (std::vector<std::string>{"tone 3000/2", "pause 4000"}));
  EXPECT_EQ(TextAt(console.events[0].screen, 3, 1, 16), "the print screen");
  EXPECT_TRUE(RowBlank(console.screen(), 3));
}

// The table can only see that this notice is gone at the end, so its text is checked here in the
// screen saved with the tone.
TEST_F(TrapTest, DirectoryListingFailureShowsBeepNoticeOnRow23) {
  EXPECT_EQ(ErrorTrap(p, Failure{Statement::kDirectoryListing, errors::kFileNotFound}),
            Place::kMainMenu);
  ASSERT_EQ(console.events.size(), 2u);
  EXPECT_EQ(TextAt(console.events[0].screen, 23, 28, 23), "Filename Cannot be Used");
  // Row 20 is where the "FILENAME ERROR..." notices stand; this failure must not use it.
  EXPECT_TRUE(RowBlank(console.events[0].screen, 20));
}

TEST_F(TrapTest, FreeNameThrownPastItsProbeReturnsToTheCurrentMenu) {
  // The table's free-name rows leave CurrentMenu alone and come back to the main menu. With 2 the
  // same kind of failure must return to the utilities menu.
  p.CurrentMenu = 2;
  EXPECT_EQ(ErrorTrap(p, Failure{Statement::kAppendProbe, errors::kFileNotFound}),
            Place::kUtilitiesMenu);
  EXPECT_TRUE(console.events.empty());
}

// --- The error-code screen -----------------------------------------------------------------

struct CodeScreenCase {
  Statement statement;
  int error;
  // Written without the padding that fills the row. It must not be longer than 80 characters, or
  // the unsigned subtraction in the test would wrap.
  const char* row12;
};

void PrintTo(const CodeScreenCase& c, std::ostream* os) {
  *os << "statement " << static_cast<int>(c.statement) << ", error " << c.error;
}

class ErrorCodeScreenTest : public TrapTest,
                            public ::testing::WithParamInterface<CodeScreenCase> {};

TEST_P(ErrorCodeScreenTest, ShowsTheCodesWaitsForAKeyAndEnds) {
  const CodeScreenCase& c = GetParam();
  EXPECT_FALSE(TrapResumesAfterProbe(p, Failure{c.statement, c.error}));
  EXPECT_EQ(ErrorTrap(p, Failure{c.statement, c.error}), Place::kEnd);

  // One key wait and nothing else: this screen comes with no tone and no timed pause.
  ASSERT_EQ(EventNames(), std::vector<std::string>{"key"});
  // The checks use the screen saved at the key wait, which is what the user reads, and so do not
  // depend on what happens to it after the key.
  const Screen& at_key = console.events[0].screen;
  std::string row12 = c.row12;
  // The whole row is compared, so leftovers to the right would fail. The text with codes 64 and
  // 540 has 52 characters, and 28 spaces make up the 80.
  EXPECT_EQ(at_key.RowBytes(12), row12 + std::string(80 - row12.size(), ' '));
  EXPECT_TRUE(RowBlank(at_key, 13));
  EXPECT_EQ(TextAt(at_key, 14, 1, 80),
            " You may want to look these codes up in any BASIC MANUAL if you need more help. ");
  EXPECT_EQ(TextAt(at_key, 15, 1, 40), "   They are BASIC error codes, Not DOS! ");
  EXPECT_EQ(TextAt(at_key, 24, 30, 23), "Press any key to RETURN");
}

INSTANTIATE_TEST_SUITE_P(
    Unmatched, ErrorCodeScreenTest,
    ::testing::Values(
        // A trim output name that is not a valid file name.
        CodeScreenCase{Statement::kTrimProbe, errors::kBadFileName,
                       "The ERROR code was 64 and it occurred on Line # 540 "},
        // A ratio whose terms add up to 0.
        CodeScreenCase{Statement::kBinaryRatioDivide, errors::kDivisionByZero,
                       "The ERROR code was 11 and it occurred on Line # 430 "},
        // Rule 10's error numbers catch nothing elsewhere: unknown failures end here.
        CodeScreenCase{Statement::kCutReadLine, errors::kDeviceIoError,
                       "The ERROR code was 57 and it occurred on Line # 311 "},
        CodeScreenCase{Statement::kRunShell, errors::kFileNotFound,
                       "The ERROR code was 53 and it occurred on Line # 120 "}),
    [](const auto& test) {
      // The statement and the error together must be unique in the list above, since they alone
      // make the test name.
      return "Statement" + std::to_string(static_cast<int>(test.param.statement)) + "_Error" +
             std::to_string(test.param.error);
    });

// --- The existence probe -------------------------------------------------------------------

class ProbeTest : public TrapTest {
 protected:
  // Each test gets its own directory, so a name it has not created there is missing.
  support::TempDir dir;
};

TEST_F(ProbeTest, AnExistingNameIsTakenAndClosedAgain) {
  support::WriteFile(dir / "TAKEN", "x");
  EXPECT_TRUE(ExistenceProbe(p, Statement::kTrimProbe, dir / "TAKEN"));
  // One open must settle the question, and the descriptor count below shows that the probe gives
  // the file back instead of leaving it open for its caller.
  EXPECT_EQ(fs.opens(), 1);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(ProbeTest, TypedBackslashesAreDirectorySeparators) {
  ASSERT_EQ(mkdir((dir / "SUB").c_str(), 0755), 0);
  support::WriteFile(dir / "SUB/NAME", "x");
  // On a POSIX system a backslash is an ordinary character in a name. Untranslated, this path
  // would name a missing file, and the destination probe would call it free instead of taken.
  EXPECT_TRUE(ExistenceProbe(p, Statement::kDestinationProbe, dir.path() + "\\SUB\\NAME"));
}

TEST_F(ProbeTest, APipeWithNoWriterCountsAsTakenWithoutWaiting) {
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0644), 0);
  // Opening a pipe for reading normally blocks until a writer appears, so a probe that opened it
  // that way would hang here rather than fail.
  EXPECT_TRUE(ExistenceProbe(p, Statement::kPadProbe, dir / "PIPE"));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(ProbeTest, FailuresTheRuleCallsFreeGoOn) {
  struct Case {
    Statement statement;
    std::string name;
  };
  // The failures differ on purpose: a missing file, a missing directory and a name of 300
  // characters, longer than common file systems allow.
  const Case cases[] = {
      {Statement::kTrimProbe, dir / "MISSING"},
      {Statement::kGlueProbe, dir / "MISSING"},
      // Any failure at all is a free name for these probes.
      {Statement::kDestinationProbe, dir / "NO/SUCH/DIR"},
      {Statement::kPadProbe, dir / std::string(300, 'A')},
      {Statement::kInspectProbe, dir / "MISSING"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ExistenceProbe(p, c.statement, c.name)) << static_cast<int>(c.statement);
  }
  // A free name is an ordinary answer, so the user must hear and see no notice.
  EXPECT_TRUE(console.events.empty());
}

TEST_F(ProbeTest, OtherFailuresGoToTheTrap) {
  // Makes opens of names ending in DENIED fail with EACCES. The file need not exist, and the
  // result does not depend on the user running the tests, as permission bits would.
  fs.FailOpens("*DENIED", EACCES);
  struct Case {
    Statement statement;
    std::string name;
    int error;
    Place place;
  };
  // The system reports a missing directory and a missing file alike, yet "NO/SUCH" must come out
  // as path not found where "MISSING" was free, so the probe has to tell them apart. The
  // 300-character name, free for the pad probe, is a bad file name here.
  const Case cases[] = {
      // Only "file not found" makes a trim name free.
      {Statement::kTrimProbe, dir / "NO/SUCH", errors::kPathNotFound, Place::kEnd},
      {Statement::kTrimProbe, dir / std::string(300, 'A'), errors::kBadFileName, Place::kEnd},
      {Statement::kTrimProbe, dir / "DENIED", errors::kPermissionDenied, Place::kMainMenu},
      // The glue probe's other failures start Glue again.
      {Statement::kGlueProbe, dir / "DENIED", errors::kPermissionDenied, Place::kGlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Caught by hand rather than with EXPECT_THROW, because the failure's fields are checked and
    // the failure itself goes on to the trap.
    try {
      ExistenceProbe(p, c.statement, c.name);
      // Without this a probe that returned normally would skip the checks in the handler and the
      // case would pass.
      ADD_FAILURE() << "no failure thrown";
    } catch (const Failure& f) {
      // The failure must name the probe that was asked, since the trap picks its rule by statement
      // as well as by error.
      EXPECT_EQ(f.StatementNumber, c.statement);
      EXPECT_EQ(f.error, c.error);
      // Runs the thrown failure through the trap, joining both halves: the same permission error
      // leads to the main menu from a trim probe but back to Glue from a glue probe.
      EXPECT_EQ(ErrorTrap(p, f), c.place);
    }
  }
}

}  // namespace
}  // namespace feldor
