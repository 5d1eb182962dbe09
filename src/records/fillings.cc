// Fillings of the vertical cut: what is written between its sections ("just like making a
// sandwich"), the example of the last section and the go-ahead before the cutting starts.
#include "records/fillings.h"

#include <cstdint>

#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/routines.h"

namespace feldor {

namespace {

// The longest text the program builds from a count.
constexpr std::int64_t kLongestText = 32767;

// "Filling" for two sections, "Fillings" for any other count.
std::string_view FillingWord(int sections) { return sections == 2 ? "Filling" : "Fillings"; }

// The last section drawn in Z letters, then the go-ahead.
Step ExampleAndConfirmation(Program& p, const SectionTable& table) {
  PrintLine(p, "");
  PrintLine(p, "");
  PrintLine(p, "An example of a Section & Filling:");
  PrintLine(p, "");
  PrintLine(p, "");
  const Section& last = table.last();
  const std::int64_t width = RoundHalfEven(static_cast<double>(last.to - last.from + 1.0f));
  if (width < 0 || width > kLongestText) {
    Fail(Statement::kFillingExample, errors::kIllegalFunctionCall);
  }
  // The filling after the last section is always empty, so the example ends with the section.
  PrintLine(p, std::string(static_cast<std::size_t>(width), 'Z'));
  PrintLine(p, "");
  Print(p, "Is this what you want (Y/n)? ");
  const std::string reply = LineEntry(p);
  return reply == "n" || reply == "N" ? Step::kRestart : Step::kGoOn;
}

}  // namespace

std::optional<std::string> FillingFromEntry(std::string_view typed) {
  const std::size_t comma = typed.find(',');
  if (typed.empty() || typed.front() != '(' || typed.back() != ')' ||
      comma == std::string_view::npos) {
    return std::string(typed);
  }
  // The reading of each number stops at the comma or the bracket after it.
  const std::int64_t count = RoundHalfEven(static_cast<double>(SingleNumber(typed.substr(1))));
  const std::int64_t code =
      RoundHalfEven(static_cast<double>(SingleNumber(typed.substr(comma + 1))));
  if (count < 0 || count > kLongestText || code < 0 || code > 255) return std::nullopt;
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

Step AskFillings(Program& p, SectionTable& table) {
  const int n = table.count;
  if (n >= 2) {
    Cls(p);
    Print(p, "Next, you must decide what");
    Print(p, PrintedNumber(n - 1));
    Print(p, "\"");
    Print(p, FillingWord(n));
    Print(p, "\"");
    PrintLine(p, " (if any at all) will be placed between");
    Print(p, "the");
    Print(p, PrintedNumber(n));
    PrintLine(p, "Sections that you have just defined. (just like making a sandwich)");
    PrintLine(p, "Example: If you want Filling #1 to be 10 stars, then enter **********");
    PrintLine(p, "");
    PrintLine(p, "");
    for (int i = 1; i < n; ++i) {
      Section& s = table.sections[static_cast<std::size_t>(i - 1)];
      Print(p, "  FILLING#" + PrintedNumber(i) + ", after byte " + s.to_text + " is ");
      std::optional<std::string> filling = FillingFromEntry(LineEntry(p));
      if (!filling) Fail(Statement::kFillingBuild, errors::kIllegalFunctionCall);
      s.filling = std::move(*filling);
    }
  }
  return ExampleAndConfirmation(p, table);
}

}  // namespace feldor
