#include "files/plain_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace feldor {
namespace {

struct Line {
  std::string text;
  std::size_t next;  // where the line after it starts, from the block's start
  bool operator==(const Line&) const = default;
};

// The lines PlainLines hands out of `block`, which lies alone in an allocation of its own
// size, so that a read outside it shows under the address sanitizer.
std::vector<Line> LinesOf(const std::string& block) {
  std::unique_ptr<char[]> copy(new char[block.size() + (block.empty() ? 1 : 0)]);
  std::memcpy(copy.get(), block.data(), block.size());
  PlainLines lines({copy.get(), block.size()});
  std::vector<Line> found;
  std::string_view text;
  const char* next = nullptr;
  while (lines.Next(text, next)) {
    found.push_back({std::string(text), static_cast<std::size_t>(next - copy.get())});
  }
  return found;
}

// A block made of the lines with the given lengths, each ended by `line_end`, and the lines
// that are in it.
void Block(const std::vector<std::size_t>& lengths, const std::string& line_end, std::string& block,
           std::vector<Line>& lines) {
  block.clear();
  lines.clear();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::string text(lengths[i], static_cast<char>('a' + i % 26));
    block += text + line_end;
    lines.push_back({text, block.size()});
  }
}

TEST(PlainLines, HandsOutEveryLineWithoutItsLineEnd) {
  const std::vector<std::vector<std::size_t>> shapes = {
      {},
      {0},
      {0, 0, 0},
      {1},
      {61, 0},  // the line end's LF is the 64th byte
      {62},     // its CR is the 64th byte, its LF the 65th
      {63, 63, 63},
      {64, 1, 200, 0},  // lines longer than a block of 64
      {5, 100, 3, 127, 128, 129, 2},
  };
  for (const std::string line_end : {"\r\n", "\n"}) {
    for (const auto& lengths : shapes) {
      std::string block;
      std::vector<Line> expected;
      Block(lengths, line_end, block, expected);
      SCOPED_TRACE(std::to_string(block.size()) + " bytes, line end of " +
                   std::to_string(line_end.size()));
      EXPECT_EQ(LinesOf(block), expected);
    }
  }
  // Many short lines: several line ends in one block of 64, empty lines among them.
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i < 300; ++i) lengths.push_back((i * 7) % 13);
  std::string block;
  std::vector<Line> expected;
  Block(lengths, "\r\n", block, expected);
  EXPECT_EQ(LinesOf(block), expected);
}

}  // namespace
}  // namespace feldor
