// Glue, utilities-menu key G: glues two text files side by side into a third, line n of the
// left file, a filling text and line n of the right file making line n of the new file, for
// as many lines as the shorter file has.
#include <string>

#include "files/line_pass.h"
#include "files/name_screens.h"
#include "files/text_file.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

namespace {

constexpr int kOutputRow = 14;
constexpr int kOutputCol = 21;

void GlueLines(Program& p, const std::string& left, const std::string& right,
               const std::string& output, const std::string& filling) {
  StepPass(p.fs, {left, Statement::kGlueOpenLeftForPass, Statement::kGlueReadLeft},
           {right, Statement::kGlueOpenRightForPass, Statement::kGlueReadRight},
           {output, TextWriter::Mode::kAppend, Statement::kGlueOpenOutput,
            Statement::kGlueWriteOutput, Statement::kGlueCloseOutput},
           [&filling](TextReader& left_in, const TextLine& left_line, TextReader& right_in,
                      const TextLine& right_line, TextWriter& out) {
             if (left_line.Whole()) {
               out.Write(left_line.head);
             } else {
               left_in.CopyLineBytes(left_line, 0, left_line.length, out);
             }
             out.Write(filling);
             right_in.CopyLine(right_line, out);
             return true;
           });
}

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

  GlueLines(p, left, right, output, filling);
  return Place::kUtilitiesMenu;
}

}  // namespace feldor
