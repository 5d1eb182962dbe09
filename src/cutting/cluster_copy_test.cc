/*
 * Checks the layout made from lengths, the copy that follows a layout, and the measuring of the
 * source. The copy tests share a fixture that writes one source and holds one layout, and each
 * test passes in a file system: the real one, one that fails on request, or one whose in-kernel
 * copy runs out of room. Where a copy fails, the tests look at the statement and error of the
 * Failure and often also at the files left behind.
 */
#include "cutting/cluster_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/failing_file_system.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using feldor::FailingFileSystem;
using support::TempDirTest;

std::vector<std::int64_t> FileSizes(const ClusterLayout& layout) {
  std::vector<std::int64_t> sizes;
  for (int i = 1; i <= layout.files; ++i) sizes.push_back(layout.FileBytes(i));
  return sizes;
}

// One cut by lengths; the number of lengths is also the number of files.
struct LengthsCase {
  std::int64_t size;
  int cluster;
  std::vector<std::int64_t> lengths;  // the last one is never used
  std::vector<std::int64_t> sizes;
};

// In 1000 bytes there are 7 clusters of 128 and 104 bytes over. A length of 500 is cut down to 3
// clusters, 384 bytes, and the last file gets the other 4 and the 104: 616. A source shorter than
// one cluster is all leftover.
TEST(LayoutFromLengths, GivesWholeClustersAndTheRestToTheLastFile) {
  const LengthsCase cases[] = {
      {1000, 128, {256, 256, 256, 232}, {256, 256, 256, 232}},
      {1000, 128, {500, 500}, {384, 616}},
      {1000, 1, {333, 667}, {333, 667}},
      {1000, 128, {1000}, {1000}},
      {100, 128, {100}, {100}},
      {0, 128, {0}, {0}},
      {5000, 128, std::vector<std::int64_t>(20, 128),
       [] {
         std::vector<std::int64_t> s(19, 128);
         // This comes to 2568 bytes: the 20 clusters that remain of 39, and 8 bytes over.
         s.push_back(5000 - 19 * 128);
         return s;
       }()},
      // Lengths past the source never take clusters the source does not have.
      {1000, 128, {900, 900, 0}, {896, 0, 104}},
  };
  for (const LengthsCase& c : cases) {
    std::array<std::int64_t, kBinaryMaxFiles> lengths{};
    std::copy(c.lengths.begin(), c.lengths.end(), lengths.begin());
    ClusterLayout layout =
        LayoutFromLengths(c.size, c.cluster, lengths, static_cast<int>(c.lengths.size()));
    EXPECT_EQ(FileSizes(layout), c.sizes) << c.size << " bytes, cluster " << c.cluster;
  }
}

// Bytes of every value, in an order that repeats only after a long run.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Takes the byte from the upper bits, since the low bits of such a generator repeat after a
    // few steps. Bytes copied from a wrong offset would then look right.
    bytes[i] = static_cast<char>(x >> 23);
  }
  return bytes;
}

// Sets the clusters by hand, so that the copy tests do not depend on LayoutFromLengths. The
// clusters have to add up to size / cluster, or the files would not cover the source; nothing here
// checks that.
ClusterLayout Layout(std::int64_t size, int cluster, std::vector<std::int64_t> clusters) {
  ClusterLayout layout;
  layout.source_size = size;
  layout.cluster_size = cluster;
  layout.files = static_cast<int>(clusters.size());
  std::copy(clusters.begin(), clusters.end(), layout.clusters.begin());
  std::int64_t whole = size / cluster;
  layout.leftover = size - whole * cluster;
  return layout;
}

// The real file system, whose in-kernel copy runs out of room after a number of bytes.
class KernelCopyFillsUp final : public FileSystem {
 public:
  // `room` is shared by all the files copied through this object, not counted anew for each. Every
  // call but CopyRange goes straight to the real file system.
  explicit KernelCopyFillsUp(std::int64_t room) : room_(room) {}
  int Open(const std::string& path, int flags, int mode) override {
    return real_.Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* b, std::size_t n) override { return real_.Read(fd, b, n); }
  ssize_t ReadAt(int fd, void* b, std::size_t n, std::int64_t at) override {
    return real_.ReadAt(fd, b, n, at);
  }
  ssize_t Write(int fd, const void* b, std::size_t n) override { return real_.Write(fd, b, n); }
  int Close(int fd) override { return real_.Close(fd); }
  std::int64_t Size(int fd) override { return real_.Size(fd); }
  int Rename(const std::string& a, const std::string& b) override { return real_.Rename(a, b); }
  int Remove(const std::string& path) override { return real_.Remove(path); }
  int IsDirectory(const std::string& path) override { return real_.IsDirectory(path); }
  std::vector<std::string> ListDirectory(const std::string& d, int& error) override {
    return real_.ListDirectory(d, error);
  }
  std::int64_t FreeSpace(const std::string& path) override { return real_.FreeSpace(path); }
  std::int64_t Seek(int fd, std::int64_t at, int whence) override {
    return real_.Seek(fd, at, whence);
  }
  int Truncate(int fd, std::int64_t size) override { return real_.Truncate(fd, size); }
  ssize_t CopyRange(int in, std::int64_t at, int out, std::size_t n) override {
    // Has to come before the copy: with no room left a request for 0 bytes would return 0, which
    // reads as the end of the source and not as a full disk.
    if (room_ == 0) return -ENOSPC;
    // Shortens the request to the room left, so the bytes that still fit are written before the
    // error.
    ssize_t done =
        real_.CopyRange(in, at, out, std::min<std::size_t>(n, static_cast<std::size_t>(room_)));
    if (done > 0) room_ -= done;
    return done;
  }

