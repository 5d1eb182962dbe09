// Runs the scripted-session cases under tests/sessions, one test per case folder GROUP/CASE:
// the case's `in/` files are copied into a fresh directory, feldor plays `keys` there, and the
// exit status, the final snapshot (its rows, tones and cursor) and the files left behind are
// compared with what the case expects. Colours are not in the snapshots: a case that states
// them is also played inside this process, on the same script, and the colours of its final
// screen are read from the cells. tests/sessions/README.md describes a case folder. The checks
// themselves are tested first, on small inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "menus/place_loop.h"
#include "support/linux_text.h"
#include "support/memory_file_system.h"
#include "support/run_feldor.h"
#include "support/script_harness.h"
#include "support/session_check.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "text/text_file.h"

namespace feldor::support {
namespace {

namespace fs = std::filesystem;

// ---- The checks, on small inputs ----

Snapshot ScreenOf(const std::vector<std::pair<int, std::string>>& rows) {
  Snapshot s;
  s.number = 1;
  s.cursor_row = 1;
  s.cursor_col = 1;
  s.tones = "-";
  s.rows.assign(25, std::string(80, ' '));
  for (const auto& [row, text] : rows) {
    std::u32string glyphs = DecodeUtf8(text);
    glyphs.resize(80, U' ');
    s.rows[row - 1] = EncodeUtf8(glyphs);
  }
  return s;
}

struct ScreenCheckCase {
  const char* name;
  std::string screen_file;
  bool matches;
  const char* in_report;  // a part of the report when it does not match
};

void PrintTo(const ScreenCheckCase& c, std::ostream* os) { *os << c.name; }

class SessionScreenCheck : public ::testing::TestWithParam<ScreenCheckCase> {};

TEST_P(SessionScreenCheck, ComparesRowsByGlyph) {
  Snapshot snap = ScreenOf({{1, "╔══╗ Menu"}, {5, "  Your Choice: ↑"}, {25, "end"}});
  std::vector<ScreenExpectation> expectations;
  std::string error;
  ASSERT_TRUE(ParseScreenExpectations(GetParam().screen_file, expectations, error)) << error;
  std::string report = CheckScreen(expectations, snap);
  if (GetParam().matches) {
    EXPECT_TRUE(report.empty()) << report;
  } else {
    EXPECT_NE(report.find(GetParam().in_report), std::string::npos) << report;
    EXPECT_NE(report.find(" 25 |end"), std::string::npos) << "the report shows the screen";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Checks, SessionScreenCheck,
    ::testing::Values(
        ScreenCheckCase{"TextAtRowAndColumn", "5:3:Your Choice: ↑\n", true, ""},
        ScreenCheckCase{"ColumnsCountGlyphsNotBytes", "1:6:Menu\n1:2:══\n", true, ""},
        ScreenCheckCase{"TrailingSpacesCount", "25:1:end   \n", true, ""},
        ScreenCheckCase{"CommentsAndBlankLinesIgnored", "# the menu\n\n\r\n1:1:╔\r\n", true, ""},
        ScreenCheckCase{"WholeRow", "25|end" + std::string(77, ' ') + "\n", true, ""},
        ScreenCheckCase{"WrongText", "5:3:Your Choise\n", false, "first difference at col 12"},
        ScreenCheckCase{"WrongColumn", "5:4:Your\n", false, "row 5 col 4"},
        ScreenCheckCase{"SpaceWhereTextIsExpected", "2:1:x\n", false, "expected: \"x\""},
        ScreenCheckCase{"WholeRowDiffers", "24|" + std::string(79, ' ') + "x\n", false,
                        "first difference at col 80"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SessionScreenFile, RefusesLinesThatMakeNoSense) {
  for (std::string bad : {"0:1:x", "26:1:x", "5:0:x", "5:81:x", "5:79:abc", "5:3:", "5|short",
                          "x:1:y", "5;1:x", ":1:x", "5:1"}) {
    std::vector<ScreenExpectation> expectations;
    std::string error;
    EXPECT_FALSE(ParseScreenExpectations("# fine\n" + bad + "\n", expectations, error)) << bad;
    EXPECT_NE(error.find("screen line 2"), std::string::npos) << bad << ": " << error;
  }
}

TEST(SessionFileCheck, ReportsMissingUnexpectedAndDifferingFiles) {
  TempDir want;
  TempDir got;
  fs::create_directories(want / "sub");
  fs::create_directories(got / "sub");
  WriteFile(want / "same", "a\r\n");
  WriteFile(got / "same", "a\r\n");
  WriteFile(want / "sub/deep", "x");
  WriteFile(got / "sub/deep", "x");
  WriteFile(want / "gone", "1");
  WriteFile(got / "extra", std::string("\x01Z", 2));
  WriteFile(want / "changed", "one\r\ntwo\r\nthree\r\n");
  WriteFile(got / "changed", "one\r\ntwo\nthree\r\n");
  std::string report = CompareFiles(want.path(), got.path());
  EXPECT_NE(report.find("missing file: gone"), std::string::npos) << report;
  EXPECT_NE(report.find("unexpected file: extra (2 bytes: \\x01Z)"), std::string::npos) << report;
  EXPECT_NE(report.find("file changed differs"), std::string::npos) << report;
  EXPECT_NE(report.find("2 - two\\x0D\\x0A"), std::string::npos) << report;
  EXPECT_NE(report.find("2 + two\\x0A"), std::string::npos) << report;
  EXPECT_EQ(report.find("same"), std::string::npos) << report;
  EXPECT_EQ(report.find("deep"), std::string::npos) << report;
}

TEST(SessionFileCheck, MatchingTreesGiveNoReport) {
  TempDir want;
  TempDir got;
  WriteFile(want / "a", std::string("\0\xFF", 2));
  WriteFile(got / "a", std::string("\0\xFF", 2));
  EXPECT_EQ(CompareFiles(want.path(), got.path()), "");
  WriteFile(got / "a", std::string("\0\xFE", 2));
  EXPECT_NE(CompareFiles(want.path(), got.path()).find("first difference at byte 1"),
            std::string::npos);
}

TEST(SessionFileCheck, DifferenceShowsTheLineWhereFilesPart) {
  struct Case {
    std::string want, got, in_report;
  };
  for (const Case& c : std::vector<Case>{
           {"a\nb\n", "a\nb\nc\n", "3 + c"},
           {"a\nb\nc\n", "a\nb\n", "3 - c"},
           {"a\nb\n", "a\nb\n\n", "3 + \\x0A"},
           {"x", "", "1 + (no line)"},
       }) {
    std::string report = DescribeDifference(c.want, c.got);
    EXPECT_NE(report.find(c.in_report), std::string::npos) << report;
  }
  EXPECT_EQ(DescribeDifference("same", "same"), "");
}

TEST(SessionTonesFile, ReadsTheListAsTheHeaderWritesIt) {
  for (std::string good : {"-", "3000/2", "100/1,3000/2", "# the refusal\n3000/2\r\n"}) {
    std::string tones;
    std::string error;
    EXPECT_TRUE(ParseTones(good, tones, error)) << good << ": " << error;
  }
  for (std::string bad :
       {"", "3000", "3000/", "/2", "3000/2,", "3000/2 100/1", "-,3000/2", "3000/2\n100/1", "x"}) {
    std::string tones;
    std::string error;
    EXPECT_FALSE(ParseTones(bad, tones, error)) << bad;
    EXPECT_NE(error.find("tones"), std::string::npos) << error;
  }
  std::string tones;
  std::string error;
  ASSERT_TRUE(ParseTones("3000/2\n", tones, error));
  Snapshot snap = ScreenOf({});
  snap.tones = "3000/2";
  EXPECT_EQ(CheckTones(tones, snap), "");
  snap.tones = "3000/1";
  EXPECT_NE(CheckTones(tones, snap).find("expected 3000/2, the final snapshot has 3000/1"),
            std::string::npos);
  snap.tones = "-";
  EXPECT_NE(CheckTones(tones, snap), "");
}

TEST(SessionCursorFile, ComparesPlaceAndVisibility) {
  for (std::string bad : {"", "24,20", "24,20 blink", "0,1 on", "26,1 on", "1,81 on", "24;20 on",
                          "24,20 on\n1,1 off", "024,20 on", " 24,20 on"}) {
    CursorExpectation cursor;
    std::string error;
    EXPECT_FALSE(ParseCursor(bad, cursor, error)) << bad;
    EXPECT_NE(error.find("cursor"), std::string::npos) << error;
  }
  CursorExpectation cursor;
  std::string error;
  ASSERT_TRUE(ParseCursor("# the arrow\n24,20 off\n", cursor, error)) << error;
  Snapshot snap = ScreenOf({});
  snap.cursor_row = 24;
  snap.cursor_col = 20;
  snap.cursor_on = false;
  EXPECT_EQ(CheckCursor(cursor, snap), "");
  snap.cursor_on = true;
  EXPECT_NE(CheckCursor(cursor, snap).find("expected 24,20 off, the final snapshot has 24,20 on"),
            std::string::npos);
  snap.cursor_on = false;
  snap.cursor_col = 21;
  EXPECT_NE(CheckCursor(cursor, snap), "");
}

TEST(SessionColoursFile, RefusesLinesThatMakeNoSense) {
  for (std::string bad : {"24:20:1:31", "24:20:1:31,", "24:20:31,1", "0:1:1:7,0", "26:1:1:7,0",
                          "1:0:1:7,0", "1:80:2:7,0", "1:1:0:7,0", "1:1:1:32,0", "1:1:1:7,8",
                          "1:1:1:7,0x", "a:1:1:7,0", "1:1:1:-1,0"}) {
    std::vector<ColourExpectation> expectations;
    std::string error;
    EXPECT_FALSE(ParseColourExpectations("# fine\n" + bad + "\n", expectations, error)) << bad;
    EXPECT_NE(error.find("colours line 2"), std::string::npos) << bad << ": " << error;
  }
}

TEST(SessionColoursFile, ChecksEveryCellOfEachSpan) {
  ColourGrid grid;
  grid.fill(CellColour{15, 1});
  grid[static_cast<std::size_t>(23 * 80 + 19)] = CellColour{31, 1};  // (24, 20)
  for (int col = 26; col <= 30; ++col) {
    grid[static_cast<std::size_t>(24 * 80 + col - 1)] = CellColour{1, 7};  // (25, 26-30)
  }
  std::vector<ColourExpectation> expectations;
  std::string error;
  ASSERT_TRUE(
      ParseColourExpectations("24:20:1:31,1\n25:26:5:1,7\r\n24:1:19:15,1\n\n", expectations, error))
      << error;
  EXPECT_EQ(CheckColours(expectations, grid), "");

  // A span one cell too long, and a blink that is not there.
  ASSERT_TRUE(ParseColourExpectations("25:26:6:1,7\n24:21:1:31,1\n", expectations, error));
  std::string report = CheckColours(expectations, grid);
  EXPECT_NE(report.find("colours line 1, row 25 cols 26-31: expected 1,7, col 31 is 15,1"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("row 25: 1-25 15,1; 26-30 1,7; 31-80 15,1"), std::string::npos) << report;
  EXPECT_NE(report.find("colours line 2, row 24 cols 21-21: expected 31,1, col 21 is 15,1"),
            std::string::npos)
      << report;
}

TEST(SessionUnixRun, PlainCrLfTextIsWhatMeansTheSameWithLfEnds) {
  struct Case {
    std::string bytes;
    bool plain;
  };
  for (const Case& c : std::vector<Case>{
           {"", true},
           {"a\r\n\r\nb\r\n", true},
           {"last line open\r\nx", true},
           {"tab\tand \x7F and \xC4\xCD\r\n", true},
           {"\r\n", true},
           {"lone lf\n", false},
           {"\nfirst", false},
           {"lone cr\rx\r\n", false},
           {"ends in cr\r", false},
           {"cr cr lf\r\r\n", false},
           {"lf after cr lf\r\n\n", false},
           {std::string("nul\0\r\n", 6), false},
           {"end of file \x1A\r\n", false},
       }) {
    EXPECT_EQ(IsPlainCrLfText(c.bytes), c.plain) << ShownBytes(c.bytes);
  }
  EXPECT_EQ(ToLfEnds("a\r\n\r\nb\r\nc"), "a\n\nb\nc");
  EXPECT_EQ(ToLfEnds(""), "");
  EXPECT_EQ(ToLfEnds("a\rb\r"), "a\rb\r");
}

TEST(SessionUnixFile, GivesFieldsOrAReasonNeverBothNorNeither) {
  UnixFile unix_file;
  std::string error;
  ASSERT_TRUE(ParseUnixFile("# sizes\n8:10:98 bytes\r\n", unix_file, error)) << error;
  ASSERT_EQ(unix_file.screen.size(), 1u);
  EXPECT_EQ(unix_file.screen[0].line, 2);
  EXPECT_TRUE(unix_file.once.empty());
  ASSERT_TRUE(ParseUnixFile("once:  the sizes differ\n", unix_file, error)) << error;
  EXPECT_EQ(unix_file.once, "the sizes differ");
  EXPECT_TRUE(unix_file.screen.empty());

  struct Bad {
    std::string file, in_error;
  };
  for (const Bad& bad : std::vector<Bad>{
           {"", "neither"},
           {"# only a comment\n", "neither"},
           {"once:\n", "needs its reason"},
           {"once:   \n", "needs its reason"},
           {"once: why\n3:1:x\n", "played once"},
           {"once: why\n3;1:x\n", "screen line 2"},
           {"8:0:x\n", "screen line 1"},
       }) {
    EXPECT_FALSE(ParseUnixFile(bad.file, unix_file, error)) << bad.file;
    EXPECT_NE(error.find(bad.in_error), std::string::npos) << bad.file << ": " << error;
  }
}

TEST(SessionUnixFile, FieldsAreLaidOverTheScreenTheyShareColumnsWith) {
  std::vector<ScreenExpectation> pc;
  std::vector<ScreenExpectation> unix;
  std::string error;
  ASSERT_TRUE(ParseScreenExpectations("3:1:size 1234 bytes\n4:1:kept\n5:5:other row\n", pc, error));
  ASSERT_TRUE(ParseScreenExpectations("3:6:1230\n4:10:new\n5:5:OTHER\n", unix, error));
  std::vector<ScreenExpectation> merged = MergeScreens(pc, unix);
  Snapshot snap = ScreenOf({{3, "size 1230 bytes"}, {4, "kept     new"}, {5, "    OTHER row"}});
  EXPECT_EQ(CheckScreen(merged, snap), "");
  // Outside the Unix field the PC text is still checked, on its row and on the others.
  for (const auto& rows : std::vector<std::vector<std::pair<int, std::string>>>{
           {{3, "size 1234 bytes"}, {4, "kept     new"}, {5, "    OTHER row"}},
           {{3, "SIZE 1230 bytes"}, {4, "kept     new"}, {5, "    OTHER row"}},
           {{3, "size 1230 bytez"}, {4, "kept     new"}, {5, "    OTHER row"}},
           {{3, "size 1230 bytes"}, {4, "kept     now"}, {5, "    OTHER row"}},
           {{3, "size 1230 bytes"}, {4, "kept     new"}, {5, "    OTHER rot"}},
           {{3, "size 1230 bytes"}, {4, "kept     new"}, {5, "    other row"}},
       }) {
    EXPECT_NE(CheckScreen(merged, ScreenOf(rows)), "") << rows[0].second << rows[1].second;
  }
}

// ---- The cases ----

// The files a case folder may hold besides its key scripts (`keys` and `keys.NAME`);
// tests/sessions/README.md says what each one means.
const std::set<std::string> kCaseFiles = {"keys",  "args",   "in",      "out",  "screen", "status",
                                          "tones", "cursor", "colours", "unix", "snap"};

struct SessionCase {
  std::string group;  // the folder names, as they stand
  std::string name;
  std::string variant;    // NAME of the key script keys.NAME, empty for `keys`
  bool unix_run = false;  // the second run, with the Unix line ends
  std::string test_name;  // GROUP_CASE[_NAME][_unix] with every other character made "_"
  std::string dir;
  std::string KeysFile() const { return dir + (variant.empty() ? "/keys" : "/keys." + variant); }
};

// Shown by gtest (in --gtest_list_tests and for a failing case) instead of the value's bytes.
void PrintTo(const SessionCase& c, std::ostream* os) {
  *os << c.group << "/" << c.name << (c.variant.empty() ? "" : " keys." + c.variant)
      << (c.unix_run ? " --unix" : "");
}

// The lines of an args file: one argument a line, empty lines skipped.
std::vector<std::string> ReadArgs(const std::string& path) {
  std::vector<std::string> args;
  if (!FileExists(path)) return args;
  std::string text = ReadFile(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) args.push_back(line);
    start = end + 1;
  }
  return args;
}

// True when the case is played in both modes: its arguments do not choose the Unix line ends
// already, and every file of its in/ and out/ is plain CR LF text.
bool PlaysInBothModes(const std::string& dir) {
  std::vector<std::string> args = ReadArgs(dir + "/args");
  if (std::find(args.begin(), args.end(), "--unix") != args.end()) return false;
  for (const char* sub : {"/in", "/out"}) {
    if (!fs::is_directory(dir + sub)) continue;
    for (const std::string& name : ListFiles(dir + sub)) {
      if (!IsPlainCrLfText(ReadFile(dir + sub + "/" + name))) return false;
    }
  }
  return true;
}

// The case folders, or (with `known_faults`) only those named DISABLED_CASE: one test for each
// key script of a folder, and a second one with the Unix line ends where the case plays in
// both modes.
std::vector<SessionCase> FindCases(bool known_faults) {
  std::vector<SessionCase> cases;
  std::error_code error;
  fs::path root = FELDOR_SESSIONS_DIR;
  if (!fs::is_directory(root, error)) return cases;
  for (const auto& group : fs::directory_iterator(root, error)) {
    if (!group.is_directory()) continue;
    for (const auto& folder : fs::directory_iterator(group.path(), error)) {
      if (!folder.is_directory()) continue;
      SessionCase c;
      c.group = group.path().filename().string();
      c.name = folder.path().filename().string();
      // A folder named DISABLED_... shows a known fault; it is run by a test of its own.
      constexpr std::string_view kDisabled = "DISABLED_";
      if (c.name.starts_with(kDisabled) != known_faults) continue;
      c.dir = folder.path().string();
      std::string base = c.group + "_" + c.name.substr(known_faults ? kDisabled.size() : 0);
      std::vector<std::string> variants;
      for (const auto& entry : fs::directory_iterator(folder.path(), error)) {
        std::string file = entry.path().filename().string();
        if (file == "keys") variants.emplace_back();
        if (file.starts_with("keys.")) variants.push_back(file.substr(5));
      }
      // A folder without a key script is still a test, which says that it has none.
      if (variants.empty()) variants.emplace_back();
      const bool both_modes = PlaysInBothModes(c.dir);
      for (const std::string& variant : variants) {
        for (bool unix_run : {false, true}) {
          if (unix_run && !both_modes) continue;
          SessionCase v = c;
          v.variant = variant;
          v.unix_run = unix_run;
          v.test_name = base + (variant.empty() ? "" : "_" + variant) + (unix_run ? "_unix" : "");
          for (char& ch : v.test_name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
          }
          cases.push_back(std::move(v));
        }
      }
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const SessionCase& a, const SessionCase& b) { return a.test_name < b.test_name; });
  return cases;
}

// Empties `work` and copies the case's `in/` into it; with `lf_ends`, every file's CR LF
// ends become LF.
void FillWorkDir(const std::string& work, const std::string& in, bool lf_ends) {
  for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
  if (!fs::is_directory(in)) return;
  fs::copy(in, work, fs::copy_options::recursive);
  if (!lf_ends) return;
  for (const std::string& name : ListFiles(work)) {
    WriteFile(work + "/" + name, ToLfEnds(ReadFile(work + "/" + name)));
  }
}

// The final screen of the case played inside this process, as main.cc would play it.
struct Replay {
  bool ok = false;
  std::string error;
  std::vector<std::string> rows;  // UTF-8
  ColourGrid colours{};
};

Replay ReplayInProcess(const std::string& work, const std::string& keys,
                       const std::vector<std::string>& args) {
  Replay replay;
  HarnessOptions options;
  std::string words;
  bool unix_ends = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--unix") {
      unix_ends = true;
    } else if (args[i] == "--clock" && i + 1 < args.size()) {
      options.clock = args[++i];
    } else if (args[i] == "--pause-snaps") {
      options.pause_snaps = true;
    } else if (args[i].starts_with("--")) {
      replay.error = "the in-process replay does not know the argument " + args[i];
      return replay;
    } else {
      words += (words.empty() ? "" : " ") + args[i];
    }
  }
  ScriptHarness h(keys, options);
  h.program().command_line = words;
  {
    ScopedCurrentDir here(work);
    std::optional<ScopedLinuxText> linux_text;
    if (unix_ends) linux_text.emplace();
    h.Run([](Program& p) { RunProgram(p); });
  }
  for (int row = 1; row <= kRows; ++row) {
    replay.rows.push_back(h.Row(row));
    for (int col = 1; col <= kCols; ++col) {
      const Cell& cell = h.screen().at(row, col);
      replay.colours[static_cast<std::size_t>((row - 1) * kCols + (col - 1))] =
          CellColour{cell.fg, cell.bg};
    }
  }
  replay.ok = true;
  return replay;
}

// Empty when the replay shows the same glyphs as the program's final snapshot wherever colours
// are checked; else the rows where they part, since colours of other text would prove nothing.
std::string CompareReplay(const std::vector<ColourExpectation>& expectations, const Replay& replay,
                          const Snapshot& snap) {
  std::string report;
  for (const ColourExpectation& e : expectations) {
    std::u32string want =
        DecodeUtf8(snap.Row(e.row))
            .substr(static_cast<std::size_t>(e.col - 1), static_cast<std::size_t>(e.length));
    std::u32string got =
        DecodeUtf8(replay.rows[static_cast<std::size_t>(e.row - 1)])
            .substr(static_cast<std::size_t>(e.col - 1), static_cast<std::size_t>(e.length));
    if (want == got) continue;
    report += "colours line " + std::to_string(e.line) + ": the program shows \"" +
              EncodeUtf8(want) + "\" there, the in-process replay \"" + EncodeUtf8(got) + "\"\n";
  }
  return report;
}

// Sets FELDOR_PRINTER, which the program and the in-process replay both read, for a scope.
class ScopedPrinter {
 public:
  explicit ScopedPrinter(const char* name) {
    const char* before = std::getenv("FELDOR_PRINTER");
    if (before != nullptr) before_ = before;
    setenv("FELDOR_PRINTER", name, 1);
  }
  ~ScopedPrinter() {
    if (before_) {
      setenv("FELDOR_PRINTER", before_->c_str(), 1);
    } else {
      unsetenv("FELDOR_PRINTER");
    }
  }
  ScopedPrinter(const ScopedPrinter&) = delete;
  ScopedPrinter& operator=(const ScopedPrinter&) = delete;

 private:
  std::optional<std::string> before_;
};

// What a case expects, read from its folder, for either mode of its run.
struct CaseRun {
  std::string keys;
  std::vector<std::string> args;
  std::string skip;  // why this run is not played, when it is not
  int status = 0;
  std::vector<ScreenExpectation> screen;
  std::optional<std::string> tones;
  std::optional<CursorExpectation> cursor;
  std::vector<ColourExpectation> colours;
  std::size_t snap = 0;  // the snapshot checked, from 1; 0 for the final one
};

void LoadCase(const SessionCase& c, CaseRun& run) {
  const std::string dir = c.dir;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string file = entry.path().filename().string();
    EXPECT_TRUE(kCaseFiles.count(file) || file.starts_with("keys."))
        << dir << " holds " << entry.path().filename()
        << ", which no check reads (see tests/sessions/README.md)";
  }
  ASSERT_NE(c.variant, "unix") << dir << ": keys.unix would share its name with a Unix run";
  ASSERT_TRUE(FileExists(c.KeysFile())) << dir << " has no keys file";
  run.keys = ReadFile(c.KeysFile());
  run.args = ReadArgs(dir + "/args");

  std::string error;
  UnixFile unix_file;
  if (FileExists(dir + "/unix")) {
    ASSERT_TRUE(PlaysInBothModes(dir))
        << dir << " has a unix file but is played in the PC mode only (its args give --unix, or "
        << "a file of in/ or out/ is not plain CR LF text)";
    ASSERT_TRUE(ParseUnixFile(ReadFile(dir + "/unix"), unix_file, error)) << dir << ": " << error;
  }
  if (c.unix_run) {
    if (!unix_file.once.empty()) run.skip = "played in the PC mode only: " + unix_file.once;
    run.args.push_back("--unix");
  }

  if (FileExists(dir + "/status")) run.status = std::stoi(ReadFile(dir + "/status"));
  if (FileExists(dir + "/screen")) {
    ASSERT_TRUE(ParseScreenExpectations(ReadFile(dir + "/screen"), run.screen, error))
        << dir << "/screen: " << error;
  }
  if (c.unix_run) run.screen = MergeScreens(std::move(run.screen), unix_file.screen);
  if (FileExists(dir + "/tones")) {
    run.tones.emplace();
    ASSERT_TRUE(ParseTones(ReadFile(dir + "/tones"), *run.tones, error)) << dir << ": " << error;
  }
  if (FileExists(dir + "/cursor")) {
    run.cursor.emplace();
    ASSERT_TRUE(ParseCursor(ReadFile(dir + "/cursor"), *run.cursor, error)) << dir << ": " << error;
  }
  if (FileExists(dir + "/colours")) {
    ASSERT_TRUE(ParseColourExpectations(ReadFile(dir + "/colours"), run.colours, error))
        << dir << ": " << error;
  }
  if (FileExists(dir + "/snap")) {
    const std::string text = ReadFile(dir + "/snap");
    ASSERT_TRUE(!text.empty() && text.find_first_not_of("0123456789\n") == std::string::npos &&
                text[0] != '0')
        << dir << "/snap must hold the number of a snapshot, from 1";
    run.snap = std::stoul(text);
    // The colours come from the final screen of a replay, not from an earlier snapshot.
    ASSERT_TRUE(run.colours.empty()) << dir << ": a case with a snap file checks no colours";
  }
}

// The snapshot a case checks: the one its snap file names, else the final one; null when the
// run wrote fewer.
const Snapshot* CheckedSnapshot(const std::vector<Snapshot>& snaps, std::size_t snap) {
  if (snaps.empty() || snaps.size() < snap) return nullptr;
  return snap == 0 ? &snaps.back() : &snaps[snap - 1];
}

// The folder of the files a case expects afterwards: out/, else in/ unchanged, else none;
// for the Unix run, the same files with LF ends in `lf_copy`.
std::string ExpectedFiles(const SessionCase& c, const TempDir& nothing, const TempDir& lf_copy) {
  const std::string dir = c.dir;
  std::string expected_dir = fs::is_directory(dir + "/out")  ? dir + "/out"
                             : fs::is_directory(dir + "/in") ? dir + "/in"
                                                             : nothing.path();
  if (!c.unix_run) return expected_dir;
  FillWorkDir(lf_copy.path(), expected_dir, true);
  return lf_copy.path();
}

void PlayCase(const SessionCase& c) {
  const std::string dir = c.dir;
  CaseRun run;
  ASSERT_NO_FATAL_FAILURE(LoadCase(c, run));
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  const std::string& keys = run.keys;
  const std::vector<std::string>& args = run.args;
  const int expected_status = run.status;
  const std::vector<ScreenExpectation>& expectations = run.screen;
  const std::optional<std::string>& tones = run.tones;
  const std::optional<CursorExpectation>& cursor = run.cursor;
  const std::vector<ColourExpectation>& colours = run.colours;

  // The printer is the file PRN of the work directory, so that a case that prints expects
  // what was printed in its out/.
  ScopedPrinter printer("PRN");

  // The replay and the program's run use the same directory, so that a screen that shows the
  // directory's path shows the same path in both.
  TempDir work;
  Replay replay;
  if (!colours.empty()) {
    FillWorkDir(work.path(), dir + "/in", c.unix_run);
    replay = ReplayInProcess(work.path(), keys, args);
    ASSERT_TRUE(replay.ok) << replay.error;
  }
  FillWorkDir(work.path(), dir + "/in", c.unix_run);
  // The runner passes the key script by path from a side directory, so it is never in the
  // work directory; RunKeyScript puts the snapshots there too.
  ScriptResult result = RunKeyScript(work.path(), keys, args, 30);

  const Snapshot* final_snap = CheckedSnapshot(result.snaps, run.snap);
  std::string picture = final_snap != nullptr ? final_snap->Picture() : "(no snapshot)\n";
  EXPECT_EQ(result.run.status, expected_status) << result.run.Describe() << "\nfinal screen:\n"
                                                << picture;
  ASSERT_TRUE(result.snaps_error.empty()) << result.snaps_error << "; " << result.run.Describe();
  ASSERT_NE(final_snap, nullptr) << "no snapshot was written; " << result.run.Describe();

  std::string screen_report = CheckScreen(expectations, *final_snap);
  EXPECT_TRUE(screen_report.empty()) << "the final screen differs:\n" << screen_report;
  if (tones) {
    EXPECT_EQ(CheckTones(*tones, *final_snap), "") << picture;
  }
  if (cursor) {
    EXPECT_EQ(CheckCursor(*cursor, *final_snap), "") << picture;
  }
  if (!colours.empty()) {
    std::string replay_report = CompareReplay(colours, replay, *final_snap);
    EXPECT_EQ(replay_report, "") << "final screen:\n" << picture;
    if (replay_report.empty()) {
      EXPECT_EQ(CheckColours(colours, replay.colours), "") << "final screen:\n" << picture;
    }
  }

  // Without out/ the files of in/ must be left as they were, and nothing may be added.
  const bool has_out = fs::is_directory(dir + "/out");
  TempDir nothing;
  TempDir lf_expected;  // the Unix run expects the same files with LF ends
  const std::string expected_dir = ExpectedFiles(c, nothing, lf_expected);
  std::string files_report = CompareFiles(expected_dir, work.path());
  EXPECT_TRUE(files_report.empty())
      << (has_out ? "the files differ from out/:\n"
                  : "with no out/, the files must be those of in/, unchanged:\n")
      << files_report << "final screen:\n"
      << picture;
}

// Plays the case inside this process on a memory disk filled from in/, and checks the same
// screen, tones, cursor, status and files as the real run: the whole-program fuzzer runs on
// that disk, and what it finds is worth only as much as the disk is like the real one.
void PlayCaseOnMemoryDisk(const SessionCase& c) {
  const std::string dir = c.dir;
  CaseRun run;
  ASSERT_NO_FATAL_FAILURE(LoadCase(c, run));
  if (!run.skip.empty()) GTEST_SKIP() << run.skip;
  HarnessOptions options;
  std::string words;
  bool unix_ends = false;
  for (std::size_t i = 0; i < run.args.size(); ++i) {
    if (run.args[i] == "--clock" && i + 1 < run.args.size()) {
      options.clock = run.args[++i];
    } else if (run.args[i] == "--pause-snaps") {
      options.pause_snaps = true;
    } else if (run.args[i] == "--unix") {
      unix_ends = true;
    } else {
      ASSERT_FALSE(run.args[i].starts_with("--")) << "unknown argument " << run.args[i];
      words += (words.empty() ? "" : " ") + run.args[i];
    }
  }
  MemoryFileSystem disk;
  if (fs::is_directory(dir + "/in")) {
    for (const std::string& name : ListFiles(dir + "/in")) {
      const std::string bytes = ReadFile(dir + "/in/" + name);
      disk.Add(name, c.unix_run ? ToLfEnds(bytes) : bytes);
    }
  }
  std::optional<ScopedLinuxText> linux_text;
  if (unix_ends) linux_text.emplace();
  ScopedPrinter printer("PRN");
  ScriptHarness h(run.keys, disk, options);
  h.program().command_line = words;
  const bool ended = h.Run([](Program& p) { RunProgram(p); });
  h.Snap();
  const std::vector<Snapshot> snaps = h.Snapshots();
  const Snapshot* checked = CheckedSnapshot(snaps, run.snap);
  ASSERT_NE(checked, nullptr) << "the run wrote " << snaps.size() << " snapshots";
  const Snapshot& snap = *checked;
  const std::string picture = snap.Picture();

  EXPECT_EQ(ended ? 0 : 3, run.status) << picture;
  EXPECT_EQ(CheckScreen(run.screen, snap), "");
  if (run.tones) {
    EXPECT_EQ(CheckTones(*run.tones, snap), "") << picture;
  }
  if (run.cursor) {
    EXPECT_EQ(CheckCursor(*run.cursor, snap), "") << picture;
  }
  EXPECT_EQ(disk.open_descriptors(), 0);

  TempDir left;
  for (const auto& [name, file] : disk.Files()) {
    fs::create_directories(fs::path(left / name).parent_path());
    WriteFile(left / name, file->bytes);
  }
  TempDir nothing;
  TempDir lf_expected;
  EXPECT_EQ(CompareFiles(ExpectedFiles(c, nothing, lf_expected), left.path()), "") << picture;
}
// The folders themselves decide the tests: each key script is one, and a case of plain CR LF
// text is played a second time with the Unix line ends unless its args choose them already.
TEST(SessionCaseList, EachKeyScriptIsATestAndPlainTextCasesPlayInBothModes) {
  std::set<std::string> names;
  for (const SessionCase& c : FindCases(false)) names.insert(c.test_name);
  struct Case {
    const char* name;
    bool listed;
  };
  for (const Case& c : std::vector<Case>{
           {"utilities_quit_esc", true},  // keys.esc and keys.q of one folder
           {"utilities_quit_q", true},
           {"utilities_quit_esc_unix", true},
           {"utilities_quit_q_unix", true},
           {"utilities_quit", false},
           {"cutting_n_forty_lines_into_four", true},  // a folder with `keys`
           {"cutting_n_forty_lines_into_four_unix", true},
           {"binary_ratio_1_2_4_unix", false},     // binary inputs
           {"cutting_n_line_ends_unix", false},    // lone CR and LF ends
           {"unix_l_same_lf_lines_unix", false},   // --unix in its args
           {"binary_ratio_refused_syntax", true},  // a variant played once
           {"binary_ratio_refused_syntax_unix", false},
       }) {
    EXPECT_EQ(names.count(c.name) == 1, c.listed) << c.name;
  }
}

TEST(SessionCaseList, OnlyPlainTextCasesWithoutTheUnixArgumentPlayInBothModes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    bool both;
  };
  for (const Case& c : std::vector<Case>{
           {"no files at all", {{"keys", "q"}}, true},
           {"CR LF in and out", {{"in/A.TXT", "a\r\n"}, {"out/sub/B.TXT", "b\r\n"}}, true},
           {"args without --unix", {{"args", "--clock\n2024-05-06 09:05:09\n"}}, true},
           {"--unix in args", {{"args", "--unix\n"}, {"in/A.TXT", "a\r\n"}}, false},
           {"a lone LF in in/", {{"in/A.TXT", "a\r\nb\n"}}, false},
           {"binary in out/ only",
            {{"in/A.TXT", "a\r\n"}, {"out/B.BIN", std::string(1, '\0')}},
            false},
       }) {
    TempDir dir;
    for (const auto& [name, bytes] : c.files) {
      fs::create_directories((fs::path(dir.path()) / name).parent_path());
      WriteFile(dir / name, bytes);
    }
    EXPECT_EQ(PlaysInBothModes(dir.path()), c.both) << c.name;
  }
}

class Folder : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Folder, Plays) { PlayCase(GetParam()); }

TEST_P(Folder, PlaysOnAMemoryDisk) { PlayCaseOnMemoryDisk(GetParam()); }

// A case that shows a known fault of the program: listed, and skipped unless asked for
// (--gtest_also_run_disabled_tests), until the fault is mended and the folder renamed.
class FolderWithAKnownFault : public ::testing::TestWithParam<SessionCase> {};

TEST_P(FolderWithAKnownFault, DISABLED_Plays) { PlayCase(GetParam()); }

// There may be no cases yet, nor known faults; that is not a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Folder);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FolderWithAKnownFault);
INSTANTIATE_TEST_SUITE_P(SessionCases, Folder, ::testing::ValuesIn(FindCases(false)),
                         [](const auto& test) { return test.param.test_name; });
INSTANTIATE_TEST_SUITE_P(SessionCases, FolderWithAKnownFault, ::testing::ValuesIn(FindCases(true)),
                         [](const auto& test) { return test.param.test_name; });

}  // namespace
}  // namespace feldor::support
