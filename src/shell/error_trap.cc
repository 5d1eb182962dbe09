// Placeholder until this piece is written.
#include "shell/error_trap.h"
namespace feldor {
Place ErrorTrap(Program&, const Failure&) { return Place::kEnd; }
bool TrapResumesAfterProbe(const Program&, const Failure&) { return false; }
bool ExistenceProbe(Program&, Statement, const std::string&) { return false; }
int ErrorNumberFromErrno(int, const std::string&) { return 0; }
void FailErrno(Statement s, int e, const std::string&) { Fail(s, -e); }
}  // namespace feldor
