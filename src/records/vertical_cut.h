// What the vertical cut, its fillings and its padding share: the table of sections a run
// fills in, the step results of its screens, and the pass that cuts the source line by line.
//
// A run asks for up to ten sections (byte columns given by their first and last byte), with
// the fillings written after them or, for a padding run, one section from byte 1 to the record
// length and a pad character. CutLines then writes, for every source line, the sections and
// their fillings in the order they were entered, the first TO bytes of the line (a left cut),
// or the line padded and cut to the record length; it stops at the first line shorter than the
// last section's TO byte. Lines of any length are cut with bounded memory. Only the record
// tools' vertical cut (vertical_cut.cc, fillings.cc, pad_records.cc) uses this header.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "shell/program.h"
#include "text/text_file.h"

namespace feldor {

inline constexpr int kMaxSections = 10;

struct Section {
  std::string from_text;  // as typed
  std::string to_text;    // as typed; the fillings dialogue shows it again
  // The numbers read from the texts, single precision and not rounded: rounding happens where
  // a position or a length is used.
  float from = 0;
  float to = 0;
  std::string filling;  // written after the section; the last section's is always empty
};

struct SectionTable {
  int count = 0;  // 1 to kMaxSections
  std::array<Section, kMaxSections> sections;
  // Every record is written as its first TO bytes only (a padding run, or one section from
  // byte 1).
  bool LeftCutOnly = false;
  // The code padding uses, 0 to 255 (when the program's PadRecords is set).
  int PadValue = ' ';

  Section& last() { return sections[static_cast<std::size_t>(count - 1)]; }
  const Section& last() const { return sections[static_cast<std::size_t>(count - 1)]; }
};

// Where a screen of the run leads: on to the next step, back to the run's first screen (with
// the same PadRecords), or to the main menu.
enum class Step { kGoOn, kRestart, kMainMenu };

// The main-menu line of the key that started the run (V, or P for entry 13), at row 4 in the
// middle, with a line end.
void PrintTitle(Program& p);

// The source tests of both first screens: the binary refusal at row 12, then the source opened
// and closed once. True when the source is refused (the run goes back to the main menu); a
// source that does not open goes to the error trap.
bool SourceRefused(Program& p, const std::string& source_name);

// How the pass ended.
enum class CutEnd { kSourceExhausted, kLineTooShort };

// Opens the source and creates the output new (never over an existing file), and writes one output
// line for each source line as the table and `pad_records` say, until the source ends or a line is
// shorter than the last section's TO byte (not in a left cut): that line and the rest are not
// written. Every byte written stays in the output; failures go to the trap with the vertical
// cut's statements.
CutEnd CutLines(FileSystem& fs, const SectionTable& table, bool pad_records,
                const std::string& source_name, const std::string& output_name,
                std::size_t source_buffer = TextReader::kDefaultBuffer);

}  // namespace feldor
