// SearchReplace, utilities key S: copies a text file into a new file, replacing a word or
// phrase by another text everywhere, or only where it starts at a given byte of a line; a line
// that would grow past the longest line allowed is tagged in the copy. The counts are shown
// at the end.
#include "utilities/search_replace.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/phrase_pass.h"

namespace feldor {

// The setting goes through the number rules as text and is then rounded half to even, so "00512"
// gives 512.
std::int64_t MaxLineLength() { return RoundHalfEven(ReadNumber(kMaxLineLengthSetting)); }

std::string MaxLineLengthNote(std::int64_t max_line_length) {
  if (max_line_length == 512) return "";
  // PrintedWhole brings a blank on each side of the number, so 600 reads "= 600 , Not 512" though
  // no blanks are added here.
  return "Maximum Line Length =" + PrintedWhole(max_line_length) +
         ", Not 512 as in Original FELDOR";
}

// `first` counts from 0 and the position from 1, hence the `- 1`. With a position the line must
// also be longer than it: at position 4, "abcX" (4 bytes) stays as it is while "abcXd" is
// converted.
FirstStep FirstStepFor(const ReplaceRule& rule, std::int64_t length, std::int64_t first) {
  if (rule.position == 0) {
    if (length == 0) return FirstStep::kUnchanged;
  } else if (length <= rule.position || first != rule.position - 1) {
    return FirstStep::kUnchanged;
  }
  // Only the resulting length counts, and exactly the longest is allowed. With 512, 510 + 4 is
  // tagged and 514 - 3 is replaced; a line of 600 bytes is tagged even when the growth is 0.
  if (length + rule.Growth() > rule.max_line_length) return FirstStep::kTagged;
  return FirstStep::kReplace;
}

Conversion ConvertLine(const ReplaceRule& rule, const PhraseFinder& finder, std::string_view line,
                       std::size_t first, std::string& converted) {
  Conversion result;
  switch (FirstStepFor(rule, static_cast<std::int64_t>(line.size()),
                       static_cast<std::int64_t>(first))) {
    case FirstStep::kUnchanged: return result;
    case FirstStep::kTagged: result.tagged = true; return result;
    case FirstStep::kReplace: break;
  }
  // Filled only once a replacement is certain, so callers must look at `replacements` before they
  // use `converted`.
  converted.assign(line);
  for (std::size_t at = first;;) {
    converted.replace(at, rule.search.size(), rule.replacement);
    ++result.replacements;
    if (rule.position != 0) return result;
    // On after the replacement text, which may hold the search text itself.
    const std::size_t from = at + rule.replacement.size();
    // Find counts from the start of the cut view, so `from` is added back. For "aXa" with "a" to
    // "aa", the first step gives "aaXa"; the search from 2 finds 1, so the next replacement is at
    // 3 and gives "aaXaa".
    const std::size_t next = finder.Find(std::string_view(converted).substr(from));
    if (next == std::string_view::npos) return result;
    at = from + next;
    // The length is that of the line as converted so far, so an earlier growth can use up the room
    // for a later one. With a growth of 0 or less this never stops a line that passed the first
    // step.
    if (static_cast<std::int64_t>(converted.size()) + rule.Growth() > rule.max_line_length) {
      result.tagged = true;
      return result;
    }
  }
}

std::string TagLine(std::string_view search, std::string_view replacement) {
  std::string line = "****** all the instances of ";
  line += kQuote;
  line += search;
  line += kQuote;
  line += " did not get converted to ";
  line += kQuote;
  line += replacement;
  line += kQuote;
  line += " in the above line.";
  return line;
}

namespace {

// Every line that can be converted is held whole by the reader: the setting has five digits,
// so such a line is at most 99999 bytes plus the longest search text.
static_assert(TextReader::kDefaultBuffer > 99999 + 99);

constexpr std::string_view kTaggedNotice =
    "All Conversions DID NOT HAPPEN....That Line in File has been TAGGED for you.";

// Prints at (row, col) what of the text fits on the row, with a line end.
void PrintFittingLineAt(Program& p, int row, int col, std::string_view text) {
  // Columns count from 1: on a row of 80, a text at column 20 has 80 + 1 - 20 = 61 places.
  PrintLineAt(p, row, col, text.substr(0, static_cast<std::size_t>(kCols + 1 - col)));
}

// `replacements` counts occurrences and `tagged` counts lines; a line stopped partway adds to
// both.
struct Counts {
  std::int64_t replacements = 0;
  std::int64_t tagged = 0;
};

Counts ConvertFile(Program& p, const std::string& source, const std::string& output,
                   const ReplaceRule& rule) {
  const PhraseFinder finder(rule.search);
  const std::string tag_line = TagLine(rule.search, rule.replacement);
  std::string converted;
  // One buffer serves all the lines, so its room is reused from line to line.
  converted.reserve(1024);
  Counts counts;
  PhrasePass(
      p.fs, {source, Statement::kSearchReplaceOpenSource, Statement::kSearchReplaceRead},
      {output, Statement::kSearchReplaceOpenNew, Statement::kSearchReplaceWrite,
       Statement::kSearchReplaceClose},
      finder, [&](TextReader& in, const TextLine& line, std::int64_t first, TextWriter& out) {
        Conversion c;
        if (line.Whole()) {
          c = ConvertLine(rule, finder, line.head, static_cast<std::size_t>(first), converted);
        } else {
          // Only part of such a line is in memory, so its full length and first occurrence decide.
          // It is too long for kReplace to come up, as the assertion above ensures: it is either
          // tagged or left alone.
          c.tagged = FirstStepFor(rule, line.length, first) == FirstStep::kTagged;
        }
        if (c.replacements > 0) {
          out.WriteLine(converted);
        } else {
          // Goes through the reader because the line may be longer than the part held in
          // `line.head`.
          in.CopyLine(line, out);
        }
        counts.replacements += c.replacements;
        if (c.tagged) {
          ++counts.tagged;
          // The tag speaks of "the above line", so it must follow the line just written, whether
          // that was copied or partly converted.
          out.WriteLine(tag_line);
          // Row 25 never scrolls: the prompts above stay as they were.
          Notice(p, 25, 1, kTaggedNotice,
                 {.tone = {150, 2},
                  .tone_first = true,
                  .line_end = false,
                  .then = NoticeStyle::Then::kNothing});
        }
        return AfterFind::kLookOn;
      });
  return counts;
}

}  // namespace

// A refused answer starts the dialogue again from its first screen; an empty source name or a
// finished copy leads back to the menu.
Place RunSearchReplace(Program& p) {
  for (;;) {
    Cls(p);
    PrintLineAt(p, 3, 18, "Replace one word or phrase with another....");
    const std::string source =
        AskName(p, {.top = 6, .prompt_row = 7, .prompt = "Enter name of Source File: "});
    if (source.empty()) return Place::kUtilitiesMenu;
    if (RefuseBinary(p, source, 16)) continue;
    // The limit of 99 is the longest search text that the assertion on the reader's buffer reckons
    // with; raise them together.
    const std::string search = AskName(p, {.top = 11,
                                           .height = 2,
                                           .prompt_row = 12,
                                           .prompt = "Find WHAT word to Replace: ",
                                           .entry = NameBox::Entry::kQuoted,
                                           .limit = 99});
    if (search.empty()) continue;
    PrintAt(p, 13, 12, "What Byte position in the line, if known : ");
    ReplaceRule rule;
    // The rule holds views, not copies: `search` and `replacement` must live until ConvertFile
    // returns.
    rule.search = search;
    // An empty answer gives 0, which means every occurrence.
    rule.position = CappedWhole(LineEntry(p), 0);
    rule.max_line_length = MaxLineLength();
    if (const std::string note = MaxLineLengthNote(rule.max_line_length); !note.empty()) {
      PrintLineAt(p, 15, 12, note);
    }
    const std::string replacement = AskName(p, {.top = 16,
                                                .prompt_row = 17,
                                                .prompt = "What should we put there? ",
                                                .entry = NameBox::Entry::kQuoted,
                                                .limit = 29});
    rule.replacement = replacement;
    if (replacement.empty()) {
      PrintLineAt(p, 20, 12, kQuote + search + kQuote + " will just be taken out, not replaced.");
    }
    FrameBox(p, 22, 60, 1, 2);
    std::string output;
    // A name already taken is asked for again here, so the earlier answers are kept.
    for (;;) {
      CursorOn(p);
      PrintAt(p, 23, 12, "Enter New FILENAME : ");
      output = LineEntry(p);
      if (output.empty() || !NameIsTaken(p, Statement::kSearchReplaceProbe, output,
                                         {21, 30, "FILE ALREADY EXISTS"}, {23, 36, 34})) {
        break;
      }
    }
    // Giving up at the new name drops all the answers and begins again at the source name.
    if (output.empty()) {
      ErrorBeep(p);
      continue;
    }
    const Counts counts = ConvertFile(p, source, output, rule);
    Cls(p);
    if (counts.tagged > 0) {
      PrintFittingLineAt(p, 12, 20,
                         PrintedWhole(counts.tagged) + "Conversions FAILED and were marked in " +
                             kQuote + output + kQuote);
    }
    if (counts.replacements > 0) {
      PrintFittingLineAt(p, 14, 20,
                         PrintedWhole(counts.replacements) + "Conversions were done for you.");
    }
    PressAnyKey(p);
    return Place::kUtilitiesMenu;
  }
}

}  // namespace feldor
