// Turns what a terminal sends into the keys of the PC keyboard.
//
// The terminal console reads the keyboard through curses, which reports either a character
// (a Unicode code point) or a function-key code it recognised from the terminal's description.
// It gathers everything that arrived together into one burst and hands it to
// DecodeTerminalKeys, which returns the PC keys of that burst: ordinary characters as their
// code page 437 bytes, Enter 13, Backspace 8, Tab 9, Esc 27, and the extended keys (arrows,
// Home, End, PgUp, PgDn, Ins, Del, F1-F12, Alt with a letter or digit) as character 0 and the
// scan code. Alt reaches a terminal as Esc followed by the key, so Esc and a letter in one burst
// are Alt with that letter, while an Esc alone is the Esc key. Escape sequences that curses did
// not recognise (a terminal description that lacks them) are decoded here as well; anything
// else that has no PC key is dropped. The decoding is a pure function, so any caller may use it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "console/console.h"

namespace feldor {

// One report of the curses keyboard read: a character, or a curses function-key code (KEY_UP
// and the like) when `function_key` is set.
struct TerminalInput {
  bool function_key = false;
  std::uint32_t code = 0;
  bool operator==(const TerminalInput&) const = default;
};

// The PC keys of one burst of terminal input, in order.
std::vector<Key> DecodeTerminalKeys(std::span<const TerminalInput> burst);

}  // namespace feldor
