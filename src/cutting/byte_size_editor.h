// ByteSizeEditor: the arrow-key editor of one byte count on the binary cut's screens.
//
// The value is shown at (row, col) and changed with the keys until Enter or Esc: Up and Down
// step by `step`, Right doubles, Left halves, Home jumps to the maximum and End to the
// minimum; a step past either bound stops at the bound with a 999 Hz beep. Below row 3 the
// row also shows how many bytes would remain if the value were accepted. The value always
// stays between the minimum and the maximum; when the maximum is below the minimum (less
// than one cluster left) the maximum is the only value there is. BinaryCut calls it for the
// cluster size and for each file's length.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/program.h"

namespace feldor {

struct ByteSizeBounds {
  std::int64_t step = 1;
  std::int64_t minimum = 1;
  std::int64_t maximum = 1;  // lowered by the accepted value on Enter
};

// Returns the accepted value, or nothing when Esc was pressed (then `bounds` is unchanged).
std::optional<std::int64_t> ByteSizeEditor(Program& p, int row, int col, std::int64_t value,
                                           ByteSizeBounds& bounds);

}  // namespace feldor
