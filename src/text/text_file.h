// The one reader and the one writer of text lines for the whole program.
//
// TextReader reads lines by the PC's rules: a CR ends a line and a LF right after it is part of
// the line end; a LF not after a CR stays in the line as data, and so does a CR that directly
// follows such a LF (or run of LFs); NUL bytes are dropped; character 26 ends the file; a last
// line without CR ends at the end of the file. AtEnd() is the end-of-file test made before each
// line: true at the physical end or at a 26. NULs count as absent everywhere else, also between
// a CR and its LF and after the last line end; only a file that holds nothing but NULs before
// its end has a line, an empty one, since the test before the first line sees bytes.
//
// The Unix line ends (SetLineEnds(LineEnds::kUnix), chosen at start by --unix or
// FELDOR_LINE_ENDS=unix) change two things only: a LF not after a CR ends a line too (so LF CR
// is two line ends, and NULs after such a LF count as absent like those after a CR LF), and
// every line is written followed by LF instead of CR LF. CountTextLines, TakePlainLines (lines
// ended by a lone LF are the plain ones then) and CopyLine follow the same setting; a reader or
// a writer keeps the setting that held when it was made. The default is the PC's rules above.
//
// Memory stays bounded whatever the lines: by the PC's rules a file of LF line ends is one
// line of many gigabytes. Reading streams through one buffer and hands out TextLine handles,
// allocating nothing in the steady state. A line that fits in the buffer comes back whole; a
// longer one comes back as its first bytes, its full length and where its bytes lie in the
// file, and the reader reads it again from there when asked to write it (CopyLine) or to show
// all of it (VisitLine) or a part of it (LineBytes, CopyLineBytes, LineRightEnd), so that a
// column or the right end of a line of any length needs no code of its own; a part far into a
// long line is found from the nearer end of the line, at once when the line holds no NULs.
// Input files do not change while the program reads them, so such a place stays good for as
// long as the reader is open. A caller that copies lines unchanged can instead take a run of
// plain lines (TakePlainLines) as one block of the file's own bytes.
//
// Only regular files are sources: a FIFO, a device or a directory is refused when it is opened,
// so that nothing waits for a writer or reads an endless device.
//
// TextWriter writes lines followed by CR LF (LF in the Unix mode) through a large buffer; a
// block at least as large as the buffer goes straight out after what the buffer holds. It is
// also the program's one way of copying a file's bytes unchanged (CopyFrom, the binary cut's
// files), in the kernel where it can. Every write and the close are checked; a failure throws
// Failure with the writer's statement number and the error number of the operating system's
// error. Nothing written before a failure is lost.
//
// Anyone may read and write text through these; SetLineEnds belongs to the program's start.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "shell/failure.h"

namespace feldor {

// The line ends of the whole program: the PC's (the default) or Unix's (see above).
enum class LineEnds { kPc, kUnix };
// Sets them for every reader, counter and writer made afterwards: once, at the start.
void SetLineEnds(LineEnds line_ends);
LineEnds CurrentLineEnds();
// The line end written after each line: "\r\n", or "\n" in the Unix mode. For code that
// writes a line end itself; TextWriter::WriteLine adds it on its own.
std::string_view LineEnd();

// Opens a typed name for reading. A name that ends in the "." the program appends to names
// without one opens the name as typed when only that exists. Returns a descriptor or -errno.
// Anything but a regular file is refused without waiting or reading: -EISDIR for a directory
// and -EBUSY for the rest (a FIFO, a device, a socket), both the program's path/file access
// error.
int OpenTypedForReading(FileSystem& fs, const std::string& typed_name);

// A file under a typed name opened for reading as OpenTypedForReading opens it, and closed when
// this goes out of scope however its user ends (a file only read loses nothing at its close).
// A failed open goes to the trap at `open` with the error the name meets.
class TypedSource {
 public:
  TypedSource(FileSystem& fs, const std::string& typed_name, Statement open);
  ~TypedSource();
  TypedSource(const TypedSource&) = delete;
  TypedSource& operator=(const TypedSource&) = delete;
  int fd() const { return fd_; }
  // The size in bytes; a failure goes to the trap at `statement`.
  std::int64_t Size(Statement statement) const;

