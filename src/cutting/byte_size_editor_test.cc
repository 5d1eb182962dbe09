/*
 * Drives the editor with scripted keys and checks the value, the bounds, the tones and the screen.
 * RunEditor is the common path: it runs the editor inside a ScriptHarness and collects what came
 * out. The table of key cases covers the arithmetic at the bounds, and the single tests after it
 * look at the drawn row and at the cursor.
 */
#include "cutting/byte_size_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/routines.h"
#include "support/script_harness.h"

namespace feldor {
namespace {

using support::ScriptHarness;

struct EditorRun {
  std::optional<std::int64_t> result;
  ByteSizeBounds bounds;
  std::string tones;
};

// Takes the bounds by value and edits the copy in the result, so a test can compare them with the
// ones it passed in. The column is fixed at 27, which the screen tests rely on.
EditorRun RunEditor(ScriptHarness& h, int row, std::int64_t value, ByteSizeBounds bounds) {
  EditorRun run;
  run.bounds = bounds;
  EXPECT_TRUE(
      h.Run([&](Program& p) { run.result = ByteSizeEditor(p, row, 27, value, run.bounds); }));
  run.tones = h.Snap().tones;
  return run;
}

struct KeyCase {
  const char* name;
  const char* keys;
  std::int64_t value;
  ByteSizeBounds bounds;
  std::optional<std::int64_t> result;
  // The tones expected over the whole run, "-" when there were none.
  const char* tones;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name << " " << c.keys; }

class EditorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditorKeys, GiveTheValueAndBeepAtTheBounds) {
  const KeyCase& c = GetParam();
  ScriptHarness h(c.keys);
  // Row 2 is one of the rows that show the value alone.
  EditorRun run = RunEditor(h, 2, c.value, c.bounds);
  EXPECT_EQ(run.result, c.result);
  EXPECT_EQ(run.tones, c.tones);
  // Enter takes the accepted value off the maximum; Esc leaves it alone.
  std::int64_t left = c.result ? c.bounds.maximum - *c.result : c.bounds.maximum;
  EXPECT_EQ(run.bounds.maximum, left);
}

// The two kinds of bounds the cases share: single-byte steps up to 1024, and steps of 128 where
// the maximum of 1000 is not a multiple of the step.
constexpr ByteSizeBounds kCluster{1, 1, 1024};
constexpr ByteSizeBounds kFile{128, 128, 1000};

// From 128, seven Lefts reach 1 without a beep and the eighth, giving 0, beeps. Seven Ups of 128
// would make 1024, so the last one stops at 1000. With a maximum of 0 the minimum drops to 0 as
// well, and Enter accepts 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKeys,
    ::testing::Values(
        KeyCase{"RightDoublesToTheMaximum", "{Right}{Right}{Right}{Enter}", 128, kCluster, 1024,
                "-"},
        KeyCase{"RightPastTheMaximumBeeps", "{Right}{Right}{Right}{Right}{Enter}", 128, kCluster,
                1024, "999/1"},
        KeyCase{"LeftHalvesDownToOne", "{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Enter}", 128,
                kCluster, 1, "-"},
        KeyCase{"LeftPastTheMinimumBeeps",
                "{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Left}{Enter}", 128, kCluster, 1,
                "999/1"},
        KeyCase{"LeftRoundsDown", "{Left}{Enter}", 1000, ByteSizeBounds{1, 1, 1024}, 500, "-"},
        KeyCase{"HomeIsTheMaximum", "{Home}{Enter}", 128, kCluster, 1024, "-"},
        KeyCase{"EndIsTheMinimum", "{Home}{End}{Enter}", 128, kCluster, 1, "-"},
        KeyCase{"UpAndDownStep", "{Up}{Up}{Up}{Down}{Enter}", 128, kCluster, 130, "-"},
        KeyCase{"UpStopsAtTheRemainingBytes", "{Up}{Up}{Up}{Up}{Up}{Up}{Up}{Enter}", 128, kFile,
                1000, "999/1"},
        KeyCase{"DownStopsAtOneCluster", "{Down}{Enter}", 128, kFile, 128, "999/1"},
        KeyCase{"OtherKeysDoNothing", "x{F1}{PgUp}{Space}{Enter}", 256, kFile, 256, "-"},
        KeyCase{"EscGivesNothing", "{Right}{Esc}", 128, kFile, std::nullopt, "-"},
        KeyCase{"QIsNotEsc", "Q{Enter}", 128, kFile, 128, "-"},
        // Less than one cluster left: the bytes left are the only length there is.
        KeyCase{"BelowOneClusterDownKeepsTheRest", "{Down}{Enter}", 50,
                ByteSizeBounds{128, 128, 50}, 50, "999/1"},
        KeyCase{"BelowOneClusterLeftKeepsTheRest", "{Left}{Enter}", 50,
                ByteSizeBounds{128, 128, 50}, 50, "999/1"},
        KeyCase{"BelowOneClusterEndKeepsTheRest", "{End}{Enter}", 50, ByteSizeBounds{128, 128, 50},
                50, "-"},
        KeyCase{"AProposalAboveTheRestStartsAtTheRest", "{Enter}", 128,
                ByteSizeBounds{128, 128, 100}, 100, "-"},
        KeyCase{"NothingLeftAcceptsZero", "{Up}{Enter}", 128, ByteSizeBounds{128, 128, 0}, 0,
                "999/1"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ByteSizeEditor, FileRowShowsWhatWouldRemain) {
  ScriptHarness h("{Home}{Snap}{Enter}");
  EditorRun run = RunEditor(h, 5, 128, ByteSizeBounds{128, 128, 1000});
  std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_GE(snaps.size(), 2u);
  // The 41 columns are the value padded to 8, ",with 0" padded to column 25 of the field, and the
  // 16 characters of the words.
  EXPECT_EQ(snaps[0].Text(5, 27, 41), " 1000   ,with 0          bytes remaining.");
  EXPECT_EQ(run.result, 1000);
}

TEST(ByteSizeEditor, RowsUpToThreeShowOnlyTheValue) {
  ScriptHarness h("{Enter}");
  // Fills the row first, so that each column the editor writes can be told from those it leaves
  // alone. This run reads no key, and the Enter stays for the editor.
  h.Run([](Program& p) { PrintAt(p, 3, 1, std::string(80, '#')); });
  EditorRun run = RunEditor(h, 3, 128, ByteSizeBounds{1, 1, 1024});
  // The value takes 11 columns from column 27 on: the number with a blank on each side, and the
  // six wiping blanks.
  EXPECT_EQ(h.Row(3).substr(0, 37), std::string(26, '#') + " 128       ");
  EXPECT_EQ(h.Row(3).substr(37), std::string(43, '#'));
  EXPECT_EQ(run.result, 128);
}

TEST(ByteSizeEditor, LongNumbersAreNotWrittenOver) {
  ScriptHarness h("{Enter}");
  EditorRun run = RunEditor(h, 5, 123456789, ByteSizeBounds{128, 128, 100000000000});
  std::string row = h.Row(5);
  // The value with its blank is 10 wide, more than the 8 columns kept for it, so ",with" and the
  // words both move right.
  EXPECT_NE(row.find(" 123456789,with 99876543211 bytes remaining."), std::string::npos) << row;
  EXPECT_EQ(run.bounds.maximum, 100000000000 - 123456789);
}

TEST(ByteSizeEditor, CursorIsOffWhileEditingAndOnAfter) {
  ScriptHarness h("{Up}{Snap}{Enter}");
  RunEditor(h, 5, 128, ByteSizeBounds{128, 128, 1000});
  // The first snapshot is taken between two keys, the last one after the editor has returned.
  std::vector<support::Snapshot> snaps = h.Snapshots();
  EXPECT_FALSE(snaps[0].cursor_on);
  EXPECT_TRUE(snaps.back().cursor_on);
}

}  // namespace
}  // namespace feldor
