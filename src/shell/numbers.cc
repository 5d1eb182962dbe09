// Placeholder until this piece is written.
#include "shell/numbers.h"
#include <cmath>
#include <cstdlib>
namespace feldor {
std::string NumberText(double v, Precision) { return std::to_string(v); }
std::string PrintedNumber(double v, Precision) { return std::to_string(v) + " "; }
std::string WholeText(std::int64_t v) { return (v < 0 ? "" : " ") + std::to_string(v); }
std::string PrintedWhole(std::int64_t v) { return WholeText(v) + " "; }
double ReadNumber(std::string_view t) { return std::atof(std::string(t).c_str()); }
bool ParseNumberReply(std::string_view t, double& v) { v = ReadNumber(t); return true; }
std::int64_t RoundHalfEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }
}  // namespace feldor
