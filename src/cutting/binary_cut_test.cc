// BinaryCut's notices and its failures, seen at the moment they are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/error_trap.h"
#include "shell/places.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::HarnessOptions;
using support::ListFiles;
using support::ScopedCurrentDir;
using support::ScriptHarness;
using support::Snapshot;
using support::TempDirTest;

// Each test starts with a temporary directory that holds only SRC.BIN, 1000 bytes long. The tests
// type their keys as a script, then check the screen, the snapshots and the files left behind.
class BinaryCutTest : public TempDirTest {
 protected:
  void SetUp() override {
    std::string bytes(1000, '\0');
    // 7 shares no factor with 256, so any 256 bytes in a row hold every byte value once, including
    // NUL, CR and LF, which a text-mode copy could change.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
    source_ = bytes;
    Write("SRC.BIN", source_);
  }

  // Runs BinaryCut from its first screen; the snapshots include one at every pause.
  Place Run(ScriptHarness& h) {
    // Stays kEnd when the script runs out of keys before RunBinaryCut returns. Tests read kEnd
    // with finished_ false as "still waiting for input".
    Place next = Place::kEnd;
    // Scripts type bare names such as SRC.BIN, which resolve against the current directory.
    ScopedCurrentDir here(dir.path());
    finished_ = h.Run([&](Program& p) { next = RunBinaryCut(p); });
    return next;
  }

  // The result points into `snaps`, so a caller that reads it must keep the vector in a local; a
  // temporary will do only for a comparison with null.
  static const Snapshot* FirstPause(const std::vector<Snapshot>& snaps) {
    for (const Snapshot& s : snaps) {
      if (s.pause) return &s;
    }
    return nullptr;
  }

  std::string source_;
  bool finished_ = false;
};

// A notice is cleared before the script ends, so its text can be checked only in a snapshot taken
// during its pause.
HarnessOptions WithPauses() {
  HarnessOptions options;
  options.pause_snaps = true;
  return options;
}

// Four files: 256, 256, 256 and the rest.
constexpr const char* kFourFiles = "LSRC.BIN\n{Enter}{Right}{Enter}{Enter}{Enter}{Enter}";

TEST_F(BinaryCutTest, HighlightsBlinkAndReverse) {
  ScriptHarness first("");
  Run(first);
  // The prompt starts in column 12 and is 19 characters long, so the arrow lands in column 31.
  // Adding 16 to the foreground makes it blink.
  const Cell& arrow = first.screen().at(21, 31);
  EXPECT_EQ(arrow.ch, 24);
  EXPECT_EQ(arrow.fg, 7 + 16);
  EXPECT_EQ(first.screen().at(21, 30).fg, 7);
  EXPECT_EQ(first.screen().foreground(), 7);  // normal again after the arrow

  ScriptHarness lengths("LSRC.BIN\n");
  Run(lengths);
  const Screen& s = lengths.screen();
  // " SRC.BIN " and " 1000 " on row 1, the four arrows on row 3: reversed; the words between
  // them normal.
  struct Span {
    int row, from, to;
    bool reverse;
  };
  // The columns follow from the printed lengths: " SRC.BIN " takes 20-28, " has " 29-33, and "
  // 1000 ", with a space on both sides of the number, 34-39.
  for (const Span& span : {Span{1, 20, 28, true}, Span{1, 29, 33, false}, Span{1, 34, 39, true},
                           Span{1, 40, 46, false}, Span{3, 1, 4, false}, Span{3, 5, 10, true},
                           Span{3, 11, 20, false}}) {
    for (int col = span.from; col <= span.to; ++col) {
      const Cell& cell = s.at(span.row, col);
      EXPECT_EQ(cell.fg, span.reverse ? 0 : 7) << span.row << "," << col;
      EXPECT_EQ(cell.bg, span.reverse ? 7 : 0) << span.row << "," << col;
    }
  }
}

