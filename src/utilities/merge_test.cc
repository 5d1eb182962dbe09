// Merge's notices, its lines of megabytes and a full disk, seen through the error trap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/places.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor {
namespace {

using support::ScopedCurrentDir;
using support::ScriptHarness;
using support::Snapshot;

class MergeRun : public support::TempDirTest {
 protected:
  // Runs the operation; a failure goes to the error trap. The place it goes next, or kEnd
  // when it waited for a key after the script.
  Place Run(ScriptHarness& h) {
    ScopedCurrentDir here(dir.path());
    return h.RunTrapped([](Program& p) { return RunMerge(p); });
  }
};

TEST_F(MergeRun, NoticesAndWhereTheyLead) {
  struct Case {
    const char* name;
    std::string keys;
    int row, col;
    std::string text;
    std::string tones;
    Place next;  // kEnd: the dialogue waits on its first screen again
  };
  Write("SRC.TXT", "A\r\nMARK\r\nB\r\n");
  Write("INS.TXT", "X\r\n");
  Write("BIN.DAT", "\x80\x81\x82\x83\x84\x85\r\n");
  Write("OLD.TXT", "old\r\n");
  const std::vector<Case> cases = {
      {"binary source", "BIN.DAT\n", 12, 25, "CANNOT WORK WITH a BINARY FILE...", "3000/2",
       Place::kEnd},
      {"missing source", "NONE.TXT\n", 20, 30, "FILENAME ERROR...", "3000/2", Place::kMainMenu},
      {"missing insert", "SRC.TXT\nMARK\nn\nNONE.TXT\n", 16, 25, "FILE NAME PROBLEM - Please Check",
       "3000/3", Place::kMainMenu},
      // The insert is not tested for being binary.
      {"name in use", "SRC.TXT\nMARK\nn\nBIN.DAT\nOLD.TXT\n", 16, 25, "That FILENAME is in USE",
       "3000/2", Place::kEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHarness h(c.keys, {.pause_snaps = true});
    EXPECT_EQ(Run(h), c.next);
    const std::vector<Snapshot> snaps = h.Snapshots();
    ASSERT_FALSE(snaps.empty());
    // The notice is the first pause of the run.
    EXPECT_EQ(support::ExpectNotice(snaps, c.row, c.col, c.text, c.tones), &snaps.front());
    if (c.next == Place::kEnd) {
      EXPECT_EQ(h.Text(8, 12, 20), "Source Filename :   ") << h.Picture();
    }
  }
  EXPECT_EQ(Read("OLD.TXT"), "old\r\n");
  EXPECT_EQ(support::ListFiles(dir.path()),
            (std::vector<std::string>{"BIN.DAT", "INS.TXT", "OLD.TXT", "SRC.TXT"}));
}

// Lines of megabytes: the marker across the edge of two of the reader's chunks is found, the
// marker line kept whole, and the insert's own long line copied whole with its NULs dropped.
TEST_F(MergeRun, FindsTheMarkerInALineOfMegabytes) {
  const std::size_t chunk = TextReader::kChunkBytes;
  std::string marker_line(6 * chunk, 'x');
  marker_line.replace(2 * chunk - 2, 4, "MARK");
  std::string insert_line(6 * chunk, 'i');
  std::string insert_with_nuls = insert_line;
  insert_with_nuls.insert(chunk, std::string(1000, '\0'));
  const std::string before(2 * chunk, 'b');
  const std::string source = before + "\r\n" + marker_line + "\r\nMARK after\r\nlast";
  Write("SRC.TXT", source);
  Write("INS.TXT", "first\r\n" + insert_with_nuls + "\r\nend\r\n");
  const std::string inserted = "first\r\n" + insert_line + "\r\nend\r\n";
  struct Case {
    const char* keep;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"y", before + "\r\n" + marker_line + "\r\n" + inserted + "MARK after\r\nlast\r\n"},
      {"n", before + "\r\n" + inserted + "MARK after\r\nlast\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    const std::string name = std::string("OUT") + c.keep;
    ScriptHarness h(std::string("SRC.TXT\nMARK\n") + c.keep + "\nINS.TXT\n" + name + "\n");
    EXPECT_EQ(Run(h), Place::kMainMenu);
    EXPECT_TRUE(Read(name) == c.output) << "the output differs";
  }
  EXPECT_TRUE(Read("SRC.TXT") == source);
}

// A full disk while the new file is written, before, inside and after the insert: the trap's
// notice, the main menu, and every byte written before it in the file.
TEST_F(MergeRun, AFullDiskKeepsWhatWasWritten) {
  std::string source;
  std::string insert;
  for (int i = 0; i < 3000; ++i) source += "source line " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 3000; ++i) insert += "insert line " + std::to_string(i) + "\r\n";
  const std::string marker = "the MARK\r\n";
  Write("SRC.TXT", source + marker + source);
  Write("INS.TXT", insert);
  const std::string merged = source + insert + source;
  for (std::int64_t budget :
       {std::int64_t{0}, std::int64_t{5000}, static_cast<std::int64_t>(source.size() + 100),
        static_cast<std::int64_t>(merged.size() - 7)}) {
    SCOPED_TRACE(budget);
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(budget);
    const std::string name = "OUT" + std::to_string(budget);
    ScriptHarness h("SRC.TXT\nMARK\n\nINS.TXT\n" + name + "\n", fs, {.pause_snaps = true});
    EXPECT_EQ(Run(h), Place::kMainMenu);
    const std::vector<Snapshot> snaps = h.Snapshots();
    ASSERT_FALSE(snaps.empty());
    // The trap's notice is the run's last pause.
    EXPECT_EQ(support::ExpectNotice(snaps, 23, 26, "DISK is FULL.  Use New Disk", "3000/2"),
              &snaps.back());
    EXPECT_TRUE(Read(name) == merged.substr(0, static_cast<std::size_t>(budget)))
        << "the new file differs";
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
  EXPECT_TRUE(Read("SRC.TXT") == source + marker + source);
  EXPECT_TRUE(Read("INS.TXT") == insert);
}

}  // namespace
}  // namespace feldor
