// run.sh, the way a user starts the program: it builds quietly into the build directory it is
// given and starts the program in the directory it was started from; a build that fails shows
// the compiler's own messages and ends with status 1. It and test.sh take the number of jobs
// from CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/snapshot.h"
#include "support/temp_dir.h"

#ifndef FELDOR_SOURCE_DIR
#error "FELDOR_SOURCE_DIR must name the source tree"
#endif

namespace feldor::support {
namespace {

struct Ran {
  int status = -1;  // -1 when it did not exit normally
  bool timed_out = false;
  std::string out;
  std::string err;
  std::string Describe() const {
    return (timed_out ? std::string("timed out") : "status " + std::to_string(status)) +
           "\nstdout:\n" + out + "\nstderr:\n" + err;
  }
};

// Runs a script with arguments in `cwd`, with `env` ("NAME=value") added to the environment
// and any BUILD_DIR of the test's own run taken out, standard input from /dev/null; kills it
// and all it started when it outlives the limit.
Ran RunScript(const std::string& script, const std::vector<std::string>& args,
              const std::string& cwd, const std::vector<std::string>& env, int timeout_seconds) {
  TempDir side;
  const std::string out_path = side / "stdout";
  const std::string err_path = side / "stderr";
  std::vector<std::string> words = {script};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = env;

  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    setpgid(0, 0);
    unsetenv("BUILD_DIR");
    for (std::string& s : settings) putenv(s.data());
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0 || dup2(in, 0) < 0 ||
        dup2(out, 1) < 0 || dup2(err, 2) < 0) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  Ran ran;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      ran.timed_out = true;
      break;
    }
    timespec nap{0, 20'000'000};
    nanosleep(&nap, nullptr);
  }
  if (!ran.timed_out && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  ran.out = ReadFile(out_path);
  ran.err = ReadFile(err_path);
  return ran;
}

class RunScriptTest : public TempDirTest {};

// The real tree into a throwaway build directory: one full build of the program.
TEST_F(RunScriptTest, BuildsQuietlyAndStartsTheProgramWhereItWasCalled) {
  Write("marker.txt", "");
  TempDir build;
  TempDir side;
  WriteFile(side / "keys", "d*.*\n");
  Ran ran =
      RunScript(std::string(FELDOR_SOURCE_DIR) + "/run.sh",
                {"--keys", side / "keys", "--snaps", side / "snaps", "--clock", kDefaultClock},
                dir.path(), {"BUILD_DIR=" + build / "b", "CMAKE_BUILD_PARALLEL_LEVEL=8"}, 600);
  // The listing waits for a key when the script is used up.
  ASSERT_EQ(ran.status, 3) << ran.Describe();
  EXPECT_EQ(ran.out, "") << "snapshots go to --snaps; the build says nothing";
  EXPECT_EQ(ran.err, "") << "a build that works says nothing";
  EXPECT_TRUE(FileExists(build / "b/feldor")) << "the program is built in BUILD_DIR";
  std::vector<Snapshot> snaps;
  std::string error;
  ASSERT_TRUE(ParseSnapshots(ReadFile(side / "snaps"), snaps, error)) << error;
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0].Row(3).substr(0, 16), "marker.txt      ") << snaps[0].Picture();
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{"marker.txt"});
}

