#include "records/trim_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace feldor {
namespace {

using Mode = TrimRule::Mode;

TEST(TrimRuleOf, EntriesGiveTheirCharacterAndMode) {
  struct Case {
    std::string entry;
    std::optional<int> code;  // nothing: refused
    Mode mode;
  };
  const std::vector<Case> cases = {
      {" ", ' ', Mode::kEqual},
      {"=20", ' ', Mode::kEqual},   // hexadecimal
      {"=032", ' ', Mode::kEqual},  // decimal
      {"<!", '!', Mode::kBelow},    // one character after the prefix stands for itself
      {">~", '~', Mode::kAbove},
      {">FF", 255, Mode::kAbove},
      {"<255", 255, Mode::kBelow},
      {"=000", 0, Mode::kEqual},
      {"=zz", 0, Mode::kEqual},   // two characters that are no hexadecimal digits
      {"=1.5", 2, Mode::kEqual},  // rounded, half to even
      {"=2.5", 2, Mode::kEqual},
      {"<\xE9", 0xE9, Mode::kBelow},  // a character above 127 is a code above 127
      {"*", '*', Mode::kEqual},
      {"<", '<', Mode::kEqual},  // a lone prefix trims itself
      {"=", '=', Mode::kEqual},
      {">", '>', Mode::kEqual},
      {"ab", 'a', Mode::kEqual},  // no prefix: the first character
      {"x<5", 'x', Mode::kEqual},
      {"=-12", std::nullopt, Mode::kEqual},
      {"=256", std::nullopt, Mode::kEqual},
      {"<999", std::nullopt, Mode::kEqual},
      {"", std::nullopt, Mode::kEqual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry \"" + c.entry + "\"");
    const std::optional<TrimRule> rule = TrimRuleOf(c.entry);
    ASSERT_EQ(rule.has_value(), c.code.has_value());
    if (!rule) continue;
    EXPECT_EQ(rule->character(), *c.code);
    EXPECT_EQ(rule->mode(), c.mode);
  }
}

TEST(TrimRule, TakesOffOnlyTheRightEnd) {
  struct Case {
    TrimRule rule;
    std::string text;
    std::size_t kept;
  };
  const TrimRule spaces(' ', Mode::kEqual);
  const TrimRule below_bang('!', Mode::kBelow);
  const TrimRule above_tilde('~', Mode::kAbove);
  const TrimRule below_e9(0xE9, Mode::kBelow);
  const TrimRule star('*', Mode::kEqual);
  const std::vector<Case> cases = {
      {spaces, "ABC   ", 3},
      {spaces, "   ", 0},
      {spaces, "", 0},
      {spaces, " A", 2},
      {spaces, "A \t ", 3},             // a tab is no space
      {below_bang, "A\x01 \x1F\n", 1},  // control codes and spaces, a line feed among them
      {below_bang, "!", 1},             // the code itself is not below itself
      {below_bang, "\t \x1F", 0},
      {above_tilde, "a\x7F\xFF\x80", 1},  // codes compare unsigned
      {above_tilde, "~", 1},
      {above_tilde, "\xB0\xB1", 0},
      {below_e9, "\xFF\xE8\x01", 1},
      {below_e9, "a\xE9", 2},
      {star, "ABC***", 3},
      {star, "AB*C", 4},
      {star, "*A*", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.rule.character()) + ", text \"" + c.text + "\"");
    EXPECT_EQ(c.rule.KeptLength(c.text), c.kept);
  }
}

// Runs of every length, some longer than 64 and 16, at every place, with the bytes in front
// of the text (which may be read but never count) removable or not, against the plain
// byte-by-byte walk from the end.
TEST(TrimRule, LongRunsAndTheBytesInFrontOfTheText) {
  std::mt19937 random(11);
  const std::vector<TrimRule> rules = {
      {' ', Mode::kEqual},  {0, Mode::kEqual},   {0xFF, Mode::kEqual}, {'!', Mode::kBelow},
      {0x80, Mode::kBelow}, {1, Mode::kBelow},   {0, Mode::kBelow},    {'~', Mode::kAbove},
      {0x7F, Mode::kAbove}, {254, Mode::kAbove}, {255, Mode::kAbove},
  };
  for (const TrimRule& rule : rules) {
    std::vector<char> removed;
    std::vector<char> kept;
    for (int c = 0; c < 256; ++c) {
      (rule.Removes(static_cast<char>(c)) ? removed : kept).push_back(static_cast<char>(c));
    }
    const auto pick = [&random](const std::vector<char>& from) {
      return from[random() % from.size()];
    };
    for (int n = 0; n < 3000; ++n) {
      const std::size_t lead = random() % 80;
      const std::size_t body = random() % 90;
      const std::size_t run = random() % 140;
      std::string buffer;
      for (std::size_t i = 0; i < lead; ++i) {
        buffer +=
            !removed.empty() && random() % 2 ? pick(removed) : pick(kept.empty() ? removed : kept);
      }
      for (std::size_t i = 0; i < body; ++i) {
        buffer +=
            !kept.empty() && random() % 3 ? pick(kept) : pick(removed.empty() ? kept : removed);
      }
      if (!removed.empty()) {
        for (std::size_t i = 0; i < run; ++i) buffer += pick(removed);
      }
      const std::string_view text = std::string_view(buffer).substr(lead);
      std::size_t expected = text.size();
      while (expected > 0 && rule.Removes(text[expected - 1])) --expected;
      ASSERT_EQ(rule.KeptLength(text, lead), expected)
          << "code " << int{rule.character()} << ", mode " << static_cast<int>(rule.mode())
          << ", lead " << lead << ", text of " << text.size();
      ASSERT_EQ(rule.KeptLength(text), expected);
    }
  }
}

}  // namespace
}  // namespace feldor
