// Feeds arbitrary text to the number reader and the numeric entry's reply check.
//
// Neither may crash, hang or read outside the text; both must give a finite value, the reply
// check must agree with the reader wherever it accepts a reply, and the value read must print
// and round without trouble.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double read = feldor::ReadNumber(text);
  if (!std::isfinite(read)) std::abort();

  double reply = 0;
  if (feldor::ParseNumberReply(text, reply)) {
    if (!std::isfinite(reply)) std::abort();
    // A reply that is a number is the number the text starts with.
    if (reply != read) std::abort();
  }

  for (auto precision : {feldor::Precision::kSingle, feldor::Precision::kDouble}) {
    std::string shown = feldor::NumberText(read, precision);
    if (shown.empty() || (shown[0] != ' ' && shown[0] != '-')) std::abort();
    // What is shown reads back as the value it shows, within the precision shown.
    double back = feldor::ReadNumber(shown);
    double tolerance = precision == feldor::Precision::kSingle ? 1e-6 : 1e-15;
    double expected = precision == feldor::Precision::kSingle
                          ? static_cast<double>(static_cast<float>(read))
                          : read;
    if (std::isfinite(expected) &&
        std::fabs(back - expected) > tolerance * std::fabs(expected) + 1e-300) {
      std::abort();
    }
  }
  (void)feldor::RoundHalfEven(read);
  return 0;
}
