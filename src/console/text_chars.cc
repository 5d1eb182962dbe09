#include "console/text_chars.h"

#include <algorithm>
#include <iterator>

#include "console/cp437.h"

namespace feldor {
namespace {

TextCharacters g_characters = TextCharacters::kPc;

struct Range {
  char32_t first;
  char32_t last;
};

// Characters terminals draw two columns wide: the East Asian wide and full-width blocks and
// the pictographs drawn as emoji.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

// Characters that take no column of their own: the C1 controls, combining marks (drawn over
// the character before them), zero-width spaces and joiners, direction marks, variation
// selectors and the byte order mark.
constexpr Range kNoColumn[] = {
    {0x0080, 0x009F}, {0x0300, 0x036F}, {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},   {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},   {0x06E7, 0x06E8}, {0x06EA, 0x06ED},
    {0x0900, 0x0902}, {0x093A, 0x093A}, {0x093C, 0x093C},   {0x0941, 0x0948}, {0x094D, 0x094D},
    {0x0951, 0x0957}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E}, {0x1160, 0x11FF},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F},   {0x2028, 0x202E}, {0x2060, 0x206F},
    {0x20D0, 0x20FF}, {0x302A, 0x302D}, {0x3099, 0x309A},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE0FFF},
};

template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t cp) {
  const Range* it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                     [](char32_t c, const Range& r) { return c < r.first; });
  return it != std::begin(ranges) && cp <= std::prev(it)->last;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// A byte shown by its PC glyph: well-formed only below 128.
TextChar ByteChar(unsigned char b) {
  TextChar c;
  c.well_formed = b < 0x80;
  return c;
}

}  // namespace

void SetTextCharacters(TextCharacters characters) { g_characters = characters; }
TextCharacters CurrentTextCharacters() { return g_characters; }

bool IsWideChar(char32_t cp) { return cp >= 0x1100 && InRanges(kWide, cp); }
bool TakesNoColumn(char32_t cp) { return cp >= 0x80 && InRanges(kNoColumn, cp); }

TextChar FirstUtf8Char(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return ByteChar(lead);
  // The second byte's range depends on the lead, which rules out overlong forms, surrogates
  // and code points past U+10FFFF; the bytes after it are plain continuation bytes.
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return ByteChar(lead);
  }
  if (text.size() < static_cast<std::size_t>(length)) return ByteChar(lead);
  const auto second = static_cast<unsigned char>(text[1]);
  if (second < low || second > high) return ByteChar(lead);
  cp = (cp << 6) | (second & 0x3F);
  for (int i = 2; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if (!Continuation(c)) return ByteChar(lead);
    cp = (cp << 6) | (c & 0x3F);
  }
  TextChar c;
  c.bytes = length;
  if (TakesNoColumn(cp)) {
    c.columns = length;  // its bytes by their glyphs
  } else {
    c.code_point = cp;
    c.columns = IsWideChar(cp) ? 2 : 1;
  }
  return c;
}

TextChar FirstTextChar(std::string_view text) {
  if (g_characters == TextCharacters::kPc) return ByteChar(static_cast<unsigned char>(text[0]));
  return FirstUtf8Char(text);
}

std::size_t TextColumns(std::string_view text) {
  if (g_characters == TextCharacters::kPc) return text.size();
  std::size_t columns = 0;
  while (!text.empty()) {
    const TextChar c = FirstUtf8Char(text);
    columns += static_cast<std::size_t>(c.columns);
    text.remove_prefix(static_cast<std::size_t>(c.bytes));
  }
  return columns;
}

std::size_t TextBytesWithin(std::string_view text, std::size_t columns) {
  if (g_characters == TextCharacters::kPc) return std::min(text.size(), columns);
  std::size_t bytes = 0;
  std::size_t used = 0;
  while (bytes < text.size()) {
    const TextChar c = FirstUtf8Char(text.substr(bytes));
    if (used + static_cast<std::size_t>(c.columns) > columns) {
      // A character shown as its bytes may be cut between them: each is a cell of its own.
      if (c.code_point == 0) bytes += columns - used;
      break;
    }
    used += static_cast<std::size_t>(c.columns);
    bytes += static_cast<std::size_t>(c.bytes);
  }
  return bytes;
}

