// The source prompt of the main menu's cuts N, L, S and W and of the inspector I: it asks for
// the source file, refuses a binary one, measures it (and for L counts its lines), builds the
// output names and, for the cuts, asks where the pieces go. Then the chosen operation starts.
#include <string>

#include "files/error_numbers.h"
#include "files/file_system.h"
#include "prompts/destination_prompt.h"
#include "prompts/name_screens.h"
#include "prompts/output_namer.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/routines.h"
#include "text/file_type.h"
#include "text/text_file.h"

namespace feldor {
namespace {

// The main menu's entries that come here.
constexpr int kCutIntoPieces = 2;
constexpr int kCutByLines = 3;
constexpr int kCutBySize = 4;
constexpr int kCutOnPhrase = 5;
constexpr int kInspectAndSave = 6;

// Closes the measured source however the measuring ends.
class OpenSource {
 public:
  OpenSource(FileSystem& fs, const std::string& typed_name)
      : fs_(fs), fd_(OpenTypedForReading(fs, typed_name)) {
    if (fd_ < 0) FailErrnoOnPath(fs, Statement::kSourceOpenForSize, fd_, HostName(typed_name));
  }
  ~OpenSource() { fs_.Close(fd_); }
  OpenSource(const OpenSource&) = delete;
  OpenSource& operator=(const OpenSource&) = delete;
  int fd() const { return fd_; }

 private:
  FileSystem& fs_;
  int fd_;
};

Place PlaceOfChoice(int choice) {
  switch (choice) {
    case kCutIntoPieces: return Place::kCutIntoPieces;
    case kCutByLines: return Place::kCutByLines;
    case kCutBySize: return Place::kCutBySize;
    case kCutOnPhrase: return Place::kCutOnPhrase;
    case kInspectAndSave: return Place::kInspectAndSave;
    default: return Place::kMainMenu;
  }
}

}  // namespace

Place RunSourcePrompt(Program& p) {
  for (;;) {
    Cls(p);
    p.SourceName = AskName(p, {.top = 12, .prompt_row = 13, .prompt = "Enter Source filename : "});
    if (p.SourceName.empty()) return Place::kMainMenu;
    if (!RefuseBinary(p, p.SourceName, 16)) break;
  }

  {
    OpenSource source(p.fs, p.SourceName);
    std::int64_t size = p.fs.Size(source.fd());
    if (size < 0) FailErrno(Statement::kSourceOpenForSize, static_cast<int>(size));
    p.SourceSize = size;
    if (p.MenuChoice == kCutByLines) {
      Colour(p, 16, 15);
      PrintLineAt(p, 16, 35, " Counting ");
      NormalColours(p);
      // The count of a large file takes a while: let the notice be seen meanwhile.
      p.console.Present();
      p.SourceLines = CountTextLines(p.fs, source.fd(), Statement::kSourceCountLines);
    }
  }

  OutputNames names = OutputNamer(p.SourceName);
  p.SourceName = names.SourceName;
  p.SourceDir = names.SourceDir;
  p.DashName = names.DashName;
  p.OutputBase = names.OutputBase;
  if (p.MenuChoice >= kCutIntoPieces && p.MenuChoice <= kCutOnPhrase) DestinationPrompt(p);
  return PlaceOfChoice(p.MenuChoice);
}

}  // namespace feldor
