#include "console/terminal_keys.h"

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS 1
#include <curses.h>

#include "console/text_chars.h"

namespace feldor {
namespace {

constexpr std::uint32_t kEscCode = 27;

Key FromCharacter(std::uint32_t code) {
  // Terminals send CR for Enter; LF comes from Ctrl+J or a line-mode terminal.
  if (code == 13 || code == 10) return keys::Char(keys::kEnter);
  // Most terminals send DEL for the Backspace key, some ^H.
  if (code == 127 || code == 8) return keys::Char(keys::kBackspace);
  // Ctrl+Space: the PC reports it as an extended key, never as a lone character 0.
  if (code == 0) return keys::Extended(3);
  if (code < 127) return keys::Char(static_cast<int>(code));
  return keys::kNone;
}

Key FromFunctionKey(std::uint32_t code) {
  const int k = static_cast<int>(code);
  if (k >= KEY_F(1) && k <= KEY_F(10)) return keys::Extended(keys::kScanF1 + (k - KEY_F(1)));
  if (k == KEY_F(11)) return keys::Extended(133);
  if (k == KEY_F(12)) return keys::Extended(134);
  switch (k) {
    case KEY_UP: return keys::Extended(keys::kScanUp);
    case KEY_DOWN: return keys::Extended(keys::kScanDown);
    case KEY_LEFT: return keys::Extended(keys::kScanLeft);
    case KEY_RIGHT: return keys::Extended(keys::kScanRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND: return keys::Extended(keys::kScanHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT: return keys::Extended(keys::kScanEnd);
    case KEY_PPAGE:
    case KEY_A3: return keys::Extended(keys::kScanPgUp);
    case KEY_NPAGE:
    case KEY_C3: return keys::Extended(keys::kScanPgDn);
    case KEY_IC: return keys::Extended(keys::kScanIns);
    case KEY_DC: return keys::Extended(keys::kScanDel);
    case KEY_BACKSPACE: return keys::Char(keys::kBackspace);
    case KEY_ENTER: return keys::Char(keys::kEnter);
    case KEY_BTAB: return keys::Extended(15);
    default: return keys::kNone;
  }
}

// The key of a "CSI parameters final" sequence: the final byte names the key, or with "~" the
// first parameter does. Modifier parameters (";5" for Ctrl and the like) are ignored.
Key FromControlSequence(int first_parameter, char final_byte) {
  switch (final_byte) {
    case 'A': return keys::Extended(keys::kScanUp);
    case 'B': return keys::Extended(keys::kScanDown);
    case 'C': return keys::Extended(keys::kScanRight);
    case 'D': return keys::Extended(keys::kScanLeft);
    case 'H': return keys::Extended(keys::kScanHome);
    case 'F': return keys::Extended(keys::kScanEnd);
    case 'Z': return keys::Extended(15);
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return keys::Extended(keys::kScanF1 + (final_byte - 'P'));
    case '~': break;
    default: return keys::kNone;
  }
  switch (first_parameter) {
    case 1:
    case 7: return keys::Extended(keys::kScanHome);
    case 2: return keys::Extended(keys::kScanIns);
    case 3: return keys::Extended(keys::kScanDel);
    case 4:
    case 8: return keys::Extended(keys::kScanEnd);
    case 5: return keys::Extended(keys::kScanPgUp);
    case 6: return keys::Extended(keys::kScanPgDn);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return keys::Extended(keys::kScanF1 + (first_parameter - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return keys::Extended(keys::kScanF1 + 5 + (first_parameter - 17));
    case 23: return keys::Extended(133);
    case 24: return keys::Extended(134);
    default: return keys::kNone;
  }
}

// The key of "ESC O final", the form cursor keys, F1-F4 and the numeric keypad take when the
// terminal is in application mode.
Key FromSingleShift(char final_byte) {
  switch (final_byte) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return keys::Extended(keys::kScanF1 + (final_byte - 'P'));
    case 'M': return keys::Char(keys::kEnter);
    case 'j': return keys::Char('*');
    case 'k': return keys::Char('+');
    case 'm': return keys::Char('-');
    case 'n': return keys::Char('.');
    case 'o': return keys::Char('/');
    default: break;
  }
  if (final_byte >= 'p' && final_byte <= 'y') return keys::Char('0' + (final_byte - 'p'));
  return FromControlSequence(0, final_byte);
}

bool IsPlain(const TerminalInput& in, std::uint32_t low, std::uint32_t high) {
  return !in.function_key && in.code >= low && in.code <= high;
}

// Decodes the Esc at the front of `s` with what follows it; returns how many inputs it used.
std::size_t DecodeEscape(std::span<const TerminalInput> s, std::vector<Key>& out) {
  if (s.size() < 2 || s[1].function_key) {
    out.push_back(keys::Char(keys::kEsc));
    return 1;
  }
  const std::uint32_t c = s[1].code;
  if (c == '[') {
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (s.size() >= 4 && IsPlain(s[2], '[', '[') && IsPlain(s[3], 'A', 'E')) {
      out.push_back(keys::Extended(keys::kScanF1 + static_cast<int>(s[3].code - 'A')));
      return 4;
    }
    std::size_t i = 2;
    int first_parameter = 0;
    bool in_first = true;
    while (i < s.size() && IsPlain(s[i], 0x30, 0x3F)) {
      if (s[i].code == ';') in_first = false;
      if (in_first && s[i].code >= '0' && s[i].code <= '9' && first_parameter < 1000) {
        first_parameter = first_parameter * 10 + static_cast<int>(s[i].code - '0');
      }
      ++i;
    }
    while (i < s.size() && IsPlain(s[i], 0x20, 0x2F)) ++i;
    if (i < s.size() && IsPlain(s[i], 0x40, 0x7E)) {
      Key k = FromControlSequence(first_parameter, static_cast<char>(s[i].code));
      if (!k.empty()) out.push_back(k);
      return i + 1;
    }
    // No final byte: Alt with "[", which has no PC key.
    return 2;
  }
  if (c == 'O' && s.size() >= 3 && IsPlain(s[2], 0x40, 0x7E)) {
    Key k = FromSingleShift(static_cast<char>(s[2].code));
    if (!k.empty()) out.push_back(k);
    return 3;
  }
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    out.push_back(keys::Extended(keys::AltLetterScan(static_cast<char>(c))));
    return 2;
  }
  // Alt with the digits of the top row, then "-" and "=": scan codes 120 to 131.
  if (c >= '1' && c <= '9') {
    out.push_back(keys::Extended(120 + static_cast<int>(c - '1')));
    return 2;
  }
  if (c == '0' || c == '-' || c == '=') {
    out.push_back(keys::Extended(c == '0' ? 129 : c == '-' ? 130 : 131));
    return 2;
  }
  out.push_back(keys::Char(keys::kEsc));
  return 1;
}

}  // namespace

std::vector<Key> DecodeTerminalKeys(std::span<const TerminalInput> burst) {
  std::vector<Key> out;
  std::size_t i = 0;
  while (i < burst.size()) {
    const TerminalInput& in = burst[i];
    if (!in.function_key && in.code == kEscCode) {
      i += DecodeEscape(burst.subspan(i), out);
      continue;
    }
    if (!in.function_key && in.code > 127) {
      // A character beyond ASCII: its code page 437 byte, or its UTF-8 bytes in Unix mode.
      for (Key& k : KeysOfTypedChar(static_cast<char32_t>(in.code))) out.push_back(std::move(k));
      ++i;
      continue;
    }
    Key k = in.function_key ? FromFunctionKey(in.code) : FromCharacter(in.code);
    if (!k.empty()) out.push_back(std::move(k));
    ++i;
  }
  return out;
}

}  // namespace feldor
