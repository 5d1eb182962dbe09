// The help page (H), the features list (F, and after the help page) and the farewell screen
// (Q or Esc on either menu).
#include "shell/places.h"
#include "shell/routines.h"
#include "shell/start_up.h"

namespace feldor {

namespace {

// A reverse-video bar on row 25, then the normal colours again.
void BottomBar(Program& p, int col, std::string_view text) {
  // Print writes from the current position, so the bar's row and column are set first.
  Locate(p, 25, col);
  // The cursor is left off when the bar is done; both callers switch it on again once their key
  // has come.
  CursorOff(p);
  ReverseColours(p);
  Print(p, text);
  NormalColours(p);
}

}  // namespace

// Draws one page, waits for a key and names the features list as the next place. Returning the
// place instead of calling RunFeaturesPage leaves the move to the place loop, as F on the main
// menu does.
Place RunHelpPage(Program& p) {
  Cls(p);
  // The spaces inside both long texts are what make their rows break where they do.
  PrintLineAt(p, 2, 1,
              "There is supposed to be a FELDOR.DOC file that goes with this .EXE file.  It    "
              "takes 30 sheets to print.  Put the disk in A: and key in  TYPE A:FELDOR.DOC >PRN");
  // This block starts on row 5 and each PrintLine after it moves down one row, so its seven lines
  // end on row 11. Two more lines would reach row 13, where the next text is placed outright and
  // would overwrite them.
  PrintLineAt(p, 5, 1,
              "\"FELDOR\" will NOT alter any file - it always creates NEW files - you should not");
  PrintLine(p, "fear trying anything in the menu.");
  PrintLine(p, "");
  PrintLine(p, "The purpose of \"FELDOR\" (originally) was to cut up, slice, and hack ASCII text");
  PrintLine(p, "files that were too big for my word processor (a 60K limit in RAM.)");
  PrintLine(p, "");
  PrintLine(p, "Some files which are created for you will have a dash, like \"-MALVO.1\", etc.");
  PrintLineAt(p, 13, 1,
              "You can use K for 1000, 1.7K is 1700.  Commas are okay, 1700 can be 1,700.");
  PrintLineAt(p, 15, 1, "Vertical Cuts always refer to the position of the bytes on each line.");
  PrintLineAt(p, 16, 1, "More useful for records than text. (like in a phone book...or Data Base)");
  PrintLineAt(p, 18, 1,
              "In Vertical-Cut-Fillings, (8,46) will make eight dots like this  ........");
  PrintLine(p, "The 8 tells how many, the 46 is Decimal ASCII code for the period \".\"");
  // The first two pieces are exactly 80 characters each, so the text breaks onto rows 22 and 23 by
  // itself. That is why no space follows "Logs": one more character there would push every later
  // word a column to the right.
  PrintLineAt(p, 21, 1,
              "BASIC extraction is used for getting BASIC programs out of those Compuserve Logs"
              "you keep.  It finds any lines that begin with numbers.  Use it on BASIC code to "
              "extract those neat Subroutines you write...");
  BottomBar(p, 26, " Press [ENTER] for Features ");
  // The key that ends the wait is not looked at, so it need not be Enter.
  KeyWait(p, CursorMode::kUnchanged);
  CursorOn(p);
  return Place::kFeaturesPage;
}

Place RunFeaturesPage(Program& p) {
  static constexpr const char* kFeatures[] = {
      "Cuts ASCII files into a Specified Number of Smaller Files or segments",
      "Cuts ASCII files into Specifed Sizes or segments, such as 8K bytes each",
      "Cuts ASCII files so that each file has a Specified Number of Lines in it",
      "Cuts ASCII files Whenever a Phrase or Word occurs",
      "Cuts ANY file, ASCII or BINARY, by the use of a Ratio",
      "Cuts ANY file, ASCII or BINARY, into smaller, specified Sizes",
      "Cuts Vertical Strips (fields) out of ASCII files",
      "Tests to see whether a file is Binary or ASCII",
      "Finds, then Removes (and/or Replaces) TEXT automatically",
      "Makes new ASCII files from lines you Select, Throwing away other lines",
      "Makes a new file everytime the DATA changes in a specified Field",
      "Whenever a certain, specified Field contains specified DATA",
      "Merges one ASCII file Inside (into) another ASCII file at any Spot You want",
      "Extracts segments of BASICA program listings from Inside Larger BASICA files",
      "Counts and Compares lines, lengths, statistics, etc.",
      "Pads or Trims ASCII Records on the right side of the Record",
      "Views ASCII files on screen 24 lines at a time",
      "Merges two ASCII files together to make a Third file",
      "Prints ASCII file to printer with an option to add a Left Margin",
      "Performs Rename without knowing how to using DOS",
      "Compares Data to a Range of Values and saves records that pass that range",
      "Glues two files side by side like a name and phone number in a telephone book",
  };
  // The title takes row 1 and the empty line row 2, so the 22 features fill rows 3 to 24 and leave
  // row 25 to the bar. A 23rd feature would run into the bar's row.
  Cls(p);
  PrintLineAt(p, 1, 30, "Features of \"FELDOR\"");
  PrintLine(p, "");
  constexpr std::size_t kCount = std::size(kFeatures);
  for (std::size_t i = 0; i < kCount; ++i) {
    Print(p, std::string("...") + kFeatures[i]);
    // The last row fills all 80 columns; a line end there would scroll the page.
    if (i + 1 < kCount) PrintLine(p, "");
  }
  BottomBar(p, 27, " Press [ENTER] for MENU ");
  KeyWait(p, CursorMode::kUnchanged);
  CursorOn(p);
  return Place::kMainMenu;
}

// Waits for no key here: the farewell is put up first, then ProgramEnd runs and its result becomes
// the next place.
Place RunExitScreen(Program& p) {
  Cls(p);
  Locate(p, 12, 2);
  CursorOn(p);
  PrintLine(p, "I hope you found \"FELDOR\" to be useful.  There is no charge for this program.");
  return ProgramEnd(p);
}

}  // namespace feldor
