// Runs the scripted-session cases under tests/sessions, one test per case folder GROUP/CASE:
// the case's `in/` files are copied into a fresh directory, feldor plays `keys` there, and the
// exit status, the final snapshot's rows (`screen`) and the files left behind (`out/`) are
// compared with what the case expects. tests/sessions/README.md describes a case folder.
// The checks themselves are tested first, on small inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_feldor.h"
#include "support/session_check.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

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

// ---- The cases ----

struct SessionCase {
  std::string name;  // GROUP_CASE, usable as a test name
  std::string dir;
};

std::vector<SessionCase> FindCases() {
  std::vector<SessionCase> cases;
  std::error_code error;
  fs::path root = FELDOR_SESSIONS_DIR;
  if (!fs::is_directory(root, error)) return cases;
  for (const auto& group : fs::directory_iterator(root, error)) {
    if (!group.is_directory()) continue;
    for (const auto& folder : fs::directory_iterator(group.path(), error)) {
      if (!folder.is_directory()) continue;
      std::string name = group.path().filename().string() + "_" + folder.path().filename().string();
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      cases.push_back({name, folder.path().string()});
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const SessionCase& a, const SessionCase& b) { return a.name < b.name; });
  return cases;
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

// Shown by gtest for a failing case instead of the bytes of the value.
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.dir; }

class Session : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Session, Plays) {
  const std::string dir = GetParam().dir;
  ASSERT_TRUE(FileExists(dir + "/keys")) << dir << " has no keys file";

  int expected_status = 0;
  if (FileExists(dir + "/status")) expected_status = std::stoi(ReadFile(dir + "/status"));
  std::vector<ScreenExpectation> expectations;
  if (FileExists(dir + "/screen")) {
    std::string error;
    ASSERT_TRUE(ParseScreenExpectations(ReadFile(dir + "/screen"), expectations, error))
        << dir << "/screen: " << error;
  }

  TempDir work;
  if (fs::is_directory(dir + "/in")) {
    fs::copy(dir + "/in", work.path(), fs::copy_options::recursive);
  }
  // The runner passes the key script by path from the case folder, so it is never in the
  // work directory; RunKeyScript puts the snapshots in a side directory of its own.
  ScriptResult result =
      RunKeyScript(work.path(), ReadFile(dir + "/keys"), ReadArgs(dir + "/args"));

  const Snapshot* final_snap = result.Final();
  std::string picture = final_snap != nullptr ? final_snap->Picture() : "(no snapshot)\n";
  EXPECT_EQ(result.run.status, expected_status)
      << result.run.Describe() << "\nfinal screen:\n" << picture;
  ASSERT_TRUE(result.snaps_error.empty()) << result.snaps_error << "; " << result.run.Describe();
  ASSERT_NE(final_snap, nullptr) << "no snapshot was written; " << result.run.Describe();

  std::string screen_report = CheckScreen(expectations, *final_snap);
  EXPECT_TRUE(screen_report.empty()) << "the final screen differs:\n" << screen_report;

  if (fs::is_directory(dir + "/out")) {
    std::string files_report = CompareFiles(dir + "/out", work.path());
    EXPECT_TRUE(files_report.empty()) << "the files differ:\n"
                                      << files_report << "final screen:\n"
                                      << picture;
  }
}

// There may be no cases yet; that is not a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Session);
INSTANTIATE_TEST_SUITE_P(Cases, Session, ::testing::ValuesIn(FindCases()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace feldor::support
