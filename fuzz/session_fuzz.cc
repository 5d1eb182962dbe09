// Runs the whole program in memory: a set of files on a memory disk, a line-end mode, perhaps
// a fault of the disk, the printer or the shell, and a key script.
//
// The input, byte by byte:
//   0      bit 0 the Unix line ends; bits 1-2 the command line ("", "14,1", "0,7", "99,x");
//          bit 3 a monochrome display; bits 4-5 the clock's start (see kClocks)
//   1      the fault (see Fault below); 2-3 its count N, little-endian
//   4-5    which of the stock files below are on the disk, one bit each, little-endian
//   6      how many files follow (at most 8); each is a name length (1 byte), the name (a
//          name ending in "/" is a directory), a length (2 bytes, little-endian) and the bytes
//   the rest: the key script in the --keys notation; a bad token ends it
// scripts/session-fuzz-seeds.py writes every scripted session case in this form. To read a
// found input, run the target on it with SESSION_FUZZ_SCREEN=1: the last screen goes to stderr.
//
// The program runs on the scripted console with a virtual clock; at most kMaxEvents keys and
// idle seconds are played, and a wait for a key after them ends the run. Alt+S and the print
// tool reach stand-ins here, never a shell or the print command. On every input: the run ends
// (within the key bound, with no other exception than the script's end); no starting file's
// bytes change, except that a file opened for appending (the first file of an append in place,
// an existing piece or save file) keeps its old bytes as a prefix, and a rename keeps the same
// bytes under the new name; no starting file is removed; every descriptor is closed again;
// nothing lands in the real working directory (an empty directory made for the fuzzer) and no
// call reaches the real disk (the memory disk aborts on any call it does not answer); before
// every key the screen has its cursor on it and every cell its colours in range.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/key_script.h"
#include "console/script_console.h"
#include "console/text_chars.h"
#include "files/printer.h"
#include "menus/place_loop.h"
#include "shell/program.h"
#include "support/failing_file_system.h"
#include "support/memory_file_system.h"
#include "text/text_file.h"

namespace {

using feldor::support::MemoryFileSystem;

constexpr std::size_t kMaxEvents = 1000;
// Looks at the keyboard that find nothing, in a row, before the run counts as endless.
constexpr int kMaxEmptyPolls = 1 << 20;

[[noreturn]] void Fault(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "session_fuzz: %s %s\n", what, detail.c_str());
  std::abort();
}

std::string LongLines() {
  std::string s(300, 'x');
  s += "y\r\n";
  s += std::string(5000, 'L') + "\r\nshort line\r\n";
  // Longer than the text reader's buffer, so that it is read again in chunks.
  s += std::string(1100000, 'M') + "\r\nend\r\n";
  return s;
}

std::string BigText() {
  std::string s;
  for (int i = 1; i <= 2000; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Line %04d of the test file, FIND me %d\r\n", i, i % 7);
    s += line;
  }
  return s;
}

std::string Binary() {
  std::string s;
  for (int round = 0; round < 3; ++round) {
    for (int c = 0; c < 256; ++c) s += static_cast<char>(c ^ round);
  }
  return s;
}

struct StockFile {
  const char* name;
  std::string bytes;
};

const std::vector<StockFile>& StockFiles() {
  static const std::vector<StockFile> files = {
      {"CRLF.TXT", "ALPHA one\r\nBETA two words\r\nGAMMA three\r\n\r\nDELTA four FIND\r\n"},
      {"LF.TXT", "alpha\nbeta two\ngamma FIND\n\ndelta\n"},
      {"CR.TXT", "one\rtwo\rthree FIND\r"},
      {"NUL.TXT", std::string("ab\0c\r\nd\0\0e\r\n\0\r\nlast\x1a after the end\r\n", 29)},
      {"HIGH.TXT", "caf\xc3\xa9 na\xc3\xafve\r\n\x80\x81\xff\xb0\xdb\xcd\r\n\xe2\x82\xac 5\r\n"},
      {"LONG.TXT", LongLines()},
      {"EMPTY.TXT", ""},
      {"BIN.DAT", Binary()},
      {"DIR/INNER.TXT", "inside\r\nthe directory\r\n"},
      {"PROG.BAS", "10 PRINT \"HI\"\r\n20 GOTO 10\r\n 30 END\r\nREM not a line\r\n40 STOP\r\n"},
      {"REC.DAT", "A001 Smith  0042\r\nA001 Jones  0100\r\nB002 Brown  0007\r\nC3 x\r\n"},
      {"-CRLF.1", "an old piece\r\n"},
      {"NOEND.TXT", "no line end at all"},
      {"MIXED.TXT", "a\r\nb\nc\rd\n\re\r\r\n\n"},
      {"BIG.TXT", BigText()},
      {"SUB/", ""},
  };
  return files;
}

