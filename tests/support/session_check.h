// The checks of a scripted-session case: the expected screen rows, tones, cursor, colours and
// files.
//
// A `screen` file holds lines "R:C:text" (the text, in UTF-8 glyphs, stands at row R from
// column C) or "R|" and a whole row of 80 glyphs; blank lines and lines starting with "#" are
// ignored. A `tones` file holds the tones list of the final snapshot's header ("-" for none,
// else "F/T,F/T,..."), a `cursor` file its cursor ("R,C on" or "R,C off"), and a `colours`
// file lines "R:C:LEN:FG,BG" (LEN cells from row R, column C have foreground FG, 0-31 with
// 16 and up blinking, on background BG, 0-7). CheckScreen, CheckTones, CheckCursor and
// CheckColours compare them with the final screen, and CompareFiles compares a directory with
// the expected one, byte for byte and name for name. Each returns an empty text when
// everything matches, else a report meant to be read by a person; each parser returns false
// with a message naming the line when the file makes no sense. The session runner uses them.
//
// A case of plain CR LF text (IsPlainCrLfText) is also played with the Unix line ends: its
// files are given LF ends (ToLfEnds) and its `unix` file (ParseUnixFile) gives the screen
// fields that differ then, or the reason the case is played in the PC mode only; MergeScreens
// lays those fields over the screen the PC mode expects.
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor::support {

struct ScreenExpectation {
  int line = 0;  // in the screen file, for messages
  int row = 0;
  int col = 0;
  std::u32string text;
};

namespace internal {

// Hands each line of a small file to visit(line_number, line), from 1, without its line end
// (a carriage return before it is ignored too); false as soon as visit says false.
template <class Visit>
bool ForEachFileLine(std::string_view file, Visit&& visit) {
  int line_number = 0;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(++line_number, line)) return false;
  }
  return true;
}

}  // namespace internal

// Reads a screen file; false with a message naming the line when a line makes no sense.
inline bool ParseScreenExpectations(std::string_view file,
                                    std::vector<ScreenExpectation>& expectations,
                                    std::string& error) {
  expectations.clear();
  const bool read = internal::ForEachFileLine(file, [&](int line_number, std::string_view line) {
    if (line.empty() || line[0] == '#') return true;
    auto bad = [&](const std::string& why) {
      error = "screen line " + std::to_string(line_number) + ": " + why + ": " + std::string(line);
      return false;
    };
    std::size_t i = 0;
    int row = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i < 3) {
      row = row * 10 + (line[i] - '0');
      ++i;
    }
    if (i == 0 || row < 1 || row > 25) return bad("the row must be 1 to 25");
    ScreenExpectation e;
    e.line = line_number;
    e.row = row;
    if (i < line.size() && line[i] == '|') {
      e.col = 1;
      e.text = DecodeUtf8(line.substr(i + 1));
      if (e.text.size() != 80) {
        return bad("a whole row must be 80 glyphs, not " + std::to_string(e.text.size()));
      }
    } else if (i < line.size() && line[i] == ':') {
      std::size_t j = i + 1;
      int col = 0;
      while (j < line.size() && line[j] >= '0' && line[j] <= '9' && j < i + 4) {
        col = col * 10 + (line[j] - '0');
        ++j;
      }
      if (j == i + 1 || j >= line.size() || line[j] != ':' || col < 1 || col > 80) {
        return bad("expected R:C:text with the column 1 to 80");
      }
      e.col = col;
      e.text = DecodeUtf8(line.substr(j + 1));
      if (e.text.empty()) return bad("no text to look for");
      if (e.col - 1 + static_cast<int>(e.text.size()) > 80) {
        return bad("the text runs past column 80");
      }
    } else {
      return bad("expected R:C:text or R|row");
    }
    expectations.push_back(std::move(e));
    return true;
  });
  if (!read) return false;
  return true;
}

