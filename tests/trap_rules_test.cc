// The error trap's rules, each met through a real failure of the file system under a whole run
// of the program: the notice the rule shows (text, place, tone) and where the program goes on,
// or, for a rule that takes a failed existence probe for a free name, a run just like one
// without the failure. Input files never change.
//
// Rules no case here reaches, and why:
// - 36 (a full disk at any statement) has its cases in write_failures_test.cc.
// - 39 (printer out of paper or timed out, any statement): no error of this system maps to
//   those numbers, and the one printing statement is caught first by rule 26.
// - 10 (comparing a line's field with the data range), 34 (taking the field of the
//   field-change split) and the too-short-line notice of the vertical cut in 37: none of them
//   can fail, whatever the input; a line too short for the field is passed over by the range
//   filter and has a shorter key in the split, and the cut shows its own notice for a line too
//   short for its sections.
//
// Rule 37's fillings fail through the input typed (a filling or an example that cannot be
// built), not through the file system.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/failing_file_system.h"
#include "support/param_name.h"
#include "support/program_run.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// A failure of the file system under the run.
struct Fault {
  enum class Kind {
    kNone,     // no fault: the input typed makes the statement fail
    kOpen,     // the nth open of a name matching `pattern` fails with `err`
    kReads,    // every read of the file the nth open of a matching name gave fails
    kWrite,    // the nth write of the run fails
    kRename,   // every rename fails
    kListing,  // every directory listing fails
  };
  Kind kind;
  const char* pattern = "";
  int nth = 1;
  int err = EACCES;
};

void Arm(FailingFileSystem& fs, const Fault& f) {
  switch (f.kind) {
    case Fault::Kind::kNone: return;
    case Fault::Kind::kOpen: fs.FailNthOpen(f.pattern, f.nth, f.err); return;
    case Fault::Kind::kReads: fs.FailReadsOfNthOpen(f.pattern, f.nth, f.err); return;
    case Fault::Kind::kWrite: fs.FailNthWrite(f.nth, f.err); return;
    case Fault::Kind::kRename: fs.FailRenames(f.err); return;
    case Fault::Kind::kListing: fs.FailListings(f.err); return;
  }
}

// A text at a place: a notice, or the line that tells a screen.
struct TextAt {
  int row = 0;
  int col = 0;
  const char* text = nullptr;  // nullptr: none
};

constexpr TextAt kMainMenu{12, 20, "N = Number of smaller files to be made"};
constexpr TextAt kUtilitiesMenu{7, 20, "A = Append a file to another file"};
constexpr TextAt kNone{};

struct TrapCase {
  const char* name;
  int rule;
  Files files;  // the work directory before the run
  Fault fault;
  const char* keys;  // from the main menu to the failing statement
  TextAt notice;     // shown at a pause
  // The tones of the notice's pause; with no notice, the tones of the whole run.
  const char* tones = "3000/2";
  // The screen the program goes on at. kNone (with no notice) for a free name after a failed
  // probe: the run must then be the run without the fault.
  TextAt place = kNone;
  // The notice is a screen that waits for a key, then the program ends.
  bool ends = false;
};

void PrintTo(const TrapCase& c, std::ostream* os) { *os << "rule " << c.rule << ": " << c.name; }

const std::string kText = "one\r\ntwo cat\r\nMARK\r\nthree cat\r\n";
const Files kSource = {{"SRC.TXT", kText}};
const Files kMergeFiles = {{"SRC.TXT", kText}, {"INS.TXT", "inserted\r\n"}};
const Files kAppendFiles = {{"A", "first\r\n"}, {"B", "second\r\n"}};
const Files kGlueFiles = {{"L.TXT", "left\r\n"}, {"R.TXT", "right\r\n"}};
const Files kBinary = {{"SRC.BIN", std::string("\x00\xFF\x80\x01 binary \x1A\r\n", 15)}};

// A vertical cut of bytes 2 to 3 into OUT.TXT, to its go-ahead.
constexpr const char* kVerticalKeys = "VSRC.TXT\n1\n2\n3\nOUT.TXT\n\n";

