// The facts of the terminal's result line, gathered where every file goes through.
//
// TallyFileSystem passes every call on (ForwardingFileSystem) and adds to a RunFacts what the
// calls did: each file opened for writing with creation allowed (the outputs; a file opened for
// writing only to learn its size is not one), whether it already held data, the bytes and line
// ends written into it (by writes or the kernel copy), the first or last output removed again,
// a rename. With `lone_lf_is_data` (the PC line ends in force) a line end is a CR LF, a LF
// alone being data, and it also notes the first regular file read whose bytes hold a LF
// without a CR before it. The terminal front end wraps the real file system with it; scripted
// sessions never use it. It costs a scan of the line-feed masks (text/byte_masks.h) per buffer read
// or written, nothing per line, and keeps no list of the names written.
#pragma once

#include <map>
#include <string>

#include "files/forwarding_file_system.h"
#include "shell/run_facts.h"

namespace feldor {

class TallyFileSystem final : public ForwardingFileSystem {
 public:
  TallyFileSystem(FileSystem& inner, RunFacts& facts, bool lone_lf_is_data);

  int Open(const std::string& path, int flags, int mode = 0666) override;
  ssize_t Read(int fd, void* buffer, std::size_t size) override;
  ssize_t Write(int fd, const void* buffer, std::size_t size) override;
  ssize_t CopyRange(int in_fd, std::int64_t in_offset, int out_fd, std::size_t size) override;
  int Close(int fd) override;
  int Remove(const std::string& path) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;

 private:
  struct Source {
    std::string path;
    bool after_cr = false;  // the last byte read was a CR
  };
  void Renamed(const std::string& from, const std::string& to);

  RunFacts& facts_;
  const bool lone_lf_is_data_;
  struct Output {
    std::string path;
    bool after_cr = false;  // the last byte written was a CR
  };
  std::map<int, Output> outputs_;  // open outputs by descriptor
  std::map<int, Source> sources_;  // regular files open for reading, watched for LFs
};

}  // namespace feldor
