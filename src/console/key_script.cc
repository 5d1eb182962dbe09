#include "console/key_script.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

namespace feldor {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, and a plain char may be negative for bytes above
    // 127, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

struct Named {
  std::string_view name;
  Key key;
};

const std::array<Named, 15>& NamedKeys() {
  static const std::array<Named, 15> kNamed = {{
      {"Enter", keys::Char(keys::kEnter)},
      {"Esc", keys::Char(keys::kEsc)},
      {"Bksp", keys::Char(keys::kBackspace)},
      {"Tab", keys::Char(keys::kTab)},
      {"Space", keys::Char(' ')},
      {"Up", keys::Extended(keys::kScanUp)},
      {"Down", keys::Extended(keys::kScanDown)},
      {"Left", keys::Extended(keys::kScanLeft)},
      {"Right", keys::Extended(keys::kScanRight)},
      {"Home", keys::Extended(keys::kScanHome)},
      {"End", keys::Extended(keys::kScanEnd)},
      {"PgUp", keys::Extended(keys::kScanPgUp)},
      {"PgDn", keys::Extended(keys::kScanPgDn)},
      {"Ins", keys::Extended(keys::kScanIns)},
      {"Del", keys::Extended(keys::kScanDel)},
  }};
  return kNamed;
}

// The event a fixed token name stands for, if it is one (Chr and Ext codes are read apart).
std::optional<ScriptEvent> NamedEvent(std::string_view name) {
  using Kind = ScriptEvent::Kind;
  if (EqualsNoCase(name, "Snap")) return ScriptEvent{Kind::kSnap, {}};
  if (EqualsNoCase(name, "Idle")) return ScriptEvent{Kind::kIdle, {}};
  for (const Named& n : NamedKeys()) {
    if (EqualsNoCase(name, n.name)) return ScriptEvent{Kind::kKey, n.key};
  }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    std::string_view digits = name.substr(1);
    int number = 0;
    bool all_digits = digits.size() <= 2;
    for (char c : digits) {
      if (c < '0' || c > '9') all_digits = false;
      // Two digits at most: a longer name is no key, and its number would overflow.
      if (all_digits) number = number * 10 + (c - '0');
    }
    // "F01" is not a key name; F1 to F10 are.
    if (all_digits && digits[0] != '0' && number >= 1 && number <= 10) {
      return ScriptEvent{Kind::kKey, keys::Extended(keys::kScanF1 + number - 1)};
    }
    return std::nullopt;
  }
  if (StartsWithNoCase(name, "Alt+") && name.size() == 5) {
    int scan = keys::AltLetterScan(name[4]);
    if (scan != 0) return ScriptEvent{Kind::kKey, keys::Extended(scan)};
    return std::nullopt;
  }
  return std::nullopt;
}

