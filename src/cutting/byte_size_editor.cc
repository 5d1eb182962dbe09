/*
 * Runs the key loop that changes one byte count and draws it after each key. ByteSizeEditor first
 * brings the proposed value between the bounds, then repeats Show, wait and change until Enter or
 * Esc. Only Enter writes to the caller's bounds, so a next call with the same bounds is limited to
 * the bytes still left.
 */
#include "cutting/byte_size_editor.h"

#include <algorithm>
#include <string>

#include "shell/numbers.h"
#include "shell/routines.h"

namespace feldor {

namespace {

void BoundBeep(Program& p) { Tone(p, 999, 1); }

void Show(Program& p, int row, int col, std::int64_t value, std::int64_t maximum) {
  CursorOff(p);
  // The six blanks wipe digits left by a longer number, as when 1024 becomes 1.
  PrintLineAt(p, row, col, PrintedWhole(value) + std::string(6, ' '));
  if (row <= 3) return;
  // Long numbers push the words to the right instead of being written over.
  const std::string rest = WholeText(maximum - value);
  const int with_col = std::max(col + 8, col + static_cast<int>(WholeText(value).size()));
  const int words_col = std::max(col + 25, with_col + 5 + static_cast<int>(rest.size()) + 1);
  // The blanks at the end can run over the words, so the words are printed after this.
  PrintLineAt(p, row, with_col, ",with" + rest + " " + std::string(10, ' '));
  PrintLineAt(p, row, words_col, "bytes remaining.");
}

}  // namespace

std::optional<std::int64_t> ByteSizeEditor(Program& p, int row, int col, std::int64_t value,
                                           ByteSizeBounds& bounds) {
  const std::int64_t step = bounds.step;
  const std::int64_t maximum = bounds.maximum;
  // With less than one cluster left the minimum lies above the maximum; the bytes that are
  // left are then the only length there is.
  const std::int64_t minimum = std::min(bounds.minimum, maximum);
  value = std::clamp(value, minimum, maximum);
  for (;;) {
    Show(p, row, col, value, maximum);
    Key key = p.console.WaitKey();
    // Keeps the last key in the program's state, whichever key it was.
    p.KeyCode = key;
    if (key.size() == 1 && key[0] == keys::kEnter) {
      CursorOn(p);
      bounds.maximum = maximum - value;
      return value;
    }
    if (key.size() == 1 && key[0] == keys::kEsc) {
      CursorOn(p);
      return std::nullopt;
    }
    if (keys::IsExtended(key, keys::kScanUp)) {
      value += step;
      if (value > maximum) {
        value = maximum;
        BoundBeep(p);
      }
    } else if (keys::IsExtended(key, keys::kScanDown)) {
      value -= step;
      if (value < minimum) {
        value = minimum;
        BoundBeep(p);
      }
    } else if (keys::IsExtended(key, keys::kScanRight)) {
      // Compares without doubling first, so a huge value cannot overflow. With a maximum of 1024,
      // 512 still doubles without a beep, while 513 stops at 1024 with one.
      if (value > maximum - value) {
        value = maximum;
        BoundBeep(p);
      } else {
        value *= 2;
      }
    } else if (keys::IsExtended(key, keys::kScanLeft)) {
      value /= 2;
      if (value < minimum) {
        value = minimum;
        BoundBeep(p);
      }
    } else if (keys::IsExtended(key, keys::kScanHome)) {
      value = maximum;
    } else if (keys::IsExtended(key, keys::kScanEnd)) {
      value = minimum;
    }
  }
}

}  // namespace feldor
