// ExtractLines, utilities key E: writes each numbered program listing found in a text file
// to a file of its own (the source's name up to its first "." followed by 1, 2, 3 ...),
// optionally only the lines whose numbers lie in a range. The source is only read.
#include "utilities/extract_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "prompts/name_screens.h"
#include "prompts/numbered_outputs.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

namespace {

double WholePart(const std::string& answer) { return std::floor(ReadNumber(answer)); }

// The bytes a plain whole number can stand before: a blank, or anything that does not carry
// the number on (a digit, a point, an exponent, a type sign). NUL is among them because the
// reading of C strings would find it.
constexpr auto kNumberGoesOn = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("0123456789.EeDd#!%&", 20)) {
    table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

// The bytes a number can begin with once blanks are skipped.
constexpr auto kNumberStarts = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("0123456789+-.&"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The number a line begins with, 0 when it begins with none. Most text lines begin with a
// letter, and most program lines with a plain whole number followed by a keyword: those two
// are told at a glance, and only the rest go through the whole number reading.
[[gnu::always_inline]] inline double LineNumber(std::string_view line) {
  if (line.empty()) return 0;
  const char first = line[0];
  if (Blank(first)) {
    const std::size_t i = line.find_first_not_of(" \t\n");
    if (i == std::string_view::npos || !kNumberStarts[static_cast<unsigned char>(line[i])]) {
      return 0;
    }
    return ReadNumber(line);
  }
  if (!kNumberStarts[static_cast<unsigned char>(first)]) return 0;
  if (first >= '0' && first <= '9') {
    const std::size_t digits = std::min<std::size_t>(line.size(), 15);
    // Fewer than 15 digits are exact as a whole number and as a double alike.
    std::size_t end = 0;
    std::uint64_t whole = 0;
    while (end < digits && line[end] >= '0' && line[end] <= '9') {
      whole = whole * 10 + static_cast<unsigned>(line[end] - '0');
      ++end;
    }
    // Blanks are skipped inside a number: what follows them decides whether it goes on.
    std::size_t next = end;
    while (next < line.size() && Blank(line[next])) ++next;
    if (end < 15 &&
        (next == line.size() || !kNumberGoesOn[static_cast<unsigned char>(line[next])])) {
      return static_cast<double>(whole);
    }
  }
  return ReadNumber(line);
}

// The listings: a run of taken lines is one output file.
class Extraction {
 public:
  Extraction(Program& p, const std::string& base, const ListingRange& range)
      : range_(range),
        outputs_(p, base,
                 {Statement::kExtractCreate, Statement::kExtractWrite, Statement::kExtractClose},
                 {15,
                  12,
                  "That Filespec cannot be used because it already exists",
                  {.tone = {2000, 2}}}) {}

  // Judges a line that is not plain, and copies it when it is taken; false when the output it
  // needs cannot be made and the extraction stops.
  bool Line(TextReader& in, const TextLine& line) {
    const double number = LineNumber(line.head);
    if (!Taken(number, last_, line.head)) {
      EndRun();
      return true;
    }
    if (!outputs_.open() && !outputs_.Next()) return false;
    in.CopyLine(line, outputs_.out());
    last_ = number;
    return true;
  }

  // Judges the lines of a block of plain lines (TextReader::TakePlainLines); the taken lines
  // that follow one another go out in one write, since the block holds them as they stand in
  // the file with their line ends.
  bool Block(std::string_view block) {
    PlainLines lines(block);
    const char* run = nullptr;  // the first taken line not yet written
    std::string_view line;
    const char* next = nullptr;
    // The number before is kept here while the lines go by: the calls that open and close
    // the outputs would otherwise have it read back from memory for every line.
    double last = last_;
    while (lines.Next(line, next)) {
      const double number = LineNumber(line);
      if (!Taken(number, last, line)) {
        if (run != nullptr) {
          outputs_.out().Write({run, static_cast<std::size_t>(line.data() - run)});
          run = nullptr;
        }
        if (last != 0 || outputs_.open()) EndRun();
        last = 0;
        continue;
      }
      if (!outputs_.open() && !outputs_.Next()) return false;
      if (run == nullptr) run = line.data();
      last = number;
    }
    last_ = last;
    if (run != nullptr) {
      outputs_.out().Write({run, static_cast<std::size_t>(block.data() + block.size() - run)});
    }
    return true;
  }

  void Close() { outputs_.Close(); }

 private:
  [[gnu::always_inline]] bool Taken(double number, double last, std::string_view head) const {
    const bool taken = (range_.given && range_.start <= number && number <= range_.end) ||
                       number > last || (!head.empty() && head[0] == '0');
    return taken && !((range_.given && number < range_.start) || number > range_.end);
  }

  // A line not taken ends the listing before it.
  void EndRun() {
    last_ = 0;
    outputs_.Close();
  }

  const ListingRange range_;
  NumberedOutputs outputs_;
  double last_ = 0;
};

ListingRange AskRange(Program& p) {
  ListingRange range;
  const std::string answer = AskName(
      p, {.top = 12, .prompt_row = 13, .prompt = "Save ONLY certain line numbers (y/N) : "});
  if (answer != "Y" && answer != "y") return range;
  const double start =
      WholePart(AskName(p, {.top = 19, .prompt_row = 20, .prompt = "Starting Line number: "}));
  PrintAt(p, 20, 44, "Ending Line number: ");
  const double end = WholePart(LineEntry(p));
  if (end < 1 || end < start || end > kHighestListingLine) {
    PrintLineAt(p, 23, 27, "Using ANY and ALL line numbers");
    return range;
  }
  return {true, start, end};
}

}  // namespace

void ExtractListings(Program& p, const std::string& source, const std::string& base,
                     const ListingRange& range, std::size_t buffer) {
  TextReader in(p.fs, source, Statement::kExtractOpen, Statement::kExtractRead, buffer);
  Extraction extraction(p, base, range);
  ForEachPlainRunOrLine(
      in, [&](const TextReader::PlainRun& run) { return extraction.Block(run.bytes); },
      [&](TextReader& reader, const TextLine& line) { return extraction.Line(reader, line); });
  extraction.Close();
  in.Close();
}

Place RunExtractLines(Program& p) {
  std::string name;
  for (;;) {
    Cls(p);
    name = AskName(p, {.top = 5, .prompt_row = 6, .prompt = "File containing listings: "});
    if (name.empty()) return Place::kUtilitiesMenu;
    if (!RefuseBinary(p, name, 12)) break;
  }
  const ListingRange range = AskRange(p);
  std::string base = name;
  if (base.find('.') == std::string::npos) base += '.';
  ExtractListings(p, name, base.substr(0, base.find('.') + 1), range);
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