TEST_F(BinaryCutTest, ImpossibleRatiosAreRefusedWithTheSyntaxNotice) {
  // Each of these has a part that is zero or empty.
  for (const char* ratio : {"1:0:4", "1:00:4", "1::4", "1,,4", "0:0", "0:000", "0-0;0"}) {
    ScriptHarness h(std::string("RSRC.BIN\n") + ratio + "\n", WithPauses());
    EXPECT_EQ(Run(h), Place::kBinaryCut) << ratio;
    EXPECT_TRUE(finished_) << ratio;
    std::vector<Snapshot> snaps = h.Snapshots();
    const Snapshot* pause = FirstPause(snaps);
    ASSERT_NE(pause, nullptr) << ratio;
    EXPECT_EQ(pause->Text(19, 30, 31), "SYNTAX is not POSSIBLE, SORRY !") << ratio;
    EXPECT_EQ(pause->tones, "3000/2") << ratio;
    // The source alone in the directory shows that the refusal came before any output was created.
    EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"SRC.BIN"}) << ratio;
  }
}

TEST_F(BinaryCutTest, ShortRatioGoesBackWithoutANotice) {
  ScriptHarness h("RSRC.BIN\n12\n", WithPauses());
  EXPECT_EQ(Run(h), Place::kBinaryCut);
  // Pause snapshots are on, so a notice would have been found here; null means that none was
  // shown.
  EXPECT_EQ(FirstPause(h.Snapshots()), nullptr);
  EXPECT_EQ(h.Snap().tones, "-");
}

TEST_F(BinaryCutTest, TwentiethFileTakesTheRest) {
  std::string nineteen_lengths;
  // The {Enter} before these keeps the cluster of 128, and each of the 19 then accepts a length of
  // 128. That uses 2432 of the 5000 bytes, leaving 2568 for the last file. A source of 2432 bytes
  // or less would run out before the notice could appear.
  for (int i = 0; i < 19; ++i) nineteen_lengths += "{Enter}";
  Write("BIG.BIN", std::string(5000, 'x'));
  ScriptHarness keys("LBIG.BIN\n{Enter}" + nineteen_lengths, WithPauses());
  EXPECT_EQ(Run(keys), Place::kEnd);
  EXPECT_FALSE(finished_);  // waiting at the output name
  std::vector<Snapshot> snaps = keys.Snapshots();
  const Snapshot* pause = FirstPause(snaps);
  ASSERT_NE(pause, nullptr);
  // The notice's line end on row 24 scrolled the lengths up by one row.
  EXPECT_EQ(pause->Text(23, 1, 36), "The 20th file will contain the rest.");
  // Length 19 is printed on row 19 + 4 = 23 and stands on row 22 after the scroll.
  EXPECT_EQ(pause->Text(22, 1, 39), "Make file# 19 with bytes = 128    ,with");
  // This notice is given no tone of its own, unlike the taken-name notice, which passes {2000, 2}.
  EXPECT_EQ(pause->tones, "3000/2");
  EXPECT_EQ(keys.Text(8, 18, 49), "Numbers, 1 - 20 , will automatically be assigned.");
}

TEST_F(BinaryCutTest, AnyTakenNumberedNameIsRefusedBeforeAnythingIsMade) {
  // The first and the last of the four names: a clash on PART.4 must be found before PART.1 is
  // written.
  for (const char* taken : {"PART.1", "PART.4"}) {
    Write(taken, "old");
    // In kFourFiles the first Enter keeps the cluster of 128, Right raises the first length to
    // 256, and the later Enters accept what is proposed. Three times 256 is 768, which leaves 232
    // bytes for the fourth file.
    ScriptHarness h(std::string(kFourFiles) + "PART\n", WithPauses());
    EXPECT_EQ(Run(h), Place::kEnd);
    EXPECT_FALSE(finished_);  // the name is asked for again
    std::vector<Snapshot> snaps = h.Snapshots();
    const Snapshot* pause = FirstPause(snaps);
    ASSERT_NE(pause, nullptr) << taken;
    EXPECT_EQ(pause->Text(15, 12, 54), "That FILESPEC cannot be used because it already exists");
    EXPECT_EQ(pause->tones, "2000/2") << taken;
    EXPECT_EQ(h.Text(11, 12, 23), "Enter Output Filename: ");
    EXPECT_EQ(h.Text(15, 12, 4), "    ");
    EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{taken, "SRC.BIN"})) << taken;
    EXPECT_EQ(Read(taken), "old");
    // Both passes share one directory, so PART.1 must go before the listing is checked for PART.4.
    std::remove(Path(taken).c_str());
  }
}

