#include "console/key_script.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__, while Clang answers through __has_feature. The inner #if
// stands on its own because a compiler without __has_feature could not parse the call if both
// tests shared one condition.
#define FELDOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FELDOR_TEST_ASAN 1
#endif
#endif
#ifdef FELDOR_TEST_ASAN
// The sanitizer's allocator keeps its own count (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace feldor {
namespace {

using Kind = ScriptEvent::Kind;
using Step = KeyScriptReader::Step;

// A text handed out at most `piece` bytes per read, as a pipe may give it.
class TextBytes final : public ScriptBytes {
 public:
  TextBytes(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
  std::ptrdiff_t Read(char* into, std::size_t size) override {
    // At the end the last term is 0, and a count of 0 is what tells the reader that the script is
    // over. A `piece` of 0 would therefore look like an empty script.
    const std::size_t n = std::min({size, piece_, text_.size() - at_});
    std::memcpy(into, text_.data() + at_, n);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

std::unique_ptr<KeyScriptReader> ReaderOf(std::string text, std::size_t piece) {
  return std::make_unique<KeyScriptReader>(std::make_unique<TextBytes>(std::move(text), piece));
}

// The pieces a script comes in: byte by byte, odd sizes that split tokens, whole blocks.
constexpr std::size_t kPieces[] = {1, 3, 7, KeyScriptReader::kBlock};

// One event per character: K for a key (the key's bytes follow), S for Snap, I for Idle.
std::string Describe(const std::vector<ScriptEvent>& events) {
  std::string out;
  for (const ScriptEvent& e : events) {
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case Kind::kSnap: out += "Snap"; break;
      case Kind::kIdle: out += "Idle"; break;
      // A key's bytes are written as decimal codes joined by "+", so the Up key is "0+72"; a blank
      // parts one event from the next.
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

TEST_P(KeyScriptParses, ReaderGivesTheSameEventsWhateverPiecesTheBytesComeIn) {
  for (std::size_t piece : kPieces) {
    auto reader = ReaderOf(GetParam().script, piece);
    std::vector<ScriptEvent> events;
    ScriptEvent event;
    Step step;
    while ((step = reader->Next(event)) == Step::kEvent) events.push_back(event);
    ASSERT_EQ(step, Step::kEnd) << piece << ": " << reader->error().message;
    EXPECT_EQ(Describe(events), GetParam().events) << piece;
    EXPECT_EQ(reader->Next(event), Step::kEnd) << "the end stays the end";
  }
}

// Each case name becomes part of a test name, so it must be unique and made of letters, digits or
// underscores. The case with a NUL passes the length 3, because a string made from the bare
// literal would stop at the NUL. The name in LongPaddedChrCode is 106 bytes long, far past the 41
// that are kept, so it parses only because the code is scanned apart from the kept name.
INSTANTIATE_TEST_SUITE_P(
    Notation, KeyScriptParses,
    ::testing::Values(
        GoodCase{"Empty", "", ""}, GoodCase{"PlainBytesAreTheirCodes", "aZ1 ", "97 90 49 32"},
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
        GoodCase{"NamesInAnyCase", "{ENTER}{esc}{pgdn}{f10}{sNaP}{IDLE}",
                 "13 27 0+81 0+68 Snap Idle"},
        GoodCase{"AltLetters", "{Alt+A}{Alt+c}{Alt+S}{alt+z}", "0+30 0+46 0+31 0+44"},
        GoodCase{"ChrAndExtCodes", "{Chr 0}{Chr 65}{chr 255}{Ext 46}{EXT 0}{Chr  007}",
                 "0 65 255 0+46 0+0 7"},
        GoodCase{"SnapAndIdleAreEventsNotKeys", "a{Snap}{Idle}b", "97 Snap Idle 98"},
        // Codes may be padded past the bytes of a name that are kept.
        GoodCase{"LongPaddedChrCode", "{Chr" + std::string(100, ' ') + "065}", "65"},
        GoodCase{"LongLeadingZerosOfExt", "{Ext " + std::string(60, '0') + "46}", "0+46"}),
    [](const auto& test) { return std::string(test.param.name); });

struct BadCase {
  const char* name;
  std::string script;
  int line;
  int column;
  std::string in_message;  // a part of the message that must be there
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class KeyScriptRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(KeyScriptRefuses, NamesTheLineAndColumnAndKeepsTheEvents) {
  // The list starts with one idle event, so the last check shows whether a refusal touched it.
  std::vector<ScriptEvent> events(1, ScriptEvent{Kind::kIdle, {}});
  KeyScriptError error;
  ASSERT_FALSE(ParseKeyScript(GetParam().script, events, error));
  EXPECT_EQ(error.line, GetParam().line);
  EXPECT_EQ(error.column, GetParam().column);
  EXPECT_NE(error.message.find(GetParam().in_message), std::string::npos) << error.message;
  EXPECT_EQ(Describe(events), "Idle") << "a refused script must not leave events behind";
}

TEST_P(KeyScriptRefuses, ReaderStopsAtTheSameTokenAndStaysBroken) {
  for (std::size_t piece : kPieces) {
    auto reader = ReaderOf(GetParam().script, piece);
    ScriptEvent event;
    Step step;
    // The events are dropped, as their number depends on the piece: "ab{Entr}" gives a and b when
    // read byte by byte, but nothing when it comes as one block. Only the final step and the error
    // must be the same.
    while ((step = reader->Next(event)) == Step::kEvent) {
    }
    ASSERT_EQ(step, Step::kBroken) << piece;
    const KeyScriptError& error = reader->error();
    EXPECT_EQ(error.line, GetParam().line) << piece;
    EXPECT_EQ(error.column, GetParam().column) << piece;
    EXPECT_EQ(error.read_errno, 0);
    EXPECT_NE(error.message.find(GetParam().in_message), std::string::npos) << error.message;
    EXPECT_EQ(reader->Next(event), Step::kBroken) << "a broken script stays broken";
  }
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
        BadCase{"FunctionKeyHugeNumber", "{F99999999999}", 1, 1, "F99999999999"},
        BadCase{"AltWithDigit", "{Alt+1}", 1, 1, "Alt+1"},
        BadCase{"AltWithTwoLetters", "{Alt+AB}", 1, 1, "Alt+AB"},
        BadCase{"BlanksAroundName", "{ Enter }", 1, 1, " Enter "},
        BadCase{"ControlBytesShownEscaped", std::string("{\x01\x7F}"), 1, 1, "\\x01\\x7F"},
        BadCase{"FirstBadTokenWins", "{Nope}{Also}", 1, 1, "Nope"},
        BadCase{"BlankAfterTheCode", "{Chr 65 }", 1, 1, "Chr 65 "},
        BadCase{"LongNameIsShownCut", "{" + std::string(50, 'x') + "}", 1, 1,
                "{" + std::string(40, 'x') + "...}"},
        BadCase{"KnownNameWithLongTail", "{Enter" + std::string(50, ' ') + "}", 1, 1, "Enter"},
        BadCase{"FarAlongALongLine",
                std::string(20000, 'a') + "\n" + std::string(9000, 'b') + "{Bad}", 2, 9001, "Bad"}),
    [](const auto& test) { return std::string(test.param.name); });

// A long script made on the fly: `units` copies of one unit of text, handed out in reads of
// whatever size the reader asks for, so that the script itself is never in memory.
class RepeatedBytes final : public ScriptBytes {
 public:
  RepeatedBytes(std::string unit, std::int64_t units, std::string tail = {})
      : unit_(std::move(unit)), units_(units), tail_(std::move(tail)) {}
  // Fills the caller's buffer with as many copies as that takes, and gives less only when units
  // and tail are both used up. `at_` is the place in the current text, so a unit may be split
  // between two reads.
  std::ptrdiff_t Read(char* into, std::size_t size) override {
    std::size_t n = 0;
    while (n < size) {
      const std::string& from = units_left() ? unit_ : tail_;
      // Once the tail is spent `at_` stays at its end, so each later call stops here at once and
      // returns 0.
      if (!units_left() && at_ >= from.size()) break;
      const std::size_t take = std::min(size - n, from.size() - at_);
      std::memcpy(into + n, from.data() + at_, take);
      n += take;
      at_ += take;
      if (at_ == from.size() && units_left()) {
        ++done_;
        at_ = 0;
      }
    }
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  bool units_left() const { return done_ < units_; }
  std::string unit_;
  std::int64_t units_;
  std::string tail_;
  std::int64_t done_ = 0;
  std::size_t at_ = 0;
};

// The bytes the allocator has handed out and not yet taken back.
std::size_t HeapInUse() {
#ifdef FELDOR_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST(KeyScriptReaderMemory, MillionsOfKeysAreReadWithTheSameFewKilobytes) {
  // Every unit has tokens of each kind, a code padded far past the kept name, and a line of
  // 20000 keys, so neither a long token nor a long line may be held whole.
  const std::string unit = "ab{Enter}{Snap}{Idle}{{{Chr" + std::string(3000, ' ') + "65}" +
                           std::string(20000, 'x') + "\r\n";
  constexpr std::int64_t kUnits = 500;
  // One unit gives a and b (2), Enter, the literal brace, Chr 65, 20000 times x and the line feed:
  // 20006 keys. Snap and Idle are no keys, and the carriage return is skipped. With 500 units that
  // makes 10,003,000 keys, just over the bound tested below.
  const std::int64_t keys_per_unit = 2 + 1 + 1 + 1 + 20000 + 1;
  const std::size_t heap_before = HeapInUse();
  KeyScriptReader reader(std::make_unique<RepeatedBytes>(unit, kUnits));
  std::int64_t keys = 0;
  std::int64_t snaps = 0;
  std::int64_t idles = 0;
  std::int64_t codes = 0;
  std::size_t most_held = 0;
  std::size_t most_heap = 0;
  ScriptEvent event;
  Step step;
  while ((step = reader.Next(event)) == Step::kEvent) {
    if (event.kind == Kind::kSnap) ++snaps;
    if (event.kind == Kind::kIdle) ++idles;
    if (event.kind == Kind::kKey) ++keys;
    // The unit's plain text has no capital A, so this key can come only from the padded Chr token.
    if (event.kind == Kind::kKey && event.key == "A") ++codes;
    // Sampled when the key count is a multiple of 65536, about 150 times in the run; asking the
    // allocator at every key would slow the test.
    if ((keys & 0xFFFF) == 0) {
      most_held = std::max(most_held, reader.HeldBytes());
      most_heap = std::max(most_heap, HeapInUse());
    }
  }
  ASSERT_EQ(step, Step::kEnd) << reader.error().message;
  EXPECT_EQ(keys, kUnits * keys_per_unit);
  EXPECT_GT(keys, 10'000'000);
  EXPECT_EQ(snaps, kUnits);
  EXPECT_EQ(idles, kUnits);
  EXPECT_EQ(codes, kUnits);
  EXPECT_LE(most_held, 16u * 1024) << "the reader keeps more than its block";
  // The reader's block of 8192 bytes and the source's own copy of the 23032-byte unit are counted
  // here, and both fit within 64 KiB. The min keeps the unsigned difference from wrapping should
  // the heap have shrunk.
  EXPECT_LT(most_heap - std::min(most_heap, heap_before), 64u * 1024)
      << "the heap grows with the script (" << unit.size() * kUnits << " bytes)";
}

TEST(KeyScriptReaderLateFault, ABadTokenFarOnIsFoundWithItsLineWhenItsBlockIsRead) {
  // 3 million lines of "k", then a bad token on the next line.
  constexpr std::int64_t kLines = 3'000'000;
  KeyScriptReader reader(std::make_unique<RepeatedBytes>("k\n", kLines, "kk {Chr 300}{Enter}"));
  ASSERT_TRUE(reader.ReadAhead()) << "the first block is sound";
  std::int64_t given = 0;
  ScriptEvent event;
  Step step;
  while ((step = reader.Next(event)) == Step::kEvent) ++given;
  ASSERT_EQ(step, Step::kBroken);
  EXPECT_EQ(reader.error().line, kLines + 1);
  EXPECT_EQ(reader.error().column, 4);
  EXPECT_NE(reader.error().message.find("Chr 300"), std::string::npos) << reader.error().message;
  // The keys of the block that holds the bad token are never given; those before it are.
  const std::int64_t before_token = 2 * kLines + 3;
  EXPECT_LT(given, before_token);
  EXPECT_GE(given, before_token - static_cast<std::int64_t>(KeyScriptReader::kBlock));
}

TEST(KeyScriptReaderReadAhead, FindsAFaultInTheFirstBlockBeforeAnyEventAndKeepsTheEvents) {
  auto bad = ReaderOf("abc\n{Nope}", KeyScriptReader::kBlock);
  EXPECT_FALSE(bad->ReadAhead());
  EXPECT_EQ(bad->error().line, 2);
  EXPECT_EQ(bad->error().column, 1);
  ScriptEvent event;
  // Three letters and a line feed come before the fault, but they share its block, so Next must
  // give none of them.
  EXPECT_EQ(bad->Next(event), Step::kBroken) << "no key of a broken block is played";

  auto good = ReaderOf("ab", KeyScriptReader::kBlock);
  EXPECT_TRUE(good->ReadAhead());
  // The first call left two bytes unplayed, so this one must not read again: a second read would
  // empty the block and "ab" would be lost.
  EXPECT_TRUE(good->ReadAhead()) << "reading ahead twice loses nothing";
  std::string keys;
  while (good->Next(event) == Step::kEvent) keys += event.key;
  EXPECT_EQ(keys, "ab");
}

// Gives a text, then fails with an errno.
class FailingBytes final : public ScriptBytes {
 public:
  FailingBytes(std::string text, int err) : text_(std::move(text)), err_(err) {}
  std::ptrdiff_t Read(char* into, std::size_t size) override {
    // errno is set right before the return, as Refill picks it up as soon as Read gives -1.
    if (text_.empty()) {
      errno = err_;
      return -1;
    }
    const std::size_t n = std::min(size, text_.size());
    std::memcpy(into, text_.data(), n);
    text_.erase(0, n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string text_;
  int err_;
};

TEST(KeyScriptReaderReadFault, GivesWhatCameThenTheSystemsReason) {
  KeyScriptReader reader(std::make_unique<FailingBytes>("x{Up}", EIO));
  ScriptEvent event;
  ASSERT_EQ(reader.Next(event), Step::kEvent);
  EXPECT_EQ(event.key, "x");
  ASSERT_EQ(reader.Next(event), Step::kEvent);
  EXPECT_EQ(event.key, keys::Extended(keys::kScanUp));
  // The first read gave all five bytes, and the fault comes only with the second read, when they
  // are used up. So both keys are played before it.
  EXPECT_EQ(reader.Next(event), Step::kBroken);
  EXPECT_EQ(reader.error().read_errno, EIO);
  EXPECT_EQ(reader.error().message, std::strerror(EIO));
  EXPECT_EQ(reader.Next(event), Step::kBroken);
}

TEST(OpenScriptFile, RefusesWhatCannotBeOpenedOrRead) {
  int error = 0;
  EXPECT_EQ(OpenScriptFile("/no/such/dir/keys", error), nullptr);
  EXPECT_EQ(error, ENOENT);
  // A directory opens, but its first read fails: the reader says why before anything runs.
  auto directory = OpenScriptFile("/", error);
  ASSERT_NE(directory, nullptr);
  KeyScriptReader reader(std::move(directory));
  EXPECT_FALSE(reader.ReadAhead());
  EXPECT_EQ(reader.error().read_errno, EISDIR);
}

}  // namespace
}  // namespace feldor
