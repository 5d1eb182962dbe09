// Extraction of program listings, utilities key E (RunExtractLines in shell/places.h): the
// pass that writes each run of taken lines to a numbered file of its own. Only
// extract_lines.cc and its test use it.
#pragma once

#include <cstddef>
#include <string>

#include "shell/program.h"
#include "text/text_file.h"

namespace feldor {

inline constexpr double kHighestListingLine = 65000;

// The line numbers to keep, compared as the numbers they read as, fractions and all; without
// one given, any rising numbers.
struct ListingRange {
  bool given = false;
  double start = 0;
  double end = kHighestListingLine;
};

// Writes each listing of `source` to a new file named `base` followed by 1, 2, 3 ..., reading
// through a buffer of `buffer` bytes (tests make it small). Stops at a name that is taken,
// after its notice.
void ExtractListings(Program& p, const std::string& source, const std::string& base,
                     const ListingRange& range, std::size_t buffer = TextReader::kDefaultBuffer);

}  // namespace feldor
