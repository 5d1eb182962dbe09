// Runs the feldor binary as a child process, for tests of the whole program.
//
// RunFeldor starts the binary with the given arguments in a working directory, feeds its
// standard input from a text (or /dev/null), captures standard output and standard error, and
// kills it when it outlives its time limit. RunKeyScript builds a scripted session on top: the
// key script and the snapshot file live in a side directory of their own, never in the working
// directory, so that they cannot be mistaken for the program's output files. Tests of the
// command line, the session runner and anyone who needs a whole run may use these.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/snapshot.h"
#include "support/temp_dir.h"

#ifndef FELDOR_BINARY
#error "FELDOR_BINARY must name the feldor binary"
#endif

namespace feldor::support {

struct FeldorRun {
  std::vector<std::string> args;          // after the program's name
  std::string dir = ".";                  // the working directory; it must exist
  std::optional<std::string> stdin_text;  // standard input; /dev/null when absent
  // NAME=VALUE entries added to the environment; FELDOR_LINE_ENDS is never inherited, so that
  // the caller's shell cannot change the line rules of a test.
  std::vector<std::string> env;
  int timeout_seconds = 30;  // below the one minute CTest gives a test
};

struct FeldorResult {
  int status = -1;         // the exit status; -1 when the program did not exit normally
  int signal = 0;          // the signal that ended it, if one did
  bool timed_out = false;  // killed for outliving its time limit
  std::string out;
  std::string err;

  // A line for failure messages.
  std::string Describe() const {
    std::string text = timed_out     ? "timed out"
                       : signal != 0 ? "killed by signal " + std::to_string(signal)
                                     : "exit status " + std::to_string(status);
    return text + "; stderr: " + (err.empty() ? "(empty)" : err);
  }
};

inline FeldorResult RunFeldor(const FeldorRun& run) {
  TempDir side;
  std::string in_path = run.stdin_text ? side / "stdin" : "/dev/null";
  if (run.stdin_text) WriteFile(in_path, *run.stdin_text);
  std::string out_path = side / "stdout";
  std::string err_path = side / "stderr";

  // Everything the child needs is made before the fork: after it only system calls are safe.
  std::string binary = FELDOR_BINARY;
  std::vector<char*> argv;
  argv.push_back(binary.data());
  std::vector<std::string> args = run.args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = run.env;
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("FELDOR_LINE_ENDS=", 0) != 0) envp.push_back(*e);
  }
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    int in = open(in_path.c_str(), O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(run.dir.c_str()) != 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(127);
    }
    // Its own process group, so that a kill on time-out also ends anything it started.
    setpgid(0, 0);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  FeldorResult result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
  int wait_status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::runtime_error("cannot wait for feldor");
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &wait_status, 0);
      result.timed_out = true;
      break;
    }
    timespec nap{0, 2'000'000};
    nanosleep(&nap, nullptr);
  }
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
  if (result.timed_out) result.status = -1;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

struct ScriptResult {
  FeldorResult run;
  std::string snaps_text;       // the snapshot stream as written
  std::vector<Snapshot> snaps;  // parsed, when its shape is right
  std::string snaps_error;      // why it could not be parsed, else empty

  const Snapshot* Final() const { return snaps.empty() ? nullptr : &snaps.back(); }
};

// Runs a key script in `dir`: --keys and --snaps point into a side directory, and
// --clock kDefaultClock is added unless `args` gives a --clock of its own.
inline ScriptResult RunKeyScript(const std::string& dir, const std::string& keys,
                                 const std::vector<std::string>& args = {},
                                 int timeout_seconds = 30) {
  TempDir side;
  std::string keys_path = side / "keys";
  std::string snaps_path = side / "snaps";
  WriteFile(keys_path, keys);
  FeldorRun run;
  run.dir = dir;
  run.timeout_seconds = timeout_seconds;
  run.args = {"--keys", keys_path, "--snaps", snaps_path};
  bool has_clock = false;
  for (const std::string& a : args) has_clock = has_clock || a == "--clock";
  if (!has_clock) {
    run.args.push_back("--clock");
    run.args.push_back(kDefaultClock);
  }
  run.args.insert(run.args.end(), args.begin(), args.end());
  ScriptResult result;
  result.run = RunFeldor(run);
  if (FileExists(snaps_path)) result.snaps_text = ReadFile(snaps_path);
  if (!ParseSnapshots(result.snaps_text, result.snaps, result.snaps_error)) result.snaps.clear();
  return result;
}

}  // namespace feldor::support
