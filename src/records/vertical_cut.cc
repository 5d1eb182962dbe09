// VerticalCut, main-menu keys V and P: makes a new file whose every line is built from byte
// columns ("sections") of the matching source line, with fillings between them. P, and a cut
// of one section from byte 1 whose user asks for it, pad every record to one length instead.
#include "records/vertical_cut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "prompts/name_screens.h"
#include "records/fillings.h"
#include "records/pad_records.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/gathered_writes.h"
#include "text/line_pass.h"

namespace feldor {

namespace {

constexpr std::string_view kVerticalTitle = "V = Vertical cuts from ASCII files";
constexpr std::string_view kPadTitle = "P = PAD records with a Character on the right";

// Copies n bytes; up to 32 of them with overlapping moves of a fixed size within the piece,
// which for a short section costs less than the call.
[[gnu::always_inline]] inline void CopySmall(char* to, const char* from, std::size_t n) {
  if (n >= 16 && n <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8 && n < 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n > 32) {
    std::memcpy(to, from, n);
  } else {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// Puts a plain line's end, CR LF or LF, at `to`, which has room for two bytes.
[[gnu::always_inline]] inline void PutLineEnd(char* to, std::string_view end) {
  std::memcpy(to, end.size() == 2 ? "\r\n" : "\n", 2);
}

// The bytes [from, from + count) of a line held whole, clipped to it.
// Inlined: it runs for every section of every line.
[[gnu::always_inline]] inline std::string_view Part(std::string_view head, std::int64_t from,
                                                    std::int64_t count) {
  const auto size = static_cast<std::int64_t>(head.size());
  if (from >= size) return {};
  return head.substr(static_cast<std::size_t>(from),
                     static_cast<std::size_t>(std::min(count, size - from)));
}

// Writes the first `count` bytes of a line, whatever its length.
void WriteLeft(TextReader& in, const TextLine& line, std::int64_t count, TextWriter& out) {
  if (line.Whole()) {
    out.Write(Part(line.head, 0, count));
  } else {
    in.CopyLineBytes(line, 0, count, out);
  }
}

// The sections and their fillings, in the order they were entered.
class SectionCut {
 public:
  explicit SectionCut(const SectionTable& table)
      : last_(table.count - 1), last_to_(static_cast<double>(table.last().to)) {
    std::size_t room = 0;
    for (int i = 0; i < table.count; ++i) {
      const Section& s = table.sections[static_cast<std::size_t>(i)];
      Cut& cut = cuts_[static_cast<std::size_t>(i)];
      // Entry refuses positions below 1, so the offsets are never negative.
      cut.from = RoundHalfEven(static_cast<double>(s.from)) - 1;
      cut.count = RoundHalfEven(static_cast<double>(s.to - s.from + 1.0f));
      cut.filling = s.filling;
      room += kShortLine + s.filling.size();
    }
    assembled_.resize(room);
    // Fillings of many kilobytes may leave no room to put a line together in place.
    in_place_ = room + 2 <= GatheredWrites::kBlockBytes;
  }

  bool operator()(TextReader& in, const TextLine& line, TextWriter& out) {
    if (static_cast<double>(line.length) < last_to_) {
      too_short_ = true;
      return false;
    }
    if (line.Whole() && line.head.size() <= kShortLine) {
      // A short line is put together here and handed to the writer in one piece.
      char* at = assembled_.data();
      for (int i = 0; i <= last_; ++i) {
        const Cut& cut = cuts_[static_cast<std::size_t>(i)];
        const std::string_view part = Part(line.head, cut.from, cut.count);
        CopySmall(at, part.data(), part.size());
        at += part.size();
        if (!cut.filling.empty()) {
          std::memcpy(at, cut.filling.data(), cut.filling.size());
          at += cut.filling.size();
        }
      }
      out.WriteLine({assembled_.data(), static_cast<std::size_t>(at - assembled_.data())});
      return true;
    }
    if (line.Whole()) {
      for (int i = 0; i < last_; ++i) {
        const Cut& cut = cuts_[static_cast<std::size_t>(i)];
        out.Write(Part(line.head, cut.from, cut.count));
        if (!cut.filling.empty()) out.Write(cut.filling);
      }
      const Cut& cut = cuts_[static_cast<std::size_t>(last_)];
      out.WriteLine(Part(line.head, cut.from, cut.count));
      return true;
    }
    for (int i = 0; i <= last_; ++i) {
      const Cut& cut = cuts_[static_cast<std::size_t>(i)];
      in.CopyLineBytes(line, cut.from, cut.count, out);
      if (!cut.filling.empty()) out.Write(cut.filling);
    }
    out.WriteLine({});
    return true;
  }

  // A block of plain lines: each line is put together in the gathered block, with the line
  // end it has in the block (the one the writer writes), and the block goes to the writer
  // before the next is read.
  bool Plain(std::string_view lines, TextWriter& out) {
    PlainLines walk(lines);
    std::string_view line;
    const char* next = nullptr;
    while (walk.Next(line, next)) {
      if (static_cast<double>(line.size()) < last_to_) {
        gathered_.Flush(out);
        too_short_ = true;
        return false;
      }
      const std::string_view end(line.data() + line.size(),
                                 static_cast<std::size_t>(next - line.data()) - line.size());
      if (line.size() <= kShortLine && in_place_) {
        char* const start = gathered_.Room(assembled_.size() + 2, out);
        char* at = start;
        for (int i = 0; i <= last_; ++i) {
          const Cut& cut = cuts_[static_cast<std::size_t>(i)];
          const std::string_view part = Part(line, cut.from, cut.count);
          CopySmall(at, part.data(), part.size());
          at += part.size();
          if (!cut.filling.empty()) {
            std::memcpy(at, cut.filling.data(), cut.filling.size());
            at += cut.filling.size();
          }
        }
        PutLineEnd(at, end);
        at += end.size();
        gathered_.Gathered(static_cast<std::size_t>(at - start), out);
        continue;
      }
      for (int i = 0; i <= last_; ++i) {
        const Cut& cut = cuts_[static_cast<std::size_t>(i)];
        gathered_.Write(Part(line, cut.from, cut.count), out);
        gathered_.Write(cut.filling, out);
      }
      gathered_.Write(end, out);
    }
    gathered_.Flush(out);
    return true;
  }

  bool too_short() const { return too_short_; }

 private:
  struct Cut {
    std::int64_t from = 0;  // from the line's start
    std::int64_t count = 0;
    std::string_view filling;
  };
  // Lines up to this long are put together before they are written.
  static constexpr std::size_t kShortLine = 256;
  std::array<Cut, kMaxSections> cuts_{};
  std::string assembled_;  // room for the sections of a short line and every filling
  GatheredWrites gathered_;
  bool in_place_;
  int last_;
  double last_to_;
  bool too_short_ = false;
};

// Every line as its first TO bytes.
class LeftCut {
 public:
  explicit LeftCut(const SectionTable& table)
      : keep_(RoundHalfEven(static_cast<double>(table.sections[0].to))) {}

  bool operator()(TextReader& in, const TextLine& line, TextWriter& out) {
    if (line.Whole()) {
      out.WriteLine(Part(line.head, 0, keep_));
    } else {
      in.CopyLineBytes(line, 0, keep_, out);
      out.WriteLine({});
    }
    return true;
  }

  // A block of plain lines, gathered as the sections of a cut are.
  bool Plain(std::string_view lines, TextWriter& out) {
    PlainLines walk(lines);
    std::string_view line;
    const char* next = nullptr;
    while (walk.Next(line, next)) {
      const std::string_view kept = Part(line, 0, keep_);
      const std::string_view end(line.data() + line.size(),
                                 static_cast<std::size_t>(next - line.data()) - line.size());
      if (kept.size() <= kShortPart) {
        char* const at = gathered_.Room(kept.size() + 2, out);
        CopySmall(at, kept.data(), kept.size());
        PutLineEnd(at + kept.size(), end);
        gathered_.Gathered(kept.size() + end.size(), out);
        continue;
      }
      gathered_.Write(kept, out);
      gathered_.Write(end, out);
    }
    gathered_.Flush(out);
    return true;
  }

 private:
  // Kept parts up to this long are copied into the gathered block in place.
  static constexpr std::size_t kShortPart = 256;
  std::int64_t keep_;
  GatheredWrites gathered_;
};

// Every line padded to the record length and cut back to it.
class PadCut {
 public:
  explicit PadCut(const SectionTable& table)
      : padding_(static_cast<double>(table.sections[0].to)),
        block_(kBlock, static_cast<char>(table.PadValue)) {}

  bool operator()(TextReader& in, const TextLine& line, TextWriter& out) {
    const PaddedLength record = padding_.For(line.length);
    std::int64_t pad = record.pad;
    if (pad == 0) {
      if (line.Whole()) {
        out.WriteLine(Part(line.head, 0, record.kept));
        return true;
      }
      in.CopyLineBytes(line, 0, record.kept, out);
      out.WriteLine({});
      return true;
    }
    WriteLeft(in, line, record.kept, out);
    const auto block = static_cast<std::int64_t>(kBlock);
    for (; pad > block; pad -= block) out.Write(block_);
    out.WriteLine(std::string_view(block_).substr(0, static_cast<std::size_t>(pad)));
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  RecordPadding padding_;
  std::string block_;
};

// The stop at a line too short for the last section; what was written stays.
void ShowLineTooShort(Program& p, const std::string& source_name, float to) {
  Notice(p, 12, 2,
         "A line in: " + source_name + " is too short to cut at length =" + PrintedNumber(to),
         {.tone_first = true, .clear_first = true, .then = NoticeStyle::Then::kNothing});
  PrintLine(p, "");
  PrintLine(p, "");
  Locate(p, p.screen().row(), 35);
  Print(p, "Press a Key");
  KeyWait(p, CursorMode::kOn);
}

// The first screen (source and section count) and the section screen (sections and output
// name) of a cut; then the padding offer or the fillings.
Step AskSections(Program& p, SectionTable& table, std::string& source_name,
                 std::string& output_name) {
  Cls(p);
  FrameBox(p, 6, 60, 5, 2);
  PrintTitle(p);
  PrintAt(p, 8, 12, "Enter Filename TO BE CUT UP: ");
  source_name = LineEntry(p);
  if (source_name.empty() || SourceRefused(p, source_name)) return Step::kMainMenu;

  int count = 0;
  for (;;) {
    PrintAt(p, 10, 12, "How many sections to cut out? ");
    const std::string reply = LineEntry(p);
    if (reply.empty()) return Step::kRestart;
    const double sections = std::floor(static_cast<double>(SingleNumber(reply)));
    // A count below 1 reads like the empty answer it usually is, and starts again.
    if (sections < 1) return Step::kRestart;
    if (sections <= kMaxSections) {
      count = static_cast<int>(sections);
      break;
    }
    Notice(p, 12, 22, "Maximum of 10 at a time, please");
    PrintAt(p, 10, 42, "__     ");
  }

  Cls(p);
  FrameBox(p, 6, 50, count, 2);
  table.count = count;
  for (int i = 1; i <= count; ++i) {
    Section& s = table.sections[static_cast<std::size_t>(i - 1)];
    PrintAt(p, 6 + i, 18, "SECTION#" + PrintedNumber(i) + ", CUT FROM BYTE# ");
    s.from_text = LineEntry(p);
    if (s.from_text.empty()) return Step::kRestart;
    PrintAt(p, 6 + i, 51, "TO BYTE# ");
    s.to_text = LineEntry(p);
    if (s.to_text.empty()) return Step::kRestart;
    s.from = SingleNumber(s.from_text);
    s.to = SingleNumber(s.to_text);
    // No byte lies before the first one, so positions that round below 1 are refused with
    // the sections that end before they begin.
    if (s.from > s.to || RoundHalfEven(static_cast<double>(s.from)) < 1 ||
        RoundHalfEven(static_cast<double>(s.to)) < 1) {
      Notice(p, count + 9, 17, "ERROR in entry,  a byte cannot be SMALLER than 1",
             {.tone = {3000, 3}});
      return Step::kRestart;
    }
  }

  for (;;) {
    PrintAt(p, count + 10, 18, "Enter Filename to CREATE: ");
    output_name = LineEntry(p);
    if (output_name.empty()) return Step::kRestart;
    if (!NameIsTaken(p, Statement::kVerticalProbe, output_name,
                     {22, 19, "File already exists - choose another name", {.tone = {2000, 2}}},
                     {count + 10, 43, 31})) {
      break;
    }
  }

  p.PadRecords = false;
  table.LeftCutOnly = false;
  if (count == 1 && table.sections[0].from == 1.0f) {
    table.LeftCutOnly = true;
    return OfferPadding(p, table, output_name);
  }
  return AskFillings(p, table);
}

}  // namespace

void PrintTitle(Program& p) {
  const std::string_view title =
      p.MenuChoice == EntryOf(Place::kVerticalCut, true) ? kPadTitle : kVerticalTitle;
  PrintTitleLine(p, 4, title);
}

bool SourceRefused(Program& p, const std::string& source_name) {
  if (RefuseBinary(p, source_name, 12)) return true;
  OpenAndCloseTest(p, Statement::kVerticalOpenSourceExists, source_name);
  return false;
}

CutEnd CutLines(FileSystem& fs, const SectionTable& table, bool pad_records,
                const std::string& source_name, const std::string& output_name,
                std::size_t source_buffer) {
  const PassSource source{source_name, Statement::kVerticalCutOpen, Statement::kVerticalReadLine,
                          source_buffer};
  const PassOutput output{output_name, Statement::kVerticalCutOpen, Statement::kVerticalWriteOutput,
                          Statement::kVerticalCloseOutput};
  if (pad_records) {
    LinePass(fs, source, output, PadCut(table));
    return CutEnd::kSourceExhausted;
  }
  if (table.LeftCutOnly) {
    LinePass(fs, source, output, LeftCut(table));
    return CutEnd::kSourceExhausted;
  }
  SectionCut cut(table);
  LinePass(fs, source, output, cut);
  return cut.too_short() ? CutEnd::kLineTooShort : CutEnd::kSourceExhausted;
}

Place RunVerticalCut(Program& p) {
  SectionTable table;
  std::string source_name;
  std::string output_name;
  const Step step = p.PadRecords ? PaddingRun(p, table, source_name, output_name)
                                 : AskSections(p, table, source_name, output_name);
  if (step == Step::kRestart) return Place::kVerticalCut;
  if (step == Step::kMainMenu) return Place::kMainMenu;
  table.last().filling.clear();
  if (CutLines(p.fs, table, p.PadRecords, source_name, output_name) == CutEnd::kLineTooShort) {
    ShowLineTooShort(p, source_name, table.last().to);
  }
  return Place::kMainMenu;
}

}  // namespace feldor
