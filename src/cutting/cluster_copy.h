// The layout of a binary cut and the copy that makes its files.
//
// A binary cut moves the source, in order and unchanged, into up to 20 numbered files. The
// layout counts in clusters of ClusterSize bytes: files 1 to n-1 get whole clusters, the last
// file gets the rest of the whole clusters and then the leftover bytes after the source's last
// whole cluster. Both methods of BinaryCut (lengths and ratio) build a ClusterLayout; the
// output-name screen and CopyClusters then make the files.
//
// The clusters are a layout, not a unit of transfer: CopyClusters moves each file's bytes in
// one stream through the program's text writer (TextWriter::CopyFrom: in the kernel where it
// can, else in large blocks), keeps the holes of a sparse source, and creates every file new
// (never opening one that exists). Any failure throws a
// Failure with a binary-copy statement; the files made before it stay as they are.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "files/file_system.h"
#include "shell/failure.h"

namespace feldor {

inline constexpr int kBinaryMaxFiles = 20;

struct ClusterLayout {
  std::int64_t source_size = 0;
  int cluster_size = 128;                                // 1 to 1024
  int files = 0;                                         // 1 to 20
  std::array<std::int64_t, kBinaryMaxFiles> clusters{};  // per file, file 1 first
  std::int64_t leftover = 0;  // bytes after the last whole cluster, to the last file

  // The bytes file i (1-based) will hold.
  std::int64_t FileBytes(int i) const;
};

// The layout of method L: each of files 1 to n-1 gets the whole clusters of its length, the
// last file the rest. `lengths` holds n byte counts (the last one is not used); they add up to
// at most the source size.
ClusterLayout LayoutFromLengths(std::int64_t source_size, int cluster_size,
                                const std::array<std::int64_t, kBinaryMaxFiles>& lengths,
                                int files);

// Opens the source (a typed name) for reading, takes its length and closes it. A source that
// cannot be opened or read throws Failure(statement).
std::int64_t MeasureSource(FileSystem& fs, const std::string& source_name, Statement statement);

// Copies the source (a typed name) into stem+1 ... stem+n as the layout says. `created(i)`
// runs right after file i is created, before its bytes are copied.
void CopyClusters(FileSystem& fs, const std::string& source_name, const ClusterLayout& layout,
                  const std::string& stem, const std::function<void(int)>& created);

}  // namespace feldor
