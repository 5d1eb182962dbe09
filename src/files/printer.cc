#include "files/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace feldor {

namespace {

// Lines are held and sent in blocks: a line at a time would be a system call per line.
constexpr std::size_t kHeld = 1 << 16;

class HeldPrinter : public Printer {
 public:
  int Send(std::string_view bytes) override {
    if (held_.size() + bytes.size() > kHeld) {
      if (int rc = Flush(); rc < 0) return rc;
    }
    if (bytes.size() >= kHeld) return WriteAll(bytes);
    held_.append(bytes);
    return 0;
  }

 protected:
  int Flush() {
    const int rc = WriteAll(held_);
    held_.clear();
    return rc;
  }
  virtual int WriteAll(std::string_view bytes) = 0;

 private:
  std::string held_;
};

// Appends to a file or device through the file system.
class FilePrinter final : public HeldPrinter {
 public:
  FilePrinter(FileSystem& fs, int fd) : fs_(fs), fd_(fd) {}
  ~FilePrinter() override {
    if (fd_ >= 0) fs_.Close(fd_);
  }
  int Finish() override {
    int rc = Flush();
    const int closed = fs_.Close(fd_);
    fd_ = -1;
    return rc < 0 ? rc : closed;
  }

 private:
  int WriteAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = fs_.Write(fd_, bytes.data(), bytes.size());
      if (n < 0) return static_cast<int>(n);
      if (n == 0) return -EIO;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }

  FileSystem& fs_;
  int fd_;
};

// Feeds the print command through a pipe.
class CommandPrinter final : public HeldPrinter {
 public:
  CommandPrinter(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~CommandPrinter() override {
    if (fd_ >= 0) Finish();
  }
  int Finish() override {
    int rc = Flush();
    ::close(fd_);
    fd_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return rc < 0 ? rc : -errno;
    }
    if (rc < 0) return rc;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -EIO;
  }

 private:
  int WriteAll(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -errno;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
  }

  pid_t pid_;
  int fd_;
};

// Starts the print command with a pipe to its standard input.
std::unique_ptr<Printer> StartCommand(int& error) {
  // A print command that dies leaves a pipe with no reader: that must be a failed write,
  // not the end of the program.
  ::signal(SIGPIPE, SIG_IGN);
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) < 0) {
    error = -errno;
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  // The command's own messages would land on the program's screen.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char lp[] = "lp";
  char* argv[] = {lp, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, lp, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (rc != 0) {
    ::close(pipe_fds[1]);
    error = -rc;
    return nullptr;
  }
  return std::make_unique<CommandPrinter>(pid, pipe_fds[1]);
}

}  // namespace

std::unique_ptr<Printer> OpenSystemPrinter(FileSystem& fs, int& error) {
  const char* device = std::getenv("FELDOR_PRINTER");
  if (device != nullptr && *device != '\0') {
    const int fd = fs.Open(device, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = fd;
      return nullptr;
    }
    return std::make_unique<FilePrinter>(fs, fd);
  }
  return StartCommand(error);
}

}  // namespace feldor