 private:
  FileSystem& real_ = RealFileSystem();
  std::int64_t room_;
};

class CopyClustersTest : public TempDirTest {
 protected:
  static constexpr std::int64_t kMiB = 1 << 20;

  // A source of 3 MiB and 1000 bytes: files of 1 MiB, nothing, and the rest.
  void SetUp() override {
    source_ = Pattern(static_cast<std::size_t>(3 * kMiB + 1000));
    Write("SRC.BIN", source_);
    // The 1000 bytes past 3 MiB are 7 clusters and 104 bytes over, so the third file holds 2 MiB
    // and 1000 bytes. The empty file in the middle checks that it is still created and does not
    // move the offset.
    layout_ = Layout(3 * kMiB + 1000, 128, {kMiB / 128, 0, 2 * kMiB / 128 + 7});
  }

  std::string Slice(std::int64_t from, std::int64_t count) const {
    return source_.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count));
  }

  // Returns the file numbers in the order the callback saw them.
  std::vector<int> Copy(FileSystem& fs) {
    std::vector<int> created;
    CopyClusters(fs, Path("SRC.BIN"), layout_, Path("OUT."), [&](int i) { created.push_back(i); });
    return created;
  }

  void ExpectWholeCopy() {
    EXPECT_EQ(Read("OUT.1"), Slice(0, kMiB));
    EXPECT_EQ(Read("OUT.2"), "");
    EXPECT_EQ(Read("OUT.3"), Slice(kMiB, 2 * kMiB + 1000));
    EXPECT_EQ(Read("SRC.BIN"), source_);
  }

  // Returns the Failure for the test to look at. If the copy succeeds, the test is marked as
  // failed and goes on with an empty Failure.
  Failure CopyFails(FileSystem& fs) {
    try {
      Copy(fs);
    } catch (const Failure& f) {
      return f;
    }
    ADD_FAILURE() << "the copy did not fail";
    return Failure{};
  }

  std::string source_;
  ClusterLayout layout_;
};

TEST_F(CopyClustersTest, FilesHoldTheSourceInOrder) {
  EXPECT_EQ(Copy(RealFileSystem()), (std::vector<int>{1, 2, 3}));
  ExpectWholeCopy();
}

