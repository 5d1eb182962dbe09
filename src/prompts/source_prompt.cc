// The source prompt of the main menu's cuts N, L, S and W and of the inspector I: it asks for
// the source file, refuses a binary one, measures it (and for L counts its lines), builds the
// output names and, for the cuts, asks where the pieces go. Then the chosen operation starts.
#include <string>

#include "files/error_numbers.h"
#include "files/file_system.h"
#include "prompts/destination_prompt.h"
#include "prompts/name_screens.h"
#include "prompts/output_namer.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/file_type.h"
#include "text/text_file.h"

namespace feldor {

Place RunSourcePrompt(Program& p) {
  const Place place = PlaceOfEntry(Menu::kSourceMenu, p.MenuChoice);
  for (;;) {
    Cls(p);
    p.SourceName = AskName(p, {.top = 12, .prompt_row = 13, .prompt = "Enter Source filename : "});
    if (p.SourceName.empty()) return Place::kMainMenu;
    if (!RefuseBinary(p, p.SourceName, 16)) break;
  }

  {
    const TypedSource source(p.fs, p.SourceName, Statement::kSourceOpenForSize);
    p.SourceSize = source.Size(Statement::kSourceOpenForSize);
    if (place == Place::kCutByLines) {
      Colour(p, 16, 15);
      PrintLineAt(p, 16, 35, " Counting ");
      NormalColours(p);
      // The count of a large file takes a while: let the notice be seen meanwhile.
      p.console.Present();
      p.SourceLines = CountTextLines(p.fs, source.fd(), Statement::kSourceCountLines);
    }
  }

  OutputNames names = OutputNamer(p.SourceName);
  p.SourceName = names.SourceName;
  p.SourceDir = names.SourceDir;
  p.DashName = names.DashName;
  p.OutputBase = names.OutputBase;
  // The cuts write pieces and ask where; inspect and save asks for its one file itself.
  if (place != Place::kInspectAndSave && place != Place::kEnd) DestinationPrompt(p);
  return place == Place::kEnd ? Place::kMainMenu : place;
}

}  // namespace feldor
