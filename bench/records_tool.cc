// records_tool: writes CR LF record files for the benchmarks of the record tools.
//
//   records_tool OUT SIZE [SEED]          padded records, a file of exactly SIZE bytes
//   records_tool OUT --lines N [SEED]     N short records (the right side of a glue)
//
// SIZE is a byte count with an optional K, M or G suffix (powers of 1024). A padded record is
// a name of 4 to 40 letters and spaces made one length (48) with trailing spaces, as the pad
// tool leaves records; one record in five is left as it came, with 0 to 3 trailing spaces, and
// one in fifty is empty. A short record is a number such as 555-1234, with a word after it one
// time in four. The same SEED (default 1) gives the same file. Written through the program's
// own TextWriter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file_system.h"
#include "text/text_file.h"
#include "tool_support.h"

namespace {

using bench::Random;

constexpr std::size_t kRecordLength = 48;

void PaddedRecord(Random& random, std::string& record) {
  static const char kLetters[] = "etaoinshrdlucmfwypvbgkjqxzETAOINSHRDLU";
  record.clear();
  const std::uint64_t kind = random.Below(50);
  if (kind == 0) return;
  const std::size_t name = 4 + random.Below(37);
  for (std::size_t i = 0; i < name; ++i) {
    record += i > 0 && random.Below(6) == 0 ? ' ' : kLetters[random.Below(sizeof kLetters - 1)];
  }
  if (kind < 11) {
    record.append(random.Below(4), ' ');
  } else {
    record.resize(kRecordLength, ' ');
  }
}

void ShortRecord(Random& random, std::string& record) {
  static const char* const kWords[] = {"home", "office", "mobile", "fax"};
  record =
      std::to_string(100 + random.Below(900)) + "-" + std::to_string(1000 + random.Below(9000));
  if (random.Below(4) == 0) record += std::string(" ") + kWords[random.Below(4)];
}

}  // namespace

int main(int argc, char** argv) {
  const bool by_lines = argc >= 3 && std::strcmp(argv[2], "--lines") == 0;
  std::int64_t count = 0;
  const int seed_at = by_lines ? 4 : 3;
  if (argc < seed_at || argc > seed_at + 1 || !bench::ParseByteCount(argv[seed_at - 1], count)) {
    std::fprintf(stderr, "usage: %s OUT SIZE[K|M|G] [SEED]\n       %s OUT --lines N [SEED]\n",
                 argv[0], argv[0]);
    return 2;
  }
  Random random{argc == seed_at + 1 ? std::strtoull(argv[seed_at], nullptr, 10) : 1};
  try {
    feldor::TextWriter writer(feldor::RealFileSystem(), argv[1], feldor::TextWriter::Mode::kCreate,
                              feldor::Statement::kCutOpenPiece, feldor::Statement::kCutWritePiece,
                              feldor::Statement::kCutClosePiece);
    std::string record;
    if (by_lines) {
      for (std::int64_t i = 0; i < count; ++i) {
        ShortRecord(random, record);
        writer.WriteLine(record);
      }
    } else {
      std::int64_t left = count;
      while (left > 0) {
        PaddedRecord(random, record);
        // The last record is cut to fit, so the file ends with CR LF exactly at SIZE (a single
        // byte left becomes a record of that byte without a line end).
        if (left == 1) {
          writer.Write("x");
          break;
        }
        if (static_cast<std::int64_t>(record.size()) + 2 > left) {
          record.resize(static_cast<std::size_t>(left - 2));
        }
        writer.WriteLine(record);
        left -= static_cast<std::int64_t>(record.size()) + 2;
      }
    }
    writer.Close();
  } catch (const feldor::Failure& f) {
    std::fprintf(stderr, "%s: failed at statement %d with error %d\n", argv[1],
                 static_cast<int>(f.StatementNumber), f.error);
    return 1;
  }
  return 0;
}
