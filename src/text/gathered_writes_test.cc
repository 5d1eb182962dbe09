/*
 * Sends runs of pieces through the gatherer into a real file and compares the bytes on disk with a
 * string built alongside, once with room and once with writes failing part way.
 */
#include "text/gathered_writes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/failing_file_system.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

// Small pieces, pieces that fill the block past the hand-over, a piece larger than the block,
// and writes straight to the writer after a flush: all in order, nothing twice.
TEST(GatheredWrites, KeepsThePiecesInOrder) {
  support::TempDir dir;
  std::string expected;
  {
    TextWriter out(RealFileSystem(), dir / "OUT", TextWriter::Mode::kCreate,
                   Statement::kCutOpenPiece, Statement::kCutWritePiece, Statement::kCutClosePiece);
    GatheredWrites gathered;
    const auto put = [&](const std::string& piece) {
      gathered.Write(piece, out);
      expected += piece;
    };
    for (int i = 0; i < 100000; ++i) put(std::to_string(i) + ",");
    // Larger than the whole block of two buffers, so it flushes the gathered bytes and goes
    // directly to the writer.
    put(std::string(3 * TextWriter::kDefaultBuffer, 'B'));
    put("after the big one");
    // With the 17 bytes before it this makes the buffer size plus 12, enough to trigger the
    // hand-over.
    put(std::string(TextWriter::kDefaultBuffer - 5, 'C'));
    put(std::string(TextWriter::kDefaultBuffer, 'D'));
    gathered.Flush(out);
    out.Write("straight");
    expected += "straight";
    put("last");
    gathered.Flush(out);
    // Nothing is gathered now, so this must not send "last" again.
    gathered.Flush(out);
    out.Close();
  }
  EXPECT_TRUE(support::ReadFile(dir / "OUT") == expected) << "the pieces differ";
}

TEST(GatheredWrites, AFullDiskKeepsWhatReachedIt) {
  support::TempDir dir;
  FailingFileSystem fs;
  fs.FailWritesAfterBytes(1000);
  std::string expected;
  try {
    TextWriter out(fs, dir / "OUT", TextWriter::Mode::kCreate, Statement::kCutOpenPiece,
                   Statement::kCutWritePiece, Statement::kCutClosePiece);
    GatheredWrites gathered;
    for (int i = 0; i < 100000; ++i) {
      const std::string piece = std::to_string(i) + ",";
      gathered.Write(piece, out);
      // Skipped for the piece whose write throws.
      expected += piece;
    }
    gathered.Flush(out);
    out.Close();
    ADD_FAILURE() << "the full disk was not reported";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.error, errors::kDiskFull);
  }
  // The cut falls inside a piece: 998 bytes end with "276,", then "27" follows.
  EXPECT_EQ(support::ReadFile(dir / "OUT"), expected.substr(0, 1000));
  EXPECT_EQ(fs.open_descriptors(), 0);
}

}  // namespace
}  // namespace feldor
