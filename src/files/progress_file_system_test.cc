/*
 * Checks the text of the progress line and the moments it is shown. The second test reads a real
 * file through the wrapper, with a clock that moves only when the test advances it and a callback
 * that stores each line, so the timing is exact without waiting.
 */
#include "files/progress_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace feldor {
namespace {

using Clock = ProgressFileSystem::SteadyClock;

TEST(ProgressLine, SaysHowMuchHowFastAndHowLongStill) {
  // 512 MiB in 2 s is 256 MiB/s, so the remaining 1536 MiB take 6 s.
  EXPECT_EQ(ProgressFileSystem::Line(512 << 20, 2048LL << 20, 2.0),
            " Read 512.0 MiB of 2.0 GiB    25%   256.0 MiB/s   0:06 left ");
  EXPECT_EQ(ProgressFileSystem::Line(100, 100, 0.5),
            " Read 100 B of 100 B   100%   200 B/s   0:00 left ");
  // Three hours are left here, which brings in the longer h:mm:ss form; the line must still fit 80
  // columns.
  EXPECT_LE(ProgressFileSystem::Line(1LL << 40, 4LL << 40, 3600.0).size(), 80u);
}

TEST(ProgressFileSystem, ShowsAfterASecondAFewTimesASecondAndClearsAtTheClose) {
  support::TempDir dir;
  support::WriteFile(dir / "SRC", std::string(1000, 'x'));
  Clock::time_point now{};
  std::vector<std::string> shown;
  ProgressFileSystem fs(
      RealFileSystem(), [&](const std::string& line) { shown.push_back(line); },
      [&] { return now; });
  char buffer[100];
  // An output is not watched.
  const int out = fs.Open(dir / "OUT", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(out, 0);
  const int in = fs.Open(dir / "SRC", O_RDONLY);
  ASSERT_GE(in, 0);
  ASSERT_EQ(fs.Read(in, buffer, 100), 100);  // at once: too soon to show
  EXPECT_TRUE(shown.empty());
  now += std::chrono::milliseconds(1100);
  ASSERT_EQ(fs.Read(in, buffer, 100), 100);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("Read 200 B of 1000 B"), std::string::npos) << shown[0];
  now += std::chrono::milliseconds(100);  // within a quarter of a second: not again
  ASSERT_EQ(fs.Read(in, buffer, 100), 100);
  EXPECT_EQ(shown.size(), 1u);
  // Now 300 ms after the last line, past the 250 ms gap.
  now += std::chrono::milliseconds(200);
  // Only 400 bytes have been read in all, but the position reached, 900 + 100, is what counts.
  ASSERT_EQ(fs.ReadAt(in, buffer, 100, 900), 100);  // reading a line again further on
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1].find("Read 1000 B of 1000 B   100%"), std::string::npos) << shown[1];
  EXPECT_EQ(fs.Write(out, buffer, 10), 10);
  // Closing the unwatched output must not clear the line of the source still open.
  EXPECT_EQ(fs.Close(out), 0);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(fs.Close(in), 0);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2], "");
}

}  // namespace
}  // namespace feldor
