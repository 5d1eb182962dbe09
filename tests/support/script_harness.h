// An in-process scripted console and Program, for unit tests of routines and operations.
//
// A ScriptHarness parses a key script, builds a ScriptConsole on it (virtual clock at
// kDefaultClock unless given) and a Program on the real file system or a given one, and runs a
// function on the Program. Afterwards a test reads the screen as it stands (Row, Text) or the
// snapshots written so far ({Snap} in the script, pauses with pause snapshots on, Snap()).
// Names the program opens are relative to the current directory: pair the harness with a
// TempDir and ScopedCurrentDir when the routine touches files.
//
//   ScriptHarness h("a{Esc}");
//   EXPECT_TRUE(h.Run([](Program& p) { KeyWait(p, CursorMode::kOn); }));
//   EXPECT_EQ(h.program().KeyCode, "A");
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/key_script.h"
#include "console/script_console.h"
#include "files/file_system.h"
#include "shell/error_trap.h"
#include "shell/program.h"
#include "support/snapshot.h"

namespace feldor::support {

struct HarnessOptions {
  std::string clock = kDefaultClock;  // "YYYY-MM-DD HH:MM:SS", local time
  bool pause_snaps = false;
};

class ScriptHarness {
 public:
  explicit ScriptHarness(std::string_view keys, HarnessOptions options = {})
      : ScriptHarness(keys, RealFileSystem(), std::move(options)) {}

  ScriptHarness(std::string_view keys, FileSystem& fs, HarnessOptions options = {})
      : console_(MakeOptions(keys, options, stream_.file)), program_(console_, fs) {}

  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  Program& program() { return program_; }
  ScriptConsole& console() { return console_; }
  Screen& screen() { return console_.screen(); }

  // Runs `body` on the Program. True when it returned; false when it waited for a key after
  // the script was used up. Any other exception (a Failure, say) goes on to the caller.
  bool Run(const std::function<void(Program&)>& body) {
    finished_ = false;
    try {
      body(program_);
    } catch (const ScriptUsedUp&) {
      return false;
    }
    finished_ = true;
    return true;
  }

  // Whether the last Run or RunTrapped returned (rather than waiting for a key after the
  // script was used up).
  bool finished() const { return finished_; }

  // Runs one place as the place loop does: a failure goes to the error trap, and the place
  // the trap names comes back. kEnd when the script was used up first. `on_failure`, when
  // given, sees the failure (and the screen as it stands) before the trap does.
  Place RunTrapped(const std::function<Place(Program&)>& place,
                   const std::function<void(const Failure&)>& on_failure = {}) {
    Place next = Place::kEnd;
    Run([&](Program& p) {
      try {
        next = place(p);
      } catch (const Failure& failure) {
        if (on_failure) on_failure(failure);
        next = ErrorTrap(p, failure);
      }
    });
    return next;
  }

  // Writes a snapshot of the screen as it stands and returns it.
  Snapshot Snap() {
    console_.WriteSnapshot();
    return Snapshots().back();
  }

  // Every snapshot written so far.
  std::vector<Snapshot> Snapshots() {
    std::fflush(stream_.file);
    std::vector<Snapshot> snaps;
    std::string error;
    if (!ParseSnapshots(std::string_view(stream_.buffer, stream_.size), snaps, error)) {
      throw std::runtime_error("bad snapshot stream: " + error);
    }
    return snaps;
  }

  // Row r (1-25) of the screen as it stands, in UTF-8 glyphs.
  std::string Row(int row) { return screen().RowText(row); }
  // The raw code page 437 bytes of `length` cells from (row, col).
  std::string Bytes(int row, int col, int length) {
    return screen().RowBytes(row).substr(static_cast<std::size_t>(col - 1),
                                         static_cast<std::size_t>(length));
  }
  // `length` cells from (row, col), in UTF-8 glyphs.
  std::string Text(int row, int col, int length) {
    std::string out;
    for (int c = col; c < col + length; ++c) {
      if (const char32_t glyph = CellGlyph(screen().at(row, c)); glyph != 0) AppendUtf8(out, glyph);
    }
    return out;
  }
  // The whole screen with row numbers, for failure messages.
  std::string Picture() {
    Snapshot s;
    for (int r = 1; r <= kRows; ++r) s.rows.push_back(Row(r));
    return s.Picture();
  }

 private:
  // The snapshots go to memory; the stream is closed and freed even when the console
  // cannot be built.
  struct MemoryStream {
    MemoryStream() : file(open_memstream(&buffer, &size)) {
      if (file == nullptr) throw std::runtime_error("cannot open a memory stream for snapshots");
    }
    ~MemoryStream() {
      std::fclose(file);
      std::free(buffer);
    }
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file;
  };

  static ScriptOptions MakeOptions(std::string_view keys, const HarnessOptions& options,
                                   std::FILE* stream) {
    ScriptOptions so;
    KeyScriptError error;
    if (!ParseKeyScript(keys, so.events, error)) {
      throw std::invalid_argument("key script " + std::to_string(error.line) + ":" +
                                  std::to_string(error.column) + ": " + error.message);
    }
    auto start = ParseClock(options.clock);
    if (!start) throw std::invalid_argument("bad clock " + options.clock);
    so.start = *start;
    so.snaps = stream;
    so.pause_snaps = options.pause_snaps;
    return so;
  }

  // Declared in this order: the stream before the console that writes to it.
  MemoryStream stream_;
  ScriptConsole console_;
  Program program_;
  bool finished_ = false;
};

}  // namespace feldor::support
