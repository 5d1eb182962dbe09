// Fuzz target for the text reader and the line counter.
//
// The first two input bytes choose the line ends (the PC's or Unix's), the reader's buffer (1
// to 9 bytes, or the default), the counter's buffer, the largest read the file system hands
// out and the overlap of the chunks a long line is read again in; the rest is the file. The
// lines TextReader gives, their heads and lengths and the whole lines read again from the
// file, must equal those of the plain reference reader below by the same rules, and
// CountTextLines must give their number, whatever the buffer and read sizes.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "text/text_file.h"

namespace {

// The line rules of either kind read as plainly as possible, on the whole file at once.
std::vector<std::string> ReferenceLines(const std::string& file, feldor::LineEnds ends) {
  // Character 26 ends the file.
  const std::string bytes = file.substr(0, file.find('\x1a'));
  if (bytes.empty()) return {};
  // NULs count as absent; a file that held nothing else still has one (empty) line, because
  // the end test before the first line sees bytes.
  std::string text;
  for (char c : bytes) {
    if (c != '\0') text += c;
  }
  if (text.empty()) return {""};
  std::vector<std::string> lines;
  std::string line;
  bool at_line_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // By the PC's rules a line's last byte can be a LF only if that LF is data, and a CR right
    // after one is data too; by the Unix rules a lone LF ends a line.
    const bool after_data_lf = !line.empty() && line.back() == '\n';
    if ((c == '\r' && !after_data_lf) || (c == '\n' && ends == feldor::LineEnds::kUnix)) {
      lines.push_back(line);
      line.clear();
      at_line_start = true;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      at_line_start = false;
    }
  }
  if (!at_line_start) lines.push_back(line);
  return lines;
}

// One file held in memory; reads hand out at most `read_limit` bytes.
class MemoryFileSystem final : public feldor::FileSystem {
 public:
  MemoryFileSystem(std::string contents, std::size_t read_limit)
      : contents_(std::move(contents)), read_limit_(read_limit) {}

  int Open(const std::string& path, int flags, int = 0666) override {
    if (path != "file" || (flags & O_ACCMODE) != O_RDONLY) return -ENOENT;
    position_ = 0;
    return 3;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    if (fd != 3) return -EBADF;
    const std::size_t n = std::min({size, read_limit_, contents_.size() - position_});
    std::memcpy(buffer, contents_.data() + position_, n);
    position_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    if (fd != 3 || offset < 0) return -EBADF;
    const auto at = std::min(static_cast<std::size_t>(offset), contents_.size());
    const std::size_t n = std::min({size, read_limit_, contents_.size() - at});
    std::memcpy(buffer, contents_.data() + at, n);
    return static_cast<ssize_t>(n);
  }
  int FileType(int fd) override { return fd == 3 ? S_IFREG : -EBADF; }
  ssize_t Write(int, const void*, std::size_t) override { return -EBADF; }
  int Close(int fd) override { return fd == 3 ? 0 : -EBADF; }
  std::int64_t Size(int) override { return static_cast<std::int64_t>(contents_.size()); }
  int Rename(const std::string&, const std::string&) override { return -ENOSYS; }
  int Remove(const std::string&) override { return -ENOSYS; }
  int IsDirectory(const std::string&) override { return -ENOTDIR; }
  std::vector<std::string> ListDirectory(const std::string&, int& error) override {
    error = -ENOSYS;
    return {};
  }
  std::int64_t FreeSpace(const std::string&) override { return -ENOSYS; }

 private:
  std::string contents_;
  std::size_t read_limit_;
  std::size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t reader_buffer =
      data[0] % 10 == 9 ? feldor::TextReader::kDefaultBuffer : 1 + data[0] % 10;
  const std::size_t count_buffer = data[0] / 10 % 2 == 0 ? 1 + data[1] % 7 : 60 + data[1] % 140;
  const std::size_t read_limit = data[0] >= 200 ? 1 + data[1] % 5 : SIZE_MAX;
  const auto ends = data[0] / 20 % 2 == 0 ? feldor::LineEnds::kPc : feldor::LineEnds::kUnix;
  feldor::SetLineEnds(ends);
  const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<std::string> expected = ReferenceLines(file, ends);

  const std::size_t overlap = data[1] % 4;

  MemoryFileSystem fs(file, read_limit);
  std::vector<std::string> got;
  {
    feldor::TextReader reader(fs, "file", feldor::Statement::kCutOpenSource,
                              feldor::Statement::kCutReadLine, reader_buffer);
    while (!reader.AtEnd() && got.size() <= expected.size()) {
      const feldor::TextLine line = reader.NextLine();
      std::string whole;
      reader.VisitLine(line, overlap, [&](std::string_view chunk) {
        // Each chunk after the first starts with the end of the line so far.
        const std::size_t kept = std::min(overlap, whole.size());
        if (chunk.size() <= kept && !whole.empty()) std::abort();
        if (chunk.substr(0, kept) != std::string_view(whole).substr(whole.size() - kept)) {
          std::abort();
        }
        whole.append(chunk.substr(whole.empty() ? 0 : kept));
        return false;
      });
      if (static_cast<std::int64_t>(whole.size()) != line.length) std::abort();
      if (line.head != std::string_view(whole).substr(0, line.head.size())) std::abort();
      const std::size_t held = std::min(reader_buffer, feldor::TextReader::kHeadBytes);
      if (line.head.size() < std::min(whole.size(), held)) std::abort();
      got.push_back(std::move(whole));
    }
  }
  if (got != expected) std::abort();

  // Plain lines taken in blocks, with room that changes from take to take, and the rest read
  // one by one, give the bytes of copying every line.
  {
    std::string copied;
    for (const std::string& line : expected) copied += line + std::string(feldor::LineEnd());
    feldor::TextReader reader(fs, "file", feldor::Statement::kCutOpenSource,
                              feldor::Statement::kCutReadLine, reader_buffer);
    std::string taken;
    std::size_t lines = 0;
    for (std::size_t step = 0; !reader.AtEnd() && lines <= expected.size(); ++step) {
      const std::int64_t room = step % 3 == 0 ? INT64_MAX : static_cast<std::int64_t>(step % 97);
      const feldor::TextReader::PlainRun run = reader.TakePlainLines(room, room);
      if (run.lines > room || static_cast<std::int64_t>(run.bytes.size()) > room) std::abort();
      if (run.lines > 0) {
        taken += run.bytes;
        lines += static_cast<std::size_t>(run.lines);
        continue;
      }
      const feldor::TextLine line = reader.NextLine();
      reader.VisitLine(line, 0, [&taken](std::string_view chunk) {
        taken += chunk;
        return false;
      });
      taken += feldor::LineEnd();
      ++lines;
    }
    if (lines != expected.size() || taken != copied) std::abort();
  }

  for (std::size_t buffer : {count_buffer, std::size_t{1} << 16}) {
    const int fd = fs.Open("file", O_RDONLY);
    const std::int64_t count =
        feldor::CountTextLines(fs, fd, feldor::Statement::kSourceCountLines, buffer);
    fs.Close(fd);
    if (count != static_cast<std::int64_t>(expected.size())) std::abort();
  }
  return 0;
}