// Empty when every expectation holds on the snapshot, else what differs and the whole screen.
inline std::string CheckScreen(const std::vector<ScreenExpectation>& expectations,
                               const Snapshot& snap) {
  std::string report;
  for (const ScreenExpectation& e : expectations) {
    std::u32string row = DecodeUtf8(snap.Row(e.row));
    std::u32string actual = row.substr(static_cast<std::size_t>(e.col - 1), e.text.size());
    if (actual == e.text) continue;
    std::size_t first = 0;
    while (first < actual.size() && actual[first] == e.text[first]) ++first;
    report += "screen line " + std::to_string(e.line) + ", row " + std::to_string(e.row) + " col " +
              std::to_string(e.col) + ": first difference at col " +
              std::to_string(e.col + static_cast<int>(first)) + "\n";
    report += "  expected: \"" + EncodeUtf8(e.text) + "\"\n";
    report += "  actual:   \"" + EncodeUtf8(actual) + "\"\n";
    report += "             " + std::string(first, ' ') + "^\n";
  }
  if (!report.empty()) {
    report += "final screen (cursor " + std::to_string(snap.cursor_row) + "," +
              std::to_string(snap.cursor_col) + (snap.cursor_on ? " on" : " off") + ", tones " +
              snap.tones + "):\n" + snap.Picture();
  }
  return report;
}

// A byte string shown on one line: printable ASCII as it is, everything else as \xHH.
inline std::string ShownBytes(std::string_view bytes, std::size_t longest = 120) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < longest; ++i) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c < 127 && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, c == '\\' ? "\\\\" : "\\x%02X", c);
      out += hex;
    }
  }
  if (bytes.size() > longest) out += "...";
  return out;
}

// Empty when the bytes match, else where they part: the first differing line (lines end after
// each LF) with a line of context either side, and the sizes.
inline std::string DescribeDifference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return {};
  auto lines = [](std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      end = end == std::string_view::npos ? text.size() : end + 1;
      out.push_back(text.substr(start, end - start));
      start = end;
    }
    return out;
  };
  std::vector<std::string_view> want = lines(expected);
  std::vector<std::string_view> got = lines(actual);
  std::size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  std::size_t offset = 0;
  while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) {
    ++offset;
  }
  std::string report = "expected " + std::to_string(expected.size()) + " bytes in " +
                       std::to_string(want.size()) + " lines, got " +
                       std::to_string(actual.size()) + " bytes in " + std::to_string(got.size()) +
                       " lines; first difference at byte " + std::to_string(offset) + ", line " +
                       std::to_string(first + 1) + "\n";
  std::size_t from = first == 0 ? 0 : first - 1;
  for (std::size_t i = from; i <= first + 1; ++i) {
    bool has_want = i < want.size();
    bool has_got = i < got.size();
    if (!has_want && !has_got) break;
    std::string number = std::to_string(i + 1);
    if (has_want && has_got && want[i] == got[i]) {
      report += "  " + number + "   " + ShownBytes(want[i]) + "\n";
      continue;
    }
    report += "  " + number + " - " + (has_want ? ShownBytes(want[i]) : "(no line)") + "\n";
    report += "  " + number + " + " + (has_got ? ShownBytes(got[i]) : "(no line)") + "\n";
  }
  return report;
}

// Empty when `actual_dir` holds exactly the files of `expected_dir` with the same bytes, else
// the missing, unexpected and differing files.
inline std::string CompareFiles(const std::string& expected_dir, const std::string& actual_dir) {
  std::vector<std::string> want = ListFiles(expected_dir);
  std::vector<std::string> got = ListFiles(actual_dir);
  std::set<std::string> got_set(got.begin(), got.end());
  std::set<std::string> want_set(want.begin(), want.end());
  std::string report;
  for (const std::string& name : want) {
    if (!got_set.count(name)) report += "missing file: " + name + "\n";
  }
  for (const std::string& name : got) {
    if (!want_set.count(name)) {
      std::string bytes = ReadFile(actual_dir + "/" + name);
      report += "unexpected file: " + name + " (" + std::to_string(bytes.size()) +
                " bytes: " + ShownBytes(bytes, 60) + ")\n";
    }
  }
  for (const std::string& name : want) {
    if (!got_set.count(name)) continue;
    std::string difference =
        DescribeDifference(ReadFile(expected_dir + "/" + name), ReadFile(actual_dir + "/" + name));
    if (!difference.empty()) report += "file " + name + " differs: " + difference;
  }
  return report;
}

