// File calls on names as the user typed them (see HostName), for the operations that act on a
// whole file rather than on its lines: is a name there, its size, its removal, its rename.
//
// Each call turns the typed name into the host's name and goes through the file system in use,
// returning what it returns (0, a size, or -errno); none throws. Operations use these instead of
// calling the file system with names of their own making.
#pragma once

#include <cstdint>
#include <string>

#include "files/file_system.h"

namespace feldor {

// True when anything at all stands under the name (a file that cannot be read, a directory).
bool TypedNameExists(FileSystem& fs, const std::string& typed_name);

// The size in bytes of the file under the name, opened for writing only so that nothing is
// read; -errno when it cannot be opened.
std::int64_t TypedFileSizeForWriting(FileSystem& fs, const std::string& typed_name);

// The last byte of the file under the name (0 to 255) into `last`, -1 when the file is empty;
// returns 0 or -errno.
int TypedLastByte(FileSystem& fs, const std::string& typed_name, int& last);

// Removes the file; 0 or -errno.
int RemoveTyped(FileSystem& fs, const std::string& typed_name);

// Renames the file, never over an existing name (FileSystem::RenameNoReplace); 0 or -errno.
int RenameTypedNoReplace(FileSystem& fs, const std::string& from, const std::string& to);

}  // namespace feldor
