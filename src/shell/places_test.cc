#include "shell/places.h"

#include <gtest/gtest.h>

namespace feldor {
namespace {

// Every entry a place's row gives leads back to that place through its menu, and entries that
// start nothing start no place.
TEST(Places, EntriesAndPlacesFindEachOther) {
  struct Row {
    Place place;
    Menu menu;
  };
  const Row rows[] = {
#define FELDOR_PLACE_TEST_ROW(name, m, e, e2) {Place::k##name, Menu::m},
      FELDOR_PLACES(FELDOR_PLACE_TEST_ROW)
#undef FELDOR_PLACE_TEST_ROW
  };
  for (const Row& row : rows) {
    for (bool second : {false, true}) {
      const int entry = EntryOf(row.place, second);
      if (entry == 0) continue;
      EXPECT_EQ(PlaceOfEntry(row.menu, entry), row.place)
          << "entry " << entry << (second ? " (second)" : "");
    }
  }
  // The pad records key and the line-length key are the second entries of their places.
  EXPECT_EQ(PlaceOfEntry(Menu::kMain, EntryOf(Place::kVerticalCut, true)), Place::kVerticalCut);
  EXPECT_NE(EntryOf(Place::kVerticalCut, true), EntryOf(Place::kVerticalCut));
  EXPECT_NE(EntryOf(Place::kLineLengthTest, true), EntryOf(Place::kLineLengthTest));
  EXPECT_EQ(EntryOf(Place::kMainMenu), 0);
  EXPECT_EQ(EntryOf(Place::kEnd), 0);
  EXPECT_EQ(PlaceOfEntry(Menu::kUtilities, 0), Place::kEnd);
  EXPECT_EQ(PlaceOfEntry(Menu::kMain, 99), Place::kEnd);
}

}  // namespace
}  // namespace feldor