// ---- The Unix line ends ----

// True when `bytes` is empty or is text whose line ends are all CR LF: no CR without a LF
// after it, no LF without a CR before it, no NUL and no code 26. Such a file means the same
// with LF ends in the Unix mode; any other file is played as it stands, in the PC mode only.
inline bool IsPlainCrLfText(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '\0' || c == '\x1A') return false;
    if (c == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

// The text with every CR LF made a LF.
inline std::string ToLfEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out.push_back(bytes[i]);
  }
  return out;
}

// What a case's `unix` file says: the screen fields of the Unix run, or a reason to play the
// case in the PC mode only ("once: REASON").
struct UnixFile {
  std::vector<ScreenExpectation> screen;
  std::string once;  // the reason, when the case is played once
};

// Reads a `unix` file: screen lines as in a `screen` file, or one line "once: REASON" alone.
inline bool ParseUnixFile(std::string_view file, UnixFile& unix_file, std::string& error) {
  unix_file = {};
  std::string screen_lines;
  const bool read = internal::ForEachFileLine(file, [&](int line_number, std::string_view line) {
    if (line.starts_with("once:")) {
      std::string_view reason = line.substr(5);
      while (!reason.empty() && reason.front() == ' ') reason.remove_prefix(1);
      if (reason.empty()) {
        error = "unix line " + std::to_string(line_number) + ": \"once:\" needs its reason";
        return false;
      }
      unix_file.once = std::string(reason);
      screen_lines += "#\n";  // keeps the numbers of the lines after it
    } else {
      screen_lines += std::string(line) + "\n";
    }
    return true;
  });
  if (!read) return false;
  if (!ParseScreenExpectations(screen_lines, unix_file.screen, error)) {
    error = "unix file, " + error;
    return false;
  }
  if (!unix_file.once.empty() && !unix_file.screen.empty()) {
    error = "unix file: a case played once has no Unix screen fields";
    return false;
  }
  if (unix_file.once.empty() && unix_file.screen.empty()) {
    error = "unix file: neither screen fields nor \"once: REASON\"";
    return false;
  }
  return true;
}

// The screen of the Unix run: the `screen` fields with the `unix` fields laid over them (where
// a `unix` field shares columns of a row with a `screen` field, those columns expect the
// `unix` glyphs, and the rest of the `screen` field stays as it is), then the `unix` fields.
inline std::vector<ScreenExpectation> MergeScreens(std::vector<ScreenExpectation> pc,
                                                   const std::vector<ScreenExpectation>& unix) {
  for (ScreenExpectation& e : pc) {
    for (const ScreenExpectation& u : unix) {
      if (u.row != e.row) continue;
      for (std::size_t i = 0; i < u.text.size(); ++i) {
        int col = u.col + static_cast<int>(i);
        if (col >= e.col && col < e.col + static_cast<int>(e.text.size())) {
          e.text[static_cast<std::size_t>(col - e.col)] = u.text[i];
        }
      }
    }
  }
  pc.insert(pc.end(), unix.begin(), unix.end());
  return pc;
}

// ---- Tones and cursor of the final snapshot ----

