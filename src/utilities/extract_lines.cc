// ExtractLines, utilities key E: writes each numbered program listing found in a text file
// to a file of its own (the source's name up to its first "." followed by 1, 2, 3 ...),
// optionally only the lines whose numbers lie in a range. The source is only read.
#include <cmath>
#include <cstdint>
#include <cstring>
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

constexpr double kHighestLine = 65000;

// Line numbers are compared as the numbers they read as, fractions and all.
struct LineRange {
  bool given = false;
  double start = 0;
  double end = kHighestLine;
};

double WholePart(const std::string& answer) { return std::floor(ReadNumber(answer)); }

// The number a line begins with, 0 when it begins with none. Most text lines begin with a
// letter, and most program lines with a plain whole number followed by a keyword: those two
// are told at a glance, and only the rest go through the whole number reading.
double LineNumber(std::string_view line) {
  std::size_t i = line.find_first_not_of(" \t\n");
  if (i == std::string_view::npos) return 0;
  const char c = line[i];
  if ((c < '0' || c > '9') && c != '+' && c != '-' && c != '.' && c != '&') return 0;
  if (i == 0 && c >= '0' && c <= '9') {
    std::size_t end = 0;
    double whole = 0;
    while (end < line.size() && end < 15 && line[end] >= '0' && line[end] <= '9') {
      whole = whole * 10 + (line[end] - '0');
      ++end;
    }
    // Blanks are skipped inside a number: what follows them decides whether it goes on.
    std::size_t next = end;
    while (next < line.size() && (line[next] == ' ' || line[next] == '\t' || line[next] == '\n')) {
      ++next;
    }
    if (end < 15 && (next == line.size() || !std::strchr("0123456789.EeDd#!%&", line[next]))) {
      return whole;
    }
  }
  return ReadNumber(line);
}

// The listings: a run of taken lines is one output file.
class Extraction {
 public:
  Extraction(Program& p, const std::string& base, const LineRange& range)
      : range_(range),
        outputs_(p, base,
                 {Statement::kExtractCreate, Statement::kExtractWrite, Statement::kExtractClose},
                 {15,
                  12,
                  "That Filespec cannot be used because it already exists",
                  {.tone = {2000, 2}}}) {}

  // Judges one line; false when the output it needs cannot be made and the extraction stops.
  // `write` writes the line with its line end to the open output.
  template <class Write>
  bool Line(std::string_view head, Write&& write) {
    const double number = LineNumber(head);
    bool taken = (range_.given && range_.start <= number && number <= range_.end) ||
                 number > last_ || (!head.empty() && head[0] == '0');
    if ((range_.given && number < range_.start) || number > range_.end) taken = false;
    if (!taken) {
      last_ = 0;
      Flush();
      outputs_.Close();
      return true;
    }
    if (!outputs_.open() && !outputs_.Next()) return false;
    write(outputs_.out());
    last_ = number;
    return true;
  }

  // A plain line with its line end, as it stands in the reader's block: runs of taken lines
  // that lie side by side there go out in one write, by Flush.
  bool PlainLine(std::string_view head, std::string_view with_end) {
    return Line(head, [&](TextWriter&) {
      if (!pending_.empty() && pending_.data() + pending_.size() == with_end.data()) {
        pending_ = std::string_view(pending_.data(), pending_.size() + with_end.size());
        return;
      }
      Flush();
      pending_ = with_end;
    });
  }

  // Writes the plain lines held back; before the reader reads on, which ends their block.
  void Flush() {
    if (pending_.empty()) return;
    outputs_.out().Write(pending_);
    pending_ = {};
  }

  void Close() {
    Flush();
    outputs_.Close();
  }

 private:
  const LineRange range_;
  NumberedOutputs outputs_;
  double last_ = 0;
  std::string_view pending_;
};

LineRange AskRange(Program& p) {
  LineRange range;
  const std::string answer = AskName(
      p, {.top = 12, .prompt_row = 13, .prompt = "Save ONLY certain line numbers (y/N) : "});
  if (answer != "Y" && answer != "y") return range;
  const double start =
      WholePart(AskName(p, {.top = 19, .prompt_row = 20, .prompt = "Starting Line number: "}));
  PrintAt(p, 20, 44, "Ending Line number: ");
  const double end = WholePart(LineEntry(p));
  if (end < 1 || end < start || end > kHighestLine) {
    PrintLineAt(p, 23, 27, "Using ANY and ALL line numbers");
    return range;
  }
  return {true, start, end};
}

}  // namespace

Place RunExtractLines(Program& p) {
  std::string name;
  for (;;) {
    Cls(p);
    name = AskName(p, {.top = 5, .prompt_row = 6, .prompt = "File containing listings: "});
    if (name.empty()) return Place::kUtilitiesMenu;
    if (!RefuseBinary(p, name, 12)) break;
  }
  const LineRange range = AskRange(p);
  TextReader in(p.fs, name, Statement::kExtractOpen, Statement::kExtractRead);
  if (name.find('.') == std::string::npos) name += '.';
  Extraction extraction(p, name.substr(0, name.find('.') + 1), range);
  ForEachLine(
      in,
      [&](std::string_view line, std::string_view with_end) {
        return extraction.PlainLine(line, with_end);
      },
      [&](TextReader& reader, const TextLine& line) {
        return extraction.Line(line.head, [&](TextWriter& out) {
          extraction.Flush();
          reader.CopyLine(line, out);
        });
      },
      [&] { extraction.Flush(); });
  extraction.Close();
  in.Close();
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
