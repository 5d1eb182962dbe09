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

#include <cstdint>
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
  bool Fits(std::int64_t length) const { return static_cast<double>(length) >= field_end_; }
  // True when the field (`width` bytes) lies in the range.
  bool Passes(std::string_view field) const;

 private:
  std::string start_;
  std::string end_;
  double start_value_;
  double end_value_;
  bool numeric_;
  std::int64_t offset_;
  std::int64_t width_;
  double field_end_;
};

// The number read from a text as single precision holds it; beyond its range, its largest
// value of that sign.
float SingleNumber(std::string_view text);

// True when the output's name makes the filter copy a header block first: its last four
// characters are exactly ".EPI" or ".epi".
bool HeaderMode(std::string_view output_name);

// For the first line of the source, in header mode: the number of further lines the header
// block copies (the whole part of the number read from the line; 0 when it is below 1), or -1
// when that number is not above 0 and the first line is filtered like the others.
std::int64_t HeaderLines(std::string_view first_line);

}  // namespace feldor
