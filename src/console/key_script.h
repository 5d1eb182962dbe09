// The key-script notation of scripted sessions, and the reader that plays a script of any length.
//
// Each byte is one key, the character of that code, except: a line feed is Enter (13); a
// carriage return is skipped; {NAME} is a named key; {{ is a literal "{". Names, in any case:
// Enter, Esc, Bksp, Tab, Space, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1-F10,
// Alt+A to Alt+Z, "Chr N" (the key of code N, 0-255), "Ext N" (character 0 and code N). {Snap}
// asks for a snapshot and {Idle} lets one second pass with no key; neither is a key. A token
// must close on the line it opens on.
//
// ParseKeyScript turns a whole text into events at once (for tests and short texts). A
// KeyScriptReader reads a script from its bytes a block at a time and hands out one event per
// call, so that a script of any length is played with the same few KiB: a block is checked
// for bad tokens before any of its events is given. Any caller may use all of this; nothing
// here throws except for lack of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
  std::int64_t line = 0;    // 1-based
  std::int64_t column = 0;  // 1-based byte of its line, of the "{" that opens the bad token
  std::string message;
  // Not 0 when the script's bytes could not be read: the system's errno (no line or column).
  int read_errno = 0;
};

// Parses a whole script into `events`. On a bad token (an unknown name, or a "{" that is not
// closed on its line) returns false, fills `error` and leaves `events` as it was.
bool ParseKeyScript(std::string_view text, std::vector<ScriptEvent>& events, KeyScriptError& error);

// Reads the notation one byte at a time; keeps at most a few dozen bytes of a token, however
// long the token or its line. After a kBad step it must not be fed again.
class KeyScriptTokenizer {
 public:
  enum class Step { kNothing, kEvent, kBad };

  // Takes the next byte. kEvent: `event` holds what the script says; kBad: see error().
  Step Feed(char c, ScriptEvent& event);
  // The script has ended: kBad when a token is still open.
  Step End();
  const KeyScriptError& error() const { return error_; }
  std::size_t HeldBytes() const { return name_.capacity(); }

  // The bytes of a token's name that are kept: enough for every fixed name and for a message.
  static constexpr std::size_t kKeptName = 41;

 private:
  enum class State { kPlain, kBrace, kToken };
  // A "Chr N" or "Ext N" code after its three letters, taken byte by byte: blanks, then
  // digits up to the value 255 (leading zeros and any number of blanks allowed).
  struct CodeScan {
    bool blank_seen = false;
    bool digit_seen = false;
    int value = 0;
    bool bad = false;
    void Feed(char c);
    bool Valid() const { return !bad && digit_seen; }
  };

  Step Close(ScriptEvent& event);
  Step Bad(std::string message);

  State state_ = State::kPlain;
  std::int64_t line_ = 1;
  std::int64_t column_ = 0;  // of the byte last fed
  std::int64_t token_line_ = 0;
  std::int64_t token_column_ = 0;
  std::string name_;  // the first kKeptName bytes of the open token's name
  std::int64_t name_length_ = 0;
  CodeScan code_;
  KeyScriptError error_;
};

// Where a key script's bytes come from.
class ScriptBytes {
 public:
  virtual ~ScriptBytes() = default;
  // Reads up to `size` bytes: the count, 0 at the end, or -1 with errno set.
  virtual std::ptrdiff_t Read(char* into, std::size_t size) = 0;
};

// The bytes of a file, or of standard input for "-", read through plain reads (so that a
// directory is refused with the system's reason). Null with `error` set to the errno when the
// file cannot be opened.
std::unique_ptr<ScriptBytes> OpenScriptFile(const std::string& path, int& error);

class KeyScriptReader {
 public:
  enum class Step { kEvent, kEnd, kBroken };

  // The bytes read ahead of the event handed out last.
  static constexpr std::size_t kBlock = 8192;

  explicit KeyScriptReader(std::unique_ptr<ScriptBytes> bytes);

  // The next event; kEnd once the script is used up; kBroken when the script turned out to
  // have a bad token, or could not be read, before that event (see error()). kEnd and kBroken
  // stay: later calls give the same.
  Step Next(ScriptEvent& event);
  // Reads and checks the first block, so that a script that cannot be read, or is broken in
  // its first block, is found before anything is played. False when it is broken.
  bool ReadAhead();
  const KeyScriptError& error() const { return error_; }
  // The memory the reader holds on to, in bytes: its block and what its tokenizers keep.
  std::size_t HeldBytes() const;

 private:
  // Reads and checks the next block when the last one is used up and the script goes on.
  void Refill();

  std::unique_ptr<ScriptBytes> bytes_;
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
  std::size_t next_ = 0;
  bool ended_ = false;
  bool broken_ = false;
  // One tokenizer checks each block as it is read, the other gives its events as they are
  // asked for.
  KeyScriptTokenizer check_;
  KeyScriptTokenizer play_;
  KeyScriptError error_;
};

}  // namespace feldor