// The faults the input may choose, in the order of its byte.
enum class FaultKind {
  kNone,
  kNoKernelCopy,
  kDiskFull,      // the disk is full after N bytes
  kNthWrite,      // the Nth write fails with a full disk
  kNthOpen,       // the Nth open fails (permission, missing, too many files)
  kNthRead,       // the Nth read fails
  kNthClose,      // the Nth close fails
  kReadsOfOpen,   // every read of the file of the Nth open fails
  kWriterCloses,  // closing any file written fails
  kRenames,       // renames and listings fail
  kSlowReads,     // reads return at most N % 7 + 1 bytes
  kPrinter,       // the printer cannot be reached, or fails while or after printing
  kShell,         // the shell cannot start
  kCount
};

// Prints into memory, failing as the fault says.
class MemoryPrinter final : public feldor::Printer {
 public:
  MemoryPrinter(std::string& out, int fail_after, bool fail_finish)
      : out_(out), fail_after_(fail_after), fail_finish_(fail_finish) {}
  int Send(std::string_view bytes) override {
    if (fail_after_ >= 0 && static_cast<int>(out_.size() + bytes.size()) > fail_after_) {
      return -EIO;
    }
    out_.append(bytes);
    return 0;
  }
  int Finish() override { return fail_finish_ ? -EIO : 0; }

 private:
  std::string& out_;
  int fail_after_;
  bool fail_finish_;
};

class MemoryPrinterPort final : public feldor::PrinterPort {
 public:
  explicit MemoryPrinterPort(int fault) : fault_(fault) {}
  std::unique_ptr<feldor::Printer> Open(int& error) override {
    // fault: -1 none; 0 cannot be reached; 1 fails at the end; else fails after so many bytes.
    if (fault_ == 0) {
      error = -ENOENT;
      return nullptr;
    }
    return std::make_unique<MemoryPrinter>(printed_, fault_ >= 2 ? fault_ : -1, fault_ == 1);
  }

 private:
  int fault_;
  std::string printed_;
};

// The scripted console with the checks of every key, and a shell that never starts.
class CheckedConsole final : public feldor::Console {
 public:
  CheckedConsole(feldor::ScriptOptions options, int shell_error, bool monochrome)
      : script_(std::move(options)), shell_error_(shell_error), monochrome_(monochrome) {}

  void Present() override {}
  bool PresentDue() override { return script_.PresentDue(); }
  feldor::Key PollKey() override {
    Check();
    feldor::Key key = script_.PollKey();
    if (!key.empty()) {
      empty_polls_ = 0;
    } else if (++empty_polls_ > kMaxEmptyPolls) {
      Fault("the program keeps looking at a keyboard that has nothing");
    }
    return key;
  }
  feldor::Key WaitKey() override {
    Check();
    empty_polls_ = 0;
    return script_.WaitKey();
  }
  feldor::Key WaitKeyUntil(feldor::TimePoint deadline) override {
    Check();
    empty_polls_ = 0;
    return script_.WaitKeyUntil(deadline);
  }
  void Tone(int frequency, int ticks) override { script_.Tone(frequency, ticks); }
  feldor::TimePoint Now() override { return script_.Now(); }
  void Pause(std::chrono::milliseconds duration) override { script_.Pause(duration); }
  int RunShell() override { return shell_error_; }
  bool IsMonochrome() override { return monochrome_; }
  void Finish() override {}

