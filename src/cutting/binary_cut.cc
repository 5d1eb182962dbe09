// BinaryCut, main-menu key B: cuts any file, text or not, into up to 20 numbered files.
//
// The first screen offers two methods: L, the length of each file set with the arrow keys
// (ByteSizeEditor), and R, a typed ratio (binary_ratio.h). Both end in the output-name screen
// and the cluster copy (cluster_copy.h). Every start-over goes back to the first screen with
// nothing created; the copy starts only when no numbered name it will create exists.
#include <array>
#include <cerrno>
#include <optional>
#include <string>

#include "cutting/binary_ratio.h"
#include "cutting/byte_size_editor.h"
#include "cutting/cluster_copy.h"
#include "files/file_system.h"
#include "files/typed_files.h"
#include "prompts/name_screens.h"
#include "prompts/output_namer.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

namespace {

// The first screen; returns the key pressed, in capitals.
Key MethodScreen(Program& p) {
  Cls(p);
  PrintLineAt(p, 2, 35, "BINARY FILES");
  PrintLine(p, "");
  PrintLine(p, "");
  PrintLine(p,
            "You have chosen to cut up a Binary file, such as a Data Base or a word "
            "processorfile produced by graphics, etc.  You can cut it up using one of two "
            "methods:");
  PrintLine(p, "");
  PrintLine(p,
            "One method is to cut the file up into as many as 20 smaller files of sizes that "
            "you choose to make.  You can run this again, later, to make still smaller files.");
  PrintLine(p, "");
  PrintLine(p,
            "Another method is \"to use a Ratio to cut the file.\"  An example of a Ratio "
            "that");
  PrintLine(p, "might be used is 1:2:4 which represents 7 parts - and 3 files, such that:");
  PrintLine(p, "");
  PrintLine(p, "The First file would be 1/7th, the Second = 2/7ths, and the Third = 4/7ths, ");
  PrintLine(p, "which calculates to be 14% for 1/7th, 29% for 2/7ths, and 57% for 4/7ths.");
  PrintLine(p, "");
  PrintLineAt(p, 17, 31, "L = Lengths in Bytes");
  PrintLineAt(p, 19, 31, "R = Ratios");
  CursorOff(p);
  PrintAt(p, 21, 33, "or [Enter] for the MAIN MENU");
  PrintAt(p, 21, 12, "Choose one (L/R) : ");
  BlinkingColours(p);
  Print(p, std::string(1, kArrowUp));
  NormalColours(p);
  Key key = KeyWait(p, CursorMode::kOff);
  // Enter and the extended keys have no picture worth leaving there; they only end the line.
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) Print(p, key);
  PrintLine(p, "");
  return key;
}

// Method L: the source, the cluster size and up to 19 lengths.
std::optional<ClusterLayout> LengthsMethod(Program& p, std::string& source_name) {
  Cls(p);
  PrintLineAt(p, 6, 18, "This is the Source File that you want to Cut up....");
  source_name = AskName(p, {.top = 8, .prompt_row = 9, .prompt = "Enter Filename : "});
  if (source_name.empty()) return std::nullopt;
  Cls(p);
  const std::int64_t size = MeasureSource(p.fs, source_name, Statement::kBinaryOpenSourceLengths);

  Locate(p, 1, 20);
  ReverseColours(p);
  Print(p, " " + source_name + " ");
  NormalColours(p);
  Print(p, " has ");
  ReverseColours(p);
  Print(p, PrintedWhole(size));
  NormalColours(p);
  PrintLine(p, " Bytes.");
  Locate(p, 3, 1);
  Print(p, "Use ");
  ReverseColours(p);
  Print(p, " \x18\x19\x1A\x1B ");
  NormalColours(p);
  PrintLine(p, " to Change Byte sizes, then press [ENTER].  Press [ESC] to start over.");
  PrintAt(p, 2, 7, "Files will be created using Clusters of Bytes, currently set at 128");

  ByteSizeBounds cluster_bounds{1, 1, 1024};
  std::optional<std::int64_t> cluster = ByteSizeEditor(p, 2, 64, 128, cluster_bounds);
  p.ClusterSize = cluster ? static_cast<int>(*cluster) : 0;
  if (!cluster) return std::nullopt;
  const int cluster_size = p.ClusterSize;

  std::array<std::int64_t, kBinaryMaxFiles> lengths{};
  ByteSizeBounds bounds{cluster_size, cluster_size, size};
  std::int64_t propose = cluster_size;
  int files = 0;
  for (int i = 1;; ++i) {
    PrintLineAt(p, i + 4, 1,
                "Make file#" + PrintedWhole(i) + "with bytes = " + PrintedWhole(propose));
    std::optional<std::int64_t> length = ByteSizeEditor(p, i + 4, 27, propose, bounds);
    if (!length) return std::nullopt;
    lengths[static_cast<std::size_t>(i - 1)] = *length;
    propose = std::min(*length, bounds.maximum);
    if (propose == 0) {
      files = i;
      break;
    }
    if (i + 1 == kBinaryMaxFiles) {
      Notice(p, 24, 1, "The 20th file will contain the rest.");
      files = kBinaryMaxFiles;
      break;
    }
  }
  return LayoutFromLengths(size, cluster_size, lengths, files);
}

// True when any of the names the copy will create is taken.
bool AnyOutputExists(Program& p, const std::string& stem, int files) {
  for (int i = 1; i <= files; ++i) {
    const std::string name = NumberedName(stem, i);
    if (ExistenceProbe(p, Statement::kBinaryProbe, name)) return true;
    // A file that cannot be opened for reading is there all the same.
    if (TypedNameExists(p.fs, name)) return true;
  }
  return false;
}

// The output-name screen and the copy.
Place OutputNamesAndCopy(Program& p, const std::string& source_name, const ClusterLayout& layout) {
  std::string stem;
  for (;;) {
    Cls(p);
    PrintLineAt(p, 7, 30, "Do not use any extension.");
    PrintLineAt(p, 8, 18,
                "Numbers, 1 -" + PrintedWhole(layout.files) + ", will automatically be assigned.");
    std::string reply =
        AskName(p, {.top = 10, .style = 2, .prompt_row = 11, .prompt = "Enter Output Filename: "});
    if (reply.empty()) return Place::kMainMenu;
    std::size_t dot = reply.find('.');
    stem = dot == std::string::npos ? reply + "." : reply.substr(0, dot + 1);
    // Every name is checked before the first is made, so no existing file is ever touched.
    if (!AnyOutputExists(p, stem, layout.files)) break;
    Notice(p, 15, 12, "That FILESPEC cannot be used because it already exists",
           {.tone = {2000, 2}});
  }

  PrintAt(p, 14, 2, "Creating File #");
  CopyClusters(p.fs, source_name, layout, stem, [&](int i) {
    Print(p, PrintedWhole(i));
    p.console.Present();
  });
  PrintLine(p, "");
  return Place::kMainMenu;
}

}  // namespace

Place RunBinaryCut(Program& p) {
  Key key = MethodScreen(p);
  if (key != "L" && key != "R") return Place::kMainMenu;
  CursorOn(p);
  std::string source_name;
  std::optional<ClusterLayout> layout =
      key == "L" ? LengthsMethod(p, source_name) : RatioMethod(p, source_name);
  if (!layout) return Place::kBinaryCut;
  return OutputNamesAndCopy(p, source_name, *layout);
}

}  // namespace feldor