 private:
  FileSystem& fs_;
  int fd_;
};

// The size in bytes of the file under a typed name, opened, measured and closed; a failed open
// goes to the trap at `open`, a failed measure at `measure`.
std::int64_t TypedFileSize(FileSystem& fs, const std::string& typed_name, Statement open,
                           Statement measure);

class TextWriter;

// A line as the reader hands it out.
struct TextLine {
  // The line, NULs dropped; of a line longer than the reader's buffer only its first bytes
  // (the first min(buffer size, TextReader::kHeadBytes) of them, or all when the line holds
  // no more than that once its NULs are dropped). Valid until the next AtEnd or NextLine.
  std::string_view head;
  // The length of the whole line, NULs dropped.
  std::int64_t length = 0;
  // The line's bytes in the file, NULs included, its line end not: [begin, end).
  std::int64_t begin = 0;
  std::int64_t end = 0;

  // True when head is all of the line. A caller that keeps a line may keep a copy of only its
  // first bytes as the head: a handle that is not Whole() is read again from its place.
  bool Whole() const { return static_cast<std::int64_t>(head.size()) == length; }
};

class TextReader {
 public:
  static constexpr std::size_t kDefaultBuffer = 1 << 20;
  // The most that the head of a long line keeps: enough for any screen and for the file-type
  // test.
  static constexpr std::size_t kHeadBytes = 1 << 16;
  // A long line is read again in chunks of at most this many bytes (and at most the buffer
  // size).
  static constexpr std::size_t kChunkBytes = 1 << 18;

  // Opens the file; a failure throws Failure(open_statement). Read failures throw
  // Failure(read_statement).
  TextReader(FileSystem& fs, const std::string& typed_name, Statement open_statement,
             Statement read_statement, std::size_t buffer_size = kDefaultBuffer);
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // True at the physical end of the file or at a character 26.
  bool AtEnd() { return !next_line_held_ && AtEndOfHeld(); }
  // The next line without its line end.
  TextLine NextLine();

  // Lines taken in one block: `lines` whole lines, `bytes` their bytes in the file, each line
  // with its line end. Valid until the next call of the reader.
  struct PlainRun {
    std::string_view bytes;
    std::int64_t lines = 0;
  };
  // Made after AtEnd() returned false, in place of NextLine: takes the lines that follow as long
  // as they are plain (held whole in the buffer and ended by the line end the writer writes,
  // CR LF or in the Unix mode a lone LF, with no NUL, 26 or other CR or LF in them, so that
  // their bytes in the file are exactly what CopyLine writes) and as long as no more than
  // `max_lines` lines and `max_bytes` bytes (each line counting its length plus that of its
  // line end) are taken. Stops before the first line that is not plain or would not fit,
  // and may take nothing at all; what it does not take is left for NextLine. Taking lines so
  // is the same as reading them with NextLine and copying them with CopyLine, only faster.
  PlainRun TakePlainLines(std::int64_t max_lines, std::int64_t max_bytes);

  // Writes the whole line followed by the writer's line end. A line that is not Whole() is read
  // again from this reader's file, so it may have been kept since any number of later reads.
  void CopyLine(const TextLine& line, TextWriter& out);

  // Hands the whole line's bytes, NULs dropped, in order to `visit(std::string_view)`, until
  // visit returns true; returns whether it did. A Whole() line is one call with its head; a
  // longer one is read again from the file in chunks, each after the first starting with the
  // last `overlap` bytes of the one before, so that any text of up to overlap + 1 bytes is
  // seen whole in one chunk. The chunks are valid during their call only.
  template <class Visit>
  bool VisitLine(const TextLine& line, std::size_t overlap, Visit&& visit) {
    if (line.Whole()) return visit(line.head);
    Chunks chunks{line.begin, line.end, overlap};
    for (std::string_view chunk; NextChunk(chunks, chunk);) {
      if (visit(chunk)) return true;
    }
    return false;
  }

