// Code page 437, the PC character set, and its Unicode glyphs.
//
// Glyph() gives the picture the PC shows for a byte: codes 1-31 and 127 are the PC's pictures
// (smileys, arrows, card suits), 0 and 255 show as a space. ToUtf8 and FromUnicode convert whole
// texts, for the terminal and for names that reach the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feldor {

// The Unicode code point shown for a code page 437 byte.
char32_t Cp437Glyph(std::uint8_t byte);
// The code page 437 byte for a Unicode code point, if the page has it (the pictures of codes
// 1-31 and 127 map back to their codes; plain ASCII maps to itself).
std::optional<std::uint8_t> Cp437FromUnicode(char32_t code_point);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t code_point);
// Every byte as its glyph in UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
// Code page 437 text as the locale's UTF-8, for names on the file system: printable bytes below
// 128 stay as they are, the others become the UTF-8 of their glyph.
std::string Cp437NameToUtf8(std::string_view bytes);

}  // namespace feldor
