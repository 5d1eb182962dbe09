// Scripted runs whose key script is read as it is played. A bad token past the reader's first
// block stops the run when the program gets there: the snapshots written so far stay, no final
// one is written, the message names the line and column, and the status is 2. A bad token
// after the program ended still fails the run. Standard input is played as it arrives, and a
// snapshot stream that cannot be written fails the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "support/run_feldor.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor::support {
namespace {

class KeyScriptStream : public TempDirTest {};

std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

TEST_F(KeyScriptStream, ALateBadTokenStopsTheRunWhereTheProgramReachesIt) {
  // Space opens the utilities menu and Enter comes back: 10000 lines of that, then the fault.
  const std::string keys = "{Snap}" + Repeat(" \n", 10000) + "  {Nope}Q";
  ASSERT_GT(keys.size(), 2 * KeyScriptReader::kBlock);
  ScriptResult r = RunKeyScript(dir.path(), keys, {}, 60);
  EXPECT_EQ(r.run.status, 2) << r.run.Describe();
  EXPECT_NE(r.run.err.find(":10001:3: unknown key name {Nope}"), std::string::npos) << r.run.err;
  EXPECT_EQ(std::count(r.run.err.begin(), r.run.err.end(), '\n'), 1) << r.run.err;
  ASSERT_TRUE(r.snaps_error.empty()) << r.snaps_error;
  ASSERT_EQ(r.snaps.size(), 1u) << "the {Snap} before the fault, and no final snapshot";
  EXPECT_NE(r.snaps[0].Row(6).find("Cuts LARGE FILES"), std::string::npos) << r.snaps[0].Picture();
}

TEST_F(KeyScriptStream, ABadTokenAfterTheEndStillFailsTheRun) {
  const std::string tail(3 * KeyScriptReader::kBlock, 'x');
  ScriptResult sound = RunKeyScript(dir.path(), "Q" + tail, {}, 60);
  EXPECT_EQ(sound.run.status, 0) << sound.run.Describe();
  EXPECT_EQ(sound.snaps.size(), 1u) << sound.snaps_error;

  ScriptResult bad = RunKeyScript(dir.path(), "Q" + tail + "{Nope}", {}, 60);
  EXPECT_EQ(bad.run.status, 2) << bad.run.Describe();
  EXPECT_NE(bad.run.err.find(":1:" + std::to_string(tail.size() + 2) + ":"), std::string::npos)
      << bad.run.err;
  EXPECT_TRUE(bad.snaps_text.empty()) << "a broken script gets no final snapshot";
}

TEST_F(KeyScriptStream, SnapshotsThatCannotBeWrittenFailTheRun) {
  TempDir side;
  WriteFile(side / "keys", "{Snap}Q");
  FeldorRun run;
  run.args = {"--keys", side / "keys", "--snaps", "/dev/full"};
  run.dir = dir.path();
  run.timeout_seconds = 60;
  FeldorResult r = RunFeldor(run);
  EXPECT_EQ(r.status, 2) << r.Describe();
  EXPECT_NE(r.err.find(std::string("cannot write snapshots: ") + std::strerror(ENOSPC)),
            std::string::npos)
      << r.err;
}

// Ignores SIGPIPE for a scope, so that writing to a program that has ended fails instead of
// ending the test.
class ScopedNoSigpipe {
 public:
  ScopedNoSigpipe() { old_ = signal(SIGPIPE, SIG_IGN); }
  ~ScopedNoSigpipe() { signal(SIGPIPE, old_); }

 private:
  sighandler_t old_;
};

bool WaitUntil(const std::chrono::steady_clock::time_point& deadline, auto done) {
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    timespec nap{0, 5'000'000};
    nanosleep(&nap, nullptr);
  }
  return true;
}

TEST_F(KeyScriptStream, StandardInputIsPlayedAsItArrives) {
  ScopedNoSigpipe no_sigpipe;
  TempDir side;
  const std::string snaps = side / "snaps";
  const std::string err_path = side / "stderr";
  int keys[2];
  ASSERT_EQ(pipe(keys), 0);
  std::string binary = FELDOR_BINARY;
  std::vector<std::string> args = {binary, "--keys",  "-",          "--snaps",
                                   snaps,  "--clock", kDefaultClock};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string work = dir.path();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int out = open("/dev/null", O_WRONLY);
    if (err < 0 || out < 0 || dup2(keys[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(work.c_str()) != 0) {
      _exit(127);
    }
    close(keys[0]);
    close(keys[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(keys[0]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto send = [&](const std::string& text) {
    return write(keys[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  };
  int status = 0;
  auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };

  // The snapshot is written while the script is still open: the run does not wait for its end.
  EXPECT_TRUE(send("{Snap}"));
  const bool snapped = WaitUntil(deadline, [&] {
    return FileExists(snaps) && ReadFile(snaps).find("=== snap 1 ") != std::string::npos;
  });
  EXPECT_TRUE(snapped) << "no snapshot before the script ended";
  EXPECT_TRUE(send("Q"));
  close(keys[1]);
  if (!WaitUntil(deadline, ended)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "feldor did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(err_path);
  std::vector<Snapshot> shots;
  std::string error;
  ASSERT_TRUE(ParseSnapshots(ReadFile(snaps), shots, error)) << error;
  EXPECT_EQ(shots.size(), 2u) << "the {Snap} and the final snapshot";
}

}  // namespace
}  // namespace feldor::support
