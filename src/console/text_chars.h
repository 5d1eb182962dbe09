// How the bytes of a file's text become characters: on the screen, in typed entries and in the
// names handed to the host.
//
// Two character sets, chosen once at the start with the line ends: the PC's (the default),
// where every byte is one character shown by its code page 437 glyph, and UTF-8 (the Unix
// mode), where a well-formed UTF-8 sequence is one character shown as itself, in one screen
// column or in two for a character terminals draw two wide. In UTF-8 a byte that belongs to no
// well-formed sequence (a Latin-1 or PC-encoded letter, a cut or overlong sequence, a
// surrogate) is a character of its own, shown by its PC glyph as in the PC's set; so is every
// byte of a well-formed character that takes no column of its own on a terminal (a C1 control,
// a combining mark, a zero-width mark), so that columns always add up. This is the one place
// that knows the character set: the screen's PrintText, the entries, the file-type test and
// the host names ask it.
//
// Byte positions and lengths stay bytes everywhere; only what a screen shows of a text, and
// how many characters an entry holds, count characters and columns.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace feldor {

enum class TextCharacters { kPc, kUtf8 };
// Sets the character set for the whole program: once, at the start.
void SetTextCharacters(TextCharacters characters);
TextCharacters CurrentTextCharacters();

// One character at the front of a text.
struct TextChar {
  // The Unicode character shown, or 0 when its bytes are shown by their PC glyphs, one cell
  // each.
  char32_t code_point = 0;
  int bytes = 1;    // 1-4
  int columns = 1;  // the cells it takes: 2 for a wide character, else its byte count or 1
  // Its bytes belong to a well-formed UTF-8 sequence (any byte below 128 does); in the PC's
  // set only bytes below 128 do.
  bool well_formed = true;
};
// The character that `text` (not empty) starts with, in the current set.
TextChar FirstTextChar(std::string_view text);
// The same in UTF-8 whatever the current set: a sequence is judged on the bytes given.
TextChar FirstUtf8Char(std::string_view text);

// The screen columns a text takes.
std::size_t TextColumns(std::string_view text);
// How many bytes of the text's front fill at most `columns` columns, never splitting a
// character.
std::size_t TextBytesWithin(std::string_view text, std::size_t columns);
// The characters a text holds.
std::size_t TextCharacterCount(std::string_view text);
// The first place where a byte stands as a character of its own (in UTF-8 a byte inside a
// well-formed character does not), or npos. A text that is a chunk of a longer one may be cut
// at its front or back: in UTF-8 a byte within 3 of such a cut cannot be told and is passed
// over, so chunks that overlap by 6 bytes or more between them judge every byte once.
std::size_t FindTextByte(std::string_view text, char byte, bool cut_front = false,
                         bool cut_back = false);
// The bytes of the text's last character (0 for an empty text).
std::size_t LastTextCharBytes(std::string_view text);

// Where characters fall on rows of 80 columns when a text is printed from column 1, as
// Screen::PrintText places them: a character that does not fit in what is left of a row
// starts the next one. A character shown as its bytes is placed byte by byte.
class TextRowLayout {
 public:
  static constexpr int kColumns = 80;
  // Places a character that takes `columns` cells (1 or 2); returns its 0-based row.
  std::int64_t Place(int columns) {
    if (col_ + columns > kColumns) {
      ++row_;
      col_ = 0;
    }
    col_ += columns;
    return row_;
  }
  std::int64_t row() const { return row_; }
  // The cells used in the current row (after a Place, the column of its last cell).
  int col() const { return col_; }

 private:
  std::int64_t row_ = 0;
  int col_ = 0;
};

// The bytes at the end of a text that begin a character it does not finish (always 0 in the
// PC's set): a text handed over in parts holds them back for the next part.
std::size_t CutCharacterBytes(std::string_view text);

// Splits a text handed over in parts (the chunks of a long line) into what the screen places
// one by one: a character, or a byte shown by its glyph. A character cut between two parts is
// held back and joined with the next one. Each unit goes to place(bytes, columns,
// well_formed).
class TextUnits {
 public:
  template <typename Place>
  void Add(std::string_view part, Place&& place) {
    std::size_t from = 0;
    if (!pending_.empty()) {
      const std::size_t held = pending_.size();
      pending_.append(part.substr(0, std::min(part.size(), kLongest - held)));
      if (CutCharacterBytes(pending_) == pending_.size()) return;  // still cut
      std::size_t at = 0;
      while (at < held) at += PlaceFirst(std::string_view(pending_).substr(at), place);
      from = at - held;
      pending_.clear();
    }
    std::string_view rest = part.substr(std::min(from, part.size()));
    const std::size_t cut = CutCharacterBytes(rest);
    pending_.assign(rest.substr(rest.size() - cut));
    rest.remove_suffix(cut);
    while (!rest.empty()) rest.remove_prefix(PlaceFirst(rest, place));
  }
  // After the last part: a character still cut is bytes shown by their glyphs.
  template <typename Place>
  void Finish(Place&& place) {
    std::string_view rest = pending_;
    while (!rest.empty()) rest.remove_prefix(PlaceFirst(rest, place));
    pending_.clear();
  }

 private:
  static constexpr std::size_t kLongest = 4;
  template <typename Place>
  static std::size_t PlaceFirst(std::string_view text, Place& place) {
    const TextChar c = FirstTextChar(text);
    if (c.code_point != 0) {
      place(static_cast<std::size_t>(c.bytes), c.columns, true);
    } else {
      for (int b = 0; b < c.bytes; ++b) place(std::size_t{1}, 1, c.well_formed);
    }
    return static_cast<std::size_t>(c.bytes);
  }
  std::string pending_;
};

// Counts, in a text handed over in parts, the bytes that are no part of a character: in the
// PC's set every byte above 127, in UTF-8 the bytes of no well-formed sequence.
class BrokenByteCount {
 public:
  void Add(std::string_view part) { units_.Add(part, Counter{count_}); }
  std::int64_t Finish() {
    units_.Finish(Counter{count_});
    return count_;
  }

 private:
  struct Counter {
    std::int64_t& count;
    void operator()(std::size_t, int, bool well_formed) const {
      if (!well_formed) ++count;
    }
  };
  TextUnits units_;
  std::int64_t count_ = 0;
};

// The PC keys a character typed on a terminal becomes: its code page 437 byte (none when the
// page lacks it), or in UTF-8 its bytes, one key each, as a key script types it.
std::vector<Key> KeysOfTypedChar(char32_t code_point);

// A typed name as the host's UTF-8 name: PC bytes above 127 become the UTF-8 of their glyph;
// in UTF-8 a well-formed character stays as it is.
std::string TextNameToHost(std::string_view name);

// Whether terminals draw a character two columns wide, and whether it takes a column at all.
bool IsWideChar(char32_t code_point);
bool TakesNoColumn(char32_t code_point);

}  // namespace feldor