namespace internal {

// The lines of a small file that say something: blank lines and "#" comments are dropped,
// and a carriage return before a line end is ignored.
inline std::vector<std::string> MeaningfulLines(std::string_view file) {
  std::vector<std::string> lines;
  ForEachFileLine(file, [&lines](int, std::string_view line) {
    if (!line.empty() && line[0] != '#') lines.emplace_back(line);
    return true;
  });
  return lines;
}

// Reads the digits at `i` into `value`; false when there are none or more than `most`.
inline bool ReadDigits(std::string_view text, std::size_t& i, int& value, std::size_t most) {
  std::size_t from = i;
  value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - from < most) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  return i > from && (i >= text.size() || text[i] < '0' || text[i] > '9');
}

}  // namespace internal

// Reads a tones file: one line, "-" or tones "F/T" joined by ",", as the snapshot header
// writes them.
inline bool ParseTones(std::string_view file, std::string& tones, std::string& error) {
  std::vector<std::string> lines = internal::MeaningfulLines(file);
  if (lines.size() != 1) {
    error =
        "tones: expected one line (\"-\" or F/T,F/T,...), found " + std::to_string(lines.size());
    return false;
  }
  const std::string& line = lines[0];
  bool ok = line == "-";
  if (!ok) {
    std::size_t i = 0;
    ok = true;
    while (ok) {
      int frequency = 0;
      int ticks = 0;
      ok = internal::ReadDigits(line, i, frequency, 5) && i < line.size() && line[i] == '/';
      if (!ok) break;
      ++i;
      ok = internal::ReadDigits(line, i, ticks, 3);
      if (!ok || i == line.size()) break;
      ok = line[i] == ',';
      ++i;
    }
  }
  if (!ok) {
    error = "tones: not \"-\" nor a list of F/T joined by \",\": " + line;
    return false;
  }
  tones = line;
  return true;
}

inline std::string CheckTones(const std::string& expected, const Snapshot& snap) {
  if (snap.tones == expected) return {};
  return "tones: expected " + expected + ", the final snapshot has " + snap.tones +
         " (tones sounded since the snapshot before it)\n";
}

struct CursorExpectation {
  int row = 0;
  int col = 0;
  bool on = false;
};

// Reads a cursor file: one line "R,C on" or "R,C off".
inline bool ParseCursor(std::string_view file, CursorExpectation& cursor, std::string& error) {
  std::vector<std::string> lines = internal::MeaningfulLines(file);
  std::string line = lines.size() == 1 ? lines[0] : std::string();
  std::size_t i = 0;
  bool ok = lines.size() == 1 && internal::ReadDigits(line, i, cursor.row, 2) && i < line.size() &&
            line[i] == ',';
  if (ok) {
    ++i;
    ok = internal::ReadDigits(line, i, cursor.col, 2);
  }
  std::string_view rest = ok ? std::string_view(line).substr(i) : std::string_view();
  ok = ok && (rest == " on" || rest == " off") && cursor.row >= 1 && cursor.row <= 25 &&
       cursor.col >= 1 && cursor.col <= 80;
  if (!ok) {
    error = "cursor: expected one line \"R,C on\" or \"R,C off\" on the screen, found: " +
            (lines.size() == 1 ? line : std::to_string(lines.size()) + " lines");
    return false;
  }
  cursor.on = rest == " on";
  return true;
}

inline std::string CheckCursor(const CursorExpectation& expected, const Snapshot& snap) {
  if (snap.cursor_row == expected.row && snap.cursor_col == expected.col &&
      snap.cursor_on == expected.on) {
    return {};
  }
  auto shown = [](int row, int col, bool on) {
    return std::to_string(row) + "," + std::to_string(col) + (on ? " on" : " off");
  };
  return "cursor: expected " + shown(expected.row, expected.col, expected.on) +
         ", the final snapshot has " + shown(snap.cursor_row, snap.cursor_col, snap.cursor_on) +
         "\n";
}

// ---- Colours of chosen cells ----

struct CellColour {
  int fg = 0;  // 0-31, 16 and up blinking
  int bg = 0;  // 0-7
  bool operator==(const CellColour&) const = default;
};

