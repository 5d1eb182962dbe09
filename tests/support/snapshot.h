// Snapshots of the scripted console, read back for tests.
//
// ParseSnapshots reads the stream a scripted session writes: per snapshot one header line
// "=== snap N cursor R,C on|off tones LIST[ pause]" and 25 rows of 80 glyphs in UTF-8. It
// checks the shape strictly (numbering, row count, row width), so a test that reads snapshots
// also checks the format. Rows are addressed by glyph, not by byte: column C is the C-th glyph.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "console/text_chars.h"

namespace feldor::support {

// The virtual clock's start for tests that do not name one (a Monday morning).
inline constexpr const char* kDefaultClock = "2024-05-06 09:05:09";

// Stands for the second column of a character that takes two: a row of the screen is 80 columns
// however its characters are written.
inline constexpr char32_t kWideTail = 0xFFFFFFFF;

// The code points of a UTF-8 text, a character two columns wide followed by kWideTail; a
// malformed byte becomes U+FFFD.
inline std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    char32_t cp = b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    out.push_back(cp);
    if (IsWideChar(cp)) out.push_back(kWideTail);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

inline std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    if (cp != kWideTail) AppendUtf8(out, cp);
  }
  return out;
}

struct Snapshot {
  int number = 0;
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_on = false;
  std::string tones;  // "-" or "F/T,F/T"
  bool pause = false;
  std::vector<std::string> rows;  // 25 rows, UTF-8

  // Row r (1-25), UTF-8.
  const std::string& Row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
  // `length` glyphs from (row, col), UTF-8.
  std::string Text(int row, int col, int length) const {
    std::u32string glyphs = DecodeUtf8(Row(row));
    return EncodeUtf8(std::u32string_view(glyphs).substr(static_cast<std::size_t>(col - 1),
                                                         static_cast<std::size_t>(length)));
  }
  // The whole screen with row numbers, for failure messages.
  std::string Picture() const {
    std::string out = "    |" + std::string(8, ' ') + "10" + std::string(8, ' ') + "20" +
                      std::string(8, ' ') + "30" + std::string(8, ' ') + "40" +
                      std::string(8, ' ') + "50" + std::string(8, ' ') + "60" +
                      std::string(8, ' ') + "70" + std::string(8, ' ') + "80\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::string label = std::to_string(r + 1);
      out += std::string(3 - label.size(), ' ') + label + " |";
      out += rows[r];
      out += "|\n";
    }
    return out;
  }
};

// Reads a snapshot stream; false with a message naming the line when its shape is wrong.
inline bool ParseSnapshots(std::string_view text, std::vector<Snapshot>& snaps,
                           std::string& error) {
  snaps.clear();
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      error = "the snapshot stream does not end with a line end";
      return false;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size();) {
    const std::string& header = lines[i];
    Snapshot s;
    char on_off[4] = {};
    int consumed = 0;
    int got = std::sscanf(header.c_str(), "=== snap %d cursor %d,%d %3s tones %n", &s.number,
                          &s.cursor_row, &s.cursor_col, on_off, &consumed);
    std::string where = "snapshot line " + std::to_string(i + 1) + ": ";
    if (got != 4 || consumed == 0 ||
        (std::string(on_off) != "on" && std::string(on_off) != "off")) {
      error = where + "not a header: " + header;
      return false;
    }
    std::string rest = header.substr(static_cast<std::size_t>(consumed));
    constexpr std::string_view kPause = " pause";
    if (rest.size() > kPause.size() && rest.ends_with(kPause)) {
      s.pause = true;
      rest.resize(rest.size() - kPause.size());
    }
    if (rest.empty() || rest.find(' ') != std::string::npos) {
      error = where + "bad tones list: " + header;
      return false;
    }
    s.tones = rest;
    s.cursor_on = std::string(on_off) == "on";
    if (s.number != static_cast<int>(snaps.size()) + 1) {
      error = where + "snapshot numbered " + std::to_string(s.number) + ", expected " +
              std::to_string(snaps.size() + 1);
      return false;
    }
    if (s.cursor_row < 1 || s.cursor_row > 25 || s.cursor_col < 1 || s.cursor_col > 80) {
      error = where + "cursor off the screen: " + header;
      return false;
    }
    if (i + 25 >= lines.size()) {
      error = where + "fewer than 25 rows follow the header";
      return false;
    }
    for (std::size_t r = 1; r <= 25; ++r) {
      const std::string& row = lines[i + r];
      if (DecodeUtf8(row).size() != 80) {
        error = "snapshot line " + std::to_string(i + r + 1) + ": row " + std::to_string(r) +
                " is " + std::to_string(DecodeUtf8(row).size()) + " glyphs wide, not 80";
        return false;
      }
      s.rows.push_back(row);
    }
    snaps.push_back(std::move(s));
    i += 26;
  }
  return true;
}

}  // namespace feldor::support
