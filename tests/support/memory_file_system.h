// A FileSystem held wholly in memory: a tree of directories and files under "/", which is
// also the current directory, so "A.TXT", "./A.TXT" and "/A.TXT" name the same file.
//
// It answers every call as Linux does for the cases the program meets (open flags O_CREAT,
// O_EXCL, O_TRUNC and O_APPEND, a directory opened for reading, a name under a file, a trailing
// slash, ".." at the top, renames with and without replacing, the kernel copy, holes found by
// SEEK_DATA and SEEK_HOLE, truncation), so the whole program can run on it with no disk at
// all. It derives from ForwardingFileSystem over a sealed file system that aborts on any call:
// a call this class does not answer itself never reaches the real disk. Each file keeps a
// number of its own that survives a rename, so a test can follow a file that moved, and
// remembers whether it was ever opened for appending. Header only; tests and fuzz targets
// include it as "support/memory_file_system.h".
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/forwarding_file_system.h"

namespace feldor::support {

// Every call aborts: what is built on it must answer every call itself.
class SealedFileSystem final : public FileSystem {
 public:
  int Open(const std::string&, int, int) override { std::abort(); }
  ssize_t Read(int, void*, std::size_t) override { std::abort(); }
  ssize_t ReadAt(int, void*, std::size_t, std::int64_t) override { std::abort(); }
  ssize_t Write(int, const void*, std::size_t) override { std::abort(); }
  int Close(int) override { std::abort(); }
  std::int64_t Size(int) override { std::abort(); }
  int Rename(const std::string&, const std::string&) override { std::abort(); }
  int Remove(const std::string&) override { std::abort(); }
  int IsDirectory(const std::string&) override { std::abort(); }
  std::vector<std::string> ListDirectory(const std::string&, int&) override { std::abort(); }
  std::int64_t FreeSpace(const std::string&) override { std::abort(); }
  ssize_t CopyRange(int, std::int64_t, int, std::size_t) override { std::abort(); }
  std::int64_t Seek(int, std::int64_t, int) override { std::abort(); }
  int Truncate(int, std::int64_t) override { std::abort(); }
  int FileType(int) override { std::abort(); }
  int RenameNoReplace(const std::string&, const std::string&) override { std::abort(); }
  int SetNonBlocking(int, bool) override { std::abort(); }

  static SealedFileSystem& Instance() {
    static SealedFileSystem sealed;
    return sealed;
  }
};

class MemoryFileSystem final : public ForwardingFileSystem {
 public:
  struct File {
    int id = 0;  // kept through renames
    std::string bytes;
    bool appended = false;  // opened with O_APPEND at least once
  };

  // `free_bytes` is what FreeSpace reports; `kernel_copy` false makes CopyRange report "not
  // supported", as a file system without it does.
  explicit MemoryFileSystem(std::int64_t free_bytes = std::int64_t{1} << 30,
                            bool kernel_copy = true)
      : ForwardingFileSystem(SealedFileSystem::Instance()),
        free_bytes_(free_bytes),
        kernel_copy_(kernel_copy) {
    root_ = std::make_shared<Node>();
    root_->dir = true;
  }

  // Puts a file (its directories made as needed) or, for a name ending in "/", a directory.
  void Add(const std::string& path, const std::string& bytes = "") {
    std::vector<std::string> parts = Split(path);
    Node* at = root_.get();
    const bool dir = !path.empty() && path.back() == '/';
    for (std::size_t i = 0; i < parts.size(); ++i) {
      auto& child = at->children[parts[i]];
      if (!child) {
        child = std::make_shared<Node>();
        child->dir = dir || i + 1 < parts.size();
        if (!child->dir) child->file = std::make_shared<File>(File{++last_id_, bytes, false});
      }
      at = child.get();
    }
  }

