#include "console/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feldor {
namespace {

using Kind = ScriptEvent::Kind;

// One event per character: K for a key (the key's bytes follow), S for Snap, I for Idle.
std::string Describe(const std::vector<ScriptEvent>& events) {
  std::string out;
  for (const ScriptEvent& e : events) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Kind::kSnap: out += "Snap"; break;
      case Kind::kIdle: out += "Idle"; break;
      case Kind::kKey:
        for (std::size_t i = 0; i < e.key.size(); ++i) {
          if (i > 0) out += '+';
          out += std::to_string(static_cast<unsigned char>(e.key[i]));
        }
        break;
    }
  }
  return out;
}

struct GoodCase {
  const char* name;
  std::string script;
  std::string events;  // as Describe writes them
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class KeyScriptParses : public ::testing::TestWithParam<GoodCase> {};

TEST_P(KeyScriptParses, GivesTheEvents) {
  std::vector<ScriptEvent> events;
  KeyScriptError error;
  ASSERT_TRUE(ParseKeyScript(GetParam().script, events, error))
      << error.line << ":" << error.column << " " << error.message;
  EXPECT_EQ(Describe(events), GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, KeyScriptParses,
    ::testing::Values(
        GoodCase{"Empty", "", ""},
        GoodCase{"PlainBytesAreTheirCodes", "aZ1 ", "97 90 49 32"},
        GoodCase{"LineFeedIsEnterAndCarriageReturnIsSkipped", "a\r\nb\n", "97 13 98 13"},
        GoodCase{"LoneCarriageReturnIsSkipped", "\r\r", ""},
        GoodCase{"HighBytesAndNulAreKeys", std::string("\xE9\x00\xFF", 3), "233 0 255"},
        GoodCase{"DoubleBraceIsOneLiteralBrace", "{{{{x", "123 123 120"},
        GoodCase{"LoneClosingBraceIsAKey", "}", "125"},
        GoodCase{"BraceLiteralThenToken", "{{{Enter}", "123 13"},
        GoodCase{"PlainNames", "{Enter}{Esc}{Bksp}{Tab}{Space}", "13 27 8 9 32"},
        GoodCase{"Arrows", "{Up}{Down}{Left}{Right}", "0+72 0+80 0+75 0+77"},
        GoodCase{"EditingKeys", "{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
                 "0+71 0+79 0+73 0+81 0+82 0+83"},
        GoodCase{"FunctionKeys", "{F1}{F9}{F10}", "0+59 0+67 0+68"},
        GoodCase{"NamesInAnyCase", "{ENTER}{esc}{pgdn}{f10}{sNaP}{IDLE}", "13 27 0+81 0+68 Snap Idle"},
        GoodCase{"AltLetters", "{Alt+A}{Alt+c}{Alt+S}{alt+z}", "0+30 0+46 0+31 0+44"},
        GoodCase{"ChrAndExtCodes", "{Chr 0}{Chr 65}{chr 255}{Ext 46}{EXT 0}{Chr  007}",
                 "0 65 255 0+46 0+0 7"},
        GoodCase{"SnapAndIdleAreEventsNotKeys", "a{Snap}{Idle}b", "97 Snap Idle 98"}),
    [](const auto& test) { return std::string(test.param.name); });

struct BadCase {
  const char* name;
  std::string script;
  int line;
  int column;
  const char* in_message;  // a part of the message that must be there
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class KeyScriptRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(KeyScriptRefuses, NamesTheLineAndColumnAndKeepsTheEvents) {
  std::vector<ScriptEvent> events(1, ScriptEvent{Kind::kIdle, {}});
  KeyScriptError error;
  ASSERT_FALSE(ParseKeyScript(GetParam().script, events, error));
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_EQ(error.column, GetParam().column);
  EXPECT_NE(error.message.find(GetParam().in_message), std::string::npos) << error.message;
  EXPECT_EQ(Describe(events), "Idle") << "a refused script must not leave events behind";
}

INSTANTIATE_TEST_SUITE_P(
    Notation, KeyScriptRefuses,
    ::testing::Values(
        BadCase{"UnknownName", "{Bogus}", 1, 1, "{Bogus}"},
        BadCase{"ColumnOfTheOpeningBrace", "ab{Entr}", 1, 3, "Entr"},
        BadCase{"LineCountsLineFeeds", "a\nb\r\n  {F11}", 3, 3, "F11"},
        BadCase{"EmptyName", "{}", 1, 1, "{}"},
        BadCase{"UnclosedAtEnd", "abc{Enter", 1, 4, "unclosed"},
        BadCase{"UnclosedBeforeLineEnd", "{Enter\n}", 1, 1, "unclosed"},
        BadCase{"ChrOutOfRange", "{Chr 256}", 1, 1, "Chr 256"},
        BadCase{"ChrWithoutNumber", "{Chr}", 1, 1, "Chr"},
        BadCase{"ChrWithoutBlank", "{Chr65}", 1, 1, "Chr65"},
        BadCase{"ChrNegative", "{Chr -1}", 1, 1, "Chr -1"},
        BadCase{"ExtTrailingText", "{Ext 46x}", 1, 1, "Ext 46x"},
        BadCase{"ChrHugeNumber", "{Chr 99999999999999999999}", 1, 1, "Chr"},
        BadCase{"FunctionKeyZero", "{F0}", 1, 1, "F0"},
        BadCase{"FunctionKeyLeadingZero", "{F01}", 1, 1, "F01"},
        BadCase{"AltWithDigit", "{Alt+1}", 1, 1, "Alt+1"},
        BadCase{"AltWithTwoLetters", "{Alt+AB}", 1, 1, "Alt+AB"},
        BadCase{"BlanksAroundName", "{ Enter }", 1, 1, " Enter "},
        BadCase{"ControlBytesShownEscaped", std::string("{\x01\x7F}"), 1, 1, "\\x01\\x7F"},
        BadCase{"FirstBadTokenWins", "{Nope}{Also}", 1, 1, "Nope"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace feldor
