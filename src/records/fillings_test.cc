#include "records/fillings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace feldor {
namespace {

TEST(FillingFromEntry, RepeatRequestsAndTextKeptAsTyped) {
  struct Case {
    std::string typed;
    std::optional<std::string> filling;
  };
  const Case cases[] = {
      {"(8,46)", std::string(8, '.')},
      {"(10,42)", std::string(10, '*')},
      {"**********", std::string(10, '*')},
      {"(3,32)", "   "},
      {"(0,65)", ""},
      {"(8,&H2E)", std::string(8, '.')},
      {"(&HA,65)", std::string(10, 'A')},
      // Not a repeat request: kept exactly as typed.
      {"(8,46) ", "(8,46) "},
      {" (8,46)", " (8,46)"},
      {"(8)", "(8)"},
      {"8,46", "8,46"},
      {"()", "()"},
      {"(", "("},
      {"", ""},
      // Numbers that are not there read as 0.
      {"(x,46)", ""},
      {"(8,y)", std::string(8, '\0')},
      {"(,)", ""},
      // The code is read after the first comma.
      {"(2,65,66)", "AA"},
      // Count and code rounded half to even.
      {"(2.5,65)", "AA"},
      {"(3.5,65)", "AAAA"},
      {"(-0.4,65)", ""},
      {"(1,65.5)", "B"},
      {"(32767,90)", std::string(32767, 'Z')},
      {"(1,255)", "\xFF"},
      // Cannot be built.
      {"(32768,65)", std::nullopt},
      {"(-1,65)", std::nullopt},
      {"(1,256)", std::nullopt},
      {"(1,-1)", std::nullopt},
      {"(1E9,65)", std::nullopt},
      {"(1E300,65)", std::nullopt},
      {"(-1E300,65)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillingFromEntry(c.typed), c.filling) << '"' << c.typed << '"';
  }
}

}  // namespace
}  // namespace feldor
