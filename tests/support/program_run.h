// Whole runs of the program in a test's own directory, and what they leave there.
//
// PlayProgram plays a key script through the whole program, from start-up, in a directory and
// on a given file system, with a snapshot at each pause and one at the end; it tells whether
// the program ended or waited for a key after the script ran out. FirstShowing finds the first
// snapshot with a text at a place, and DirectoryFiles reads every file a run left. For tests
// that judge a run by its screens and its files (the error trap, failing writes).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "menus/place_loop.h"
#include "support/script_harness.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor::support {

struct ProgramRun {
  std::vector<Snapshot> snaps;  // the pauses' snapshots and, last, the screen at the end
  bool ended = false;           // the program ended (rather than waiting for another key)

  const Snapshot& last() const { return snaps.back(); }
};

inline ProgramRun PlayProgram(const std::string& dir, FileSystem& fs, const std::string& keys) {
  HarnessOptions options;
  options.pause_snaps = true;
  ScriptHarness h(keys, fs, options);
  ScopedCurrentDir here(dir);
  ProgramRun run;
  run.ended = h.Run([](Program& p) { RunProgram(p); });
  h.Snap();
  run.snaps = h.Snapshots();
  return run;
}

// The first snapshot (a pause's only, when `pauses_only`) that shows `text` at (row, col), or
// nullptr.
inline const Snapshot* FirstShowing(const std::vector<Snapshot>& snaps, int row, int col,
                                    const std::string& text, bool pauses_only = true) {
  const int length = static_cast<int>(DecodeUtf8(text).size());
  for (const Snapshot& s : snaps) {
    if ((s.pause || !pauses_only) && s.Text(row, col, length) == text) return &s;
  }
  return nullptr;
}

// Every file below `dir` (as ListFiles names them) with its bytes.
inline std::map<std::string, std::string> DirectoryFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListFiles(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

}  // namespace feldor::support
