// The checks of a scripted-session case: the expected screen rows and the expected files.
//
// A `screen` file holds lines "R:C:text" (the text, in UTF-8 glyphs, stands at row R from
// column C) or "R|" and a whole row of 80 glyphs; blank lines and lines starting with "#" are
// ignored. CheckScreen compares them with a snapshot and CompareFiles compares a directory with
// the expected one, byte for byte and name for name. Both return an empty text when everything
// matches, else a report meant to be read by a person. The session runner uses them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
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

// Reads a screen file; false with a message naming the line when a line makes no sense.
inline bool ParseScreenExpectations(std::string_view file,
                                    std::vector<ScreenExpectation>& expectations,
                                    std::string& error) {
  expectations.clear();
  int line_number = 0;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) end = file.size();
    std::string_view line = file.substr(start, end - start);
    start = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    auto bad = [&](const std::string& why) {
      error = "screen line " + std::to_string(line_number) + ": " + why + ": " +
              std::string(line);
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
  }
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
    report += "screen line " + std::to_string(e.line) + ", row " + std::to_string(e.row) +
              " col " + std::to_string(e.col) + ": first difference at col " +
              std::to_string(e.col + static_cast<int>(first)) + "\n";
    report += "  expected: \"" + EncodeUtf8(e.text) + "\"\n";
    report += "  actual:   \"" + EncodeUtf8(actual) + "\"\n";
    report += "             " + std::string(first, ' ') + "^\n";
  }
  if (!report.empty()) {
    report += "final screen (cursor " + std::to_string(snap.cursor_row) + "," +
              std::to_string(snap.cursor_col) + (snap.cursor_on ? " on" : " off") +
              ", tones " + snap.tones + "):\n" + snap.Picture();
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
                       std::to_string(actual.size()) + " bytes in " +
                       std::to_string(got.size()) + " lines; first difference at byte " +
                       std::to_string(offset) + ", line " + std::to_string(first + 1) + "\n";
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

}  // namespace feldor::support