constexpr TextAt kFilenameError{20, 30, "FILENAME ERROR..."};
constexpr TextAt kErrorInFileName{20, 31, "ERROR in FILE NAME"};
constexpr TextAt kPrintScreen{12, 12, "Enter Filename to Print: "};
constexpr TextAt kBinaryScreen{2, 35, "BINARY FILES"};
constexpr TextAt kTrimScreen{4, 19, "TRIM characters from Right Side of Records"};
constexpr TextAt kGlueScreen{4, 22, "Glue Two Files Together, Side by Side"};

std::vector<TrapCase> TrapCases() {
  using K = Fault::Kind;
  return {
      {"SourceOpenForSize",
       1,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "NSRC.TXT\n",
       {16, 47, "ERROR in FILESPEC"},
       "3000/2",
       kMainMenu},
      {"SourceCountLines",
       2,
       kSource,
       {K::kReads, "SRC.TXT", 2, EIO},
       "LSRC.TXT\n",
       {16, 5, "Probably NOT an ASCII file - cannot continue this operation - Sorry !"},
       "3000/2",
       kMainMenu},
      {"FileTypeTestOpenForTheCheck",
       3,
       kSource,
       {K::kOpen, "SRC.TXT", 1},
       "\ncSRC.TXT\n",
       kFilenameError,
       "3000/2",
       {9, 28, "ASCII or BINARY file Check"}},
      {"GlueOpenLeft",
       4,
       kGlueFiles,
       {K::kOpen, "L.TXT", 1},
       "\ngL.TXT\n",
       kFilenameError,
       "3000/2",
       kUtilitiesMenu},
      {"GlueOpenRight",
       5,
       kGlueFiles,
       {K::kOpen, "R.TXT", 1},
       "\ngL.TXT\nR.TXT\n",
       kFilenameError,
       "3000/2",
       kGlueScreen},
      {"TrimProbeNotFound",
       6,
       kSource,
       {K::kOpen, "OUT.TXT", 1, ENOENT},
       "\ntSRC.TXT\nOUT.TXT\nt\n",
       kNone},
      // Enter keeps the source's directory untested: the probe is made for a typed one.
      {"DestinationProbe", 7, kSource, {K::kOpen, "./-SRC.1", 1, EIO}, "NSRC.TXT\n.\\\n\n", kNone},
      {"MergeOpen",
       8,
       kMergeFiles,
       {K::kOpen, "SRC.TXT", 2},
       "MSRC.TXT\n",
       {16, 25, "FILE NAME PROBLEM - Please Check"},
       "3000/3",
       kMainMenu},
      {"MergeOpenInsert",
       8,
       kMergeFiles,
       {K::kOpen, "INS.TXT", 1},
       "MSRC.TXT\nMARK\nN\nINS.TXT\n",
       {16, 25, "FILE NAME PROBLEM - Please Check"},
       "3000/3",
       kMainMenu},
      {"TrimOpenSource",
       9,
       kSource,
       {K::kOpen, "SRC.TXT", 1},
       "\ntSRC.TXT\n",
       kNone,
       "-",
       kTrimScreen},
      {"FileTypeTestOpenForAnOperation",
       11,
       kSource,
       {K::kOpen, "SRC.TXT", 1},
       "NSRC.TXT\n",
       kFilenameError,
       "3000/2",
       kMainMenu},
      {"VerticalOpenSourceExists",
       11,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "VSRC.TXT\n",
       kFilenameError,
       "3000/2",
       kMainMenu},
      // The output's open at the start of the cutting pass.
      {"VerticalCutOpen",
       11,
       kSource,
       {K::kOpen, "OUT.TXT", 2},
       kVerticalKeys,
       kFilenameError,
       "3000/2",
       kMainMenu},
      {"MergeProbe",
       12,
       kMergeFiles,
       {K::kOpen, "OUT.TXT", 1, EIO},
       "MSRC.TXT\nMARK\nN\nINS.TXT\nOUT.TXT\n",
       kNone},
      {"PadProbe", 13, kSource, {K::kOpen, "OUT.TXT", 1, EIO}, "PSRC.TXT\n10\n\nOUT.TXT\n", kNone},
      {"DataRangeProbe",
       14,
       kSource,
       {K::kOpen, "OUT.TXT", 1, EIO},
       "\ndSRC.TXT\ncat\n\n5\nNOUT.TXT\n",
       kNone},
      {"GlueProbeNotFound",
       15,
       kGlueFiles,
       {K::kOpen, "OUT.TXT", 1, ENOENT},
       "\ngL.TXT\nR.TXT\nOUT.TXT\n-\n",
       kNone},
      {"GlueProbeOtherError",
       16,
       kGlueFiles,
       {K::kOpen, "OUT.TXT", 1, EIO},
       "\ngL.TXT\nR.TXT\nOUT.TXT\n",
       kNone,
       "-",
       kGlueScreen},
      {"VerticalProbe", 17, kSource, {K::kOpen, "OUT.TXT", 1, EIO}, kVerticalKeys, kNone},
      {"BinaryProbe", 18, kBinary, {K::kOpen, "PART.1", 1, EIO}, "BRSRC.BIN\n1:1\nPART\n", kNone},
      {"SearchReplaceProbe",
       19,
       kSource,
       {K::kOpen, "OUT.TXT", 1, EIO},
       "\nSSRC.TXT\ncat\n\ndog\nOUT.TXT\n",
       kNone},
      {"InspectProbe",
       20,
       kSource,
       {K::kOpen, "save.txt", 1, EIO},
       "ISRC.TXT\nsave.txt\n\n{Space}",
       kNone},
      {"AppendOpenFirst",
       21,
       kAppendFiles,
       {K::kOpen, "A", 2},
       "\naA\n",
       kErrorInFileName,
       "3000/2",
       kUtilitiesMenu},
      {"FieldSplitOpen",
       22,
       kSource,
       {K::kOpen, "SRC.TXT", 1},
       "\nwSRC.TXT\n",
       kNone,
       "-",
       kUtilitiesMenu},
      {"AppendProbe", 23, kAppendFiles, {K::kOpen, "C", 1, EIO}, "\naA\nB\nC\n", kNone},
      {"FieldSplitProbe", 24, kSource, {K::kOpen, "OUT", 1, EIO}, "\nwSRC.TXT\nOUT\n\n\n", kNone},
      {"RenameFile",
       25,
       {{"OLD", "old\r\n"}},
       {K::kRename},
       "\nrOLD\nNEW\n",
       {20, 30, "UNSUCCESSFUL RENAME"},
       "3000/2",
       kUtilitiesMenu},
      // Shown on row 24, whose line end scrolls it up to row 23.
      {"PrintLine",
       26,
       kSource,
       {K::kWrite, "", 1, EIO},
       "\npSRC.TXT\n\n",
       {23, 23, "ERROR OCCURRED - PRINTER PROBLEM?"},
       "2000/2",
       kPrintScreen},
      {"PrintReadLine",
       27,
       kSource,
       {K::kReads, "SRC.TXT", 2, EIO},
       "\npSRC.TXT\n\n",
       {12, 23, "ERROR OCCURRED - BINARY FILE ????"},
       "3000/2",
       kPrintScreen},
      {"StatsOpen",
       28,
       kSource,
       {K::kOpen, "SRC.TXT", 1},
       "\nhSRC.TXT\n",
       kFilenameError,
       "3000/2",
       kUtilitiesMenu},
      {"ExtractOpen",
       29,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "\neSRC.TXT\n\n",
       {8, 35, "File ERROR"},
       "3000/2",
       {6, 12, "File containing listings: "}},
      {"PrintOpen",
       30,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "\npSRC.TXT\n",
       {16, 35, "CANNOT FIND"},
       "3000/2",
       kUtilitiesMenu},
      {"FindOpen",
       30,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "\nfSRC.TXT\ncat\n",
       {16, 35, "CANNOT FIND"},
       "3000/2",
       kUtilitiesMenu},
      {"ViewOpen",
       30,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "\nvSRC.TXT\n",
       {16, 35, "CANNOT FIND"},
       "3000/2",
       kUtilitiesMenu},
      {"DataRangeOpen",
       31,
       kSource,
       {K::kOpen, "SRC.TXT", 2},
       "\ndSRC.TXT\n",
       {15, 35, "CANNOT FIND"},
       "3000/2",
       {3, 12, "FELDOR will Make a File of Records that Pass a Data Range"}},
      {"DirectoryListing",
       32,
       kSource,
       {K::kListing},
       "d*.TXT\n",
       {23, 28, "Filename Cannot be Used"},
       "3000/1",
       kMainMenu},
      {"BinaryOpenSourceLengths",
       33,
       kBinary,
       {K::kOpen, "SRC.BIN", 1},
       "BLSRC.BIN\n",
       {20, 35, "CANNOT FIND"},
       "3000/2",
       kBinaryScreen},
      {"BinaryOpenSourceRatio",
       33,
       kBinary,
       {K::kOpen, "SRC.BIN", 1},
       "BRSRC.BIN\n",
       {20, 35, "CANNOT FIND"},
       "3000/2",
       kBinaryScreen},
      {"AppendOpenSecond",
       35,
       kAppendFiles,
       {K::kOpen, "B", 2},
       "\naA\nB\n",
       kErrorInFileName,
       "3000/2",
       kUtilitiesMenu},
      // A filling of code 300, and an example line of 39999 bytes.
      {"FillingBuild",
       37,
       kSource,
       {K::kNone},
       "VSRC.TXT\n2\n1\n2\n3\n4\nOUT.TXT\n(8,300)\n",
       kNone,
       "3000/2",
       kMainMenu},
      {"FillingExample",
       37,
       kSource,
       {K::kNone},
       "VSRC.TXT\n1\n2\n40000\nOUT.TXT\n",
       kNone,
       "3000/2",
       kMainMenu},
      // A trim probe that fails otherwise than for a missing file goes on down the list.
      {"TrimProbeMediaError",
       38,
       kSource,
       {K::kOpen, "OUT.TXT", 1, EIO},
       "\ntSRC.TXT\nOUT.TXT\n",
       {23, 35, "CHECK DRIVE"},
       "3000/2",
       kMainMenu},
      // A disk-media error at a statement no rule names.
      {"MediaErrorAnywhere",
       38,
       kSource,
       {K::kReads, "SRC.TXT", 2, EIO},
       "\nvSRC.TXT\n",
       {23, 35, "CHECK DRIVE"},
       "3000/2",
       kMainMenu},
      // An error no rule tests (EOVERFLOW is a device I/O error, 57) at a statement no rule
      // names: the error-code screen, then the end after a key.
      {"AnyOtherFailure",
       40,
       kSource,
       {K::kReads, "SRC.TXT", 2, EOVERFLOW},
       "\nvSRC.TXT\nx",
       {12, 1, "The ERROR code was 57 and it occurred on Line # 641 "},
       "-",
       kNone,
       true},
  };
}

