// LineLengthTest, utilities keys H and L: H shows the size of a file in bytes; L counts the
// lengths of its lines against a compare length, stopping at long lines until told not to,
// and reports the counts, the shortest and longest lengths, the size and the number of lines.
#include "utilities/line_statistics.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_chars.h"
#include "prompts/name_screens.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/byte_masks.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

namespace {

constexpr std::int64_t kDefaultCompare = 80;

// Adds a line of `length` bytes to the counts of lines at most and exactly the compare length
// and to the extremes; the count of lines, and of the larger and smaller ones, are the
// caller's. The comparisons go by the data, so they are added up rather than branched on.
[[gnu::always_inline]] inline void AddLength(LineCounts& c, std::int64_t compare,
                                             std::int64_t length) {
  c.at_most += length <= compare;
  c.exact += length == compare;
  if (length > c.maximum) [[unlikely]] {
    c.maximum = length;
    c.at_maximum = 0;
  }
  if (length < c.minimum) [[unlikely]] {
    c.minimum = length;
    c.at_minimum = 0;
  }
  c.at_maximum += length == c.maximum;
  c.at_minimum += length == c.minimum;
}

// The statistics of the lines of a block of plain lines, from the masks of its line feeds,
// 64 bytes at a time; the tallies stay in registers for the whole block. Of the lines that
// end in the same 64 bytes, all but the first are shorter than 63 bytes less the CR. The count
// reaches a block only after a line longer than the compare length: once the compare length is
// at least that and the shortest line is empty, those lines only add to the lines of at most
// the compare length, and their empty ones to the shortest, all from the mask at once. Only
// the first line to end in each 64 bytes is then counted on its own; until then every line is.
[[gnu::always_inline]] inline void TallyBlock(LineCounts& counts, std::int64_t compare,
                                              std::string_view block) {
  LineCounts c = counts;
  const std::size_t size = block.size();
  // Plain lines all end alike: CR LF, or in the Unix mode a LF alone.
  const std::int64_t cr = size >= 2 && block[size - 2] == '\r' ? 1 : 0;
  const std::int64_t short_below = 63 - cr;  // longer than any line but the first of 64 bytes
  std::int64_t lines = 0;
  std::int64_t line_start = 0;  // the offset of the next line's first byte
  bool fast = false;
  constexpr std::uint64_t kPastChunk = std::uint64_t{1} << 63;
  constexpr std::size_t kBatch = 16;
  std::uint64_t masks[kBatch];
  for (std::size_t base = 0; base < size;) {
    const std::size_t whole = (size - base) / 64;
    std::size_t filled = std::min(whole, kBatch);
    if (whole == 0) {
      masks[0] = 0;
      for (std::size_t k = 0; base + k < size; ++k) {
        masks[0] |= static_cast<std::uint64_t>(block[base + k] == '\n') << k;
      }
      filled = 1;
    } else {
      ByteMasks64(block.data() + base, filled, '\n', masks);
    }
    // The longest only grows and the shortest only shrinks: once true, this stays true.
    fast = fast || (compare >= short_below && c.minimum == 0);
    if (fast) {
      // Nothing here branches on the data but a new longest line.
      for (std::size_t b = 0; b < filled; ++b, base += 64) {
        const std::uint64_t lf = masks[b];
        const bool any = lf != 0;
        const auto first = static_cast<std::int64_t>(base) + __builtin_ctzll(lf | kPastChunk);
        // No line ends here: a length that no tally counts (it is no more than the compare
        // length only as a signed number).
        const std::int64_t length = (first - line_start - cr) | -static_cast<std::int64_t>(!any);
        c.at_most += static_cast<std::uint64_t>(length) <= static_cast<std::uint64_t>(compare);
        c.exact += length == compare;
        if (length > c.maximum) [[unlikely]] {
          c.maximum = length;
          c.at_maximum = 0;
        }
        c.at_maximum += length == c.maximum;
        c.at_minimum += length == 0;
        const int all = __builtin_popcountll(lf);
        lines += all;
        c.at_most += all - (any ? 1 : 0);
        // An empty line is a LF the line end's length after another.
        c.at_minimum += __builtin_popcountll(lf & (lf << (cr + 1)));
        const auto after_last = static_cast<std::int64_t>(base) + 64 - __builtin_clzll(lf | 1);
        line_start = any ? after_last : line_start;
      }
      continue;
    }
    for (std::size_t b = 0; b < filled; ++b, base += 64) {
      for (std::uint64_t lf = masks[b]; lf != 0; lf &= lf - 1) {
        const auto end = static_cast<std::int64_t>(base) + __builtin_ctzll(lf);
        AddLength(c, compare, end - line_start - cr);
        ++lines;
        line_start = end + 1;
      }
    }
  }
  // Every line is larger or smaller than the compare length, or exactly it.
  const std::int64_t at_most = c.at_most - counts.at_most;
  const std::int64_t exact = c.exact - counts.exact;
  c.larger += lines - at_most;
  c.smaller += at_most - exact;
  c.lines += lines;
  counts = c;
}

// The count compiled for processors with a population count instruction, and for the others
// (where it is a call per use); the first is chosen where there is one.
#if defined(__x86_64__)
[[gnu::target("popcnt")]] void TallyBlockPopcnt(LineCounts& counts, std::int64_t compare,
                                                std::string_view block) {
  TallyBlock(counts, compare, block);
}
#endif

void TallyBlockPortable(LineCounts& counts, std::int64_t compare, std::string_view block) {
  TallyBlock(counts, compare, block);
}

void TallyPlainBlock(LineCounts& counts, std::int64_t compare, std::string_view block) {
  using Routine = void (*)(LineCounts&, std::int64_t, std::string_view);
#if defined(__x86_64__)
  static const Routine routine =
      __builtin_cpu_supports("popcnt") ? TallyBlockPopcnt : TallyBlockPortable;
#else
  static const Routine routine = TallyBlockPortable;
#endif
  routine(counts, compare, block);
}

class Counting {
 public:
  Counting(Program& p, std::int64_t compare) : p_(p), compare_(compare) {}

