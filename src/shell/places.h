// Every place of the program, in one list: the menus, their pages and every operation.
//
// A place is where the program goes next; each has a function `Place RunName(Program&)` that
// runs it and returns the next place. One row of FELDOR_PLACES gives a place its name, the menu
// whose key starts it and that key's entry number in the menu's key table (two entries for an
// operation that two keys start, 0 for none). From this list come the Place enum, the
// declarations of the Run functions, the place loop's dispatch and the menus' lookup, so adding
// an operation is one row here and one file that defines its Run function; a row without its
// function does not link.
//
// kSourceMenu is the main menu by way of the source prompt: its entries first ask for the text
// source and its destination, then run the place. Places with menu kNoMenu are reached from
// other places or from the error trap. The menus' own keys (Enter, Space, Q, Esc, the hidden
// Alt keys) are handled by the menus themselves.
#pragma once

namespace feldor {

struct Program;

enum class Menu { kNoMenu, kMain, kSourceMenu, kUtilities };

// X(name, menu, entry, second entry)
#define FELDOR_PLACES(X)               \
  X(MainMenu, kNoMenu, 0, 0)           \
  X(UtilitiesMenu, kNoMenu, 0, 0)      \
  X(ColourSetup, kNoMenu, 0, 0)        \
  X(ExitScreen, kNoMenu, 0, 0)         \
  X(HelpPage, kMain, 1, 0)             \
  X(FeaturesPage, kMain, 12, 0)        \
  X(DirectoryListing, kMain, 16, 0)    \
  X(SourcePrompt, kNoMenu, 0, 0)       \
  X(CutIntoPieces, kSourceMenu, 2, 0)  \
  X(CutByLines, kSourceMenu, 3, 0)     \
  X(CutBySize, kSourceMenu, 4, 0)      \
  X(CutOnPhrase, kSourceMenu, 5, 0)    \
  X(InspectAndSave, kSourceMenu, 6, 0) \
  X(BinaryCut, kMain, 11, 0)           \
  X(Merge, kMain, 7, 0)                \
  X(VerticalCut, kMain, 8, 13)         \
  X(Append, kUtilities, 1, 0)          \
  X(Rename, kUtilities, 2, 0)          \
  X(LineLengthTest, kUtilities, 3, 4)  \
  X(SearchReplace, kUtilities, 5, 0)   \
  X(ExtractLines, kUtilities, 6, 0)    \
  X(FindWord, kUtilities, 7, 0)        \
  X(Print, kUtilities, 8, 0)           \
  X(ViewFile, kUtilities, 9, 0)        \
  X(AsciiCheck, kUtilities, 10, 0)     \
  X(FieldSplit, kUtilities, 11, 0)     \
  X(DataRange, kUtilities, 14, 0)      \
  X(DataRangeReport, kNoMenu, 0, 0)    \
  X(Glue, kUtilities, 16, 0)           \
  X(Trim, kUtilities, 17, 0)

enum class Place {
#define FELDOR_PLACE_ENUM(name, menu, entry, entry2) k##name,
  FELDOR_PLACES(FELDOR_PLACE_ENUM)
#undef FELDOR_PLACE_ENUM
      kEnd,  // ProgramEnd has run: the program stops
};

#define FELDOR_PLACE_DECLARE(name, menu, entry, entry2) Place Run##name(Program& p);
FELDOR_PLACES(FELDOR_PLACE_DECLARE)
#undef FELDOR_PLACE_DECLARE

// The place a menu's entry starts, or kEnd when the entry starts none of the list's places.
constexpr Place PlaceOfEntry(Menu menu, int entry) {
  struct Row {
    Place place;
    Menu menu;
    int entry;
    int entry2;
  };
  constexpr Row kPlaceRows[] = {
#define FELDOR_PLACE_ROW(name, m, e, e2) {Place::k##name, Menu::m, e, e2},
      FELDOR_PLACES(FELDOR_PLACE_ROW)
#undef FELDOR_PLACE_ROW
  };
  if (entry == 0) return Place::kEnd;
  for (const Row& row : kPlaceRows) {
    if (row.menu == menu && (row.entry == entry || row.entry2 == entry)) return row.place;
  }
  return Place::kEnd;
}

// The entry number that starts a place in its menu's key table: its first entry, or with
// `second` its second (the P of the vertical cut, the L of the line statistics); 0 for none.
constexpr int EntryOf(Place place, bool second = false) {
  switch (place) {
#define FELDOR_PLACE_ENTRY(name, m, e, e2) \
  case Place::k##name: return second ? e2 : e;
    FELDOR_PLACES(FELDOR_PLACE_ENTRY)
#undef FELDOR_PLACE_ENTRY
    case Place::kEnd: break;
  }
  return 0;
}

// Runs one place and returns the next one (no failure handling).
Place RunPlace(Program& p, Place place);

}  // namespace feldor
