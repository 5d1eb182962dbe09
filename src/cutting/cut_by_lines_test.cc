#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/places.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

// The replies to "How many lines per file (min. 25) : " that do not cut: what comes next, and
// whether the beep sounds. The screens themselves are checked by the scripted sessions.
TEST(CutByLines, RefusedLineCountsBeepOrGoBack) {
  struct Case {
    const char* reply;
    Place next;
    const char* tones;
  };
  const std::vector<Case> cases = {
      {"24", Place::kCutByLines, "3000/2"},  // below 25: beep, the first screen again
      {"-5", Place::kCutByLines, "3000/2"}, {"24.9", Place::kCutByLines, "3000/2"},  // rounded down
      {"abc", Place::kMainMenu, "-"},  // reads as 0: straight back, no beep
      {"", Place::kMainMenu, "-"},          {"0.5", Place::kMainMenu, "-"},
  };
  support::TempDir dir;
  support::WriteFile(dir / "SRC.TXT", "a\r\nb\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("reply \"") + c.reply + "\"");
    support::ScriptHarness h(std::string("S") + c.reply + "\n");
    Program& p = h.program();
    p.SourceName = dir / "SRC.TXT";
    p.SourceSize = 6;
    p.SourceLines = 2;
    p.OutputBase = dir / "-SRC.";
    Place next = Place::kEnd;
    ASSERT_TRUE(h.Run([&](Program& program) { next = RunCutByLines(program); }));
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(h.Snap().tones, c.tones);
    EXPECT_EQ(support::ListFiles(dir.path()), std::vector<std::string>{"SRC.TXT"});
  }
}

}  // namespace
}  // namespace feldor
