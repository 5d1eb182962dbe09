// What one run of an operation did to files, and the result line that tells the user.
//
// On the terminal the file-system layer (text/tally_file_system.h) gathers the facts as the
// operation writes: the files written, their bytes and lines, the ones that held data before,
// the ones removed again, a rename, a source whose LF bytes were read as data. An operation
// adds, in a line, what only it can know (NoteForResult). When the operation is back at its
// menu the place loop hands ResultLine to the console, which shows it on row 25 until the next
// key. Scripted sessions gather nothing and show nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/places.h"

namespace feldor {

struct Program;

struct RunFacts {
  // Files opened for writing (creating them when absent), in the order opened.
  std::int64_t files = 0;
  std::string first_file;
  std::string last_file;
  std::int64_t bytes = 0;  // written into them
  std::int64_t lines = 0;  // line ends written into them
  // Files that already held data when they were opened to be added to.
  std::int64_t grown = 0;
  std::string first_grown;
  // Files written in this run and removed again by it (they got nothing).
  std::int64_t removed = 0;
  std::string first_removed;
  // The one rename of the run.
  std::string renamed_from;
  std::string renamed_to;
  // A source that held a LF without a CR before it while the PC line ends were in force: its
  // LFs were data, and its lines may have run together into one.
  std::string lone_lf_source;
  // What the operation itself tells, in a few words each.
  std::vector<std::string> notes;
};

// Adds a note to the result line of the run under way (nothing where facts are not gathered).
void NoteForResult(Program& p, std::string note);

// The result line for an operation, as the place that returned to the menu names it, or empty
// when it has nothing to tell (it wrote and changed nothing). At most 80 characters.
std::string ResultLine(Place operation, const RunFacts& facts);

// True for the places whose runs can write or change files (the ones ResultLine tells of).
bool TellsResult(Place place);

// A whole number with commas between the thousands: 19,973.
std::string WithThousands(std::int64_t value);

}  // namespace feldor
