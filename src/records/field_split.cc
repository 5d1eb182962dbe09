// FieldSplit, utilities key W: splits an ASCII file into numbered files, a new file each time
// the bytes at a chosen position of a line differ from those of the line before.
#include "records/field_split.h"

#include <cmath>
#include <optional>
#include <string>

#include "prompts/name_screens.h"
#include "prompts/numbered_outputs.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

std::string FieldSplitBase(std::string_view answer) {
  const std::size_t dot = answer.find('.');
  if (dot == std::string_view::npos) return std::string(answer) + ".";
  return std::string(answer.substr(0, dot + 1));
}

std::string BaseProbeName(std::string_view base) {
  if (!base.empty() && base.back() == '.') base.remove_suffix(1);
  return std::string(base);
}

std::optional<int> FieldAnswer(std::string_view answer) {
  const double value = ReadNumber(answer);
  // Far outside the range whatever its rounding, and kept away from the float conversion.
  if (!(value > -2.0 * kFieldLimit && value < 2.0 * kFieldLimit)) return std::nullopt;
  int number = static_cast<int>(std::floor(static_cast<float>(value)));
  if (number == 0) number = 1;
  if (number < 1 || number > kFieldLimit) return std::nullopt;
  return number;
}

namespace {

constexpr int kMostFiles = 999;
constexpr std::string_view kTaken = "That Filespec cannot be used because it already exists";
constexpr NoticeStyle kTakenStyle{.tone = {2000, 2}};

struct Split {
  std::string source;
  std::string base;
  std::int64_t offset = 0;  // the field's first byte, 0 for the first
  std::int64_t length = 1;
};

// Asks for the output name until its base is free; false on an empty answer.
bool AskBase(Program& p, std::string& base) {
  FrameBox(p, 9, 60, 1, 2);
  for (;;) {
    PrintAt(p, 10, 12, "Enter NEW, Output Filename: (no extension) ");
    const std::string answer = LineEntry(p);
    if (answer.empty()) return false;
    base = FieldSplitBase(answer);
    if (!NameIsTaken(p, Statement::kFieldSplitProbe, BaseProbeName(base),
                     {15, 12, kTaken, kTakenStyle}, {10, 35, 34})) {
      return true;
    }
  }
}

// The copy: the current file takes lines while their key stays that of the line before.
class SplitPass {
 public:
  SplitPass(Program& p, const Split& split)
      : p_(p),
        split_(split),
        in_(p.fs, split.source, Statement::kFieldSplitOpen, Statement::kFieldSplitRead),
        outputs_(p, split.base,
                 {Statement::kFieldSplitCreate, Statement::kFieldSplitWrite,
                  Statement::kFieldSplitClose},
                 {15, 12, kTaken, kTakenStyle}) {
    previous_.reserve(static_cast<std::size_t>(split.length));
  }

  Place Run() {
    if (!outputs_.Next()) return Place::kUtilitiesMenu;
    if (!in_.AtEnd()) {
      const TextLine first = in_.NextLine();
      previous_.assign(in_.LineBytes(first, split_.offset, split_.length, scratch_));
      in_.CopyLine(first, outputs_.out());
    }
    // A run of plain lines goes out a piece at a time: from its first line, or the first of a
    // new key, to the next change of key or the run's end.
    const char* unwritten = nullptr;
    const char* run_end = nullptr;  // the end of the run's lines gone through
    bool stopped = false;
    ForEachLine(
        in_,
        [&](std::string_view text, std::string_view line) {
          if (unwritten == nullptr) unwritten = line.data();
          run_end = line.data() + line.size();
          const std::string_view key = KeyOf(text, split_.offset, split_.length);
          if (key == previous_) return true;
          outputs_.out().Write(
              std::string_view(unwritten, static_cast<std::size_t>(line.data() - unwritten)));
          unwritten = line.data();
          if (!NextFile()) {
            stopped = true;
            return false;
          }
          previous_.assign(key);
          return true;
        },
        [&](TextReader& in, const TextLine& line) {
          const std::string_view key = in.LineBytes(line, split_.offset, split_.length, scratch_);
          if (key != previous_) {
            if (!NextFile()) {
              stopped = true;
              return false;
            }
            previous_.assign(key);
          }
          in.CopyLine(line, outputs_.out());
          return true;
        },
        [&] {
          if (!stopped) {
            outputs_.out().Write(
                std::string_view(unwritten, static_cast<std::size_t>(run_end - unwritten)));
          }
          unwritten = nullptr;
        });
    if (stopped) return stop_;
    outputs_.Close();
    in_.Close();
    return Place::kUtilitiesMenu;
  }

 private:
  // Closes the current file and makes the next; false, with stop_ set, when there is none.
  bool NextFile() {
    if (outputs_.number() == kMostFiles) {
      outputs_.Close();
      Cls(p_);
      PrintLineAt(p_, 12, 28, "Extension numbers > 999");
      PressAnyKey(p_);
      stop_ = Place::kMainMenu;
      return false;
    }
    if (outputs_.Next()) return true;
    stop_ = Place::kUtilitiesMenu;
    return false;
  }

  Program& p_;
  const Split& split_;
  TextReader in_;
  NumberedOutputs outputs_;
  std::string previous_;  // the key of the line written last
  std::string scratch_;
  Place stop_ = Place::kUtilitiesMenu;
};

}  // namespace

Place RunFieldSplit(Program& p) {
  for (;;) {
    Cls(p);
    PrintLineAt(p, 2, 11, "Make a New File Everytime a character changes at a position.");
    Split split;
    split.source = AskName(
        p, {.top = 4, .style = 2, .prompt_row = 5, .prompt = "Enter name of Source File: "});
    if (split.source.empty()) return Place::kUtilitiesMenu;
    OpenAndCloseTest(p, Statement::kFieldSplitOpen, split.source);
    if (RefuseBinary(p, split.source, 16)) continue;
    if (!AskBase(p, split.base)) continue;

    FrameBox(p, 14, 60, 2, 2);
    PrintAt(p, 15, 12, "Look at What Position for changes? (ENTER=1) ");
    const std::optional<int> position = FieldAnswer(LineEntry(p));
    if (!position) {
      ErrorBeep(p);
      continue;
    }
    PrintAt(p, 16, 12, "And for how many BYTES, starting at" + PrintedWhole(*position));
    Print(p, "? (ENTER=1) ");
    const std::optional<int> length = FieldAnswer(LineEntry(p));
    if (!length) {
      ErrorBeep(p);
      continue;
    }
    split.offset = *position - 1;
    split.length = *length;
    return SplitPass(p, split).Run();
  }
}

}  // namespace feldor