  // Every file under the top, by its full name without the leading "/" ("DIR/A.TXT").
  std::map<std::string, std::shared_ptr<File>> Files() const {
    std::map<std::string, std::shared_ptr<File>> out;
    Collect(*root_, "", out);
    return out;
  }
  // Every directory's full name with a trailing "/".
  std::vector<std::string> Directories() const {
    std::map<std::string, std::shared_ptr<File>> unused;
    std::vector<std::string> dirs;
    Collect(*root_, "", unused, &dirs);
    return dirs;
  }
  int open_descriptors() const { return static_cast<int>(fds_.size()); }

  int Open(const std::string& path, int flags, int /*mode*/ = 0666) override {
    const int access = flags & O_ACCMODE;
    Lookup found = Find(path);
    if (found.error != 0 && found.error != -ENOENT) return found.error;
    if (found.node == nullptr) {
      if (found.parent == nullptr) return found.error;
      if ((flags & O_CREAT) == 0 || found.trailing_slash) {
        return found.trailing_slash && (flags & O_CREAT) ? -EISDIR : -ENOENT;
      }
      if (found.name.size() > 255) return -ENAMETOOLONG;
      auto node = std::make_shared<Node>();
      node->file = std::make_shared<File>(File{++last_id_, "", false});
      found.parent->children[found.name] = node;
      found.node = node;
    } else {
      if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
      if (found.node->dir) {
        if (access != O_RDONLY || (flags & O_TRUNC)) return -EISDIR;
      } else if (found.trailing_slash) {
        return -ENOTDIR;
      }
    }
    if (!found.node->dir && (flags & O_TRUNC) && access != O_RDONLY) {
      found.node->file->bytes.clear();
    }
    if (!found.node->dir && (flags & O_APPEND) && access != O_RDONLY) {
      found.node->file->appended = true;
    }
    const int fd = next_fd_++;
    fds_[fd] = Descriptor{found.node, 0, access, (flags & O_APPEND) != 0};
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t size) override {
    Descriptor* d = Readable(fd);
    if (d == nullptr) return -EBADF;
    if (d->node->dir) return -EISDIR;
    const ssize_t n = ReadAt(fd, buffer, size, d->position);
    if (n > 0) d->position += n;
    return n;
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    Descriptor* d = Readable(fd);
    if (d == nullptr) return -EBADF;
    if (d->node->dir) return -EISDIR;
    if (offset < 0) return -EINVAL;
    const std::string& bytes = d->node->file->bytes;
    if (offset >= static_cast<std::int64_t>(bytes.size())) return 0;
    const std::size_t at = static_cast<std::size_t>(offset);
    const std::size_t n = std::min(size, bytes.size() - at);
    if (n > 0) std::memcpy(buffer, bytes.data() + at, n);
    return static_cast<ssize_t>(n);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    Descriptor* d = Writable(fd);
    if (d == nullptr) return -EBADF;
    std::string& bytes = d->node->file->bytes;
    if (d->append) d->position = static_cast<std::int64_t>(bytes.size());
    const std::size_t at = static_cast<std::size_t>(d->position);
    if (bytes.size() < at + size) bytes.resize(at + size, '\0');
    if (size > 0) std::memcpy(bytes.data() + at, buffer, size);
    d->position += static_cast<std::int64_t>(size);
    return static_cast<ssize_t>(size);
  }
  int Close(int fd) override { return fds_.erase(fd) == 1 ? 0 : -EBADF; }
  std::int64_t Size(int fd) override {
    const auto it = fds_.find(fd);
    if (it == fds_.end()) return -EBADF;
    return it->second.node->dir ? 4096
                                : static_cast<std::int64_t>(it->second.node->file->bytes.size());
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Move(from, to, true);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return Move(from, to, false);
  }
  int Remove(const std::string& path) override {
    Lookup found = Find(path);
    if (found.node == nullptr) return found.error;
    if (found.node->dir) return -EISDIR;
    if (found.trailing_slash) return -ENOTDIR;
    found.parent->children.erase(found.name);
    return 0;
  }
  int IsDirectory(const std::string& path) override {
    Lookup found = Find(path);
    if (found.node == nullptr) return found.error;
    if (!found.node->dir) return -ENOTDIR;
    return 0;
  }
  std::vector<std::string> ListDirectory(const std::string& dir, int& error) override {
    Lookup found = Find(dir.empty() ? "." : dir);
    std::vector<std::string> names;
    error = 0;
    if (found.node == nullptr) {
      error = found.error;
    } else if (!found.node->dir) {
      error = -ENOTDIR;
    } else {
      for (const auto& entry : found.node->children) names.push_back(entry.first);
    }
    return names;
  }
  std::int64_t FreeSpace(const std::string& path) override {
    Lookup found = Find(path.empty() ? "." : path);
    if (found.node == nullptr) return found.error;
    return free_bytes_;
  }
  ssize_t CopyRange(int in_fd, std::int64_t in_offset, int out_fd, std::size_t size) override {
    if (!kernel_copy_) return -ENOSYS;
    Descriptor* in = Readable(in_fd);
    if (in == nullptr || Writable(out_fd) == nullptr) return -EBADF;
    if (in->node->dir) return -EISDIR;
    if (in_offset < 0) return -EINVAL;
    const std::string bytes = in->node->file->bytes;
    if (in_offset >= static_cast<std::int64_t>(bytes.size())) return 0;
    const std::size_t at = static_cast<std::size_t>(in_offset);
    return Write(out_fd, bytes.data() + at, std::min(size, bytes.size() - at));
  }
  std::int64_t Seek(int fd, std::int64_t offset, int whence) override {
    const auto it = fds_.find(fd);
    if (it == fds_.end()) return -EBADF;
    Descriptor& d = it->second;
    const std::int64_t size = Size(fd);
    std::int64_t to = 0;
    switch (whence) {
      case SEEK_SET: to = offset; break;
      case SEEK_CUR: to = d.position + offset; break;
      case SEEK_END: to = size + offset; break;
      // No holes are kept: all of a file is data.
      case SEEK_DATA:
        if (offset < 0 || offset >= size) return -ENXIO;
        to = offset;
        break;
      case SEEK_HOLE:
        if (offset < 0 || offset >= size) return -ENXIO;
        to = size;
        break;
      default: return -EINVAL;
    }
    if (to < 0) return -EINVAL;
    d.position = to;
    return to;
  }
  int Truncate(int fd, std::int64_t size) override {
    Descriptor* d = Writable(fd);
    if (d == nullptr || size < 0) return -EINVAL;
    d->node->file->bytes.resize(static_cast<std::size_t>(size), '\0');
    return 0;
  }
  int FileType(int fd) override {
    const auto it = fds_.find(fd);
    if (it == fds_.end()) return -EBADF;
    return it->second.node->dir ? S_IFDIR : S_IFREG;
  }
  int SetNonBlocking(int fd, bool) override { return fds_.count(fd) == 1 ? 0 : -EBADF; }

