// The memory disk of the tests and the whole-program fuzzer answers as the real file system:
// each case makes the same calls on both, from the same starting files, and the results (a
// descriptor shown as "fd", else the number or -errno) and the files left must be the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace feldor::support {
namespace {

// What a case's calls gave, one word a call.
class Calls {
 public:
  // Holds the file system by reference, so the caller's disk must outlive this object. The test
  // builds one for each disk and runs the same case through both.
  explicit Calls(FileSystem& file_system) : fs(file_system) {}
  FileSystem& fs;

  // Notes "fd" in place of the number, because the two disks may number their descriptors
  // differently. A refused open notes its negative result and still returns it, so a case can go
  // on and pass it to later calls.
  int Open(const std::string& path, int flags) {
    const int fd = fs.Open(path, flags | O_CLOEXEC, 0644);
    Note(fd >= 0 ? "fd" : std::to_string(fd));
    if (fd >= 0) open_.push_back(fd);
    return fd;
  }
  void Result(std::int64_t value) { Note(std::to_string(value)); }
  void Text(const std::string& text) { Note("\"" + text + "\""); }
  // The results of these closes are not noted, so clearing up adds nothing to the words that are
  // compared.
  void CloseAll() {
    for (int fd : open_) fs.Close(fd);
    open_.clear();
  }
  // Reads the whole file from its start, or its -errno.
  std::string Contents(int fd) {
    std::string all;
    char block[64];
    // ReadAt takes its own position, so reading the contents leaves the descriptor's offset alone.
    // A 6-byte file takes two rounds: 6 bytes at 0, then 0 bytes at 6, which ends the loop.
    for (std::int64_t at = 0;;) {
      const ssize_t n = fs.ReadAt(fd, block, sizeof block, at);
      // A failure in a later block drops what was read before it: the answer is either the whole
      // file or the error number.
      if (n < 0) return std::to_string(n);
      if (n == 0) return all;
      all.append(block, static_cast<std::size_t>(n));
      at += n;
    }
  }
  // The whole record of a case, compared as one string. The order of the calls therefore counts as
  // much as their results.
  std::string said;

 private:
  void Note(const std::string& word) { said += (said.empty() ? "" : " ") + word; }
  std::vector<int> open_;
};

// The function runs twice, once on each disk, so it must keep no state between runs. The name
// becomes part of the gtest test name and so may hold just letters, digits and underscores.
struct DiskCase {
  const char* name;
  std::function<void(Calls&)> calls;
};

// gtest finds this by argument lookup and prints the case's name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

// The files both disks start from.
void FillReal(const std::string& dir) {
  WriteFile(dir + "/A.TXT", "abc");
  std::filesystem::create_directory(dir + "/D");
  WriteFile(dir + "/D/B.TXT", "xy");
}
// Must match FillReal name for name and byte for byte. D is never added by itself here: the path
// D/B.TXT has to be enough for the disk to know it as a directory.
void FillMemory(MemoryFileSystem& disk) {
  disk.Add("A.TXT", "abc");
  disk.Add("D/B.TXT", "xy");
}

// Every file of the real directory and its bytes, "NAME=BYTES" sorted.
std::string RealFiles(const std::string& dir) {
  std::string out;
  for (const std::string& name : ListFiles(dir))
    out += name + "=" + ReadFile(dir + "/" + name) + ";";
  return out;
}
// Must give the same layout and order as RealFiles, as the two strings are compared whole. The
// starting files read "A.TXT=abc;D/B.TXT=xy;".
std::string MemoryFiles(const MemoryFileSystem& disk) {
  std::string out;
  for (const auto& [name, file] : disk.Files()) out += name + "=" + file->bytes + ";";
  return out;
}

class MemoryDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(MemoryDisk, AnswersAsTheRealDisk) {
  TempDir dir;
  FillReal(dir.path());
  std::string real_said;
  std::string real_files;
  {
    // The cases use relative names, so the real calls need the temporary directory as the current
    // one. The memory disk needs no such step.
    ScopedCurrentDir here(dir.path());
    Calls real(RealFileSystem());
    GetParam().calls(real);
    real.CloseAll();
    // Copied out because the Calls object ends with this block, before the memory disk has run.
    real_said = real.said;
  }
  real_files = RealFiles(dir.path());

  MemoryFileSystem disk;
  FillMemory(disk);
  Calls memory(disk);
  GetParam().calls(memory);
  memory.CloseAll();
  EXPECT_EQ(memory.said, real_said);
  EXPECT_EQ(MemoryFiles(disk), real_files);
  // Also covers a case that closes a descriptor itself: CloseAll closes it once more, and that
  // must not take the count below zero.
  EXPECT_EQ(disk.open_descriptors(), 0);
}

// Directory order is not specified, so the names are sorted before they are noted. The error is
// noted too, which tells an empty directory from one that could not be listed.
void Listing(Calls& c, const std::string& dir) {
  int error = 0;
  std::vector<std::string> names = c.fs.ListDirectory(dir, error);
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& n : names) all += n + ",";
  c.Result(error);
  c.Text(all);
}

