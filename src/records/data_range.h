// The data range filter's tests of a line: whether its field lies in the range, and how long
// the header block is that an output named .EPI copies first.
//
// A range is two texts of one length, the field width. The field is that many bytes from the
// position rounded to a whole number (nearest, halves to even); a line shorter than the
// field's end (width - 1 + position, unrounded) has no field and never passes, and a line that
// is long enough always holds the whole field. In text mode the field passes when it lies
// between the two texts by character code, both included; in numeric mode when the number
// read from it (double precision) lies between the numbers read from the two texts (single
// precision), both included. Pure functions, for the data range filter.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace feldor {

struct DataRange {
  std::string start;  // the bounds as typed, of one length
  std::string end;
  float position = 1;  // the byte position as read, at least 1
  bool numeric = false;
};

// A range made ready for testing many lines.
class RangeTest {
 public:
  explicit RangeTest(const DataRange& range);

  // The field's first byte in the line (0 for the first) and its width.
  std::int64_t offset() const { return offset_; }
  std::int64_t width() const { return width_; }
  // True when a line of `length` bytes holds the field.
  bool Fits(std::int64_t length) const { return length >= shortest_; }
  // True when the field (`width` bytes) lies in the range.
  bool Passes(std::string_view field) const;
  // True when the whole line `text` holds the field and it lies in the range.
  bool LinePasses(std::string_view text) const {
    const auto length = static_cast<std::int64_t>(text.size());
    if (!Fits(length)) return false;
    const char* field = text.data() + offset_;
    // Most fields are short and lie well inside their lines: the line's next eight bytes from
    // the field, taken in one load, give the field as a number.
    if (packed_ && length - offset_ >= 8) {
      std::uint64_t bytes;
      std::memcpy(&bytes, field, 8);
      if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
      bytes >>= shift_;
      return bytes >= start_packed_ && bytes <= end_packed_;
    }
    return Passes(std::string_view(field, static_cast<std::size_t>(width_)));
  }

 private:
  std::string start_;
  std::string end_;
  double start_value_;
  double end_value_;
  bool numeric_;
  std::int64_t offset_;
  std::int64_t width_;
  std::int64_t shortest_;  // the shortest line that reaches the field's end
  bool packed_;            // text bounds of at most 8 bytes, compared as numbers
  int shift_;              // 64 - 8 * width: the bits of eight bytes that are not the field's
  std::uint64_t start_packed_;
  std::uint64_t end_packed_;
};

// True when the output's name makes the filter copy a header block first: its last four
// characters are exactly ".EPI" or ".epi".
bool HeaderMode(std::string_view output_name);

// For the first line of the source, in header mode: the number of further lines the header
// block copies (the whole part of the number read from the line; 0 when it is below 1), or -1
// when that number is not above 0 and the first line is filtered like the others.
std::int64_t HeaderLines(std::string_view first_line);

}  // namespace feldor
