// The destination question on whole screens: endings that are refused, a first piece that
// already exists, free names and the default destination.
#include "prompts/destination_prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/routines.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScriptHarness;

// The glyphs at (row, col) of a snapshot, as many as `text` has.
std::string At(const support::Snapshot& s, int row, int col, const std::string& text) {
  // The width is counted in decoded characters, not bytes: "│" is three bytes in UTF-8 but fills
  // one column.
  return s.Text(row, col, static_cast<int>(support::DecodeUtf8(text).size()));
}

class DestinationPromptTest : public support::TempDirTest {
 protected:
  // The typed names in these tests are relative, so the temporary directory has to be the current
  // one while a test runs.
  DestinationPromptTest() : here_(dir.path()) {}

  // As OutputNamer leaves the names for REPORT.TXT typed as data/REPORT.TXT.
  static void SourceInData(Program& p) {
    // The prompt reads only SourceDir and DashName. OutputBase is overwritten by an accepted
    // answer or by Enter, so its value here is just the starting state.
    p.SourceName = "data/REPORT.TXT";
    p.SourceDir = "data/";
    p.DashName = "-REPORT.";
    p.OutputBase = "data/-REPORT.";
  }

  support::ScopedCurrentDir here_;
};

TEST_F(DestinationPromptTest, TypedDestinationsThatAreFree) {
  // The directory is left empty, so the probe for "sub/-REPORT.1" finds nothing and the typed
  // destination is taken at once.
  std::filesystem::create_directories(Path("sub"));
  struct Case {
    const char* typed;
    const char* base;
  };
  const Case cases[] = {
      {"sub/", "sub/-REPORT."},
      {"sub\\", "sub\\-REPORT."},
      {"B:", "B:-REPORT."},
      // A directory that does not exist is not looked into here: the cut reports it.
      {"nowhere/", "nowhere/-REPORT."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // With pause_snaps a notice that pauses would leave a snapshot, which is what the check for an
    // empty list below relies on.
    ScriptHarness h(std::string(c.typed) + "\n", {.pause_snaps = true});
    SourceInData(h.program());
    ASSERT_TRUE(h.Run([](Program& p) { DestinationPrompt(p); }));
    EXPECT_EQ(h.program().OutputBase, c.base);
    EXPECT_TRUE(h.Snapshots().empty()) << "a free name pauses for nothing";
  }
}

TEST_F(DestinationPromptTest, TheScreenOfTheQuestion) {
  ScriptHarness h("");
  SourceInData(h.program());
  // The script is empty, so the input runs out at the entry: Run returns false and the screen
  // stays as the question drew it.
  EXPECT_FALSE(h.Run([](Program& p) { DestinationPrompt(p); }));
  std::string rule;
  for (int i = 0; i < 60; ++i) rule += "─";
  // 60 rules and two corners make 62 columns, which leaves 9 blanks on either side of an 80 column
  // row.
  EXPECT_EQ(h.Row(16), "         ┌" + rule + "┐         ");
  EXPECT_EQ(h.Row(18), "         └" + rule + "┘         ");
  const support::Snapshot s = h.Snap();
  const std::string question = "│ Enter Drive/Path to put the files :  ";
  EXPECT_EQ(At(s, 17, 10, question), question);
  const std::string hint = "If you just Press [ENTER], \"data/\" will be Used";
  EXPECT_EQ(At(s, 20, 15, hint), hint);
  EXPECT_EQ(h.screen().row(), 17);
  EXPECT_EQ(h.screen().col(), 48);
}

TEST_F(DestinationPromptTest, AnAnswerWithoutSeparatorIsRefusedAndErased) {
  // Each {Snap} is reached when the question waits again after a refusal, so it sees the notice
  // and the wiped field together. The last Enter ends the loop. The answers are one and ten
  // characters long, to show that the wipe follows the length typed.
  ScriptHarness h("B\n{Snap}abcdefghij\n{Snap}\n", {.pause_snaps = true});
  SourceInData(h.program());
  ASSERT_TRUE(h.Run([](Program& p) { DestinationPrompt(p); }));
  std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 2u) << "the refusal does not pause";
  for (const support::Snapshot& s : snaps) {
    EXPECT_EQ(s.tones, "3000/2");
    const std::string must = "Drive/Path must end with \":\" or \"\\\"";
    EXPECT_EQ(At(s, 22, 25, must), must);
    // From column 12, 35 characters of prompt and 24 blanks reach column 70, and the border
    // follows in column 71. A wipe that ran too far would erase it.
    EXPECT_EQ(s.Text(17, 12, 60),
              "Enter Drive/Path to put the files :" + std::string(24, ' ') + "│");
    EXPECT_EQ(s.cursor_row, 17);
    EXPECT_EQ(s.cursor_col, 48);
  }
  // Enter after the refusals: the source's directory.
  EXPECT_EQ(h.program().OutputBase, "data/-REPORT.");
}

