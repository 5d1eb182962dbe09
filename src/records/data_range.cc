// DataRange, utilities key D: copies into a new file the lines of an ASCII file whose field at
// a byte position lies in a range of values, compared as text or as numbers, and says how many
// were kept. DataRangeReport is its closing report, where the error trap also resumes.
#include "records/data_range.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "files/typed_files.h"
#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

namespace {

// The bytes of a field of at most 8 as one number whose order is theirs by character code.
std::uint64_t Packed(std::string_view bytes) {
  std::uint64_t packed = 0;
  for (const char c : bytes) packed = packed << 8 | static_cast<unsigned char>(c);
  return packed;
}

// The shortest whole length that is at least the field's end, which is at least 1.
std::int64_t ShortestLine(double field_end) {
  if (field_end >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::ceil(field_end));
}

}  // namespace

RangeTest::RangeTest(const DataRange& range)
    : start_(range.start),
      end_(range.end),
      start_value_(SingleNumber(range.start)),
      end_value_(SingleNumber(range.end)),
      numeric_(range.numeric),
      offset_(RoundHalfEven(range.position) - 1),
      width_(static_cast<std::int64_t>(range.start.size())),
      shortest_(ShortestLine(static_cast<double>(width_ - 1) + range.position)),
      packed_(!numeric_ && width_ >= 1 && width_ <= 8 && end_.size() == start_.size()),
      shift_(packed_ ? 64 - 8 * static_cast<int>(width_) : 0),
      start_packed_(packed_ ? Packed(start_) : 0),
      end_packed_(packed_ ? Packed(end_) : 0) {}

bool RangeTest::Passes(std::string_view field) const {
  if (numeric_) {
    const double value = ReadNumber(field);
    return value >= start_value_ && value <= end_value_;
  }
  // A short field, as most are, in one comparison of numbers, without a call.
  if (packed_ && field.size() == start_.size()) {
    const std::uint64_t packed = Packed(field);
    return packed >= start_packed_ && packed <= end_packed_;
  }
  // Character codes: string_view compares its chars as unsigned, as memcmp does.
  return field.compare(start_) >= 0 && field.compare(end_) <= 0;
}

bool HeaderMode(std::string_view output_name) {
  return output_name.ends_with(".EPI") || output_name.ends_with(".epi");
}

