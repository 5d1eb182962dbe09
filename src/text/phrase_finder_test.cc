#include "text/phrase_finder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace feldor {
namespace {

TEST(PhraseFinder, AgreesWithAPlainSearchEverywhere) {
  // Texts of every length up to 80 made of few different bytes, so that partial matches are
  // everywhere; phrases with spaces at either end, runs of one byte, and longer than the text.
  const std::vector<std::string> phrases = {"a",
                                            "ab",
                                            " a",
                                            "a ",
                                            "  ",
                                            "aba",
                                            "b b",
                                            " ab ",
                                            "aaaaa",
                                            "abbab",
                                            "ba ab",
                                            std::string(17, 'a'),
                                            "ab ba ab ab aab"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  for (const std::string& phrase : phrases) {
    const PhraseFinder finder(phrase);
    for (std::size_t length = 0; length <= 80; ++length) {
      for (int round = 0; round < 40; ++round) {
        std::string text(length, ' ');
        for (char& c : text) c = "ab  "[next() % 4];
        // Put the phrase at the very end now and then: the last places are the hard ones.
        if (round % 4 == 0 && length >= phrase.size()) {
          text.replace(length - phrase.size(), phrase.size(), phrase);
        }
        // The text is a piece of a larger buffer, as lines are.
        const std::string buffer = phrase + text + phrase;
        const std::string_view view(buffer.data() + phrase.size(), length);
        ASSERT_EQ(finder.Find(view), view.find(phrase))
            << "phrase \"" << phrase << "\" in \"" << text << "\"";
        ASSERT_EQ(finder.In(view), view.find(phrase) != std::string_view::npos);
      }
    }
  }
  EXPECT_TRUE(PhraseFinder("").In("anything"));
  EXPECT_EQ(PhraseFinder("").Find("anything"), 0u);
  EXPECT_FALSE(PhraseFinder("Chapter").In("chapter 1"));
}

}  // namespace
}  // namespace feldor
