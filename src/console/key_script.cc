// Placeholder until this piece is written.
#include "console/key_script.h"
namespace feldor {
bool ParseKeyScript(std::string_view, std::vector<ScriptEvent>&, KeyScriptError&) { return true; }
}  // namespace feldor