// No case states an expected value: the real disk's answers are the expectation. A new case needs
// calls whose results do not depend on the machine, or must reduce them to a yes or no.
INSTANTIATE_TEST_SUITE_P(
    Calls, MemoryDisk,
    ::testing::Values(DiskCase{"OpensAndRefuses",
                               [](Calls& c) {
                                 c.Open("A.TXT", O_RDONLY);
                                 // Passes through D and back, so the path must be resolved step by
                                 // step and not matched as a plain string.
                                 c.Open("./D/../A.TXT", O_RDONLY);
                                 c.Open("NONE", O_RDONLY);
                                 c.Open("", O_RDONLY);
                                 c.Open("A.TXT/", O_RDONLY);
                                 c.Open("A.TXT/x", O_RDONLY);
                                 c.Open("A.TXT/x", O_WRONLY | O_CREAT);
                                 c.Open("NODIR/x", O_WRONLY | O_CREAT);
                                 c.Open("A.TXT", O_WRONLY | O_CREAT | O_EXCL);
                                 c.Open("D", O_WRONLY);
                                 c.Open("D/", O_WRONLY | O_CREAT);
                                 c.Open("NEW/", O_WRONLY | O_CREAT);
                                 c.Open("D", O_RDONLY | O_TRUNC);
                                 // Linux file systems commonly allow 255 bytes in a name, so 256
                                 // is refused and 255 creates a file, which then shows in the list
                                 // of files left.
                                 c.Open(std::string(256, 'n'), O_WRONLY | O_CREAT);
                                 c.Open(std::string(255, 'n'), O_WRONLY | O_CREAT);
                               }},
                      DiskCase{"DirectoryOpenedForReading",
                               [](Calls& c) {
                                 const int fd = c.Open("D/", O_RDONLY | O_NONBLOCK);
                                 c.Result(c.fs.FileType(fd) == S_IFDIR);
                                 char byte;
                                 c.Result(c.fs.Read(fd, &byte, 1));
                                 // The inner Open runs first, so its "fd" is noted before the file
                                 // type's 1 or 0.
                                 c.Result(c.fs.FileType(c.Open("A.TXT", O_RDONLY)) == S_IFREG);
                               }},
                      DiskCase{"TruncatesAppendsAndCreatesNew",
                               [](Calls& c) {
                                 const int emptied = c.Open("D/B.TXT", O_WRONLY | O_TRUNC);
                                 c.Result(c.fs.Size(emptied));
                                 const int a = c.Open("A.TXT", O_WRONLY | O_APPEND);
                                 // The seek goes to 0, yet O_APPEND sends each write to the end,
                                 // so the file becomes "abcde".
                                 c.Result(c.fs.Seek(a, 0, SEEK_SET));
                                 c.Result(c.fs.Write(a, "de", 2));
                                 const int n = c.Open("N.TXT", O_WRONLY | O_CREAT | O_EXCL);
                                 c.Result(c.fs.Write(n, "new", 3));
                                 c.Result(c.fs.Close(n));
                                 // The second close must fail. Nothing is opened between the two,
                                 // so the number cannot have passed to another file.
                                 c.Result(c.fs.Close(n));
                               }},
                      DiskCase{"WritesAfterASeekPastTheEndFillWithNuls",
                               [](Calls& c) {
                                 const int fd = c.Open("A.TXT", O_RDWR);
                                 // The file has 3 bytes, so writing at 5 leaves bytes 3 and 4 as
                                 // NULs and makes the size 6. Two back from the end is then 4,
                                 // which the SEEK_CUR call reports again.
                                 c.Result(c.fs.Seek(fd, 5, SEEK_SET));
                                 c.Result(c.fs.Write(fd, "z", 1));
                                 c.Result(c.fs.Seek(fd, -2, SEEK_END));
                                 c.Result(c.fs.Seek(fd, 0, SEEK_CUR));
                                 // The explicit length 6 keeps the literal from ending at its
                                 // first NUL. Noting a word keeps raw NULs out of the record.
                                 c.Text(c.Contents(fd) == std::string("abc\0\0z", 6) ? "nuls"
                                                                                     : "other");
                                 c.Result(c.fs.Truncate(fd, 2));
                                 c.Result(c.fs.Size(fd));
                               }},
                      DiskCase{"ReadsAtAndPastTheEnd",
                               [](Calls& c) {
                                 const int fd = c.Open("A.TXT", O_RDONLY);
                                 char block[8];
                                 // From position 1 of "abc" come 2 bytes; at 3 and at 9 come 0,
                                 // not an error.
                                 c.Result(c.fs.ReadAt(fd, block, sizeof block, 1));
                                 c.Result(c.fs.ReadAt(fd, block, sizeof block, 3));
                                 c.Result(c.fs.ReadAt(fd, block, sizeof block, 9));
                                 // ReadAt has not moved the offset, so these reads start at 0 and
                                 // give 2, 1 and 0 bytes.
                                 c.Result(c.fs.Read(fd, block, 2));
                                 c.Result(c.fs.Read(fd, block, 8));
                                 c.Result(c.fs.Read(fd, block, 8));
                                 c.Result(c.fs.Write(fd, "x", 1));
                               }},
                      DiskCase{"FindsDataAndTheEnd",
                               [](Calls& c) {
                                 const int fd = c.Open("A.TXT", O_RDONLY);
                                 c.Result(c.fs.Seek(fd, 0, SEEK_DATA));
                                 // The end of a file counts as a hole, so the answer is 3. Both
                                 // seeks from 3, the end itself, fail because no data lies there
                                 // or beyond.
                                 c.Result(c.fs.Seek(fd, 1, SEEK_HOLE));
                                 c.Result(c.fs.Seek(fd, 3, SEEK_DATA));
                                 c.Result(c.fs.Seek(fd, 3, SEEK_HOLE));
                               }},
                      DiskCase{"CopiesInTheKernel",
                               [](Calls& c) {
                                 const int in = c.Open("A.TXT", O_RDONLY);
                                 const int out = c.Open("C.TXT", O_WRONLY | O_CREAT | O_EXCL);
                                 // Asks for 10 bytes from position 1 of a 3-byte file, so 2 can
                                 // come, and from position 3 none. The output's own offset moves
                                 // on, which leaves "bca" in C.TXT.
                                 c.Result(c.fs.CopyRange(in, 1, out, 10));
                                 c.Result(c.fs.CopyRange(in, 3, out, 10));
                                 c.Result(c.fs.CopyRange(in, 0, out, 1));
                               }},
                      DiskCase{"RenamesWithAndWithoutReplacing",
                               [](Calls& c) {
                                 // Refused because the target exists, so A.TXT is still there for
                                 // the next call to move. Each later step relies on the names the
                                 // earlier ones left.
                                 c.Result(c.fs.RenameNoReplace("A.TXT", "D/B.TXT"));
                                 c.Result(c.fs.RenameNoReplace("A.TXT", "D/A2.TXT"));
                                 c.Result(c.fs.RenameNoReplace("NONE", "X"));
                                 c.Result(c.fs.RenameNoReplace("D/A2.TXT", "NODIR/X"));
                                 c.Result(c.fs.Rename("D/A2.TXT", "D/B.TXT"));
                                 // A directory cannot move into itself. The last rename then takes
                                 // its file along, leaving E/B.TXT with the bytes "abc".
                                 c.Result(c.fs.Rename("D", "D/E"));
                                 c.Result(c.fs.Rename("D", "E"));
                               }},
                      DiskCase{"RemovesFilesOnly",
                               [](Calls& c) {
                                 c.Result(c.fs.Remove("D"));
                                 c.Result(c.fs.Remove("NONE"));
                                 c.Result(c.fs.Remove("A.TXT/"));
                                 // Opened before the removal: the name goes, but the bytes "xy"
                                 // must stay readable until the descriptor is closed.
                                 const int fd = c.Open("D/B.TXT", O_RDONLY);
                                 c.Result(c.fs.Remove("D/B.TXT"));
                                 c.Text(c.Contents(fd));
                               }},
                      DiskCase{"TellsDirectoriesAndListsThem",
                               [](Calls& c) {
                                 c.Result(c.fs.IsDirectory("D"));
                                 c.Result(c.fs.IsDirectory("D/"));
                                 c.Result(c.fs.IsDirectory("."));
                                 c.Result(c.fs.IsDirectory("A.TXT"));
                                 c.Result(c.fs.IsDirectory("A.TXT/x"));
                                 c.Result(c.fs.IsDirectory("NONE"));
                                 Listing(c, "D");
                                 Listing(c, "D/");
                                 Listing(c, "A.TXT");
                                 Listing(c, "NONE");
                                 // The amount of free space differs between the disks, so just its
                                 // sign is noted.
                                 c.Result(c.fs.FreeSpace("NONE") < 0);
                                 c.Result(c.fs.FreeSpace("D") > 0);
                               }}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace feldor::support
