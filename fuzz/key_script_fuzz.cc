// Feeds arbitrary bytes to the key-script parser and to the reader that streams scripts.
//
// It may not crash or hang. A refusal must point at a "{" in the text by its line and column;
// an accepted script gives no more events than it has bytes, keys of one character or of
// character 0 and a code, and writing those events back in the notation ({Chr N}, {Ext N},
// {Snap}, {Idle}) must parse to the very same events. The reader, given the text in pieces of
// a size taken from the text, must give the same events, or stop at the same bad token after
// no more events than come before it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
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

bool SameEvent(const ScriptEvent& a, const ScriptEvent& b) {
  return a.kind == b.kind && a.key == b.key;
}

bool Same(const std::vector<ScriptEvent>& a, const std::vector<ScriptEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameEvent(a[i], b[i])) return false;
  }
  return true;
}

class PiecesBytes final : public feldor::ScriptBytes {
 public:
  PiecesBytes(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  std::ptrdiff_t Read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, piece_, text_.size()});
    std::memcpy(into, text_.data(), n);
    text_.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string_view text_;
  std::size_t piece_;
};

// Plays the text through a reader; `events` are the events of a sound script, or a prefix of
// them before a bad token; the result is false when the reader said the script was broken.
bool ReadAll(std::string_view text, std::size_t piece, std::vector<ScriptEvent>& events,
             feldor::KeyScriptError& error) {
  feldor::KeyScriptReader reader(std::make_unique<PiecesBytes>(text, piece));
  ScriptEvent event;
  for (;;) {
    switch (reader.Next(event)) {
      case feldor::KeyScriptReader::Step::kEvent: events.push_back(event); break;
      case feldor::KeyScriptReader::Step::kEnd: return true;
      case feldor::KeyScriptReader::Step::kBroken: error = reader.error(); return false;
    }
    if (reader.HeldBytes() > 2 * feldor::KeyScriptReader::kBlock) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptEvent> events;
  feldor::KeyScriptError error;
  const bool sound = feldor::ParseKeyScript(text, events, error);

  const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
  std::vector<ScriptEvent> streamed;
  feldor::KeyScriptError stream_error;
  if (ReadAll(text, piece, streamed, stream_error) != sound) std::abort();
  if (sound && !Same(events, streamed)) std::abort();
  if (!sound) {
    if (stream_error.line != error.line || stream_error.column != error.column ||
        stream_error.message != error.message || stream_error.read_errno != 0) {
      std::abort();
    }
    // What the reader gave before the bad token are the script's first events.
    std::vector<ScriptEvent> before;
    std::size_t at = 0;
    for (std::int64_t line = 1; line < error.line; ++line) at = text.find('\n', at) + 1;
    std::string_view head = text.substr(0, at + static_cast<std::size_t>(error.column - 1));
    feldor::KeyScriptError unused;
    if (!feldor::ParseKeyScript(head, before, unused)) std::abort();
    if (streamed.size() > before.size()) std::abort();
    for (std::size_t i = 0; i < streamed.size(); ++i) {
      if (!SameEvent(streamed[i], before[i])) std::abort();
    }
  }

  if (!sound) {
    if (!events.empty() || error.line < 1 || error.column < 1 || error.message.empty()) {
      std::abort();
    }
    std::size_t at = 0;
    for (std::int64_t line = 1; line < error.line; ++line) {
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
