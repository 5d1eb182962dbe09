// The one reader and the one writer of text lines for the whole program.
//
// TextReader reads lines by the PC's rules: a CR ends a line and a LF right after it is part of
// the line end; a LF not after a CR stays in the line as data, and so does a CR that directly
// follows such a LF (or run of LFs); NUL bytes are dropped; character 26 ends the file; a last
// line without CR ends at the end of the file. AtEnd() is the end-of-file test made before each
// line: true at the physical end or at a 26. NULs count as absent everywhere else, also between
// a CR and its LF and after the last line end; only a file that holds nothing but NULs before
// its end has a line, an empty one, since the test before the first line sees bytes. Reading
// streams through a large buffer and hands out views, so the steady state allocates nothing;
// lines of any length come back whole (the store grows only for lines longer than the buffer).
//
// TextWriter writes lines followed by CR LF through a large buffer. Every write and the close
// are checked; a failure throws Failure with the writer's statement number and the error
// number of the operating system's error. Nothing written before a failure is lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "shell/failure.h"

namespace feldor {

// Opens a typed name for reading. A name that ends in the "." the program appends to names
// without one opens the name as typed when only that exists. Returns a descriptor or -errno.
int OpenTypedForReading(FileSystem& fs, const std::string& typed_name);

class TextReader {
 public:
  static constexpr std::size_t kDefaultBuffer = 1 << 20;

  // Opens the file; a failure throws Failure(open_statement). Read failures throw
  // Failure(read_statement).
  TextReader(FileSystem& fs, const std::string& typed_name, Statement open_statement,
             Statement read_statement, std::size_t buffer_size = kDefaultBuffer);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True at the physical end of the file or at a character 26.
  bool AtEnd();
  // The next line without its line end. The view stays valid until the next call.
  std::string_view ReadLine();
  // The file's length in bytes.
  std::int64_t Size();
  void Close();

 private:
  struct Impl;
  Impl* impl_;
};

// Counts the lines that TextReader would read from an open file, from its current position to
// its end, fast (the " Counting " pass); the count always equals that of repeated ReadLine.
// Read failures throw Failure(read_statement).
std::int64_t CountTextLines(FileSystem& fs, int fd, Statement read_statement,
                            std::size_t buffer_size = TextReader::kDefaultBuffer);

class TextWriter {
 public:
  static constexpr std::size_t kDefaultBuffer = 1 << 18;
  enum class Mode { kAppend, kCreate };

  // Opens the file for appending (created when absent) or creating (emptied); failures throw
  // Failure(open_statement); writes throw Failure(write_statement) and the close
  // Failure(close_statement).
  TextWriter(FileSystem& fs, const std::string& typed_name, Mode mode, Statement open_statement,
             Statement write_statement, Statement close_statement,
             std::size_t buffer_size = kDefaultBuffer);
  // Closes without throwing when Close() was not called (a failure is already on its way).
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // The line's bytes followed by CR LF.
  void WriteLine(std::string_view line);
  // The bytes only.
  void Write(std::string_view bytes);
  // Bytes written so far, buffered ones included.
  std::int64_t BytesWritten() const;
  // Flushes and closes; throws on failure.
  void Close();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace feldor
