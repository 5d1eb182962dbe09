// A binary cut by ratio of a source larger than 4 GiB: sizes past 32 bits on screen and in
// the files. The source is sparse (made with ftruncate), so the test costs almost no disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "shell/places.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

TEST(BinaryCutSparse, RatioCutOfASourcePastFourGibibytes) {
  support::TempDir dir;
  const std::int64_t size = (std::int64_t{1} << 32) + 1234;
  // Marks at the start, across the 32-bit edge and at the very end.
  struct Mark {
    std::int64_t at;
    const char* text;
  };
  const Mark marks[] = {{0, "FIRST"}, {(std::int64_t{1} << 32) - 2, "EDGE"}, {size - 4, "LAST"}};
  {
    int fd = ::open((dir / "BIG.BIN").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    for (const Mark& m : marks) {
      const auto length = static_cast<std::size_t>(std::char_traits<char>::length(m.text));
      ASSERT_EQ(::pwrite(fd, m.text, length, m.at), static_cast<ssize_t>(length));
    }
    ASSERT_EQ(::close(fd), 0);
  }

  support::ScriptHarness h("RBIG.BIN\n{Snap}1:2:4\nOUT\n");
  Place next = Place::kEnd;
  {
    support::ScopedCurrentDir here(dir.path());
    ASSERT_TRUE(h.Run([&](Program& p) { next = RunBinaryCut(p); }));
  }
  EXPECT_EQ(next, Place::kMainMenu);
  EXPECT_EQ(h.Snapshots().front().Text(13, 12, 37), "This file has 4294968530 bytes in it.");

  // Cluster 128: 33554441 whole clusters and 82 bytes over; 1/7 and 2/7 of the clusters.
  const std::int64_t kCluster = 128;
  const std::int64_t expected[] = {4793491 * kCluster, 9586983 * kCluster,
                                   19173967 * kCluster + 82};
  std::int64_t start = 0;
  std::vector<std::int64_t> starts;
  for (int i = 0; i < 3; ++i) {
    const std::string name = dir / ("OUT." + std::to_string(i + 1));
    int fd = ::open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << name;
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), expected[i]) << name;
    // Every mark stands in the file that holds its offset, at the same place within it.
    for (const Mark& m : marks) {
      if (m.at < start || m.at >= start + expected[i]) continue;
      char got[8] = {};
      const auto length = static_cast<std::size_t>(std::char_traits<char>::length(m.text));
      ASSERT_EQ(::pread(fd, got, length, m.at - start), static_cast<ssize_t>(length));
      EXPECT_EQ(std::string(got, length), m.text) << name;
    }
    ::close(fd);
    start += expected[i];
  }
  EXPECT_EQ(start, size);
}

}  // namespace
}  // namespace feldor
