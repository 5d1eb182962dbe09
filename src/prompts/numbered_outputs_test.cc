/*
 * Runs NumberedOutputs against real temporary directories in which a wanted name is already in
 * use, once by a file after two successes and once by a directory at the first try.
 */
#include "prompts/numbered_outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using S = Statement;

TEST(NumberedOutputs, StopsAtATakenNameWithTheNoticeAndKeepsTheFilesBefore) {
  support::TempDir dir;
  // Numbers 1 and 2 are free and 3 is not, so the loop below makes two files and the third Next()
  // ends it.
  support::WriteFile(dir / "DATA.3", "keep me");
  support::ScriptHarness h("", {.pause_snaps = true});
  Program& p = h.program();
  NumberedOutputs outputs(
      p, dir / "DATA.", {S::kFieldSplitOpen, S::kCutWritePiece, S::kCutClosePiece},
      {15, 12, "That Filespec cannot be used because it already exists", {.tone = {2000, 2}}});
  int made = 0;
  while (outputs.Next()) {
    outputs.out().WriteLine("file " + std::to_string(outputs.number()));
    ++made;
  }
  EXPECT_EQ(made, 2);
  // The refused Next() had already closed DATA.2, which is why its line can be read back in full
  // below.
  EXPECT_FALSE(outputs.open());
  EXPECT_EQ(support::ReadFile(dir / "DATA.1"), "file 1\r\n");
  EXPECT_EQ(support::ReadFile(dir / "DATA.2"), "file 2\r\n");
  EXPECT_EQ(support::ReadFile(dir / "DATA.3"), "keep me");
  EXPECT_FALSE(support::FileExists(dir / "DATA.4"));
  auto snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 1u);  // the pause of the notice
  EXPECT_EQ(snaps[0].Text(15, 12, 54), "That Filespec cannot be used because it already exists");
  EXPECT_EQ(snaps[0].tones, "2000/2");
}

TEST(NumberedOutputs, ADirectoryUnderTheNameIsTakenToo) {
  support::TempDir dir;
  // Creating a new file fails with "already exists" for a directory as well, so no separate test
  // for one is needed.
  ASSERT_EQ(mkdir((dir / "X.1").c_str(), 0755), 0);
  support::ScriptHarness h("");
  NumberedOutputs outputs(h.program(), dir / "X.",
                          {S::kFieldSplitOpen, S::kCutWritePiece, S::kCutClosePiece},
                          {15, 12, "taken"});
  EXPECT_FALSE(outputs.Next());
  EXPECT_EQ(outputs.number(), 0);
}

}  // namespace
}  // namespace feldor
