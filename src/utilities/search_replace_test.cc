#include "utilities/search_replace.h"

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

// Filler that adds length without adding occurrences: no search text used with it holds a small x.
std::string Xs(std::size_t n) { return std::string(n, 'x'); }

// Each row goes through the same steps as a line in a real run: the finder supplies the first hit,
// ConvertLine decides, and the replacement count tells which text is to be written.
TEST(ConvertLine, ReplacesAsTheLineAndItsLengthAllow) {
  struct Case {
    const char* name;
    std::string line;
    std::string search;
    std::string replacement;
    std::int64_t position;
    std::string converted;  // the line as written
    std::int64_t replacements;
    bool tagged;
  };
  // The limit is 512 in every row. Two neighbours fix its edge for a growth of 4: 510 + 4 = 514 is
  // refused, 508 + 4 = 512 still fits.
  const std::vector<Case> cases = {
      {"every occurrence", "cat catalog cat", "cat", "dog", 0, "dog dogalog dog", 3, false},
      {"adjacent ones", "----", "-", "=", 0, "====", 4, false},
      {"a replacement holding the search text", "aXa", "a", "aa", 0, "aaXaa", 2, false},
      {"taken out", "a cat sat", "cat", "", 0, "a  sat", 1, false},
      {"at the given byte", "the cat", "cat", "dog", 5, "the dog", 1, false},
      {"the first is elsewhere", "cat cat", "cat", "dog", 5, "cat cat", 0, false},
      {"no longer than the position", "abcX", "X", "Y", 4, "abcX", 0, false},
      {"longer than the position", "abcXd", "X", "Y", 4, "abcYd", 1, false},
      {"one at most with a position", "aXa", "a", "aa", 1, "aaXa", 1, false},
      {"510 bytes and 4 more refused", Xs(509) + "a", "a", "bbbbb", 0, Xs(509) + "a", 0, true},
      {"exactly the longest", Xs(507) + "a", "a", "bbbbb", 0, Xs(507) + "bbbbb", 1, false},
      {"600 bytes, same length", Xs(597) + "cat", "cat", "dog", 0, Xs(597) + "cat", 0, true},
      {"600 bytes at a position", "cat" + Xs(597), "cat", "dog", 1, "cat" + Xs(597), 0, true},
      {"two fit", "a" + Xs(500) + "a", "a", "bbbbb", 0, "bbbbb" + Xs(500) + "bbbbb", 2, false},
      // 504 + 4 = 508, then 512, then 516 is refused: the two made stay.
      {"the third refused", "a" + Xs(250) + "a" + Xs(251) + "a", "a", "bbbbb", 0,
       "bbbbb" + Xs(250) + "bbbbb" + Xs(251) + "a", 2, true},
      // 514 - 3 = 511: a line longer than the longest may shrink into it.
      {"shrinking into the longest", "abcd" + Xs(506) + "abcd", "abcd", "a", 0, "a" + Xs(506) + "a",
       2, false},
      {"shrinking, still too long", "abcd" + Xs(512), "abcd", "a", 0, "abcd" + Xs(512), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplaceRule rule{c.search, c.replacement, c.position, 512};
    const PhraseFinder finder(c.search);
    const std::size_t first = finder.Find(c.line);
    // ConvertLine needs a real hit, so a row whose search text is missing must stop here and not
    // pass npos on.
    ASSERT_NE(first, std::string_view::npos);
    // A marker: if it survives, ConvertLine did not write to its output for a line without
    // replacements.
    std::string converted = "untouched";
    const Conversion result = ConvertLine(rule, finder, c.line, first, converted);
    EXPECT_EQ(result.replacements, c.replacements);
    EXPECT_EQ(result.tagged, c.tagged);
    // The same choice that ConvertFile makes between the converted text and the source line.
    EXPECT_EQ(result.replacements > 0 ? converted : c.line, c.converted);
    if (result.replacements == 0) {
      EXPECT_EQ(converted, "untouched");
    }
  }
}

TEST(MaxLineLength, IsReadFromItsSettingAndNotedOnlyWhenNotTheUsual) {
  EXPECT_EQ(MaxLineLength(), 512);
  EXPECT_EQ(MaxLineLengthNote(512), "");
  // The blanks around 600 come from PrintedWhole, not from the note's own text.
  EXPECT_EQ(MaxLineLengthNote(600), "Maximum Line Length = 600 , Not 512 as in Original FELDOR");
}

class SearchReplaceRun : public support::TempDirTest {
 protected:
  // Runs the operation; a failure goes to the error trap. The place it goes next, or kEnd
  // when it waited for a key after the script.
  Place Run(ScriptHarness& h) {
    // The scripts type bare file names, which are looked up in the current directory.
    ScopedCurrentDir here(dir.path());
    return h.RunTrapped([](Program& p) {
      // DrawMenu sets this before a tool is started from the menu; here the tool runs without it.
      p.CurrentMenu = 2;
      return RunSearchReplace(p);
    });
  }
};

// Lines of megabytes: no replacement can be made in them, so one with the search text is
// tagged, also when the text lies across the edge of two of the reader's chunks; one without
// it, or whose first occurrence is not at the position, is copied as it is.
TEST_F(SearchReplaceRun, TagsALineOfMegabytesThatHoldsTheSearchText) {
  const std::size_t chunk = TextReader::kChunkBytes;
  std::string across(6 * chunk, 'x');
  // The "c" is the last byte of the second chunk and "at" opens the third, so a search that looked
  // at each chunk by itself would miss the word.
  across.replace(2 * chunk - 1, 3, "cat");
  std::string without(6 * chunk, 'y');
  const std::string source = "short cat\r\n" + across + "\r\n" + without + "\r\ncat\r\n";
  Write("SRC.TXT", source);
  const std::string tag =
      "****** all the instances of \"cat\" did not get converted to \"dog\" in the above line.";
  struct Case {
    std::string position;
    std::string output;
    std::string row12;  // the final screen's count of tagged lines
  };
  // With no position both short lines are converted and only the long one is tagged. With 2 *
  // chunk the short lines are no longer than the position and stay as they are. One byte further
  // the long line's first hit is not at the position either, so the copy equals the source and row
  // 12 stays blank.
  const std::vector<Case> cases = {
      {"", "short dog\r\n" + across + "\r\n" + tag + "\r\n" + without + "\r\ndog\r\n",
       " 1 Conversions FAILED"},
      // The first "cat" of the long line starts at byte 2 * chunk.
      {std::to_string(2 * chunk),
       "short cat\r\n" + across + "\r\n" + tag + "\r\n" + without + "\r\ncat\r\n",
       " 1 Conversions FAILED"},
      {std::to_string(2 * chunk + 1), source, std::string(21, ' ')},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("position \"" + c.position + "\"");
    // Each run needs a name of its own, as the files of earlier runs are still there and an
    // existing name is refused.
    const std::string name = "OUT" + std::to_string(run++);
    ScriptHarness h("SRC.TXT\ncat\n" + c.position + "\ndog\n" + name + "\n");
    EXPECT_EQ(Run(h), Place::kEnd);  // waiting at "Press any key to RETURN"
    // Compared inside EXPECT_TRUE so that a mismatch does not print the megabytes of both texts.
    EXPECT_TRUE(Read(name) == c.output) << "the output differs";
    EXPECT_EQ(h.Text(12, 20, 21), c.row12) << h.Picture();
    EXPECT_EQ(h.Text(24, 30, 23), "Press any key to RETURN");
  }
  EXPECT_TRUE(Read("SRC.TXT") == source);
}

TEST_F(SearchReplaceRun, NoticesAndWhereTheyLead) {
  struct Case {
    const char* name;
    std::string keys;
    int row, col;
    std::string text;
    std::string tones;
    Place next;  // kEnd: the dialogue waits on its first screen again
  };
  Write("SRC.TXT", "a cat\r\n");
  Write("BIN.DAT", "\x80\x81\x82\x83\x84\x85\r\n");
  Write("OLD.TXT", "old\r\n");
  const std::vector<Case> cases = {
      {"binary source", "BIN.DAT\n", 16, 25, "CANNOT WORK WITH a BINARY FILE...", "3000/2",
       Place::kEnd},
      {"missing source", "NONE.TXT\n", 20, 30, "FILENAME ERROR...", "3000/2", Place::kMainMenu},
      {"existing new name", "SRC.TXT\ncat\n\ndog\nOLD.TXT\n", 21, 30, "FILE ALREADY EXISTS",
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
  }
  EXPECT_EQ(Read("OLD.TXT"), "old\r\n");
  EXPECT_EQ(support::ListFiles(dir.path()),
            (std::vector<std::string>{"BIN.DAT", "OLD.TXT", "SRC.TXT"}));
}

TEST_F(SearchReplaceRun, TaggedLinesSoundTheirToneInTheCopy) {
  // With a growth of 4, the first line would reach 511 + 4 = 515 and the last 601 + 4 = 605, so
  // both are tagged; "ab" becomes "bbbbbb". That makes two tones, two failures and one conversion.
  Write("SRC.TXT", Xs(510) + "a\r\nab\r\n" + Xs(600) + "a\r\n");
  ScriptHarness h("SRC.TXT\na\n\nbbbbb\nOUT.TXT\n");
  EXPECT_EQ(Run(h), Place::kEnd);
  const Snapshot last = h.Snap();
  EXPECT_EQ(last.tones, "150/2,150/2");
  EXPECT_EQ(last.Text(12, 20, 50), " 2 Conversions FAILED and were marked in \"OUT.TXT\"");
  EXPECT_EQ(last.Text(14, 20, 33), " 1 Conversions were done for you.");
}

// A full disk while the new file is written: the trap's notice, the main menu, and every
// byte written before it in the file.
TEST_F(SearchReplaceRun, AFullDiskKeepsWhatWasWritten) {
  std::string source;
  std::string converted;
  for (int i = 0; i < 5000; ++i) {
    source += "line " + std::to_string(i) + " with a cat\r\n";
    converted += "line " + std::to_string(i) + " with a dog\r\n";
  }
  Write("SRC.TXT", source);
  for (std::int64_t budget : {0, 1000, 70000}) {
    SCOPED_TRACE(budget);
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(budget);
    const std::string name = "OUT" + std::to_string(budget);
    ScriptHarness h("SRC.TXT\ncat\n\ndog\n" + name + "\n", fs, {.pause_snaps = true});
    EXPECT_EQ(Run(h), Place::kMainMenu);
    const std::vector<Snapshot> snaps = h.Snapshots();
    ASSERT_FALSE(snaps.empty());
    // The trap's notice is the run's last pause.
    EXPECT_EQ(support::ExpectNotice(snaps, 23, 26, "DISK is FULL.  Use New Disk", "3000/2"),
              &snaps.back());
    EXPECT_TRUE(Read(name) == converted.substr(0, static_cast<std::size_t>(budget)))
        << "the new file differs";
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
  EXPECT_TRUE(Read("SRC.TXT") == source);
}

}  // namespace
}  // namespace feldor
