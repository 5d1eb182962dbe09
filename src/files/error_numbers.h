// The program's error number for an operating-system error met on a named file.
//
// ErrorNumberFromErrno (shell/failure.h) maps an errno alone. A missing file whose directory is
// missing too is "path not found", not "file not found": that needs a look at the file system,
// and the look goes through the file system in use, so a test's wrapper can steer it. Called
// by the file layer wherever a failure concerns a host path.
#pragma once

#include <string>

#include "files/file_system.h"
#include "shell/failure.h"

namespace feldor {

int ErrorNumberForPath(FileSystem& fs, int err, const std::string& host_path);

// Throws the failure of `statement` for a negative errno result on a host path.
[[noreturn]] void FailErrnoOnPath(FileSystem& fs, Statement statement, int negative_errno,
                                  const std::string& host_path);

// The same for a name as the user typed it.
[[noreturn]] void FailErrnoOnTypedName(FileSystem& fs, Statement statement, int negative_errno,
                                       const std::string& typed_name);

}  // namespace feldor