TEST_F(BinaryCutTest, ATakenNameThatCannotBeReadIsRefusedToo) {
  Write("PART.3", "old");
  FailingFileSystem fs;
  // With opening refused, the name has to be found by TypedNameExists, the second check in
  // AnyOutputExists.
  fs.FailOpens("*PART.3", EACCES);
  ScriptHarness h(std::string(kFourFiles) + "PART\n", fs, WithPauses());
  EXPECT_EQ(Run(h), Place::kEnd);
  std::vector<Snapshot> snaps = h.Snapshots();
  const Snapshot* pause = FirstPause(snaps);
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->Text(15, 12, 54), "That FILESPEC cannot be used because it already exists");
  EXPECT_EQ(ListFiles(dir.path()), (std::vector<std::string>{"PART.3", "SRC.BIN"}));
}

TEST_F(BinaryCutTest, CopyShowsEachFileAsItIsMade) {
  ScriptHarness h(std::string(kFourFiles) + "PART\n");
  EXPECT_EQ(Run(h), Place::kMainMenu);
  EXPECT_EQ(h.Text(14, 2, 27), "Creating File # 1  2  3  4 ");
  EXPECT_EQ(Read("PART.4"), source_.substr(768));
  EXPECT_EQ(h.program().ClusterSize, 128);
}

TEST_F(BinaryCutTest, FullDiskReachesTheTrapAndKeepsTheFilesWritten) {
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(600);
  ScriptHarness h(std::string(kFourFiles) + "PART\n", fs);
  // Lives until the test ends, so the trap runs in the temporary directory too.
  ScopedCurrentDir here(dir.path());
  Failure failure{};
  bool failed = false;
  h.Run([&](Program& p) {
    // The failure is caught inside the harness run and kept, so that ErrorTrap can be given it in
    // a second run on the same screen.
    try {
      RunBinaryCut(p);
    } catch (const Failure& f) {
      failure = f;
      failed = true;
    }
  });
  ASSERT_TRUE(failed);
  EXPECT_EQ(failure.error, errors::kDiskFull);
  Place next = Place::kEnd;
  h.Run([&](Program& p) { next = ErrorTrap(p, failure); });
  EXPECT_EQ(next, Place::kMainMenu);
  EXPECT_EQ(h.Text(23, 26, 27), "DISK is FULL.  Use New Disk");
  EXPECT_EQ(Read("PART.1"), source_.substr(0, 256));
  EXPECT_EQ(Read("PART.2"), source_.substr(256, 256));
  // Two files of 256 use 512 of the 600 bytes allowed, so the third gets 88 and the fourth is
  // never reached.
  EXPECT_EQ(Read("PART.3"), source_.substr(512, 88));
  EXPECT_FALSE(support::FileExists(Path("PART.4")));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(BinaryCutTest, ByteExactRatioKeepsClusterOneForLaterRatios) {
  ScriptHarness h("RSRC.BIN\n1:2:4!\nA\n");
  Run(h);
  EXPECT_EQ(h.program().ClusterSize, 1);
  // 1000 / 7 is 142.86, cut down to whole clusters of one byte: 142. Clusters of 128 could not
  // give that size.
  EXPECT_EQ(Read("A.1").size(), 142u);
}

}  // namespace
}  // namespace feldor