std::int64_t HeaderLines(std::string_view first_line) {
  const float number = SingleNumber(first_line);
  if (!(number > 0)) return -1;
  const double whole = std::trunc(static_cast<double>(number));
  if (whole >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(whole);
}

namespace {

constexpr std::string_view kTaken = "That Filespec cannot be used because it already exists";

// Asks for the two bounds until they have one length; false on an empty start text.
bool AskRange(Program& p, DataRange& range) {
  const std::string quote(1, kQuote);
  for (;;) {
    PrintAt(p, 11, 12, " Start of DATA RANGE : ");
    range.start = QuotedEntry(p, 11, 36);
    if (range.start.empty()) return false;
    PrintAt(p, 12, 12, "...End of DATA RANGE : ");
    range.end = QuotedEntry(p, 12, 36);
    if (range.end.empty()) {
      range.end = range.start;
      PrintLineAt(p, 12, 36, quote + range.end + quote);
    }
    if (range.start.size() == range.end.size()) return true;
    CursorOff(p);
    Notice(p, 10, 36, "MUST BE SAME LENGTHS");
    PrintAt(p, 12, 36, std::string(range.end.size() + 2, ' '));
    PrintAt(p, 11, 36, std::string(range.start.size() + 2, ' '));
  }
}

// Asks for the output name until it is free; empty on an empty answer.
std::string AskOutput(Program& p) {
  FrameBox(p, 19, 60, 1, 1);
  for (;;) {
    CursorOn(p);
    PrintAt(p, 20, 12, "Enter Filename to Create : ");
    std::string output = LineEntry(p);
    if (output.empty() || !NameIsTaken(p, Statement::kDataRangeProbe, output,
                                       {22, 12, kTaken, {.tone = {2000, 2}}}, {20, 38, 32})) {
      return output;
    }
  }
}

// The filtering: every line after the header block whose field passes goes to the output.
class FilterPass {
 public:
  FilterPass(TextReader& in, TextWriter& out, const RangeTest& test, RangeReport& report)
      : in_(in), out_(out), test_(test), report_(report) {}

  void Run(bool header_mode) {
    if (header_mode && !in_.AtEnd()) {
      const TextLine first = in_.NextLine();
      ++report_.searched;
      const std::int64_t header = HeaderLines(first.head);
      if (header < 0) {
        FilterLine(first);
      } else {
        // The header is copied as it stands; a count beyond the end copies what there is.
        in_.CopyLine(first, out_);
        for (std::int64_t copied = 0; copied < header && !in_.AtEnd(); ++copied) {
          in_.CopyLine(in_.NextLine(), out_);
        }
      }
    }
    // In a run of plain lines, lines that pass one after another go out in one piece.
    const char* kept = nullptr;  // the first of the passing lines not yet written
    const char* kept_end = nullptr;
    std::int64_t searched = 0;
    std::int64_t saved = 0;
    ForEachLine(
        in_,
        [&](std::string_view text, std::string_view line) {
          ++searched;
          if (test_.LinePasses(text)) {
            ++saved;
            if (kept == nullptr) kept = line.data();
            kept_end = line.data() + line.size();
          } else if (kept != nullptr) {
            out_.Write(std::string_view(kept, static_cast<std::size_t>(kept_end - kept)));
            kept = nullptr;
          }
        },
        [&](TextReader&, const TextLine& line) {
          ++report_.searched;
          FilterLine(line);
        },
        [&] {
          if (kept != nullptr) {
            out_.Write(std::string_view(kept, static_cast<std::size_t>(kept_end - kept)));
            kept = nullptr;
          }
          report_.searched += searched;
          report_.saved += saved;
          searched = 0;
          saved = 0;
        });
  }

 private:
  void FilterLine(const TextLine& line) {
    if (!test_.Fits(line.length)) return;
    if (!test_.Passes(in_.LineBytes(line, test_.offset(), test_.width(), scratch_))) return;
    in_.CopyLine(line, out_);
    ++report_.saved;
  }

  TextReader& in_;
  TextWriter& out_;
  const RangeTest& test_;
  RangeReport& report_;
  std::string scratch_;
};

void Filter(Program& p, TextReader& in, const DataRange& range, const std::string& output) {
  TextWriter out(p.fs, output, TextWriter::Mode::kCreateNew, Statement::kDataRangeCreate,
                 Statement::kDataRangeWrite, Statement::kDataRangeClose);
  RangeReport& report = p.range_report;
  report = {output, range.start, 0, 0};
  CursorOff(p);
  Colour(p, 16, 15);
  PrintLineAt(p, 23, 35, "working...");
  NormalColours(p);
  const RangeTest test(range);
  FilterPass(in, out, test, report).Run(HeaderMode(output));
  out.Close();
  in.Close();
}

}  // namespace

Place RunDataRange(Program& p) {
  for (;;) {
    Cls(p);
    PrintLineAt(p, 3, 12, "FELDOR will Make a File of Records that Pass a Data Range");
    const std::string source =
        AskName(p, {.top = 6, .prompt_row = 7, .prompt = "Enter Filename : "});
    if (source.empty()) return Place::kUtilitiesMenu;
    if (RefuseBinary(p, source, 16)) continue;
    // Open from here to the end of the run; a restart closes it.
    TextReader in(p.fs, source, Statement::kDataRangeOpen, Statement::kDataRangeRead);

    FrameBox(p, 10, 60, 2, 1);
    DataRange range;
    if (!AskRange(p, range)) continue;
    FrameBox(p, 15, 60, 1, 1);
    PrintAt(p, 16, 12, "What Byte Position is the above DATA found? ");
    range.position = SingleNumber(LineEntry(p));
    if (!(range.position >= 1)) continue;
    PrintAt(p, 18, 27, "Treat DATA as Numbers? (y/N) ");
    range.numeric = KeyWait(p, CursorMode::kUnchanged) == "Y";
    PrintLine(p, range.numeric ? "Y" : "N");

    const std::string output = AskOutput(p);
    if (output.empty()) continue;
    Filter(p, in, range, output);
    return RunDataRangeReport(p);
  }
}

Place RunDataRangeReport(Program& p) {
  // Taken out first, so that nothing is reported or removed twice.
  const RangeReport report = std::exchange(p.range_report, RangeReport{});
  if (report.output.empty()) return Place::kUtilitiesMenu;
  if (report.saved > 0) {
    Locate(p, 23, 2);
    Print(p, PrintedWhole(report.saved));
    Print(p, "line(s) containing ");
    Print(p, report.start);
    Print(p, "were saved,");
    Print(p, PrintedWhole(report.searched));
    PrintLine(p, "were searched.");
  } else {
    PrintLineAt(p, 23, 28, "There was NO Data found!");
    const int rc = RemoveTyped(p.fs, report.output);
    if (rc < 0) FailErrno(Statement::kDataRangeRemove, rc);
  }
  ErrorBeep(p);
  TimedPause(p);
  CursorOn(p);
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
