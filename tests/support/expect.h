// Checks every test of a failing step makes: that a body fails with a statement and an error
// number, and that a notice was shown at its place with its tones.
//
//   ExpectFailure([&] { h.Run([](Program& p) { RunPrint(p); }); }, Statement::kPrintLine);
//   ExpectNotice(h.Snapshots(), 20, 30, "FILENAME ERROR...", "3000/2");
//
// A failed check names the line of the call, not of this file.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "shell/failure.h"
#include "support/snapshot.h"

namespace feldor::support {

// Any error number will do.
inline constexpr int kAnyError = -1;

// Runs `body` and checks that it fails at `statement` with `error`; returns the failure, or
// nothing when the body ended without one (which fails the test).
inline std::optional<Failure> ExpectFailure(
    const std::function<void()>& body, Statement statement, int error = kAnyError,
    std::source_location where = std::source_location::current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "ExpectFailure");
  try {
    body();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.StatementNumber, statement);
    if (error != kAnyError) {
      EXPECT_EQ(failure.error, error);
    }
    return failure;
  }
  ADD_FAILURE() << "no failure";
  return std::nullopt;
}

// The first pause snapshot that shows `text` at (row, col), checked to have sounded `tones`
// ("-" for none); nothing when no pause shows it (which fails the test).
inline const Snapshot* ExpectNotice(const std::vector<Snapshot>& snaps, int row, int col,
                                    std::string_view text, std::string_view tones,
                                    std::source_location where = std::source_location::current()) {
  const ::testing::ScopedTrace trace(where.file_name(), static_cast<int>(where.line()),
                                     "ExpectNotice");
  for (const Snapshot& s : snaps) {
    if (s.pause && s.Text(row, col, static_cast<int>(text.size())) == text) {
      EXPECT_EQ(s.tones, tones) << s.Picture();
      return &s;
    }
  }
  ADD_FAILURE() << "no pause shows \"" << text << "\" at " << row << "," << col
                << (snaps.empty() ? std::string()
                                  : "; the last screen:\n" + snaps.back().Picture());
  return nullptr;
}

}  // namespace feldor::support
