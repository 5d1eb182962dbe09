// feldor: cuts files that are too large for other tools into smaller files, on an 80x25
// console. Without --keys it runs on the terminal; with --keys it plays a key script on a
// virtual screen and writes snapshots (see --help).
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "console/script_console.h"
#include "console/terminal_console.h"
#include "files/file_system.h"
#include "files/text_file.h"
#include "shell/place_loop.h"
#include "shell/program.h"

namespace {

constexpr const char* kUsage =
    "Usage: feldor [WORDS...]\n"
    "       feldor --keys FILE [--clock \"YYYY-MM-DD HH:MM:SS\"] [--snaps FILE] [--pause-snaps] "
    "[WORDS...]\n"
    "\n"
    "Cuts files that are too large for other tools into smaller files, on a full-screen\n"
    "80x25 menu. WORDS may give the screen colours as FOREGROUND,BACKGROUND (e.g. 14,1).\n"
    "\n"
    "  --keys FILE     run on a virtual screen with the keys of a key script (- for stdin)\n"
    "  --clock TIME    the virtual clock's start, local time (default: now)\n"
    "  --snaps FILE    where screen snapshots go (default: standard output)\n"
    "  --pause-snaps   also snapshot each 4-second pause as it begins\n"
    "  --unix          Unix text files: a lone LF ends a line too, and lines are written\n"
    "                  with LF (also FELDOR_LINE_ENDS=unix; pc, the default, is CR LF)\n"
    "  --help          show this help\n"
    "  --version       show the version\n";

struct Options {
  std::optional<std::string> keys;
  std::optional<std::string> clock;
  std::optional<std::string> snaps;
  bool pause_snaps = false;
  bool unix_ends = false;
  std::vector<std::string> words;
};

bool IsWord(const std::string& arg) {
  // A colour pair may start with a minus sign ("-3,1"); options start with two dashes.
  return arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1])) ||
         arg[1] == ',' || arg[1] == '.';
}

int ParseOptions(int argc, char** argv, Options& o) {
  bool only_words = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (only_words || IsWord(arg)) {
      o.words.push_back(arg);
      continue;
    }
    auto value = [&](std::optional<std::string>& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "feldor: %s needs a value\n", arg.c_str());
        return false;
      }
      into = argv[++i];
      return true;
    };
    if (arg == "--") {
      only_words = true;
    } else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--version") {
      std::puts("feldor 1.0.0");
      return 0;
    } else if (arg == "--keys") {
      if (!value(o.keys)) return 2;
    } else if (arg == "--clock") {
      if (!value(o.clock)) return 2;
    } else if (arg == "--snaps") {
      if (!value(o.snaps)) return 2;
    } else if (arg == "--pause-snaps") {
      o.pause_snaps = true;
    } else if (arg == "--unix") {
      o.unix_ends = true;
    } else {
      std::fprintf(stderr, "feldor: unknown option %s (see feldor --help)\n", arg.c_str());
      return 2;
    }
  }
  return -1;
}

std::string JoinWords(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Reads a whole file ("-" for standard input) through plain reads, so that a directory or an
// unreadable file is refused with the system's reason instead of reading as an empty script.
// Returns 0 or the errno of the failure.
int ReadAll(const std::string& path, std::string& text) {
  int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  char buffer[65536];
  int error = 0;
  for (;;) {
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  if (fd != STDIN_FILENO) close(fd);
  return error;
}

int RunScripted(const Options& o) {
  std::string text;
  if (int read_error = ReadAll(*o.keys, text); read_error != 0) {
    std::fprintf(stderr, "feldor: cannot read key script %s: %s\n", o.keys->c_str(),
                 std::strerror(read_error));
    return 2;
  }
  feldor::ScriptOptions so;
  feldor::KeyScriptError error;
  if (!feldor::ParseKeyScript(text, so.events, error)) {
    std::fprintf(stderr, "feldor: %s:%d:%d: %s\n", o.keys->c_str(), error.line, error.column,
                 error.message.c_str());
    return 2;
  }
  so.start = feldor::Clock::now();
  if (o.clock) {
    auto start = feldor::ParseClock(*o.clock);
    if (!start) {
      std::fprintf(stderr, "feldor: bad --clock %s (want \"YYYY-MM-DD HH:MM:SS\")\n",
                   o.clock->c_str());
      return 2;
    }
    so.start = *start;
  }
  std::FILE* snaps = stdout;
  if (o.snaps) {
    snaps = std::fopen(o.snaps->c_str(), "w");
    if (snaps == nullptr) {
      std::fprintf(stderr, "feldor: cannot write snapshots to %s: %s\n", o.snaps->c_str(),
                   std::strerror(errno));
      return 2;
    }
  }
  so.snaps = snaps;
  so.pause_snaps = o.pause_snaps;
  int status = 0;
  {
    feldor::ScriptConsole console(std::move(so));
    feldor::Program program(console, feldor::RealFileSystem());
    program.command_line = JoinWords(o.words);
    try {
      feldor::RunProgram(program);
    } catch (const feldor::ScriptUsedUp&) {
      status = 3;
    }
    console.WriteSnapshot();
  }
  if (std::fflush(snaps) != 0 || (snaps != stdout && std::fclose(snaps) != 0)) {
    std::fprintf(stderr, "feldor: cannot write snapshots: %s\n", std::strerror(errno));
    return 2;
  }
  return status;
}

int RunOnTerminal(const Options& o) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("feldor: run it in a terminal, or give --keys FILE (see feldor --help)\n", stderr);
    return 2;
  }
  std::string error;
  auto console = feldor::OpenTerminalConsole(error);
  if (!console) {
    std::fprintf(stderr, "feldor: %s\n", error.c_str());
    return 2;
  }
  feldor::Program program(*console, feldor::RealFileSystem());
  program.command_line = JoinWords(o.words);
  feldor::RunProgram(program);
  console->Finish();
  return 0;
}

// The line ends FELDOR_LINE_ENDS asks for (unset or empty: the PC's); false, with a message,
// for a value that names neither.
bool LineEndsFromEnvironment(feldor::LineEnds& ends) {
  const char* value = std::getenv("FELDOR_LINE_ENDS");
  if (value == nullptr || *value == '\0' || std::strcmp(value, "pc") == 0) {
    ends = feldor::LineEnds::kPc;
  } else if (std::strcmp(value, "unix") == 0) {
    ends = feldor::LineEnds::kUnix;
  } else {
    std::fprintf(stderr, "feldor: FELDOR_LINE_ENDS must be pc or unix, not '%s'\n", value);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int status = ParseOptions(argc, argv, o);
  if (status >= 0) return status;
  feldor::LineEnds line_ends;
  if (!LineEndsFromEnvironment(line_ends)) return 2;
  feldor::SetLineEnds(o.unix_ends ? feldor::LineEnds::kUnix : line_ends);
  if (o.keys) return RunScripted(o);
  if (o.clock || o.snaps || o.pause_snaps) {
    std::fputs("feldor: --clock, --snaps and --pause-snaps need --keys\n", stderr);
    return 2;
  }
  return RunOnTerminal(o);
}
