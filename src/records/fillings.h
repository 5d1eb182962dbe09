// The fillings of a vertical cut: the text written after each section, the (count,code)
// notation that asks for a run of one repeated character, and the screens that ask for the
// fillings, show an example of the last section and ask for the go-ahead.
//
// FillingFromEntry is the pure notation rule: a typed filling that starts with "(", ends with
// ")" and holds a comma is a repeat request, the count read after the "(" and the character
// code after the first comma (a number may be "&H" hexadecimal), both rounded half to even;
// anything else is the filling exactly as typed. AskFillings runs the screens for the
// vertical cut (vertical_cut.cc), its only caller.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/vertical_cut.h"
#include "shell/program.h"

namespace feldor {

// The filling an entry makes, or nothing when a repeat request cannot be built (a count
// outside 0 to 32767 or a code outside 0 to 255).
std::optional<std::string> FillingFromEntry(std::string_view typed);

// With two or more sections, asks the fillings after sections 1 to N - 1 on a screen of their
// own; then shows the example of the last section (for one section below the output name
// prompt of the section screen) and asks "Is this what you want (Y/n)? ". kRestart when the
// answer is "n" or "N", else kGoOn. A filling or an example that cannot be built goes to the
// error trap.
Step AskFillings(Program& p, SectionTable& table);

}  // namespace feldor
