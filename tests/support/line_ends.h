// Tests that run once with each of the program's line ends.
//
// A test of EachLineEnds runs with the PC's line ends and again with Unix's: the fixture sets
// them before the test and puts the PC's back afterwards, so that no other test sees Unix's.
// ScopedLineEnds does the same for a loop over both modes inside one test. Ended() turns a text
// written with CR LF line ends into the current ones, so that one table serves both runs; what
// differs between them beyond that is written out in the test. INSTANTIATE_EACH_LINE_ENDS(Suite)
// runs the suite's tests as Suite/Pc.* and Suite/Unix.*.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/text_file.h"

namespace feldor::support {

class EachLineEnds : public testing::TestWithParam<LineEnds> {
 protected:
  void SetUp() override { SetLineEnds(GetParam()); }
  void TearDown() override { SetLineEnds(LineEnds::kPc); }
  static bool Unix() { return CurrentLineEnds() == LineEnds::kUnix; }
};

// The program's line ends for as long as it lives, then the PC's again: for a test that goes
// through both modes in a loop of its own.
class ScopedLineEnds {
 public:
  explicit ScopedLineEnds(LineEnds ends) { SetLineEnds(ends); }
  ~ScopedLineEnds() { SetLineEnds(LineEnds::kPc); }
  ScopedLineEnds(const ScopedLineEnds&) = delete;
  ScopedLineEnds& operator=(const ScopedLineEnds&) = delete;
};

inline const char* LineEndsLabel(LineEnds ends) { return ends == LineEnds::kUnix ? "Unix" : "PC"; }

// `text` with each CR LF as the line end of the current mode.
inline std::string Ended(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += LineEnd();
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline std::string LineEndsName(const testing::TestParamInfo<LineEnds>& info) {
  return info.param == LineEnds::kUnix ? "Unix" : "Pc";
}

}  // namespace feldor::support

#define INSTANTIATE_EACH_LINE_ENDS(suite)                                            \
  INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(LineEnds::kPc, LineEnds::kUnix), \
                           support::LineEndsName)
