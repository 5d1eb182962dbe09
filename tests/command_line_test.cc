// The feldor binary's command line: refusals before anything runs, help and version, the
// missing terminal, and the shape of a scripted run's snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "support/run_feldor.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor::support {
namespace {

class CommandLine : public TempDirTest {
 protected:
  FeldorResult Run(std::vector<std::string> args, int timeout_seconds = 30) {
    FeldorRun run;
    run.args = std::move(args);
    run.dir = dir.path();
    run.timeout_seconds = timeout_seconds;
    return RunFeldor(run);
  }
  // Nothing ran: no snapshot anywhere and no file made in the work directory.
  void ExpectNothingRan(const FeldorResult& r, const std::vector<std::string>& dir_files) {
    EXPECT_TRUE(r.out.empty()) << "nothing may reach standard output, got:\n" << r.out;
    EXPECT_EQ(ListFiles(dir.path()), dir_files);
  }
};

TEST_F(CommandLine, BadTokenIsRefusedWithFileLineAndColumn) {
  TempDir side;
  std::string keys = side / "bad.keys";
  WriteFile(keys, "N\r\nab{Enter}\r\n  {Entr}x\n");
  FeldorResult r = Run({"--keys", keys, "--snaps", side / "snaps"});
  EXPECT_EQ(r.status, 2) << r.Describe();
  EXPECT_NE(r.err.find(keys + ":3:3:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Entr"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  ExpectNothingRan(r, {});
  if (FileExists(side / "snaps")) {
    EXPECT_EQ(ReadFile(side / "snaps"), "") << "no snapshot may be written";
  }
}

TEST_F(CommandLine, BadTokenInStandardInputIsRefused) {
  FeldorRun run;
  run.args = {"--keys", "-"};
  run.dir = dir.path();
  run.stdin_text = "{Snap}\n{F11}";
  run.timeout_seconds = 30;
  FeldorResult r = RunFeldor(run);
  EXPECT_EQ(r.status, 2) << r.Describe();
  EXPECT_NE(r.err.find(":2:1:"), std::string::npos) << r.err;
  ExpectNothingRan(r, {});
}

TEST_F(CommandLine, UnreadableScriptIsRefused) {
  Write("here", "");
  std::string missing = dir / "no-such.keys";
  std::string directory = dir.path();
  for (const std::string& keys : {missing, directory}) {
    FeldorResult r = Run({"--keys", keys});
    EXPECT_EQ(r.status, 2) << keys << ": " << r.Describe();
    EXPECT_NE(r.err.find(keys), std::string::npos) << r.err;
    ExpectNothingRan(r, {"here"});
  }
}

TEST_F(CommandLine, UsageMistakesAreRefused) {
  TempDir side;
  WriteFile(side / "keys", "Q");
  struct Case {
    std::vector<std::string> args;
    const char* in_message;
  };
  for (const Case& c : std::vector<Case>{
           {{"--bogus"}, "--bogus"},
           {{"--keys"}, "--keys"},
           {{"--keys", side / "keys", "--clock"}, "--clock"},
           {{"--keys", side / "keys", "--clock", "2024-13-01 00:00:00"}, "2024-13-01"},
           {{"--keys", side / "keys", "--clock", "yesterday"}, "yesterday"},
           {{"--keys", side / "keys", "--snaps", side / "no/such/dir/snaps"}, "snaps"},
           {{"--clock", "2024-05-06 09:05:09"}, "--keys"},
           {{"--pause-snaps"}, "--keys"},
       }) {
    FeldorResult r = Run(c.args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, 2) << shown << r.Describe();
    EXPECT_NE(r.err.find(c.in_message), std::string::npos) << shown << r.err;
    ExpectNothingRan(r, {});
  }
}

TEST_F(CommandLine, WithoutKeysOrTerminalSaysWhatToDo) {
  FeldorResult r = Run({"14,1"});
  EXPECT_EQ(r.status, 2) << r.Describe();
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--keys"), std::string::npos) << r.err;
  ExpectNothingRan(r, {});
}

TEST_F(CommandLine, HelpAndVersion) {
  FeldorResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0) << help.Describe();
  for (const char* option : {"--keys", "--clock", "--snaps", "--pause-snaps", "--unix"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option << " missing from:\n" << help.out;
  }
  EXPECT_EQ(help.err, "");
  FeldorResult version = Run({"--version"});
  EXPECT_EQ(version.status, 0) << version.Describe();
  EXPECT_TRUE(version.out.rfind("feldor ", 0) == 0 && version.out.size() > 7 &&
              std::isdigit(static_cast<unsigned char>(version.out[7])) &&
              version.out.find('.') != std::string::npos)
      << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
}

// A run whose script is used up at once waits for a key: status 3 and one final snapshot, on
// standard output when no --snaps is given, in the documented shape.
TEST_F(CommandLine, UsedUpScriptEndsWithStatus3AndAFinalSnapshot) {
  FeldorRun run;
  run.args = {"--keys", "-", "--clock", "2024-05-06 09:05:09"};
  run.dir = dir.path();
  run.stdin_text = "";
  run.timeout_seconds = 30;
  FeldorResult r = RunFeldor(run);
  ASSERT_EQ(r.status, 3) << r.Describe();
  std::vector<Snapshot> snaps;
  std::string error;
  ASSERT_TRUE(ParseSnapshots(r.out, snaps, error)) << error << "\n" << r.out;
  ASSERT_GE(snaps.size(), 1u);
  // The strict reader above has checked the header's shape; this is the first one.
  EXPECT_EQ(r.out.rfind("=== snap 1 cursor ", 0), 0u) << r.out.substr(0, r.out.find('\n'));
  EXPECT_FALSE(snaps.back().pause);
}

// {Snap} is written when the program next reads the keyboard, and the numbering runs on into the
// final snapshot; Q ends the program with status 0.
TEST_F(CommandLine, SnapshotsComeInOrderAndTheLastIsTheFinalScreen) {
  ScriptResult r = RunKeyScript(dir.path(), "{Snap}{Idle}{Snap}Q", {}, 30);
  ASSERT_EQ(r.run.status, 0) << r.run.Describe();
  ASSERT_TRUE(r.snaps_error.empty()) << r.snaps_error;
  ASSERT_EQ(r.snaps.size(), 3u) << r.snaps_text;
  EXPECT_EQ(r.snaps[0].Row(24), r.snaps[1].Row(24)) << "both show the main menu";
  EXPECT_NE(r.snaps[0].rows, r.snaps[1].rows) << "the menu's clock moved on by a second";
  EXPECT_NE(r.snaps[2].rows, r.snaps[1].rows) << "the final snapshot shows the closing screen";
  EXPECT_TRUE(r.run.out.empty()) << "snapshots go to --snaps only";
}

// A missing source name gets a notice, a tone and a pause: with --pause-snaps the pause adds a
// snapshot marked "pause" that carries the tone; without, only the final snapshot is written.
TEST_F(CommandLine, PauseSnapsAddASnapshotAsEachPauseBegins) {
  ScriptResult plain = RunKeyScript(dir.path(), "NNOSUCH.TXT\n", {}, 30);
  ScriptResult paused = RunKeyScript(dir.path(), "NNOSUCH.TXT\n", {"--pause-snaps"}, 30);
  ASSERT_TRUE(plain.snaps_error.empty() && paused.snaps_error.empty())
      << plain.snaps_error << paused.snaps_error;
  ASSERT_EQ(plain.run.status, paused.run.status);
  ASSERT_EQ(plain.snaps.size(), 1u) << plain.snaps_text;
  ASSERT_GE(paused.snaps.size(), 2u) << paused.snaps_text;
  for (std::size_t i = 0; i + 1 < paused.snaps.size(); ++i) {
    EXPECT_TRUE(paused.snaps[i].pause) << i;
  }
  EXPECT_FALSE(paused.snaps.back().pause);
  EXPECT_NE(paused.snaps[0].tones, "-") << "the notice's tone sounds before its pause";
  EXPECT_EQ(paused.snaps.back().rows, plain.snaps.back().rows);
  EXPECT_EQ(paused.snaps.back().tones, "-") << "tones are listed once, in the first snapshot after";
  EXPECT_EQ(plain.snaps.back().tones, paused.snaps[0].tones);
}

// FELDOR_LINE_ENDS chooses the line ends as --unix does (which wins); a value naming neither is
// refused before anything runs. L's line count shows which rules read A, LF, LF, B, LF.
TEST_F(CommandLine, LineEndsComeFromTheEnvironmentOrUnix) {
  Write("ABC.TXT", "A\n\nB\n");
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> args;
    const char* count_row;  // empty: refused
  } cases[] = {
      {{}, {}, "ABC.TXT has 1 lines."},
      {{"FELDOR_LINE_ENDS="}, {}, "ABC.TXT has 1 lines."},
      {{"FELDOR_LINE_ENDS=pc"}, {}, "ABC.TXT has 1 lines."},
      {{"FELDOR_LINE_ENDS=unix"}, {}, "ABC.TXT has 3 lines."},
      {{"FELDOR_LINE_ENDS=pc"}, {"--unix"}, "ABC.TXT has 3 lines."},
      {{"FELDOR_LINE_ENDS=dos"}, {}, ""},
      {{"FELDOR_LINE_ENDS=UNIX"}, {"--unix"}, ""},
  };
  for (const Case& c : cases) {
    FeldorRun run;
    run.args = {"--keys", "-", "--clock", "2024-05-06 09:05:09"};
    run.args.insert(run.args.end(), c.args.begin(), c.args.end());
    run.env = c.env;
    run.dir = dir.path();
    run.stdin_text = "lABC.TXT\n\n";
    const FeldorResult r = RunFeldor(run);
    const std::string shown = c.env.empty() ? "(no FELDOR_LINE_ENDS)" : c.env[0];
    if (*c.count_row == '\0') {
      EXPECT_EQ(r.status, 2) << shown << ": " << r.Describe();
      EXPECT_EQ(r.err, "feldor: FELDOR_LINE_ENDS must be pc or unix, not '" +
                           c.env[0].substr(c.env[0].find('=') + 1) + "'\n");
      ExpectNothingRan(r, {"ABC.TXT"});
      continue;
    }
    ASSERT_EQ(r.status, 3) << shown << ": " << r.Describe();
    std::vector<Snapshot> snaps;
    std::string error;
    ASSERT_TRUE(ParseSnapshots(r.out, snaps, error)) << error;
    ASSERT_FALSE(snaps.empty());
    EXPECT_NE(snaps.back().Row(11).find(c.count_row), std::string::npos) << shown << ":\n"
                                                                         << snaps.back().Picture();
  }
}

}  // namespace
}  // namespace feldor::support
