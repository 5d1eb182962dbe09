// Runs a tool around the program (cmake, cpack, dpkg-deb, man, tmux) for tests of the whole
// build: the program with its arguments, no shell in between, a few environment variables set
// on top of the test's own, standard input from /dev/null, and standard output and standard
// error collected through files (so that a tool that leaves a server behind, as tmux does,
// cannot hold the test waiting for the end of a pipe). Any test may use it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace feldor::support {

struct CommandResult {
  int status = -1;  // the exit status; 127 when the program could not be started, -1 on a signal
  std::string out;
  std::string err;

  // A line for failure messages.
  std::string Describe() const {
    return "exit status " + std::to_string(status) + "; stdout: " + out + "; stderr: " + err;
  }
};

// `env` holds NAME=value words that are set for the program, replacing the test's own values.
inline CommandResult RunCommand(const std::vector<std::string>& argv,
                                const std::vector<std::string>& env = {}) {
  TempDir side;
  const std::string out_path = side / "stdout";
  const std::string err_path = side / "stderr";
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& given : env) {
      const std::size_t eq = given.find('=');
      replaced = replaced || entry.compare(0, eq + 1, given, 0, eq + 1) == 0;
    }
    if (!replaced) environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  CommandResult result;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    result.status = 127;
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

// True when `name` is a program on the PATH.
inline bool HaveCommand(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path == nullptr ? "/usr/bin:/bin" : path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace feldor::support
