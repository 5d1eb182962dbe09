// What the terminal's result line says after whole runs of the program: the file system
// tallies what each operation wrote, the operations add what only they know, and the place
// loop hands the line to the console when the menu comes back.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "menus/place_loop.h"
#include "shell/run_facts.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"
#include "text/tally_file_system.h"
#include "text/text_file.h"

namespace feldor {
namespace {

std::string CrLfLines(const std::string& stem, int count, const std::string& tail = "") {
  std::string out;
  for (int i = 1; i <= count; ++i) out += stem + std::to_string(i) + tail + "\r\n";
  return out;
}

struct ResultCase {
  const char* name;
  std::map<std::string, std::string> files;
  const char* keys;  // from the main menu
  LineEnds ends;
  const char* line;  // the result line shown on the menu the run went back to
};

class ResultLineTest : public support::TempDirTest,
                       public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultLineTest, TellsWhatTheRunDid) {
  const ResultCase& c = GetParam();
  for (const auto& [name, bytes] : c.files) Write(name, bytes);
  SetLineEnds(c.ends);
  RunFacts facts;
  TallyFileSystem tally(RealFileSystem(), facts, c.ends == LineEnds::kPc);
  support::ScriptHarness h(c.keys, tally);
  h.program().run = &facts;
  {
    support::ScopedCurrentDir here(dir.path());
    h.Run([](Program& p) { RunProgram(p); });
  }
  SetLineEnds(LineEnds::kPc);
  EXPECT_EQ(h.console().ResultLineKept(), c.line) << h.Picture();
}

const std::string kSix = CrLfLines("line", 6);  // 6 lines of 7 bytes
const std::string kBinary(300, '\n');

INSTANTIATE_TEST_SUITE_P(
    Runs, ResultLineTest,
    ::testing::Values(
        ResultCase{"CutIntoThree",
                   {{"R.TXT", kSix}},
                   "NR.TXT\n\n3\n",
                   LineEnds::kPc,
                   " Wrote 3 files -R.1 to -R.3, 42 bytes, 6 lines"},
        // The second cut's facts alone, and the pieces it added to.
        ResultCase{"CutAgainAddsToThePieces",
                   {{"R.TXT", kSix}},
                   "NR.TXT\n\n3\nNR.TXT\n\n3\n",
                   LineEnds::kPc,
                   " Wrote 3 files; added to 3 existing files, first -R.1"},
        ResultCase{"CutAddsToOneOldPiece",
                   {{"R.TXT", kSix}, {"-R.2", "old\r\n"}},
                   "NR.TXT\n\n3\n",
                   LineEnds::kPc,
                   " Wrote 3 files -R.1 to -R.3, 42 bytes, 6 lines; added to the existing -R.2"},
        // A Linux text file under the PC line ends is one line of 14 bytes with its CR LF.
        ResultCase{"LfFileReadAsOneLine",
                   {{"U.TXT", "one\ntwo\nsix\n"}},
                   "NU.TXT\n\n2\n",
                   LineEnds::kPc,
                   " Wrote 2 files; U.TXT has LF line ends, read as data: try --unix"},
        ResultCase{"LfFileUnderUnixLineEnds",
                   {{"U.TXT", "one\ntwo\nsix\n"}},
                   "NU.TXT\n\n3\n",
                   LineEnds::kUnix,
                   " Wrote 3 files -U.1 to -U.3, 12 bytes, 3 lines"},
        // 1001 lines of 10 bytes and more with a size of 10: a piece a line.
        ResultCase{"SizeCutOverAThousandPieces",
                   {{"M.TXT", CrLfLines("", 1001, std::string(7, 'x'))}},
                   "SM.TXT\n\n10\n",
                   LineEnds::kPc,
                   " Wrote 1,001 files (over 1,000) -M.1 to -M.1001, 11,906 bytes, 1,001 lines"},
        ResultCase{"MergeMarkerFoundNowhere",
                   {{"SRC.TXT", "a\r\nb\r\n"}, {"INS.TXT", "x\r\n"}},
                   "MSRC.TXT\nMARK\nn\nINS.TXT\nOUT.TXT\n",
                   LineEnds::kPc,
                   " Wrote OUT.TXT, 6 bytes, 2 lines; marker MARK found nowhere: nothing merged"},
        ResultCase{"MergeMarkerFound",
                   {{"SRC.TXT", "a\r\nMARK\r\nb\r\n"}, {"INS.TXT", "x\r\n"}},
                   "MSRC.TXT\nMARK\nn\nINS.TXT\nOUT.TXT\n",
                   LineEnds::kPc,
                   " Wrote OUT.TXT, 9 bytes, 3 lines"},
        ResultCase{
            "GlueLeftLonger",
            {{"L.TXT", CrLfLines("l", 5)}, {"S.TXT", CrLfLines("s", 3)}},
            "\nGL.TXT\nS.TXT\nG.TXT\n, \n",
            LineEnds::kPc,
            " Wrote G.TXT, 24 bytes, 3 lines; shorter file ended: 2 lines of L.TXT left out"},
        ResultCase{
            "GlueRightLonger",
            {{"L.TXT", CrLfLines("l", 5)}, {"S.TXT", CrLfLines("s", 3)}},
            "\nGS.TXT\nL.TXT\nG.TXT\n, \n",
            LineEnds::kPc,
            " Wrote G.TXT, 24 bytes, 3 lines; shorter file ended: 2 lines of L.TXT left out"},
        ResultCase{"GlueSameLength",
                   {{"L.TXT", CrLfLines("l", 3)}, {"S.TXT", CrLfLines("s", 3)}},
                   "\nGL.TXT\nS.TXT\nG.TXT\n, \n",
                   LineEnds::kPc,
                   " Wrote G.TXT, 24 bytes, 3 lines"},
        ResultCase{"BinaryCutBytesOnly",
                   {{"SRC.BIN", kBinary}},
                   "BLSRC.BIN\n{Enter}{Home}{Enter}ONE\n",
                   LineEnds::kPc,
                   " Wrote ONE.1, 300 bytes"},
        ResultCase{
            "Rename", {{"OLD", "a\r\n"}}, "\nrOLD\nNEW\n", LineEnds::kPc, " Renamed OLD to NEW"},
        ResultCase{"AppendInPlace",
                   {{"A", "a\r\n"}, {"B", "bb\r\n"}},
                   "\naA\nB/\n",
                   LineEnds::kPc,
                   " Added 4 bytes, 1 line to the end of A"},
        ResultCase{"InspectSavingNothing",
                   {{"thirty.txt", CrLfLines("line ", 30)}},
                   "ithirty.txt\nsave.txt\n\nQ",
                   LineEnds::kPc,
                   " save.txt removed: nothing went into it"},
        // Reading only: nothing to tell.
        ResultCase{"ViewWritesNothing", {{"V.TXT", kSix}}, "\nvV.TXT\n{Esc}", LineEnds::kPc, ""}),
    [](const ::testing::TestParamInfo<ResultCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace feldor
