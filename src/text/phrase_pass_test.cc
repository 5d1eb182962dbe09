#include "text/phrase_pass.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/line_ends.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using S = Statement;
using support::Ended;

PassSource Source(const std::string& name, std::size_t buffer = TextReader::kDefaultBuffer) {
  return {name, S::kMergeOpen, S::kMergeReadSource, buffer};
}
PassOutput Output(const std::string& name, std::size_t buffer = TextWriter::kDefaultBuffer) {
  return {name,           S::kMergeOpenOutput,       S::kMergeWrite,
          S::kMergeClose, TextWriter::Mode::kCreate, buffer};
}

// Each line with the phrase goes out marked with the place of the phrase; after `finds` of
// them the rest is copied.
struct MarkFinds {
  std::int64_t finds = -1;  // -1: never stop looking
  std::int64_t seen = 0;
  AfterFind operator()(TextReader& in, const TextLine& line, std::int64_t at, TextWriter& out) {
    out.Write("<" + std::to_string(at) + ">");
    in.CopyLine(line, out);
    return ++seen == finds ? AfterFind::kCopyRest : AfterFind::kLookOn;
  }
};

// What the pass must write, from the lines as the reader gives them with a buffer that holds
// them all whole.
std::string Expected(const std::string& path, std::string_view phrase, std::int64_t finds) {
  std::string out;
  std::int64_t seen = 0;
  const PassSource source = Source(path);
  TextReader in(RealFileSystem(), source.name, source.open, source.read, source.buffer);
  while (!in.AtEnd()) {
    const TextLine line = in.NextLine();
    EXPECT_TRUE(line.Whole());
    const std::size_t at = line.head.find(phrase);
    if (at != std::string_view::npos && seen != finds) {
      ++seen;
      out += "<" + std::to_string(at) + ">";
    }
    out += std::string(line.head) + std::string(LineEnd());
  }
  in.Close();
  return out;
}

// Random sources with the phrase's bytes, line ends of every kind, NULs (also inside a phrase),
// the odd 26 and lines longer than the buffer, so that blocks of plain lines, their edges and
// the chunks of long lines all meet the phrase.
// Every test runs with each of the program's line ends.
class PhraseSearch : public support::EachLineEnds {};

TEST_P(PhraseSearch, FindsThePhraseWhereverTheReaderCutsTheSource) {
  support::TempDir dir;
  std::mt19937 random(7);
  const std::vector<std::string> phrases = {"M", "aMb", "MARKMARK"};
  const std::string pieces[] = {"a",
                                "b",
                                "M",
                                "aMb",
                                std::string("aM\0b", 4),
                                "MARK",
                                "\r\n",
                                "\r\n",
                                "\r\n",
                                "\r",
                                "\n",
                                std::string(1, '\0'),
                                std::string(40, 'a')};
  for (int round = 0; round < 60; ++round) {
    std::string source;
    const int length = static_cast<int>(random() % 3000);
    while (static_cast<int>(source.size()) < length) {
      source += pieces[random() % std::size(pieces)];
      if (random() % 2000 == 0) source += '\x1a';
    }
    const std::string in = dir / ("IN" + std::to_string(round));
    support::WriteFile(in, source);
    for (const std::string& phrase : phrases) {
      const PhraseFinder finder(phrase);
      for (std::int64_t finds : {std::int64_t{-1}, std::int64_t{1}, std::int64_t{3}}) {
        const std::string expected = Expected(in, phrase, finds);
        for (std::size_t buffer : {3u, 5u, 16u, 64u, 1000u, 1u << 20}) {
          SCOPED_TRACE("round " + std::to_string(round) + ", phrase " + phrase + ", finds " +
                       std::to_string(finds) + ", buffer " + std::to_string(buffer));
          const std::string out = dir / "OUT";
          PhrasePass(RealFileSystem(), Source(in, buffer), Output(out, 16), finder,
                     MarkFinds{finds});
          ASSERT_EQ(support::ReadFile(out), expected);
        }
      }
    }
  }
}

