// make_text_file_tool: writes a large CR LF text file (LF with --unix) for the benchmarks.
//
//   make_text_file_tool [--unix] OUT SIZE [SEED]
//
// SIZE is a byte count with an optional K, M or G suffix (powers of 1024); the file is exactly
// that long and ends with its line end. Lines are mostly 40 to 120 bytes, some shorter (down to
// empty), a few up to 400; the text is printable ASCII words with the odd tab. The same SEED
// (default 1) gives the same file. It writes through the program's own TextWriter, so a
// gigabyte takes a second or two.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "text/text_file.h"
#include "tool_support.h"

namespace {

using bench::Random;

// A pool of words to cut lines from: cheaper than making every byte afresh.
std::string MakePool(Random& random, std::size_t size) {
  static const char kLetters[] = "etaoinshrdlucmfwypvbgkjqxzETAOINSHRDLU0123456789";
  static const char kPunctuation[] = ".,;:-'()/!?\"";
  std::string pool;
  pool.reserve(size + 32);
  while (pool.size() < size) {
    const std::size_t word = 1 + random.Below(10);
    for (std::size_t i = 0; i < word; ++i) pool += kLetters[random.Below(sizeof kLetters - 1)];
    const std::uint64_t r = random.Below(100);
    if (r < 8) pool += kPunctuation[random.Below(sizeof kPunctuation - 1)];
    pool += r == 99 ? '\t' : ' ';
  }
  return pool;
}

std::size_t LineLength(Random& random) {
  const std::uint64_t r = random.Below(100);
  if (r < 85) return 40 + random.Below(81);
  if (r < 97) return random.Below(40);
  return 121 + random.Below(280);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tool = argv[0];
  if (argc > 1 && std::string_view(argv[1]) == "--unix") {
    feldor::SetLineEnds(feldor::LineEnds::kUnix);
    --argc;
    ++argv;
  }
  const auto end_bytes = static_cast<std::int64_t>(feldor::LineEnd().size());
  std::int64_t size = 0;
  if (argc < 3 || argc > 4 || !bench::ParseByteCount(argv[2], size)) {
    std::fprintf(stderr, "usage: %s [--unix] OUT SIZE[K|M|G] [SEED]\n", tool);
    return 2;
  }
  Random random{argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1};
  const std::string pool = MakePool(random, 1 << 22);
  try {
    feldor::TextWriter writer(feldor::RealFileSystem(), argv[1], feldor::TextWriter::Mode::kCreate,
                              feldor::Statement::kCutOpenPiece, feldor::Statement::kCutWritePiece,
                              feldor::Statement::kCutClosePiece);
    std::int64_t left = size;
    while (left > 0) {
      std::size_t length = LineLength(random);
      // The last line is cut to fit, so the file ends with its line end exactly at SIZE (a
      // single byte left after CR LF lines becomes a line of that byte without a line end).
      if (static_cast<std::int64_t>(length) + end_bytes > left) {
        length = left >= end_bytes ? static_cast<std::size_t>(left - end_bytes) : 0;
      }
      const std::size_t start = random.Below(pool.size() - length);
      if (left < end_bytes) {
        writer.Write("x");
        left = 0;
        break;
      }
      writer.WriteLine(std::string_view(pool).substr(start, length));
      left -= static_cast<std::int64_t>(length) + end_bytes;
    }
    writer.Close();
  } catch (const feldor::Failure& f) {
    std::fprintf(stderr, "%s: failed at statement %d with error %d\n", argv[1],
                 static_cast<int>(f.StatementNumber), f.error);
    return 1;
  }
  return 0;
}
