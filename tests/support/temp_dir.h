// Temporary directories and small file helpers for tests.
//
// TempDir makes a fresh directory under $TMPDIR (or /tmp) and removes it with everything in it
// when it goes. ScopedCurrentDir changes the working directory for the life of a scope, for
// code that opens names relative to the current directory. TempDirTest is a fixture that gives
// each test its own directory. Any test may use these; they throw std::runtime_error when the
// system refuses, so a test fails loudly instead of writing somewhere unexpected.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace feldor::support {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/feldor-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory: " +
                               std::string(std::strerror(errno)));
    }
    path_ = buffer.data();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a name inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir) {
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    if (error) throw std::runtime_error("cannot find the current directory");
    std::filesystem::current_path(dir, error);
    if (error) throw std::runtime_error("cannot change to " + dir + ": " + error.message());
  }
  ~ScopedCurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::filesystem::path previous_;
};

// Writes bytes to a file, creating or emptying it.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The bytes of a file; throws when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline bool FileExists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// Every file below a directory (not the directories themselves), as paths relative to it with
// "/" between the parts, sorted.
inline std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::recursive_directory_iterator it(dir, error), end;
  if (error) throw std::runtime_error("cannot list " + dir + ": " + error.message());
  for (; it != end; it.increment(error)) {
    if (error) throw std::runtime_error("cannot list " + dir + ": " + error.message());
    if (it->is_directory(error)) continue;
    names.push_back(std::filesystem::relative(it->path(), dir).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A fixture whose every test runs with a fresh directory of its own, `dir`.
class TempDirTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir / name; }
  void Write(const std::string& name, const std::string& bytes) const {
    WriteFile(Path(name), bytes);
  }
  std::string Read(const std::string& name) const { return ReadFile(Path(name)); }

  TempDir dir;
};

}  // namespace feldor::support