 private:
  struct Node {
    bool dir = false;
    std::shared_ptr<File> file;  // for a file
    std::map<std::string, std::shared_ptr<Node>> children;
  };
  struct Descriptor {
    std::shared_ptr<Node> node;  // an open file stays readable after it is removed
    std::int64_t position = 0;
    int access = O_RDONLY;
    bool append = false;
  };
  struct Lookup {
    std::shared_ptr<Node> node;  // the named node, or null
    Node* parent = nullptr;      // its directory, when that exists
    std::string name;            // its last part
    bool trailing_slash = false;
    int error = 0;
  };

  static std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "/") {
      if (c != '/') {
        part += c;
        continue;
      }
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    }
    return parts;
  }

  // Walks the path as the kernel does: every part but the last must be a directory.
  Lookup Find(const std::string& path) const {
    Lookup found;
    if (path.empty()) {
      found.error = -ENOENT;
      return found;
    }
    found.trailing_slash = path.back() == '/' || path == "." || path == ".." ||
                           (path.size() >= 2 && path.substr(path.size() - 2) == "/.");
    std::vector<std::string> raw;
    {
      std::string part;
      for (char c : path + "/") {
        if (c == '/') {
          if (!part.empty()) raw.push_back(part);
          part.clear();
        } else {
          part += c;
        }
      }
    }
    std::vector<std::shared_ptr<Node>> stack{root_};
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const std::string& part = raw[i];
      if (part.size() > 255) {
        found.error = -ENAMETOOLONG;
        return found;
      }
      Node& dir = *stack.back();
      if (!dir.dir) {
        found.error = -ENOTDIR;
        return found;
      }
      if (part == ".") continue;
      if (part == "..") {
        if (stack.size() > 1) stack.pop_back();
        continue;
      }
      const auto it = dir.children.find(part);
      if (it == dir.children.end()) {
        found.error = -ENOENT;
        if (i + 1 == raw.size()) {
          found.parent = &dir;
          found.name = part;
        }
        return found;
      }
      if (i + 1 == raw.size()) {
        found.parent = &dir;
        found.name = part;
      }
      stack.push_back(it->second);
    }
    found.node = stack.back();
    return found;
  }

  int Move(const std::string& from, const std::string& to, bool replace) {
    Lookup source = Find(from);
    if (source.node == nullptr) return source.error;
    if (source.parent == nullptr) return -EBUSY;
    Lookup target = Find(to);
    if (target.error != 0 && target.error != -ENOENT) return target.error;
    if (target.parent == nullptr) return target.node ? -EBUSY : target.error;
    if (target.node) {
      if (target.node == source.node) return 0;
      if (!replace) return -EEXIST;
      if (target.node->dir != source.node->dir) return target.node->dir ? -EISDIR : -ENOTDIR;
      if (target.node->dir && !target.node->children.empty()) return -ENOTEMPTY;
    }
    if (source.node->dir) {
      // A directory cannot go inside itself.
      for (Node* n = target.parent; n != nullptr;) {
        if (n == source.node.get()) return -EINVAL;
        n = ParentOf(*root_, n);
      }
    }
    std::shared_ptr<Node> node = source.node;
    source.parent->children.erase(source.name);
    target.parent->children[target.name] = node;
    return 0;
  }

  static Node* ParentOf(Node& at, const Node* child) {
    for (auto& entry : at.children) {
      if (entry.second.get() == child) return &at;
      if (entry.second->dir) {
        if (Node* found = ParentOf(*entry.second, child)) return found;
      }
    }
    return nullptr;
  }

  static void Collect(const Node& dir, const std::string& prefix,
                      std::map<std::string, std::shared_ptr<File>>& out,
                      std::vector<std::string>* dirs = nullptr) {
    for (const auto& [name, node] : dir.children) {
      if (node->dir) {
        if (dirs != nullptr) dirs->push_back(prefix + name + "/");
        Collect(*node, prefix + name + "/", out, dirs);
      } else {
        out[prefix + name] = node->file;
      }
    }
  }

  Descriptor* Readable(int fd) {
    const auto it = fds_.find(fd);
    if (it == fds_.end() || it->second.access == O_WRONLY) return nullptr;
    return &it->second;
  }
  Descriptor* Writable(int fd) {
    const auto it = fds_.find(fd);
    if (it == fds_.end() || it->second.access == O_RDONLY || it->second.node->dir) return nullptr;
    return &it->second;
  }

  std::shared_ptr<Node> root_;
  std::map<int, Descriptor> fds_;
  int next_fd_ = 3;
  int last_id_ = 0;
  std::int64_t free_bytes_;
  bool kernel_copy_;
};

}  // namespace feldor::support
