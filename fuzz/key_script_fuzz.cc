// Feeds arbitrary bytes to the key-script parser.
//
// It may not crash or hang. A refusal must point at a "{" in the text by its line and column;
// an accepted script gives no more events than it has bytes, keys of one character or of
// character 0 and a code, and writing those events back in the notation ({Chr N}, {Ext N},
// {Snap}, {Idle}) must parse to the very same events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_script.h"

namespace {

using feldor::ScriptEvent;

std::string Written(const std::vector<ScriptEvent>& events) {
  std::string out;
  for (const ScriptEvent& e : events) {
    switch (e.kind) {
      case ScriptEvent::Kind::kSnap: out += "{Snap}"; break;
      case ScriptEvent::Kind::kIdle: out += "{idle}"; break;
      case ScriptEvent::Kind::kKey:
        if (e.key.size() == 1) {
          out += "{Chr " + std::to_string(static_cast<unsigned char>(e.key[0])) + "}";
        } else {
          out += "{EXT " + std::to_string(static_cast<unsigned char>(e.key[1])) + "}";
        }
        break;
    }
  }
  return out;
}

bool Same(const std::vector<ScriptEvent>& a, const std::vector<ScriptEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].key != b[i].key) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  feldor::KeyScriptError error;
  if (!feldor::ParseKeyScript(text, events, error)) {
    if (!events.empty() || error.line < 1 || error.column < 1 || error.message.empty()) {
      std::abort();
    }
    std::size_t at = 0;
    for (int line = 1; line < error.line; ++line) {
      at = text.find('\n', at);
      if (at == std::string_view::npos) std::abort();
      ++at;
    }
    at += static_cast<std::size_t>(error.column - 1);
    if (at >= text.size() || text[at] != '{') std::abort();
    return 0;
  }
  if (events.size() > size) std::abort();
  if (text.find('{') == std::string_view::npos) {
    // Without tokens every byte but a carriage return is one key.
    std::size_t returns = 0;
    for (char c : text) returns += c == '\r';
    if (events.size() != size - returns) std::abort();
  }
  for (const ScriptEvent& e : events) {
    if (e.kind != ScriptEvent::Kind::kKey) {
      if (!e.key.empty()) std::abort();
    } else if (!(e.key.size() == 1 || (e.key.size() == 2 && e.key[0] == '\0'))) {
      std::abort();
    }
  }
  std::vector<ScriptEvent> again;
  if (!feldor::ParseKeyScript(Written(events), again, error)) std::abort();
  if (!Same(events, again)) std::abort();
  return 0;
}