// A token's text as it stands in the script, for messages: printable bytes as they are, others
// as \xHH, and cut short so that a message stays one readable line.
std::string Shown(std::string_view token) {
  // The tokenizer keeps one byte more than is shown, so that a name it cut is marked as cut.
  constexpr std::size_t kLongest = KeyScriptTokenizer::kKeptName - 1;
  std::string out;
  for (std::size_t i = 0; i < token.size() && i < kLongest; ++i) {
    auto c = static_cast<unsigned char>(token[i]);
    if (c >= 32 && c < 127) {
      out.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  if (token.size() > kLongest) out += "...";
  return out;
}

}  // namespace

void KeyScriptTokenizer::CodeScan::Feed(char c) {
  if (bad) return;
  // Blanks count only before the first digit. One after it falls through to the next test, which
  // refuses it as a non-digit, so "Chr 65 " is bad.
  if (!digit_seen && c == ' ') {
    blank_seen = true;
    return;
  }
  if (!blank_seen || c < '0' || c > '9') {
    bad = true;
    return;
  }
  digit_seen = true;
  // The value is at most 255 before each step, so it can reach 2559 at most and no run of digits
  // overflows it.
  value = value * 10 + (c - '0');
  // Leading zeros may run on; the value may not grow past a code.
  if (value > 255) bad = true;
}

KeyScriptTokenizer::Step KeyScriptTokenizer::Feed(char c, ScriptEvent& event) {
  ++column_;
  switch (state_) {
    case State::kPlain:
      if (c == '\r') return Step::kNothing;
      if (c == '{') {
        state_ = State::kBrace;
        // Kept now because an error is reported at the opening brace, while column_ moves on with
        // the token.
        token_line_ = line_;
        token_column_ = column_;
        return Step::kNothing;
      }
      event.kind = ScriptEvent::Kind::kKey;
      if (c == '\n') {
        event.key.assign(1, static_cast<char>(keys::kEnter));
        ++line_;
        column_ = 0;
      } else {
        event.key.assign(1, c);
      }
      return Step::kEvent;
    case State::kBrace:
      if (c == '{') {
        state_ = State::kPlain;
        event.kind = ScriptEvent::Kind::kKey;
        event.key.assign(1, '{');
        return Step::kEvent;
      }
      // The byte after the brace is itself the first of the name, so it falls through once the
      // last token's leftovers are cleared. In "{}" it is the closing brace, and Close gets an
      // empty name.
      state_ = State::kToken;
      name_.clear();
      name_length_ = 0;
      code_ = CodeScan{};
      [[fallthrough]];
    case State::kToken:
      if (c == '}') return Close(event);
      // A token ends on its own line: a line end before the "}" means it was never closed.
      if (c == '\n') return Bad("unclosed \"{\" (write {{ for a literal \"{\")");
      if (name_.size() < kKeptName) name_.push_back(c);
      ++name_length_;
      // The code is read from every byte after the third, not from name_, which stops at 41. So
      // "{Chr", 100 blanks and "065}" still give 65. Other names are scanned as well, but Close
      // looks at the result only for Chr and Ext.
      if (name_length_ > 3) code_.Feed(c);
      return Step::kNothing;
  }
  return Step::kNothing;
}

KeyScriptTokenizer::Step KeyScriptTokenizer::End() {
  if (state_ == State::kPlain) return Step::kNothing;
  return Bad("unclosed \"{\" (write {{ for a literal \"{\")");
}

KeyScriptTokenizer::Step KeyScriptTokenizer::Close(ScriptEvent& event) {
  state_ = State::kPlain;
  const std::string_view name = name_;
  const bool chr = StartsWithNoCase(name, "Chr");
  if (chr || StartsWithNoCase(name, "Ext")) {
    if (!code_.Valid()) return Bad("unknown key name {" + Shown(name) + "}");
    event.kind = ScriptEvent::Kind::kKey;
    event.key = chr ? keys::Char(code_.value) : keys::Extended(code_.value);
    return Step::kEvent;
  }
  // Every other name is short: one longer than what is kept is no name at all.
  std::optional<ScriptEvent> named;
  if (name_length_ <= static_cast<std::int64_t>(kKeptName)) named = NamedEvent(name);
  if (!named) return Bad("unknown key name {" + Shown(name) + "}");
  event = std::move(*named);
  return Step::kEvent;
}

KeyScriptTokenizer::Step KeyScriptTokenizer::Bad(std::string message) {
  error_.line = token_line_;
  error_.column = token_column_;
  error_.message = std::move(message);
  error_.read_errno = 0;
  return Step::kBad;
}

bool ParseKeyScript(std::string_view text, std::vector<ScriptEvent>& events,
                    KeyScriptError& error) {
  std::vector<ScriptEvent> parsed;
  KeyScriptTokenizer tokenizer;
  ScriptEvent event;
  for (char c : text) {
    const KeyScriptTokenizer::Step step = tokenizer.Feed(c, event);
    if (step == KeyScriptTokenizer::Step::kEvent) parsed.push_back(event);
    if (step == KeyScriptTokenizer::Step::kBad) {
      error = tokenizer.error();
      return false;
    }
  }
  if (tokenizer.End() == KeyScriptTokenizer::Step::kBad) {
    error = tokenizer.error();
    return false;
  }
  events = std::move(parsed);
  return true;
}

namespace {

// A file descriptor as a source of bytes. The destructor closes it only when it is owned, which
// standard input is not; copies are barred because two owners would close it twice.
class FileBytes final : public ScriptBytes {
 public:
  FileBytes(int fd, bool owned) : fd_(fd), owned_(owned) {}
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes() override {
    if (owned_) close(fd_);
  }

  std::ptrdiff_t Read(char* into, std::size_t size) override {
    for (;;) {
      const ssize_t got = read(fd_, into, size);
      // A read broken off by a signal before any byte came is tried again, so that a signal does
      // not pass for a read fault.
      if (got >= 0 || errno != EINTR) return got;
    }
  }

 private:
  int fd_;
  bool owned_;
};

}  // namespace

std::unique_ptr<ScriptBytes> OpenScriptFile(const std::string& path, int& error) {
  if (path == "-") return std::make_unique<FileBytes>(STDIN_FILENO, false);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  return std::make_unique<FileBytes>(fd, true);
}

KeyScriptReader::KeyScriptReader(std::unique_ptr<ScriptBytes> bytes)
    : bytes_(std::move(bytes)), block_(std::make_unique<char[]>(kBlock)) {}

// Loops because a byte may give no event: a carriage return or a byte inside a token leads on to
// the next byte, and a used-up block to the next block.
KeyScriptReader::Step KeyScriptReader::Next(ScriptEvent& event) {
  for (;;) {
    while (next_ < size_) {
      const KeyScriptTokenizer::Step step = play_.Feed(block_[next_++], event);
      if (step == KeyScriptTokenizer::Step::kEvent) return Step::kEvent;
      // The block was checked as it came in; the same bytes cannot go bad a second time.
      if (step == KeyScriptTokenizer::Step::kBad) {
        broken_ = true;
        error_ = play_.error();
        size_ = next_ = 0;
      }
    }
    // Tested before ended_, because a token still open at the end of the script sets both flags
    // and has to be reported as broken.
    if (broken_) return Step::kBroken;
    if (ended_) return Step::kEnd;
    Refill();
  }
}

bool KeyScriptReader::ReadAhead() {
  // A block with bytes still unplayed must stay: Refill overwrites the buffer, and their events
  // would be lost.
  if (next_ == size_ && !ended_ && !broken_) Refill();
  return !broken_;
}

std::size_t KeyScriptReader::HeldBytes() const {
  return kBlock + check_.HeldBytes() + play_.HeldBytes();
}

void KeyScriptReader::Refill() {
  size_ = next_ = 0;
  const std::ptrdiff_t got = bytes_->Read(block_.get(), kBlock);
  if (got < 0) {
    broken_ = true;
    error_ = KeyScriptError{};
    error_.read_errno = errno;
    error_.message = std::strerror(error_.read_errno);
    return;
  }
  if (got == 0) {
    ended_ = true;
    if (check_.End() == KeyScriptTokenizer::Step::kBad) {
      broken_ = true;
      error_ = check_.error();
    }
    return;
  }
  // No event of a block is given before the whole block is known to be sound.
  ScriptEvent scratch;
  // check_ keeps its state from block to block, so a token may open in one and close in the next.
  // If it turns out bad there, the events before it in the earlier block have already been
  // released.
  for (std::ptrdiff_t i = 0; i < got; ++i) {
    if (check_.Feed(block_[i], scratch) == KeyScriptTokenizer::Step::kBad) {
      broken_ = true;
      error_ = check_.error();
      return;
    }
  }
  // Until here size_ is 0 and Next has nothing to feed; setting it releases the block.
  size_ = static_cast<std::size_t>(got);
}

}  // namespace feldor
