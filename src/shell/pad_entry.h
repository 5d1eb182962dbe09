// The PAD entry: how a typed pad or trim character becomes a character code.
//
// One character stands for itself; two characters are a hexadecimal code (read as "&H" and
// the two, so two that are not hexadecimal digits give 0); three characters are a decimal
// code (032 is 32). The value is rounded to a whole number, ties to even. An entry of four or
// more characters, or one whose code lies outside 0 to 255, is refused. A pure function, for
// the pad tool and the trim tool.
#pragma once

#include <optional>
#include <string_view>

namespace feldor {

// The character code of an entry, or nothing when it is refused. The empty entry is refused;
// callers that read it as a space say so themselves.
std::optional<int> PadEntryCode(std::string_view entry);

}  // namespace feldor
