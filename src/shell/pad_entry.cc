/*
 * Reads an entry as a code from 0 to 255, its length deciding how.
 */
#include "shell/pad_entry.h"

#include <string>

#include "shell/numbers.h"

namespace feldor {

std::optional<int> PadEntryCode(std::string_view entry) {
  double value = 0;
  switch (entry.size()) {
    // Without the cast, a byte above 127 would come out negative where char is signed.
    case 1: return static_cast<unsigned char>(entry[0]);
    // "41" becomes "&H41" and gives 65.
    case 2: value = ReadNumber("&H" + std::string(entry)); break;
    case 3: value = ReadNumber(entry); break;
    default: return std::nullopt;
  }
  const std::int64_t code = RoundHalfEven(value);
  if (code < 0 || code > 255) return std::nullopt;
  return static_cast<int>(code);
}

}  // namespace feldor