// The printer is a file outside the work directory, so that a print job leaves nothing there.
class TrapRule : public ::testing::TestWithParam<TrapCase> {
 protected:
  void SetUp() override {
    const char* old = std::getenv("FELDOR_PRINTER");
    if (old != nullptr) old_printer_ = old;
    had_printer_ = old != nullptr;
    setenv("FELDOR_PRINTER", (printer_dir_ / "PRN").c_str(), 1);
  }
  void TearDown() override {
    if (had_printer_) {
      setenv("FELDOR_PRINTER", old_printer_.c_str(), 1);
    } else {
      unsetenv("FELDOR_PRINTER");
    }
  }

  // Fills a fresh directory with the case's files and plays its keys there.
  support::ProgramRun Play(const support::TempDir& dir, FileSystem& fs) {
    for (const auto& [name, bytes] : GetParam().files) support::WriteFile(dir / name, bytes);
    return support::PlayProgram(dir.path(), fs, GetParam().keys);
  }

  support::TempDir printer_dir_;
  std::string old_printer_;
  bool had_printer_ = false;
};

std::string Pictures(const std::vector<support::Snapshot>& snaps) {
  std::string out;
  for (const support::Snapshot& s : snaps) {
    out += "snapshot " + std::to_string(s.number) + (s.pause ? " (pause)" : "") + " tones " +
           s.tones + "\n" + s.Picture();
  }
  return out;
}

