// Placeholder until this piece is written.
#include "console/script_console.h"
namespace feldor {
ScriptConsole::ScriptConsole(ScriptOptions options) : options_(std::move(options)), now_(options_.start) {}
Key ScriptConsole::PollKey() { return {}; }
Key ScriptConsole::WaitKey() { throw ScriptUsedUp{}; }
Key ScriptConsole::WaitKeyUntil(TimePoint) { throw ScriptUsedUp{}; }
void ScriptConsole::Tone(int, int) {}
void ScriptConsole::Pause(std::chrono::milliseconds d) { now_ += d; }
void ScriptConsole::RunShell() {}
void ScriptConsole::WriteSnapshot(bool) {}
const ScriptEvent* ScriptConsole::Next() { return nullptr; }
std::optional<TimePoint> ParseClock(const std::string&) { return std::nullopt; }
}  // namespace feldor