  void Check() const {
    const feldor::Screen& s = screen_;
    if (s.row() < 1 || s.row() > feldor::kRows || s.col() < 1 || s.col() > feldor::kCols) {
      Fault("cursor off the screen", std::to_string(s.row()) + "," + std::to_string(s.col()));
    }
    for (int r = 1; r <= feldor::kRows; ++r) {
      if (s.RowBytes(r).size() != feldor::kCols) Fault("a row is not 80 cells");
      for (int c = 1; c <= feldor::kCols; ++c) {
        const feldor::Cell& cell = s.at(r, c);
        if (cell.fg > 31 || cell.bg > 7) Fault("a cell's colours are out of range");
      }
    }
  }

 private:
  feldor::ScriptConsole script_;
  int shell_error_;
  bool monochrome_;
  int empty_polls_ = 0;
};

struct Input {
  std::uint8_t flags = 0;
  FaultKind fault = FaultKind::kNone;
  int count = 0;
  unsigned stock = 0;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<feldor::ScriptEvent> events;
};

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Word() { return Byte() | Byte() << 8; }
  std::string Take(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }
  std::string_view Rest() const {
    return {reinterpret_cast<const char*>(data_ + at_), size_ - at_};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

Input Parse(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  Input input;
  input.flags = static_cast<std::uint8_t>(in.Byte());
  input.fault = static_cast<FaultKind>(in.Byte() % static_cast<int>(FaultKind::kCount));
  input.count = in.Word();
  input.stock = static_cast<unsigned>(in.Word());
  const int files = in.Byte() % 9;
  for (int i = 0; i < files; ++i) {
    std::string name = in.Take(static_cast<std::size_t>(in.Byte()));
    std::string bytes = in.Take(static_cast<std::size_t>(in.Word()));
    input.files.emplace_back(std::move(name), std::move(bytes));
  }
  std::string_view script = in.Rest();
  feldor::KeyScriptError error;
  if (!feldor::ParseKeyScript(script, input.events, error)) {
    // The keys before the bad token.
    std::size_t at = 0;
    for (std::int64_t line = 1; line < error.line; ++line) at = script.find('\n', at) + 1;
    at += static_cast<std::size_t>(error.column - 1);
    input.events.clear();
    if (!feldor::ParseKeyScript(script.substr(0, at), input.events, error)) {
      Fault("the head of a script before its bad token is bad too");
    }
  }
  if (input.events.size() > kMaxEvents) input.events.resize(kMaxEvents);
  return input;
}

// A name the memory disk can hold as a file or directory of the starting set.
bool UsableName(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "." || part == ".." || part.size() > 255) return false;
    if (part.empty() && end != name.size()) return false;
    start = end + 1;
  }
  return true;
}

std::string g_sandbox;
int g_home = -1;  // the directory the fuzzer itself works in