// The colours of all 25 x 80 cells, row by row.
using ColourGrid = std::array<CellColour, 25 * 80>;

inline const CellColour& ColourAt(const ColourGrid& grid, int row, int col) {
  return grid[static_cast<std::size_t>((row - 1) * 80 + (col - 1))];
}

struct ColourExpectation {
  int line = 0;  // in the colours file, for messages
  int row = 0;
  int col = 0;
  int length = 0;
  CellColour colour;
};

// Reads a colours file: lines "R:C:LEN:FG,BG"; blank lines and "#" comments are ignored.
inline bool ParseColourExpectations(std::string_view file,
                                    std::vector<ColourExpectation>& expectations,
                                    std::string& error) {
  expectations.clear();
  const bool read = internal::ForEachFileLine(file, [&](int line_number, std::string_view line) {
    if (line.empty() || line[0] == '#') return true;
    ColourExpectation e;
    e.line = line_number;
    std::size_t i = 0;
    auto number_then = [&](int& value, std::size_t most, char after) {
      if (!internal::ReadDigits(line, i, value, most)) return false;
      if (after == '\0') return i == line.size();
      if (i >= line.size() || line[i] != after) return false;
      ++i;
      return true;
    };
    bool ok = number_then(e.row, 2, ':') && number_then(e.col, 2, ':') &&
              number_then(e.length, 2, ':') && number_then(e.colour.fg, 2, ',') &&
              number_then(e.colour.bg, 1, '\0');
    std::string why;
    if (!ok) {
      why = "expected R:C:LEN:FG,BG";
    } else if (e.row < 1 || e.row > 25 || e.col < 1 || e.col > 80) {
      why = "the cell is off the screen";
    } else if (e.length < 1 || e.col - 1 + e.length > 80) {
      why = "the length must be 1 or more and stay within the row";
    } else if (e.colour.fg > 31 || e.colour.bg > 7) {
      why = "the foreground must be 0 to 31 and the background 0 to 7";
    }
    if (!why.empty()) {
      error = "colours line " + std::to_string(line_number) + ": " + why + ": " + std::string(line);
      return false;
    }
    expectations.push_back(e);
    return true;
  });
  if (!read) return false;
  return true;
}

// The colours of a row as runs, "1-19 15,1; 20 31,1; 21-80 15,1", for failure messages.
inline std::string DescribeRowColours(const ColourGrid& grid, int row) {
  std::string out;
  int from = 1;
  for (int col = 2; col <= 81; ++col) {
    if (col <= 80 && ColourAt(grid, row, col) == ColourAt(grid, row, from)) continue;
    const CellColour& c = ColourAt(grid, row, from);
    if (!out.empty()) out += "; ";
    out += std::to_string(from) + (col - 1 > from ? "-" + std::to_string(col - 1) : "") + " " +
           std::to_string(c.fg) + "," + std::to_string(c.bg);
    from = col;
  }
  return out;
}

// Empty when every expected span has its colours, else each span that differs with the first
// cell that does and the colours of that row as runs.
inline std::string CheckColours(const std::vector<ColourExpectation>& expectations,
                                const ColourGrid& grid) {
  std::string report;
  for (const ColourExpectation& e : expectations) {
    for (int col = e.col; col < e.col + e.length; ++col) {
      const CellColour& got = ColourAt(grid, e.row, col);
      if (got == e.colour) continue;
      report += "colours line " + std::to_string(e.line) + ", row " + std::to_string(e.row) +
                " cols " + std::to_string(e.col) + "-" + std::to_string(e.col + e.length - 1) +
                ": expected " + std::to_string(e.colour.fg) + "," + std::to_string(e.colour.bg) +
                ", col " + std::to_string(col) + " is " + std::to_string(got.fg) + "," +
                std::to_string(got.bg) + "\n  row " + std::to_string(e.row) + ": " +
                DescribeRowColours(grid, e.row) + "\n";
      break;
    }
  }
  return report;
}

}  // namespace feldor::support
