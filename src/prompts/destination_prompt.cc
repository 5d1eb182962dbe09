/*
 * Asks for the place of the pieces in two nested loops. The inner one repeats the question while
 * an answer ends wrongly and leaves the box standing. The outer one draws everything again after a
 * taken first piece has cleared the screen. SourceDir and DashName must be set in the Program
 * beforehand; the result goes back in its OutputBase.
 */
#include "prompts/destination_prompt.h"

#include <string>

#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/routines.h"

namespace feldor {
namespace {

bool EndsLikeADirectory(const std::string& answer) {
  // back() needs at least one character; the caller has already returned on an empty answer.
  char last = answer.back();
  return last == '\\' || last == '/' || last == ':';
}

}  // namespace

void DestinationPrompt(Program& p) {
  const std::string quote(1, kQuote);
  for (;;) {
    FrameBox(p, 16, 60, 1, 1);
    for (;;) {
      PrintLineAt(p, 20, 15,
                  "If you just Press [ENTER], " + quote + p.SourceDir + quote + " will be Used");
      PrintAt(p, 17, 12, "Enter Drive/Path to put the files : ");
      std::string answer = LineEntry(p);
      if (answer.empty()) {
        // Enter means what the screen says: the source's directory, even after a typed
        // destination was refused for its existing first piece.
        p.OutputBase = p.SourceDir + p.DashName;
        return;
      }
      if (EndsLikeADirectory(answer)) {
        p.OutputBase = answer + p.DashName;
        break;
      }
      Notice(p, 22, 25,
             "Drive/Path must end with " + quote + ":" + quote + " or " + quote + "\\" + quote,
             {.then = NoticeStyle::Then::kNothing});
      // The entry starts at column 48, which is 12 plus the prompt's 36 characters, so this wipes
      // the refused answer and leaves the box's border alone.
      PrintAt(p, 17, 48, std::string(answer.size(), ' '));
    }
    std::string first_piece = p.OutputBase + "1";
    if (!ExistenceProbe(p, Statement::kDestinationProbe, first_piece)) return;
    Notice(p, 22, 10, quote + first_piece + quote + " already exists.  Use another name, please...",
           {.tone_first = true});
    Cls(p);
  }
}

}  // namespace feldor