  // Counts the whole file. Once no long line stops the count, runs of plain lines are
  // counted a block at a time.
  void Run(TextReader& in) {
    auto each_line = [this](TextReader& reader, const TextLine& line) {
      ++counts_.lines;
      if (line.length > compare_) LongLine(reader, line);
      Count(line.length);
    };
    while (pausing_ && !in.AtEnd()) each_line(in, in.NextLine());
    // The first line, which set the extremes, was counted on its own before the pauses ended.
    ForEachPlainRunOrLine(
        in,
        [this](const TextReader::PlainRun& run) { TallyPlainBlock(counts_, compare_, run.bytes); },
        each_line);
  }

  const LineCounts& counts() const { return counts_; }

 private:
  // The statistics of the line just counted; the first sets both extremes.
  void Count(std::int64_t length) {
    LineCounts& c = counts_;
    if (c.lines == 1) c.minimum = c.maximum = length;
    AddLength(c, compare_, length);
    c.larger += length > compare_;
    c.smaller += length < compare_;
  }

  void LongLine(TextReader& in, const TextLine& line) {
    if (pausing_) {
      PrintLine(p_, "");
      Print(p_, std::string(80, '\xC4'));
      Tab(p_, 30);
      PrintLine(p_, "LINE#" + PrintedWhole(counts_.lines) + "was Found");
      CursorOff(p_);
      // Over the space of the marker, which stands after compare-length bytes: in UTF-8 their
      // columns count.
      Tab(p_, static_cast<int>((ColumnsBefore(in, line) + 1) % 80) + 1);
      PrintLine(p_, "\x19");
      ShowWithMarker(in, line);
      PrintLine(p_, "");
      PrintLine(p_, "");
      Print(p_, "Length=" + PrintedWhole(compare_) +
                    "is left of the ARROW.  Pause again, after the NEXT FIND? (Y/n)");
      pausing_ = KeyWait(p_, CursorMode::kOn) != "N";
    }
    // Once is enough: the notice would otherwise be drawn again for every long line left.
    if (!pausing_ && !finishing_shown_) {
      finishing_shown_ = true;
      CursorOff(p_);
      Print(p_, std::string(80, '\xCD'));
      Tab(p_, 30);
      BlinkingColours(p_);
      Print(p_, " Finishing the Counting.... ");
      NormalColours(p_);
      p_.console.Present();
    }
  }

  // The columns that the line's first compare-length bytes take on the screen.
  std::int64_t ColumnsBefore(TextReader& in, const TextLine& line) {
    std::int64_t columns = 0;
    std::int64_t left = compare_;
    TextUnits units;
    auto place = [&columns](std::size_t, int cells, bool) { columns += cells; };
    in.VisitLine(line, 0, [&](std::string_view chunk) {
      const auto take = static_cast<std::size_t>(
          std::clamp<std::int64_t>(left, 0, static_cast<std::int64_t>(chunk.size())));
      units.Add(chunk.substr(0, take), place);
      left -= static_cast<std::int64_t>(take);
      return left <= 0;
    });
    units.Finish(place);
    return columns;
  }

