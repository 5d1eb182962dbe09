#include "console/key_script.h"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace feldor {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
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

// A decimal code 0-255 after "Chr" or "Ext": one or more blanks, then digits only.
std::optional<int> CodeAfter(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  if (i == 0 || i == rest.size()) return std::nullopt;
  int value = 0;
  for (; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    value = value * 10 + (rest[i] - '0');
    // Stop before the value can grow without bound on a long run of digits.
    if (value > 255) return std::nullopt;
  }
  return value;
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

// The event a token's name stands for, if it is a known name.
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
      number = number * 10 + (c - '0');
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
  if (StartsWithNoCase(name, "Chr")) {
    if (auto code = CodeAfter(name.substr(3))) {
      return ScriptEvent{Kind::kKey, keys::Char(*code)};
    }
    return std::nullopt;
  }
  if (StartsWithNoCase(name, "Ext")) {
    if (auto code = CodeAfter(name.substr(3))) {
      return ScriptEvent{Kind::kKey, keys::Extended(*code)};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// A token's text as it stands in the script, for messages: printable bytes as they are, others
// as \xHH, and cut short so that a message stays one readable line.
std::string Shown(std::string_view token) {
  constexpr std::size_t kLongest = 40;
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

bool ParseKeyScript(std::string_view text, std::vector<ScriptEvent>& events,
                    KeyScriptError& error) {
  std::vector<ScriptEvent> parsed;
  int line = 1;
  std::size_t line_start = 0;
  auto fail = [&](std::size_t at, std::string message) {
    error.line = line;
    error.column = static_cast<int>(at - line_start) + 1;
    error.message = std::move(message);
    return false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') continue;
    if (c == '\n') {
      parsed.push_back({ScriptEvent::Kind::kKey, keys::Char(keys::kEnter)});
      ++line;
      line_start = i + 1;
      continue;
    }
    if (c != '{') {
      parsed.push_back({ScriptEvent::Kind::kKey, keys::Char(static_cast<unsigned char>(c))});
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      parsed.push_back({ScriptEvent::Kind::kKey, keys::Char('{')});
      ++i;
      continue;
    }
    // A token ends on its own line: a line end before the "}" means it was never closed.
    std::size_t close = i + 1;
    while (close < text.size() && text[close] != '}' && text[close] != '\n') ++close;
    if (close >= text.size() || text[close] != '}') {
      return fail(i, "unclosed \"{\" (write {{ for a literal \"{\")");
    }
    std::string_view name = text.substr(i + 1, close - i - 1);
    auto event = NamedEvent(name);
    if (!event) return fail(i, "unknown key name {" + Shown(name) + "}");
    parsed.push_back(std::move(*event));
    i = close;
  }
  events = std::move(parsed);
  return true;
}

}  // namespace feldor