std::size_t TextCharacterCount(std::string_view text) {
  if (g_characters == TextCharacters::kPc) return text.size();
  std::size_t count = 0;
  while (!text.empty()) {
    text.remove_prefix(static_cast<std::size_t>(FirstUtf8Char(text).bytes));
    ++count;
  }
  return count;
}

std::size_t FindTextByte(std::string_view text, char byte, bool cut_front, bool cut_back) {
  for (std::size_t at = text.find(byte); at != std::string_view::npos;
       at = text.find(byte, at + 1)) {
    if (g_characters == TextCharacters::kPc || static_cast<unsigned char>(byte) < 0x80) {
      return at;
    }
    if ((cut_front && at < 3) || (cut_back && at + 3 >= text.size())) continue;
    // Inside a character when one of the three bytes before starts a sequence reaching it.
    bool inside = false;
    for (std::size_t back = 1; back <= 3 && back <= at && !inside; ++back) {
      const TextChar c = FirstUtf8Char(text.substr(at - back));
      inside = c.bytes > static_cast<int>(back);
    }
    if (!inside) return at;
  }
  return std::string_view::npos;
}

std::size_t LastTextCharBytes(std::string_view text) {
  if (text.empty()) return 0;
  if (g_characters == TextCharacters::kPc) return 1;
  // A character is at most four bytes: the last one starts at the earliest of the last four
  // bytes from which a character reaches exactly to the end.
  const std::size_t from = text.size() > 4 ? text.size() - 4 : 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    if (static_cast<std::size_t>(FirstUtf8Char(text.substr(at)).bytes) == text.size() - at &&
        text.size() - at > 1) {
      return text.size() - at;
    }
  }
  return 1;
}

std::size_t CutCharacterBytes(std::string_view text) {
  if (g_characters == TextCharacters::kPc) return 0;
  for (std::size_t k = 1; k < 4 && k <= text.size(); ++k) {
    const std::string_view tail = text.substr(text.size() - k);
    const auto lead = static_cast<unsigned char>(tail[0]);
    if (lead < 0x80) return 0;
    if (lead < 0xC2 || lead > 0xF4) continue;  // a continuation byte, or no lead at all
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length <= k) return 0;
    // The bytes after the lead so far must be what a well-formed sequence has there.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t i = 1; i < k; ++i) {
      const auto c = static_cast<unsigned char>(tail[i]);
      if (i == 1 ? c < low || c > high : (c & 0xC0) != 0x80) return 0;
    }
    return k;
  }
  return 0;
}

std::vector<Key> KeysOfTypedChar(char32_t code_point) {
  std::vector<Key> out;
  if (g_characters == TextCharacters::kPc || code_point < 0x80) {
    if (auto byte = Cp437FromUnicode(code_point)) out.push_back(keys::Char(*byte));
    return out;
  }
  std::string bytes;
  AppendUtf8(bytes, code_point);
  for (char b : bytes) out.push_back(Key(1, b));
  return out;
}

std::string TextNameToHost(std::string_view name) {
  if (g_characters == TextCharacters::kPc) return Cp437NameToUtf8(name);
  std::string out;
  out.reserve(name.size() * 2);
  while (!name.empty()) {
    const TextChar c = FirstUtf8Char(name);
    const auto lead = static_cast<unsigned char>(name[0]);
    if (c.well_formed) {
      out.append(name.substr(0, static_cast<std::size_t>(c.bytes)));
    } else {
      AppendUtf8(out, Cp437Glyph(lead));
    }
    name.remove_prefix(static_cast<std::size_t>(c.bytes));
  }
  return out;
}

}  // namespace feldor
