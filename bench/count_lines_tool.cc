// count_lines_tool: counts the lines of a text file the way the program does.
//
//   count_lines_tool FILE            CountTextLines, the fast counting pass
//   count_lines_tool --read FILE     every line read through TextReader
//   count_lines_tool --plain FILE    runs of plain lines taken whole (TakePlainLines), any
//                                    other line read through TextReader
//
// --buffer BYTES before FILE changes the buffer from the program's default.
//
// Prints the number of lines, then the bytes and seconds taken, on one line:
//   LINES BYTES SECONDS
// The benchmark scripts time it beside the GNU tools on the same file.
#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "files/file_system.h"
#include "text/text_file.h"

int main(int argc, char** argv) {
  bool read_lines = false;
  bool plain_runs = false;
  std::size_t buffer = feldor::TextReader::kDefaultBuffer;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    if (std::strcmp(argv[arg], "--read") == 0) {
      read_lines = true;
    } else if (std::strcmp(argv[arg], "--plain") == 0) {
      read_lines = plain_runs = true;
    } else if (std::strcmp(argv[arg], "--buffer") == 0 && arg + 1 < argc - 1) {
      buffer = std::strtoull(argv[++arg], nullptr, 10);
    } else {
      break;
    }
  }
  if (arg != argc - 1 || buffer == 0) {
    std::fprintf(stderr, "usage: %s [--read | --plain] [--buffer BYTES] FILE\n", argv[0]);
    return 2;
  }
  const std::string name = argv[arg];
  feldor::FileSystem& fs = feldor::RealFileSystem();
  const auto start = std::chrono::steady_clock::now();
  std::int64_t lines = 0;
  std::int64_t bytes = 0;
  try {
    if (read_lines) {
      feldor::TextReader reader(fs, name, feldor::Statement::kCutOpenSource,
                                feldor::Statement::kCutReadLine, buffer);
      bytes = reader.Size();
      std::uint64_t checksum = 0;  // keeps the lines from being optimised away
      while (!reader.AtEnd()) {
        if (plain_runs) {
          const feldor::TextReader::PlainRun run = reader.TakePlainLines(
              std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max());
          if (run.lines > 0) {
            checksum += run.bytes.size();
            lines += run.lines;
            continue;
          }
        }
        checksum += static_cast<std::uint64_t>(reader.NextLine().length);
        ++lines;
      }
      if (checksum == 1) std::fprintf(stderr, "\n");
    } else {
      const int fd = feldor::OpenTypedForReading(fs, name);
      if (fd < 0) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(-fd));
        return 1;
      }
      bytes = fs.Size(fd);
      lines = feldor::CountTextLines(fs, fd, feldor::Statement::kSourceCountLines, buffer);
      fs.Close(fd);
    }
  } catch (const feldor::Failure& f) {
    std::fprintf(stderr, "%s: failed at statement %d with error %d\n", name.c_str(),
                 static_cast<int>(f.StatementNumber), f.error);
    return 1;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%lld %lld %.6f\n", static_cast<long long>(lines), static_cast<long long>(bytes),
              took.count());
  return 0;
}
