// The key-script notation of scripted sessions.
//
// Each byte is one key, the character of that code, except: a line feed is Enter (13); a
// carriage return is skipped; {NAME} is a named key; {{ is a literal "{". Names, in any case:
// Enter, Esc, Bksp, Tab, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1-F10,
// Alt+A to Alt+Z, "Chr N" (the key of code N, 0-255), "Ext N" (character 0 and code N). {Snap}
// asks for a snapshot and {Idle} lets one second pass with no key; neither is a key. A token
// must close on the line it opens on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace feldor {

struct ScriptEvent {
  enum class Kind { kKey, kSnap, kIdle };
  Kind kind = Kind::kKey;
  Key key;  // for kKey
};

struct KeyScriptError {
  int line = 0;    // 1-based
  int column = 0;  // 1-based, of the "{" that opens the bad token
  std::string message;
};

// Parses a whole script into `events`. On a bad token (an unknown name, or a "{" that is not
// closed on its line) returns false, fills `error` and leaves `events` as it was. Any caller may
// use it; it never throws except for lack of memory.
bool ParseKeyScript(std::string_view text, std::vector<ScriptEvent>& events,
                    KeyScriptError& error);

}  // namespace feldor