// A tree of its own: run.sh and its package check beside a one-file project that does not
// compile, so the failure comes after a second of work rather than a full build.
TEST_F(RunScriptTest, AFailedBuildShowsTheCompilersMessagesAndEndsWithStatus1) {
  TempDir tree;
  ASSERT_EQ(mkdir((tree / "scripts").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((tree / "src").c_str(), 0755), 0);
  for (const char* file : {"run.sh", "scripts/install-deps.sh"}) {
    WriteFile(tree / file, ReadFile(std::string(FELDOR_SOURCE_DIR) + "/" + file));
    ASSERT_EQ(chmod((tree / file).c_str(), 0755), 0);
  }
  WriteFile(tree / "CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.20)\n"
            "project(feldor LANGUAGES CXX)\n"
            "add_executable(feldor src/main.cc)\n");
  WriteFile(tree / "src/main.cc", "int main() {\n  return 0\n}\n");
  Ran ran = RunScript(tree / "run.sh", {"--version"}, dir.path(), {}, 300);
  EXPECT_EQ(ran.status, 1) << ran.Describe();
  EXPECT_EQ(ran.out, "") << "the program must not start";
  // The compiler's own line: where, and what (its quotes follow the locale).
  EXPECT_NE(ran.err.find("main.cc:2:11: error: expected"), std::string::npos) << ran.Describe();
  EXPECT_EQ(ran.err.find("Detecting CXX"), std::string::npos)
      << "what the configure step said is no part of a failed compile" << ran.Describe();
  EXPECT_FALSE(FileExists(tree / "build/feldor"));
  EXPECT_TRUE(FileExists(tree / "build/CMakeCache.txt")) << "the default build is in the tree";
  EXPECT_EQ(ListFiles(dir.path()), std::vector<std::string>{}) << "nothing is built where called";
}

// run.sh and test.sh with stand-ins for cmake and ctest that write down how they were called:
// the number of jobs comes from the variables when they are set, else from the tools' defaults
// (test.sh runs as many tests at once as there are cores).
TEST_F(RunScriptTest, JobsFollowTheParallelLevelVariables) {
  TempDir tree;
  ASSERT_EQ(mkdir((tree / "scripts").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((tree / "bin").c_str(), 0755), 0);
  for (const char* file : {"run.sh", "test.sh", "scripts/install-deps.sh"}) {
    WriteFile(tree / file, ReadFile(std::string(FELDOR_SOURCE_DIR) + "/" + file));
    ASSERT_EQ(chmod((tree / file).c_str(), 0755), 0);
  }
  for (const char* tool : {"cmake", "ctest"}) {
    WriteFile(tree / ("bin/" + std::string(tool)),
              std::string("#!/bin/sh\necho \"") + tool + " $*\" >> '" + tree / "calls" + "'\n");
    ASSERT_EQ(chmod((tree / ("bin/" + std::string(tool))).c_str(), 0755), 0);
  }
  const std::string path = "PATH=" + tree / "bin" + ":" + std::getenv("PATH");
  const std::string cores = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
  struct Case {
    const char* script;
    std::vector<std::string> env;
    std::string build;  // the end of the build call
    std::string tests;  // the ctest call's end, for test.sh
  };
  const std::vector<Case> cases = {
      {"run.sh", {"CMAKE_BUILD_PARALLEL_LEVEL=3"}, "--target feldor --parallel 3", ""},
      {"run.sh", {"CMAKE_BUILD_PARALLEL_LEVEL="}, "--target feldor", ""},
      {"test.sh",
       {"CMAKE_BUILD_PARALLEL_LEVEL=2", "CTEST_PARALLEL_LEVEL=5"},
       " --parallel 2",
       "--output-on-failure -j 5"},
      {"test.sh",
       {"CMAKE_BUILD_PARALLEL_LEVEL=", "CTEST_PARALLEL_LEVEL="},
       "--build build-test",
       "--output-on-failure -j " + cores},
  };
  for (const Case& c : cases) {
    std::remove((tree / "calls").c_str());
    std::vector<std::string> env = c.env;
    env.push_back(path);
    RunScript(tree / c.script, {}, dir.path(), env, 120);
    const std::string calls = FileExists(tree / "calls") ? ReadFile(tree / "calls") : "";
    std::string build_call, test_call;
    std::size_t at = 0;
    while (at < calls.size()) {
      std::size_t end = calls.find('\n', at);
      if (end == std::string::npos) end = calls.size();
      const std::string call = calls.substr(at, end - at);
      if (call.rfind("cmake --build", 0) == 0) build_call = call;
      if (call.rfind("ctest", 0) == 0) test_call = call;
      at = end + 1;
    }
    auto ends_with = [](const std::string& s, const std::string& tail) {
      return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(ends_with(build_call, c.build)) << c.script << " built with: " << calls;
    if (!c.tests.empty()) {
      EXPECT_TRUE(ends_with(test_call, c.tests)) << c.script << " tested with: " << calls;
    }
  }
}

}  // namespace
}  // namespace feldor::support
