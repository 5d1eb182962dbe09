// Whole runs of the program on a file system that fails where a real disk cannot be made to
// fail on demand: what the user sees, where the program goes on, and what is left on disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/failing_file_system.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::FirstShowing;
using support::PlayProgram;

// ---- The save file of inspect and save when the disk fills up within its first line ----
//
// A failing write ends the run in the error trap: "DISK is FULL" and the main menu, which
// close the file. The run does not reach its own end, where a save file with nothing in it
// is deleted, so whatever reached the disk stays there, however little.

struct PartLineCase {
  const char* name;
  std::int64_t room;  // bytes the disk takes before it is full
};

void PrintTo(const PartLineCase& c, std::ostream* os) { *os << c.room << " bytes of room"; }

class InspectSaveOnAFullDisk : public support::TempDirTest,
                               public ::testing::WithParamInterface<PartLineCase> {
 protected:
  void SetUp() override {
    for (int i = 1; i <= 30; ++i) {
      source_ += "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
    }
    Write("src.txt", source_);
  }

  // Saves the first screen with SPACE and quits with Q (the lines reach the disk no later than
  // the save file is closed) on a disk with `room` bytes left.
  void SaveFirstScreen(std::int64_t room) {
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(room);
    const std::vector<support::Snapshot> snaps =
        PlayProgram(dir.path(), fs, "Isrc.txt\nsave.txt\n\n{Space}Q").snaps;
    ASSERT_NE(FirstShowing(snaps, 23, 26, "DISK is FULL.  Use New Disk"), nullptr)
        << snaps.back().Picture();
    EXPECT_EQ(snaps.back().Text(12, 20, 38), "N = Number of smaller files to be made")
        << snaps.back().Picture();
    EXPECT_EQ(fs.open_descriptors(), 0);
    EXPECT_EQ(Read("src.txt"), source_);
  }

  std::string source_;
};

TEST_P(InspectSaveOnAFullDisk, KeepsThePartOfTheFirstLineThatReachedTheDisk) {
  SaveFirstScreen(GetParam().room);
  ASSERT_TRUE(support::FileExists(Path("save.txt")));
  EXPECT_EQ(Read("save.txt"), source_.substr(0, static_cast<std::size_t>(GetParam().room)));
}

INSTANTIATE_TEST_SUITE_P(Room, InspectSaveOnAFullDisk,
                         ::testing::Values(PartLineCase{"TwoBytes", 2},
                                           PartLineCase{"HalfALine", 5},
                                           PartLineCase{"AllButTheLineFeed", 8}),
                         [](const auto& test) { return std::string(test.param.name); });

// One byte of the first line reaches the disk: it stays, as two bytes would, although a run
// that ends normally with fewer than 2 bytes saved removes its save file.
TEST_F(InspectSaveOnAFullDisk, KeepsTheOneByteOfTheFirstLineThatReachedTheDisk) {
  SaveFirstScreen(1);
  ASSERT_TRUE(support::FileExists(Path("save.txt"))) << "the save file was deleted";
  EXPECT_EQ(Read("save.txt"), "l");
}

// ---- A destination the program may not write in ----
//
// The probe of the first piece cannot open it either, which counts as a free name; creating
// the piece is then refused (permission denied, error 70): "CHECK DRIVE" and the main menu,
// with no piece made and the source untouched.
TEST(DestinationNotWritable, ChecksTheDriveAndGoesBackToTheMainMenu) {
  support::TempDir dir;
  const std::string source = "one\r\ntwo\r\nthree\r\n";
  support::WriteFile(dir / "REPORT.TXT", source);
  std::filesystem::create_directory(dir / "LOCKED");
  FailingFileSystem fs;
  fs.FailOpens("LOCKED/*", EACCES);
  const std::vector<support::Snapshot> snaps =
      PlayProgram(dir.path(), fs, "NREPORT.TXT\nLOCKED\\\n\n").snaps;
  const support::Snapshot* notice = FirstShowing(snaps, 23, 35, "CHECK DRIVE");
  ASSERT_NE(notice, nullptr) << snaps.back().Picture();
  EXPECT_EQ(notice->tones, "3000/2") << "the error beep sounds with the message";
  EXPECT_EQ(snaps.back().Text(12, 20, 38), "N = Number of smaller files to be made")
      << snaps.back().Picture();
  EXPECT_EQ(support::ListFiles(dir.path()), std::vector<std::string>{"REPORT.TXT"});
  EXPECT_EQ(support::ReadFile(dir / "REPORT.TXT"), source);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

}  // namespace
}  // namespace feldor
