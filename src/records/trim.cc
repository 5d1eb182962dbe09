// Trim, utilities key T: takes unwanted characters off the right-hand end of every line of
// a text file and writes what remains, line for line, to a new file: trailing spaces, trailing
// copies of a character, or trailing characters whose codes lie below or above a code.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "prompts/name_screens.h"
#include "records/trim_rule.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/gathered_writes.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

namespace {

// How much of a line longer than the reader's buffer is looked at from its right end first;
// only a line whose whole tail goes is walked from its start.
constexpr std::int64_t kTailBytes = 1 << 16;

// The length of a line that is not held whole, once the rule has trimmed it, found without
// holding the line.
std::int64_t KeptLengthOfLongLine(TextReader& in, const TextLine& line, const TrimRule& rule,
                                  std::string& scratch) {
  const std::string_view tail = in.LineRightEnd(line, kTailBytes, scratch);
  const std::size_t kept_of_tail = rule.KeptLength(tail);
  if (kept_of_tail > 0) {
    return line.length - static_cast<std::int64_t>(tail.size() - kept_of_tail);
  }
  // Walking forwards keeps the work in step with the line's length even where it holds NULs.
  std::int64_t kept = 0;
  std::int64_t at = 0;
  in.VisitLine(line, 0, [&](std::string_view chunk) {
    const std::size_t n = rule.KeptLength(chunk);
    if (n > 0) kept = at + static_cast<std::int64_t>(n);
    at += static_cast<std::int64_t>(chunk.size());
    return false;
  });
  return kept;
}

// Writes each line without the trailing characters the rule removes.
class TrimTransform {
 public:
  explicit TrimTransform(const TrimRule& rule) : rule_(rule) {}

  bool operator()(TextReader& in, const TextLine& line, TextWriter& out) {
    if (line.Whole()) {
      out.WriteLine(line.head.substr(0, rule_.KeptLength(line.head)));
    } else {
      in.CopyLineBytes(line, 0, KeptLengthOfLongLine(in, line, rule_, scratch_), out);
      out.WriteLine("");
    }
    return true;
  }

  // A block of plain lines goes out in as few writes as it can: lines that lose nothing are
  // copied together with the kept part of the next line that does, and a line end with the
  // lines after it.
  bool Plain(std::string_view lines, TextWriter& out) {
    const char* run = lines.data();
    ForEachPlainLine(lines, [&](std::string_view line, std::string_view) {
      const std::size_t kept =
          rule_.KeptLength(line, static_cast<std::size_t>(line.data() - lines.data()));
      if (kept != line.size()) {
        gathered_.Write({run, static_cast<std::size_t>(line.data() + kept - run)}, out);
        run = line.data() + line.size();
      }
    });
    gathered_.Write({run, static_cast<std::size_t>(lines.data() + lines.size() - run)}, out);
    gathered_.Flush(out);
    return true;
  }

 private:
  const TrimRule& rule_;
  std::string scratch_;
  GatheredWrites gathered_;
};

}  // namespace

Place RunTrim(Program& p) {
  Cls(p);
  PrintLineAt(p, 4, 19, "TRIM characters from Right Side of Records");
  PrintLineAt(p, 7, 28, "Enter File Name of Source");
  FrameBox(p, 8, 60, 1, 1);
  const std::string source = QuotedEntry(p, 9, 12, 58);
  if (source.empty()) return Place::kUtilitiesMenu;
  OpenAndCloseTest(p, Statement::kTrimOpenSource, source);

  std::string output;
  for (;;) {
    PrintLineAt(p, 12, 24, "Enter File Name for Output : ");
    FrameBox(p, 13, 60, 1, 1);
    output = QuotedEntry(p, 14, 12, 58);
    if (output.empty()) return Place::kTrim;
    if (!ExistenceProbe(p, Statement::kTrimProbe, output)) break;
    BeepNotice(p, 20);
    BlankField(p, {14, 12, 60});
  }

  std::optional<TrimRule> rule;
  for (;;) {
    PrintLineAt(p, 17, 12, "Trim what character ?");
    const std::string entry = QuotedEntry(p, 17, 40, 4);
    if (entry.empty()) return Place::kTrim;
    rule = TrimRuleOf(entry);
    if (rule) break;
    // A code that cannot be a character is asked for again; the old entry's quotes go first.
    ErrorBeep(p);
    BlankField(p, {17, 40, 6});
  }

  LinePass(p.fs, {source, Statement::kTrimOpenSource, Statement::kTrimReadLine},
           {output, Statement::kTrimOpenOutput, Statement::kTrimWriteOutput,
            Statement::kTrimCloseOutput},
           TrimTransform(*rule));
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