  // The bytes [from, from + count) of the line (0-based byte offsets into the line, NULs
  // dropped), clipped to the line's length (empty when from >= length). A Whole() line gives a
  // view into its head, and so does a longer one when the bytes lie in its head; otherwise
  // they are read again from the file into `scratch`, which the view then points into. The
  // view is valid as long as the head or `scratch` is.
  std::string_view LineBytes(const TextLine& line, std::int64_t from, std::int64_t count,
                             std::string& scratch);
  // Writes those same bytes to `out` without holding them (chunks for a long line): memory
  // stays bounded whatever the count.
  void CopyLineBytes(const TextLine& line, std::int64_t from, std::int64_t count, TextWriter& out);
  // The last `count` bytes of the line (all of it when shorter), as LineBytes.
  std::string_view LineRightEnd(const TextLine& line, std::int64_t count, std::string& scratch);

  // The file's length in bytes.
  std::int64_t Size();
  void Close();

 private:
  // Where the reading of a long line again stands.
  struct Chunks {
    std::int64_t at;
    std::int64_t end;
    std::size_t overlap;
    std::size_t kept = 0;   // bytes of the chunk before in front of the last chunk
    std::size_t fresh = 0;  // bytes of the last chunk read from the file
  };
  bool NextChunk(Chunks& chunks, std::string_view& chunk);
  bool AtEndOfHeld();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  // The first byte of the next line is held and is neither a 26 nor part of a line end: the
  // end test before that line is false. Known after most lines, it spares the test a call.
  bool next_line_held_ = false;
};

// Counts the lines that TextReader would read from an open file, from its current position to
// its end, fast (the " Counting " pass), by the current line ends; the count always equals
// that of repeated NextLine.
// Read failures throw Failure(read_statement).
std::int64_t CountTextLines(FileSystem& fs, int fd, Statement read_statement,
                            std::size_t buffer_size = TextReader::kDefaultBuffer);

class TextWriter {
 public:
  static constexpr std::size_t kDefaultBuffer = 1 << 18;
  // kAppend adds after what the file holds (creating it when absent); kCreate empties it;
  // kCreateNew creates it and fails with "file already exists" when the name is taken, so
  // that no existing file is ever opened.
  enum class Mode { kAppend, kCreate, kCreateNew };

  // Opens the file as the mode says; failures throw
  // Failure(open_statement); writes throw Failure(write_statement) and the close
  // Failure(close_statement).
  TextWriter(FileSystem& fs, const std::string& typed_name, Mode mode, Statement open_statement,
             Statement write_statement, Statement close_statement,
             std::size_t buffer_size = kDefaultBuffer);
  // Closes without throwing when Close() was not called (a failure is already on its way).
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // The line's bytes followed by CR LF, or LF in the Unix mode.
  void WriteLine(std::string_view line);
  // The bytes only.
  void Write(std::string_view bytes);
  // Copies the bytes [from, from + count) of the open file `source` unchanged after what has
  // been written: inside the kernel where the file systems allow it, else through a block in
  // memory, and a hole of a sparse source stays a hole. Read failures, and a source that ends
  // before from + count ("input past end"), throw Failure(read_statement); writes fail as
  // Write's do. The source's file position does not move.
  void CopyFrom(int source, std::int64_t from, std::int64_t count, Statement read_statement);
  // Bytes written so far, buffered ones included.
  std::int64_t BytesWritten() const;
  // Flushes and closes; throws on failure.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

inline void TextReader::CopyLine(const TextLine& line, TextWriter& out) {
  if (line.Whole()) {
    out.WriteLine(line.head);
    return;
  }
  VisitLine(line, 0, [&out](std::string_view chunk) {
    out.Write(chunk);
    return false;
  });
  out.WriteLine("");  // the writer's own line end
}

}  // namespace feldor
