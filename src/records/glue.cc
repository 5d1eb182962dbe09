// Glue, utilities key G: glues two text files side by side into a third, line n of the
// left file, a filling text and line n of the right file making line n of the new file, for
// as many lines as the shorter file has.
#include <cstdint>
#include <string>
#include <string_view>

#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "shell/run_facts.h"
#include "text/gathered_writes.h"
#include "text/line_pass.h"
#include "text/text_file.h"

namespace feldor {

namespace {

constexpr int kOutputRow = 14;
constexpr int kOutputCol = 21;
// Two sources read in step: smaller buffers than one reader's keep both, and the lines glued
// from them, in the processor's nearer caches (measured about a sixth less user time).
constexpr std::size_t kReadBuffer = 1 << 18;

// Writes the left line, the filling and the right line with its line end.
class GlueTransform {
 public:
  explicit GlueTransform(const std::string& filling) : filling_(filling) {}

  bool operator()(TextReader& left_in, const TextLine& left, TextReader& right_in,
                  const TextLine& right, TextWriter& out) {
    if (left.Whole()) {
      out.Write(left.head);
    } else {
      left_in.CopyLineBytes(left, 0, left.length, out);
    }
    out.Write(filling_);
    right_in.CopyLine(right, out);
    return true;
  }

  std::size_t Plain(std::string_view left, std::string_view right, std::int64_t, TextWriter& out) {
    // The right block holds just the lines to pair.
    PlainLines left_lines(left);
    std::string_view left_line;
    const char* left_next = left.data();
    ForEachPlainLine(right, [&](std::string_view, std::string_view right_with_end) {
      left_lines.Next(left_line, left_next);
      gathered_.Write(left_line, out);
      gathered_.Write(filling_, out);
      // The right line goes with its own line end, the one the writer writes.
      gathered_.Write(right_with_end, out);
    });
    gathered_.Flush(out);
    return static_cast<std::size_t>(left_next - left.data());
  }

 private:
  const std::string& filling_;
  GatheredWrites gathered_;
};

}  // namespace

Place RunGlue(Program& p) {
  Cls(p);
  PrintLineAt(p, 4, 22, "Glue Two Files Together, Side by Side");
  PrintLineAt(p, 7, 6, "Enter the Left Side File Name");
  FrameBoxAt(p, 8, 36, 1, 1, 1);
  const std::string left = QuotedEntry(p, 9, 2, 34);
  if (left.empty()) return Place::kUtilitiesMenu;
  OpenAndCloseTest(p, Statement::kGlueOpenLeft, left);

  PrintLineAt(p, 7, 46, "Enter the Right Side File Name");
  FrameBoxAt(p, 8, 36, 1, 1, 42);
  const std::string right = QuotedEntry(p, 9, 43, 34);
  if (right.empty()) return Place::kGlue;
  OpenAndCloseTest(p, Statement::kGlueOpenRight, right);

  PrintLineAt(p, 12, 21, "Enter the File Name for Both When Glued");
  PrintAt(p, 9, 40, "+");
  std::string output;
  for (;;) {
    FrameBox(p, 13, 41, 1, 1);
    output = QuotedEntry(p, kOutputRow, kOutputCol, 38);
    // An empty name cannot be a free one: it starts again, whatever its probe would say.
    if (output.empty()) return Place::kGlue;
    if (!ExistenceProbe(p, Statement::kGlueProbe, output)) break;
    const std::string blank(40, ' ');
    CursorOn(p);
    PrintLineAt(p, kOutputRow, kOutputCol, blank);
    CursorOff(p);
    Notice(p, kOutputRow, 23, "You cannot use an existing filename.", {.tone = {3000, 1}});
    PrintAt(p, kOutputRow, kOutputCol, blank);
  }

  PrintLineAt(p, 17, 22, "Enter the Filling to put between Records");
  FrameBox(p, 18, 41, 1, 1);
  const std::string filling = QuotedEntry(p, 19, 21, 38);

  const StepRest rest =
      StepPass(p.fs, {left, Statement::kGlueOpenLeftForPass, Statement::kGlueReadLeft, kReadBuffer},
               {right, Statement::kGlueOpenRightForPass, Statement::kGlueReadRight, kReadBuffer},
               {output, Statement::kGlueOpenOutput, Statement::kGlueWriteOutput,
                Statement::kGlueCloseOutput},
               GlueTransform(filling), /*count_rest=*/p.run != nullptr);
  if (rest.lines > 0) {
    NoteForResult(p, "shorter file ended: " + WithThousands(rest.lines) + " lines of " +
                         (rest.left ? left : right) + " left out");
  }
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