  // The line with the two half blocks and a space after its first compare-length bytes. A
  // character cut between two chunks is held back and shown with the next.
  void ShowWithMarker(TextReader& in, const TextLine& line) {
    std::int64_t before = compare_;
    std::string held;
    auto show = [&](std::string_view text) {
      held.append(text);
      const std::size_t cut = CutCharacterBytes(held);
      PrintText(p_, std::string_view(held).substr(0, held.size() - cut));
      held.erase(0, held.size() - cut);
    };
    in.VisitLine(line, 0, [&](std::string_view chunk) {
      if (before >= 0 && before <= static_cast<std::int64_t>(chunk.size())) {
        const std::size_t at = static_cast<std::size_t>(before);
        show(chunk.substr(0, at));
        // The marker goes after the bytes, even inside a character.
        PrintText(p_, held);
        held.clear();
        Print(p_, "\xDD \xDE");
        show(chunk.substr(at));
      } else {
        show(chunk);
      }
      before -= static_cast<std::int64_t>(chunk.size());
      return false;
    });
    PrintText(p_, held);
    PrintLine(p_, "");
  }

  Program& p_;
  const std::int64_t compare_;
  LineCounts counts_;
  bool pausing_ = true;
  bool finishing_shown_ = false;
};

void LengthReport(Program& p, const std::string& name, std::int64_t compare, std::int64_t size,
                  const LineCounts& c) {
  Cls(p);
  FrameBox(p, 11, 60, 8, 2);
  const std::string n = PrintedWhole(compare);
  PrintAt(p, 12, 12, PrintedWhole(c.at_most) + "Lines with Length of" + n + "bytes or less.");
  PrintAt(p, 13, 12,
          PrintedWhole(c.at_minimum) + "Line(s) with Length =" + PrintedWhole(c.minimum) +
              ", which is the Minimum size.");
  PrintAt(p, 14, 12,
          PrintedWhole(c.at_maximum) + "Line(s) with Length =" + PrintedWhole(c.maximum) +
              ", which is the Maximum size.");
  PrintAt(p, 15, 12, PrintedWhole(c.exact) + "Line(s) with Length exactly" + n + "bytes.");
  PrintAt(p, 16, 12, PrintedWhole(c.larger) + "Line(s) with Length larger than" + n + "bytes.");
  PrintAt(p, 17, 12, PrintedWhole(c.smaller) + "Line(s) with Length smaller than" + n + "bytes.");
  PrintAt(p, 18, 13, "The File length is" + PrintedWhole(size) + "bytes.");
  PrintAt(p, 19, 13, "There are" + PrintedWhole(c.lines) + "lines in ");
  CursorOff(p);
  Print(p, std::string(1, kQuote) + name + std::string(1, kQuote));
}

}  // namespace

LineCounts CountLineLengths(Program& p, const std::string& name, std::int64_t compare,
                            std::size_t buffer) {
  Counting counting(p, compare);
  TextReader in(p.fs, name, Statement::kStatsOpen, Statement::kStatsRead, buffer);
  counting.Run(in);
  in.Close();
  return counting.counts();
}

Place RunLineLengthTest(Program& p) {
  Cls(p);
  PrintAt(p, 9, 17, "How many Bytes are in a File.  What's the Size?");
  const std::string name = AskName(p, {.top = 11, .prompt_row = 12, .prompt = "Enter File name: "});
  if (name.empty()) return Place::kUtilitiesMenu;
  const std::int64_t size = TypedFileSize(p.fs, name, Statement::kStatsOpen, Statement::kStatsRead);

  if (p.MenuChoice == EntryOf(Place::kLineLengthTest)) {
    FrameBox(p, 14, 60, 1, 1);
    PrintAt(p, 15, 22, "The File Length is" + PrintedWhole(size) + "bytes.");
  } else {
    // Below 1, or no number, is the usual 80.
    const std::int64_t compare = CappedWhole(
        AskName(p, {.top = 15, .prompt_row = 16, .prompt = "Line length to Compare: (ENTER=80) "}),
        kDefaultCompare);
    LengthReport(p, name, compare, size, CountLineLengths(p, name, compare));
  }
  CursorOff(p);
  PrintAt(p, 22, 22, "Press ANY KEY to Return to the MENU");
  p.console.WaitKey();
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