// A line of megabytes: the phrase lies across the edge of the reader's chunks, also past a run
// of NULs, and its place counts the line's bytes without them.
TEST_P(PhraseSearch, GivesThePlaceOfThePhraseInALineOfMegabytes) {
  support::TempDir dir;
  const std::size_t chunk = TextReader::kChunkBytes;
  struct Case {
    std::size_t edge;  // the phrase's first byte in the file, from the line's first byte
    std::size_t nuls;  // NULs in the line before the phrase
  };
  const Case cases[] = {{0, 0},         {3 * chunk - 4, 0},    {3 * chunk - 1, 0},
                        {3 * chunk, 0}, {3 * chunk - 4, 3000}, {11 * chunk - 7, 3000}};
  for (const Case& c : cases) {
    const std::size_t at = c.edge - c.nuls;
    SCOPED_TRACE(at);
    std::string line(12 * chunk, 'x');
    line.replace(at, 8, "MARKMARK");
    std::string with_nuls = line;
    with_nuls.insert(at / 2, std::string(c.nuls, '\0'));
    support::WriteFile(dir / "IN", Ended("short\r\n") + with_nuls + Ended("\r\nMARKMARK\r\n"));
    const std::string out = dir / "OUT";
    PhrasePass(RealFileSystem(), Source(dir / "IN"), Output(out), PhraseFinder("MARKMARK"),
               MarkFinds{1});
    EXPECT_TRUE(support::ReadFile(out) ==
                Ended("short\r\n<") + std::to_string(at) + ">" + line + Ended("\r\nMARKMARK\r\n"))
        << "the output differs";
  }
}

TEST_P(PhraseSearch, AFullDiskInABlockKeepsEveryByteBeforeIt) {
  support::TempDir dir;
  std::string source;
  for (int i = 0; i < 400; ++i) source += Ended(i == 200 ? "here MARK\r\n" : "line\r\n");
  support::WriteFile(dir / "IN", source);
  const std::string full = Expected(dir / "IN", "MARK", -1);
  for (std::int64_t budget : {0, 5, 1400, 1406, 2000}) {
    SCOPED_TRACE(budget);
    FailingFileSystem fs;
    fs.FailWritesAfterBytes(budget);
    const std::string out = dir / ("OUT" + std::to_string(budget));
    support::ExpectFailure(
        [&] {
          PhrasePass(fs, Source(dir / "IN"), Output(out, 64), PhraseFinder("MARK"), MarkFinds{});
        },
        S::kMergeWrite, errors::kDiskFull);
    EXPECT_EQ(support::ReadFile(out), full.substr(0, static_cast<std::size_t>(budget)));
    EXPECT_EQ(fs.open_descriptors(), 0);
  }
}

// The finds of FindPhraseLines, line numbers and places, against the reader read line by line
// with a buffer that holds every line whole; a find that says stop ends the search there.
TEST_P(PhraseSearch, FindPhraseLinesNumbersEveryLineThatHoldsThePhrase) {
  support::TempDir dir;
  std::mt19937 random(5);
  const std::string pieces[] = {"a",
                                "M",
                                "aMb",
                                std::string("aM\0b", 4),
                                "\r\n",
                                "\r\n",
                                "\r",
                                "\n",
                                "\n",
                                std::string(1, '\0'),
                                std::string(30, 'a')};
  for (int round = 0; round < 30; ++round) {
    std::string source;
    const int length = static_cast<int>(random() % 3000);
    while (static_cast<int>(source.size()) < length) source += pieces[random() % std::size(pieces)];
    if (round % 5 == 4) source += "\x1aM\r\n";  // nothing after the 26 is found
    const std::string in = dir / "IN";
    support::WriteFile(in, source);
    std::vector<std::string> expected;  // "number:place:line" of each find
    std::int64_t number = 0;
    const PassSource whole = Source(in);
    TextReader lines(RealFileSystem(), whole.name, whole.open, whole.read, whole.buffer);
    while (!lines.AtEnd()) {
      const TextLine line = lines.NextLine();
      ++number;
      const std::size_t at = line.head.find("aMb");
      if (at != std::string_view::npos) {
        expected.push_back(std::to_string(number) + ":" + std::to_string(at) + ":" +
                           std::string(line.head));
      }
    }
    lines.Close();
    for (std::size_t buffer : {4u, 16u, 64u, 1000u, 1u << 20}) {
      for (const std::size_t stop_after : {std::size_t{0}, std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(buffer) +
                     ", stop after " + std::to_string(stop_after));
        TextReader reader(RealFileSystem(), in, S::kMergeOpen, S::kMergeReadSource, buffer);
        std::vector<std::string> seen;
        FindPhraseLines(reader, PhraseFinder("aMb"),
                        [&](const TextLine& line, std::int64_t n, std::int64_t at) {
                          std::string text;
                          reader.VisitLine(line, 0, [&text](std::string_view chunk) {
                            text += chunk;
                            return false;
                          });
                          seen.push_back(std::to_string(n) + ":" + std::to_string(at) + ":" + text);
                          return seen.size() != stop_after;
                        });
        std::vector<std::string> wanted = expected;
        if (stop_after > 0 && wanted.size() > stop_after) wanted.resize(stop_after);
        ASSERT_EQ(seen, wanted);
      }
    }
  }
}

INSTANTIATE_EACH_LINE_ENDS(PhraseSearch);

}  // namespace
}  // namespace feldor
