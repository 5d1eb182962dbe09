// Padding records to one length: the screens of a padding run (main-menu P), the offer a
// vertical cut of one section from byte 1 makes, and the pure steps behind them.
//
// PadValueOf turns the typed PAD entry into the character code (one character stands for
// itself, two are hexadecimal, three decimal; longer entries and codes outside 0 to 255 are
// refused). RecordPadding says (as a PaddedLength) how much of a line is kept and how many pad
// characters follow, for a record length that may have a fraction (a TO byte as typed). The screens
// are called by the vertical cut (vertical_cut.cc) only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/vertical_cut.h"
#include "shell/program.h"

namespace feldor {

// The code of a PAD entry, or nothing when it is refused.
std::optional<int> PadValueOf(std::string_view pad_entry);

// What one output line of a padding run is made of: the line's first `kept` bytes, then `pad`
// pad characters.
struct PaddedLength {
  std::int64_t kept = 0;
  std::int64_t pad = 0;
};
// How the lines of a run are padded to its record length: a line shorter than the length
// gets (record length - line length) pad characters, rounded; then the first (record length,
// rounded) bytes are written. With a fraction in the length the two roundings may disagree by
// one, so such a line can come out a byte short of the rounded length.
class RecordPadding {
 public:
  explicit RecordPadding(double record_length);

  PaddedLength For(std::int64_t line_length) const {
    // A whole length, as every padding run has, needs no rounding per line.
    if (whole_) {
      if (line_length >= written_) return {written_, 0};
      return {line_length, written_ - line_length};
    }
    return Fractional(line_length);
  }

 private:
  PaddedLength Fractional(std::int64_t line_length) const;

  double length_;
  std::int64_t written_;  // the length, rounded
  bool whole_;
};

// The padding run's screens: the source, the record length, the PAD entry and the output name.
// Fills in the table (one section from byte 1 to the length, a left cut, the pad code).
Step PaddingRun(Program& p, SectionTable& table, std::string& source_name,
                std::string& output_name);

// The offer after a vertical cut of one section from byte 1: "Do you want to PAD the
// records? (y/N) "; on Y the PAD entry at row 12 and a second output name (which replaces the
// first). kGoOn either way unless the second name is left empty (kRestart).
Step OfferPadding(Program& p, SectionTable& table, std::string& output_name);

}  // namespace feldor