TEST_F(DestinationPromptTest, AnExistingFirstPieceIsRefusedOnAClearedScreen) {
  std::filesystem::create_directories(Path("sub"));
  // This is the name the prompt builds from "sub/", "-REPORT." and "1", so the first answer must
  // be refused.
  Write("sub/-REPORT.1", "old piece\r\n");
  ScriptHarness h("sub/\n{Snap}\n", {.pause_snaps = true});
  SourceInData(h.program());
  ASSERT_TRUE(h.Run([](Program& p) {
    // The source box above stays in view until the refusal clears the screen.
    PrintAt(p, 13, 12, "Enter Source filename : data/REPORT.TXT");
    DestinationPrompt(p);
  }));
  std::vector<support::Snapshot> snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 2u);
  // The first snapshot comes from the notice's pause, before Cls runs; the second comes from
  // {Snap}, when the question has been drawn again.
  const support::Snapshot& notice = snaps[0];
  EXPECT_TRUE(notice.pause);
  EXPECT_EQ(notice.tones, "3000/2");
  const std::string exists = "\"sub/-REPORT.1\" already exists.  Use another name, please...";
  EXPECT_EQ(At(notice, 22, 10, exists), exists);
  EXPECT_EQ(At(notice, 13, 12, "Enter Source filename :"), "Enter Source filename :");
  const support::Snapshot& again = snaps[1];
  // The second round draws only the box on rows 16 to 18 and the hint on row 20, so rows 13 and 22
  // stay blank after the clearing.
  EXPECT_EQ(again.Row(13), std::string(80, ' '));
  EXPECT_EQ(again.Row(22), std::string(80, ' '));
  const std::string question = "Enter Drive/Path to put the files : ";
  EXPECT_EQ(At(again, 17, 12, question), question);
  const std::string hint = "If you just Press [ENTER], \"data/\" will be Used";
  EXPECT_EQ(At(again, 20, 15, hint), hint);
  // Enter then means the source's directory, not the refused one.
  EXPECT_EQ(h.program().OutputBase, "data/-REPORT.");
  // The probe opens the name for reading only, so the piece that was there keeps its contents.
  EXPECT_EQ(Read("sub/-REPORT.1"), "old piece\r\n");
}

TEST_F(DestinationPromptTest, EnterTestsNothing) {
  std::filesystem::create_directories(Path("data"));
  // The default destination already has a first piece. If Enter went through the probe, the notice
  // would sound and pause, and both checks at the end would fail.
  Write("data/-REPORT.1", "piece\r\n");
  ScriptHarness h("\n", {.pause_snaps = true});
  SourceInData(h.program());
  ASSERT_TRUE(h.Run([](Program& p) { DestinationPrompt(p); }));
  EXPECT_EQ(h.program().OutputBase, "data/-REPORT.");
  EXPECT_TRUE(h.Snapshots().empty());
  EXPECT_EQ(h.Snap().tones, "-");
}

}  // namespace
}  // namespace feldor