TEST_F(CopyClustersTest, PlainReadsAndWritesGiveTheSameFiles) {
  // This layer copies nothing in the kernel, and its reads come back short.
  FailingFileSystem fs;
  fs.LimitReads(777);
  EXPECT_EQ(Copy(fs), (std::vector<int>{1, 2, 3}));
  ExpectWholeCopy();
  // More writes than files: the data went through Write in several pieces.
  EXPECT_GT(fs.writes(), 3);
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(CopyClustersTest, FullDiskFailsAndKeepsWhatWasWritten) {
  FailingFileSystem fs;
  // The limit counts across files: the first takes 1 MiB, the second nothing, and the third fails
  // half a MiB in.
  fs.FailWritesAfterBytes(kMiB + kMiB / 2);
  Failure f = CopyFails(fs);
  EXPECT_EQ(f.StatementNumber, Statement::kBinaryWriteOutput);
  EXPECT_EQ(f.error, errors::kDiskFull);
  EXPECT_EQ(Read("OUT.1"), Slice(0, kMiB));
  EXPECT_EQ(Read("OUT.2"), "");
  EXPECT_EQ(Read("OUT.3"), Slice(kMiB, kMiB / 2));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

TEST_F(CopyClustersTest, FullDiskInTheKernelCopyFailsTheSameWay) {
  // Leaves 4096 bytes for the third file. A full disk has to give the same statement and error
  // here as in plain writes.
  KernelCopyFillsUp fs(kMiB + 4096);
  Failure f = CopyFails(fs);
  EXPECT_EQ(f.StatementNumber, Statement::kBinaryWriteOutput);
  EXPECT_EQ(f.error, errors::kDiskFull);
  EXPECT_EQ(Read("OUT.1"), Slice(0, kMiB));
  EXPECT_EQ(Read("OUT.3"), Slice(kMiB, 4096));
}

TEST_F(CopyClustersTest, FailingCloseIsReported) {
  FailingFileSystem fs;
  // The source is opened first but closed last, so the first close is that of OUT.1. Its failure
  // ends the copy before OUT.2 is made.
  fs.FailNthClose(1, EIO);
  Failure f = CopyFails(fs);
  EXPECT_EQ(f.StatementNumber, Statement::kBinaryCloseOutput);
  EXPECT_EQ(f.error, errors::kDiskMediaError);
  EXPECT_EQ(fs.open_descriptors(), 0);
  EXPECT_FALSE(support::FileExists(Path("OUT.2")));
}

TEST_F(CopyClustersTest, NeverOpensANameThatAppeared) {
  // OUT.1 can still be made, so the copy only meets the existing name at its second file.
  Write("OUT.2", "keep me");
  Failure f = CopyFails(RealFileSystem());
  EXPECT_EQ(f.StatementNumber, Statement::kBinaryCreateOutput);
  EXPECT_EQ(f.error, errors::kFileAlreadyExists);
  EXPECT_EQ(Read("OUT.2"), "keep me");
}

TEST_F(CopyClustersTest, ASourceThatShrankIsNotPaddedOut) {
  // The layout expects 1000 bytes more than the source has. CopyClusters compares the sizes before
  // it creates anything, which is why even OUT.1 must be absent.
  layout_ = Layout(3 * kMiB + 2000, 128, {1, 2, 3 * kMiB / 128 + 12});
  Failure f = CopyFails(RealFileSystem());
  EXPECT_EQ(f.StatementNumber, Statement::kBinaryCopyRead);
  EXPECT_EQ(f.error, errors::kInputPastEnd);
  EXPECT_FALSE(support::FileExists(Path("OUT.1")));
}

TEST_F(CopyClustersTest, MissingSourceCannotBeOpened) {
  std::remove(Path("SRC.BIN").c_str());
  Failure f = CopyFails(RealFileSystem());
  EXPECT_EQ(f.StatementNumber, Statement::kBinaryCopyOpenSource);
  EXPECT_EQ(f.error, errors::kFileNotFound);
}

TEST_F(CopyClustersTest, HolesOfASparseSourceStayHoles) {
  const std::int64_t hole = 8 * kMiB;
  {
    int fd = ::open(Path("SPARSE").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "DATA", 4, hole), 4);
    // Extends the file past the four bytes without writing, which makes the second hole.
    ASSERT_EQ(::ftruncate(fd, 2 * hole + 4), 0);
    ::close(fd);
  }
  // Half the first hole, the rest of it with the data and half the second, then the rest.
  ClusterLayout layout = Layout(2 * hole + 4, 1, {hole / 2, hole, hole / 2 + 4});
  // The callback may be empty; the copy then just leaves it out.
  CopyClusters(RealFileSystem(), Path("SPARSE"), layout, Path("S."), nullptr);
  std::string zeros(static_cast<std::size_t>(hole / 2), '\0');
  EXPECT_EQ(Read("S.1"), zeros);
  EXPECT_EQ(Read("S.2"), zeros + "DATA" + zeros.substr(4));
  EXPECT_EQ(Read("S.3"), zeros + std::string(4, '\0'));
  for (const char* name : {"S.1", "S.2", "S.3"}) {
    struct stat st;
    ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. The bound leaves room for the block with the data, but
    // not for 4 MiB of written zeros.
    EXPECT_LT(st.st_blocks * 512, kMiB) << name << " was written out in full";
  }
}

TEST_F(CopyClustersTest, MeasureSourceTellsWhatCannotBeCut) {
  EXPECT_EQ(MeasureSource(RealFileSystem(), Path("SRC.BIN"), Statement::kBinaryOpenSourceRatio),
            3 * kMiB + 1000);
  struct Case {
    std::string name;
    int error;
  };
  // A directory has to be turned down as well, not measured as if it held bytes.
  const Case cases[] = {{Path("NOPE"), errors::kFileNotFound},
                        {dir.path(), errors::kPathFileAccessError}};
  for (const Case& c : cases) {
    try {
      // Passes the other method's statement than the call above, to show that the Failure carries
      // the one it was given.
      MeasureSource(RealFileSystem(), c.name, Statement::kBinaryOpenSourceLengths);
      ADD_FAILURE() << c.name << " was measured";
    } catch (const Failure& f) {
      EXPECT_EQ(f.StatementNumber, Statement::kBinaryOpenSourceLengths);
      EXPECT_EQ(f.error, c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace feldor