TEST_P(TrapRule, ShowsItsNoticeAndGoesOnAtItsPlace) {
  const TrapCase& c = GetParam();
  support::TempDir dir;
  FailingFileSystem fs;
  Arm(fs, c.fault);
  const support::ProgramRun run = Play(dir, fs);
  if (c.fault.kind != Fault::Kind::kNone) {
    ASSERT_GT(fs.failures(), 0) << "the fault never happened";
  }
  EXPECT_EQ(fs.open_descriptors(), 0) << "a file was left open";

  if (c.notice.text == nullptr && c.place.text == nullptr) {
    // The probe's failure means the name is free: the run is the one without the fault.
    support::TempDir free_dir;
    const support::ProgramRun free_run = Play(free_dir, RealFileSystem());
    ASSERT_EQ(run.snaps.size(), free_run.snaps.size()) << Pictures(run.snaps);
    for (std::size_t i = 0; i < run.snaps.size(); ++i) {
      EXPECT_EQ(run.snaps[i].rows, free_run.snaps[i].rows) << run.snaps[i].Picture();
      EXPECT_EQ(run.snaps[i].tones, free_run.snaps[i].tones) << "snapshot " << i + 1;
    }
    const auto files = support::DirectoryFiles(dir.path());
    EXPECT_EQ(files, support::DirectoryFiles(free_dir.path()));
    EXPECT_GT(files.size(), c.files.size()) << "the operation made nothing";
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(files.at(name), bytes) << name;
    return;
  }

  if (c.notice.text == nullptr) {
    for (const support::Snapshot& s : run.snaps) EXPECT_FALSE(s.pause) << s.Picture();
    EXPECT_EQ(run.last().tones, c.tones);
  } else {
    const support::Snapshot* notice = support::FirstShowing(run.snaps, c.notice.row, c.notice.col,
                                                            c.notice.text, /*pauses_only=*/!c.ends);
    ASSERT_NE(notice, nullptr) << Pictures(run.snaps);
    EXPECT_EQ(notice->tones, c.tones) << notice->Picture();
  }
  EXPECT_EQ(run.ended, c.ends) << run.last().Picture();
  if (c.place.text != nullptr) {
    EXPECT_EQ(run.last().Text(c.place.row, c.place.col,
                              static_cast<int>(std::string(c.place.text).size())),
              c.place.text)
        << run.last().Picture();
  }
  EXPECT_EQ(support::DirectoryFiles(dir.path()),
            (std::map<std::string, std::string>(c.files.begin(), c.files.end())));
}

std::string CaseName(const ::testing::TestParamInfo<TrapCase>& test) {
  const TrapCase& c = test.param;
  return "Rule" + std::string(c.rule < 10 ? "0" : "") + std::to_string(c.rule) + "_" +
         support::ParamName(c.name);
}

INSTANTIATE_TEST_SUITE_P(EveryRuleThatNamesAStatement, TrapRule, ::testing::ValuesIn(TrapCases()),
                         CaseName);

// Creating the joined (third) file of Append is no open of its inputs: the general rules decide.
INSTANTIATE_TEST_SUITE_P(AppendCreate, TrapRule,
                         ::testing::Values(TrapCase{"AppendCreateJoinedFile",
                                                    38,
                                                    kAppendFiles,
                                                    {Fault::Kind::kOpen, "C", 2},
                                                    "\naA\nB\nC\n",
                                                    {23, 35, "CHECK DRIVE"},
                                                    "3000/2",
                                                    kMainMenu}),
                         CaseName);

}  // namespace
}  // namespace feldor