bool SandboxEmpty() {
  DIR* d = opendir(g_sandbox.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  }
  closedir(d);
  return empty;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Each run works in an empty directory of its own: anything that slipped past the memory
  // disk would land there, where it is seen. The fuzzer's own files stay where it was started.
  char dir[] = "/tmp/session_fuzz.XXXXXX";
  if (mkdtemp(dir) == nullptr) Fault("cannot make the fuzzer's directory");
  g_sandbox = dir;
  std::atexit([] { rmdir(g_sandbox.c_str()); });
  g_home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_home < 0) Fault("cannot open the working directory");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = Parse(data, size);
  if (chdir(g_sandbox.c_str()) != 0) Fault("cannot enter the fuzzer's directory");
  feldor::SetLineEnds((input.flags & 1) != 0 ? feldor::LineEnds::kUnix : feldor::LineEnds::kPc);
  // The Unix mode is Linux text: UTF-8 on the screen and in the entries too, as main.cc sets it.
  feldor::SetTextCharacters((input.flags & 1) != 0 ? feldor::TextCharacters::kUtf8
                                                   : feldor::TextCharacters::kPc);

  MemoryFileSystem disk(std::int64_t{1} << 30, input.fault != FaultKind::kNoKernelCopy);
  const auto& stock = StockFiles();
  for (std::size_t i = 0; i < stock.size(); ++i) {
    if ((input.stock >> i & 1) != 0) disk.Add(stock[i].name, stock[i].bytes);
  }
  for (const auto& [name, bytes] : input.files) {
    if (UsableName(name) && disk.Files().count(name) == 0) disk.Add(name, bytes);
  }
  struct Start {
    std::string name;
    std::string bytes;
  };
  std::map<int, Start> starting;
  for (const auto& [name, file] : disk.Files()) starting[file->id] = {name, file->bytes};

  // The faults go through the tests' failing layer; without one the program meets the memory
  // disk itself, kernel copies and holes included.
  feldor::FailingFileSystem failing(disk);
  feldor::FileSystem* fs = &disk;
  const int nth = input.count % 64 + 1;
  static constexpr int kOpenErrors[] = {EACCES, ENOENT, EMFILE, ENOSPC, EROFS, EIO};
  int printer_fault = -1;
  int shell_error = 0;
  switch (input.fault) {
    case FaultKind::kNone:
    case FaultKind::kNoKernelCopy:
    case FaultKind::kCount: break;
    case FaultKind::kDiskFull: failing.FailWritesAfterBytes(input.count); break;
    case FaultKind::kNthWrite: failing.FailNthWrite(nth); break;
    case FaultKind::kNthOpen:
      failing.FailNthOpen("*", nth, kOpenErrors[input.count / 64 % 6]);
      break;
    case FaultKind::kNthRead: failing.FailNthRead(nth); break;
    case FaultKind::kNthClose: failing.FailNthClose(nth); break;
    case FaultKind::kReadsOfOpen: failing.FailReadsOfNthOpen("*", nth); break;
    case FaultKind::kWriterCloses: failing.FailWriterCloses("*"); break;
    case FaultKind::kRenames:
      failing.FailRenames();
      failing.FailListings();
      break;
    case FaultKind::kSlowReads:
      failing.LimitReads(static_cast<std::size_t>(input.count % 7 + 1));
      break;
    case FaultKind::kPrinter: printer_fault = input.count % 300; break;
    case FaultKind::kShell: shell_error = ENOENT; break;
  }
  if (input.fault >= FaultKind::kDiskFull && input.fault <= FaultKind::kSlowReads) fs = &failing;

  static const char* kCommandLines[] = {"", "14,1", "0,7", "99,x"};
  // The usual day, a date the program refuses, a run across midnight into a new year, and
  // the first day it takes.
  static const char* kClocks[] = {"2024-05-06 09:05:09", "1989-12-31 23:59:59",
                                  "2023-12-31 23:59:58", "1990-01-01 21:05:09"};
  bool ended = false;
  {
    feldor::ScriptOptions options;
    options.events = input.events;
    options.start = *feldor::ParseClock(kClocks[input.flags >> 4 & 3]);
    CheckedConsole console(std::move(options), shell_error, (input.flags & 8) != 0);
    MemoryPrinterPort printer(printer_fault);
    feldor::Program program(console, *fs);
    program.printers = &printer;
    program.command_line = kCommandLines[input.flags >> 1 & 3];
    try {
      feldor::RunProgram(program);
      ended = true;
    } catch (const feldor::ScriptUsedUp&) {
    }
    if (ended) console.Check();
    // For the reading of a found input: SESSION_FUZZ_SCREEN=1 shows the last screen.
    if (std::getenv("SESSION_FUZZ_SCREEN") != nullptr) {
      for (int r = 1; r <= feldor::kRows; ++r) {
        std::fprintf(stderr, "%2d|%s\n", r,
                     feldor::Cp437ToUtf8(console.screen().RowBytes(r)).c_str());
      }
    }
  }

  if (disk.open_descriptors() != 0) {
    Fault("descriptors left open:", std::to_string(disk.open_descriptors()));
  }
  std::map<int, std::pair<std::string, std::shared_ptr<MemoryFileSystem::File>>> now;
  for (const auto& [name, file] : disk.Files()) now[file->id] = {name, file};
  for (const auto& [id, start] : starting) {
    const auto it = now.find(id);
    if (it == now.end()) Fault("a starting file is gone:", start.name);
    const MemoryFileSystem::File& file = *it->second.second;
    if (file.appended ? file.bytes.compare(0, start.bytes.size(), start.bytes) != 0
                      : file.bytes != start.bytes) {
      Fault("a starting file's bytes changed:", start.name + " now " + it->second.first);
    }
  }
  if (!SandboxEmpty()) Fault("a file landed in the real working directory");
  if (fchdir(g_home) != 0) Fault("cannot go back to the working directory");
  return 0;
}
