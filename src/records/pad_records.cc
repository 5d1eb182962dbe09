// PadRecords, main-menu key P: makes every line (record) of a text file one length, padding
// short lines on the right with a chosen character and cutting long ones back. The cutting
// itself is the vertical cut's pass; these are the padding run's screens and the offer a
// vertical cut of one section from byte 1 makes.
#include "records/pad_records.h"

#include <algorithm>
#include <cmath>

#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/pad_entry.h"
#include "shell/routines.h"

namespace feldor {

namespace {

constexpr int kLongestRecord = 2000;
// Where the PAD prompt stands in a padding run and after the offer of a vertical cut.
constexpr int kPaddingRunPromptRow = 16;
constexpr int kOfferPromptRow = 12;

// "Enter PAD value or PAD character : " and the entry; an empty one means spaces.
std::string AskPadEntry(Program& p, int row) {
  PrintAt(p, row, 23, "Enter PAD value or PAD character : ");
  std::string entry = QuotedEntry(p, row, 58);
  if (!entry.empty()) return entry;
  PrintLineAt(p, row + 1, 25, "(SPACES will be used to PAD)");
  return std::string(1, ' ');
}

// "Do you want to PAD the records? (y/N) " on a cleared screen; true when padding is on after
// it (Y, or already on before).
bool AskPadQuestion(Program& p) {
  Cls(p);
  PrintAt(p, 10, 23, "Do you want to PAD the records? (y/N) ");
  KeyWait(p, CursorMode::kOn);
  if (p.KeyCode == "Y") {
    p.PadRecords = true;
    PrintLine(p, "Yes");
  }
  return p.PadRecords;
}

// The PAD entry, the output name in the box at rows 18 to 20 and the PadValue, until an entry
// that gives a code.
Step AskPadEntryAndOutput(Program& p, int prompt_row, SectionTable& table,
                          std::string& output_name) {
  for (;;) {
    const std::string entry = AskPadEntry(p, prompt_row);
    for (;;) {
      output_name = AskName(
          p, {.top = 18, .style = 2, .prompt_row = 19, .prompt = "Enter Filename to CREATE: "});
      if (output_name.empty()) return Step::kRestart;
      if (!NameIsTaken(p, Statement::kPadProbe, output_name,
                       {22, 19, "File already exists - choose another name", {.tone = {2000, 2}}},
                       {19, 38, 31})) {
        break;
      }
    }
    if (const std::optional<int> code = PadValueOf(entry)) {
      table.PadValue = *code;
      return Step::kGoOn;
    }
    // Padding is already on, so the question leads back to the PAD prompt whatever the key.
    AskPadQuestion(p);
  }
}

}  // namespace

std::optional<int> PadValueOf(std::string_view pad_entry) {
  // A decimal entry below 0 is refused before it is rounded: -.4 does not pad with code 0.
  if (pad_entry.size() == 3 && ReadNumber(pad_entry) < 0) return std::nullopt;
  return PadEntryCode(pad_entry);
}

RecordPadding::RecordPadding(double record_length)
    : length_(record_length),
      written_(RoundHalfEven(record_length)),
      whole_(static_cast<double>(written_) == record_length) {}

PaddedLength RecordPadding::Fractional(std::int64_t line_length) const {
  if (static_cast<double>(line_length) >= length_) return {std::min(line_length, written_), 0};
  const std::int64_t padded =
      line_length + RoundHalfEven(length_ - static_cast<double>(line_length));
  const std::int64_t total = std::min(padded, written_);
  const std::int64_t kept = std::min(line_length, total);
  return {kept, total - kept};
}

Step PaddingRun(Program& p, SectionTable& table, std::string& source_name,
                std::string& output_name) {
  Cls(p);
  FrameBox(p, 6, 60, 1, 2);
  PrintTitle(p);
  CursorOn(p);
  PrintAt(p, 7, 12, "Enter Filename TO BE PADDED: ");
  source_name = LineEntry(p);
  if (source_name.empty() || SourceRefused(p, source_name)) return Step::kMainMenu;

  FrameBox(p, 12, 60, 1, 2);
  CursorOn(p);
  PrintAt(p, 13, 12, "How long to make each record? ");
  const double length = std::floor(static_cast<double>(SingleNumber(LineEntry(p))));
  if (length < 1 || length > kLongestRecord) {
    ErrorBeep(p);
    return Step::kRestart;
  }
  table.count = 1;
  table.sections[0].from = 1;
  table.sections[0].to = static_cast<float>(length);
  table.LeftCutOnly = true;
  return AskPadEntryAndOutput(p, kPaddingRunPromptRow, table, output_name);
}

Step OfferPadding(Program& p, SectionTable& table, std::string& output_name) {
  if (!AskPadQuestion(p)) return Step::kGoOn;
  return AskPadEntryAndOutput(p, kOfferPromptRow, table, output_name);
}

}  // namespace feldor
