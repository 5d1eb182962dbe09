// feldor: cuts files that are too large for other tools into smaller files, on an 80x25
// console. Without --keys it runs on the terminal; with --keys it plays a key script on a
// virtual screen and writes snapshots (see --help).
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
#include "console/text_chars.h"
#include "files/file_system.h"
#include "files/progress_file_system.h"
#include "menus/place_loop.h"
#include "shell/program.h"
#include "shell/run_facts.h"
#include "text/tally_file_system.h"
#include "text/text_file.h"

namespace {

constexpr const char* kUsage =
    "Usage: feldor [--unix] [WORDS...]\n"
    "       feldor --keys FILE [--clock \"YYYY-MM-DD HH:MM:SS\"] [--snaps FILE]\n"
    "              [--pause-snaps] [--unix] [WORDS...]\n"
    "\n"
    "Cuts files that are too large for other tools into smaller files, on a\n"
    "full-screen 80x25 menu: text files by count, lines, size or phrase, any file\n"
    "by lengths or a ratio; record and text tools on the next menu (Enter). Input\n"
    "files are only read; outputs are new files. Hidden keys: Alt+C colours, Alt+S\n"
    "shell, Alt+Z blank screen. WORDS may start with the screen colours as\n"
    "FOREGROUND,BACKGROUND (0-15,0-7; 14,1 is yellow on blue).\n"
    "\n"
    "  --unix         Linux text: a lone LF also ends a line, lines are written\n"
    "                 with LF, and text is UTF-8 (default: the PC's rules, CR LF\n"
    "                 and code page 437)\n"
    "  --keys FILE    run on a virtual screen with the keys of a key script (- for\n"
    "                 stdin): each byte a key, a line feed Enter, {Esc} {F1} {Alt+C}\n"
    "                 {Chr 200} ... named keys, {{ a {, {Snap} a snapshot and\n"
    "                 {Idle} one second\n"
    "  --clock TIME   the virtual clock's start, local time (default: now)\n"
    "  --snaps FILE   where screen snapshots go (default: standard output)\n"
    "  --pause-snaps  also snapshot each 4-second pause as it begins\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "Environment: FELDOR_PRINTER, a file or device to print to (else lp); NO_COLOR,\n"
    "no colours; FELDOR_LINE_ENDS=unix, as --unix.\n"
    "Exit status: 0 ended, 2 bad command line or key script, 3 key script used up.\n"
    "More in the manual: man feldor\n";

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

// The message for a key script that cannot be read or has a bad token.
void ReportBrokenScript(const std::string& path, const feldor::KeyScriptError& error) {
  if (error.read_errno != 0) {
    std::fprintf(stderr, "feldor: cannot read key script %s: %s\n", path.c_str(),
                 std::strerror(error.read_errno));
  } else {
    std::fprintf(stderr, "feldor: %s:%lld:%lld: %s\n", path.c_str(),
                 static_cast<long long>(error.line), static_cast<long long>(error.column),
                 error.message.c_str());
  }
}

int RunScripted(const Options& o) {
  int open_error = 0;
  auto bytes = feldor::OpenScriptFile(*o.keys, open_error);
  if (!bytes) {
    std::fprintf(stderr, "feldor: cannot read key script %s: %s\n", o.keys->c_str(),
                 std::strerror(open_error));
    return 2;
  }
  feldor::ScriptOptions so;
  so.reader = std::make_unique<feldor::KeyScriptReader>(std::move(bytes));
  // The script is read as it is played; what its first block holds is refused before anything
  // runs, a bad token further on stops the run when the reader gets there.
  if (!so.reader->ReadAhead()) {
    ReportBrokenScript(*o.keys, so.reader->error());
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
  int write_errno = 0;
  std::optional<feldor::KeyScriptError> broken;
  {
    feldor::ScriptConsole console(std::move(so));
    feldor::Program program(console, feldor::RealFileSystem());
    program.command_line = JoinWords(o.words);
    try {
      feldor::RunProgram(program);
      // Keys after the end are never played, but a bad one still makes a bad script.
      console.CheckRest();
    } catch (const feldor::ScriptUsedUp&) {
      status = 3;
    } catch (const feldor::KeyScriptBroken& b) {
      broken = b.error;
    }
    // A run stopped by a broken script keeps the snapshots it wrote, and gets no last one.
    if (!broken) console.WriteSnapshot();
    write_errno = console.WriteError();
  }
  if (snaps != stdout && std::fclose(snaps) != 0 && write_errno == 0) write_errno = errno;
  if (broken) ReportBrokenScript(*o.keys, *broken);
  if (write_errno != 0) {
    std::fprintf(stderr, "feldor: cannot write snapshots: %s\n", std::strerror(write_errno));
  }
  if (broken || write_errno != 0) return 2;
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
  // On the terminal, what each operation writes is tallied for its result line, and long
  // work shows how far the reading of its source has come.
  feldor::RunFacts facts;
  feldor::TallyFileSystem tally(feldor::RealFileSystem(), facts,
                                feldor::CurrentLineEnds() == feldor::LineEnds::kPc);
  feldor::ProgressFileSystem files(
      tally, [&console](const std::string& line) { console->ShowProgress(line); });
  feldor::Program program(*console, files);
  program.run = &facts;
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
  // Linux text is UTF-8 text: the Unix mode shows and takes its characters as they are.
  feldor::SetTextCharacters(feldor::CurrentLineEnds() == feldor::LineEnds::kUnix
                                ? feldor::TextCharacters::kUtf8
                                : feldor::TextCharacters::kPc);
  if (o.keys) return RunScripted(o);
  if (o.clock || o.snaps || o.pause_snaps) {
    std::fputs("feldor: --clock, --snaps and --pause-snaps need --keys\n", stderr);
    return 2;
  }
  return RunOnTerminal(o);
}
