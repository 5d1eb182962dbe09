// The program-wide state of FELDOR and the places the program can go.
//
// Every operation is a function `Place Run...(Program&)` (places.h): it works on this state,
// draws its own screens through the console, and returns the place where the program goes next.
// The place loop (menus/place_loop.h) calls them and hands any Failure to the error trap. Only
// program-wide names live here; what one run of an operation needs stays in its own file.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "shell/places.h"

namespace feldor {

class FileSystem;
class PrinterPort;
struct RunFacts;

struct ScreenColours {
  int Foreground = 7;  // 0-15
  int Background = 0;  // 0-7
};

enum class FileKind { kUnknown = 0, kAscii = 1, kBinary = 2 };

// What the data range's closing report shows (records/data_range.cc), kept from its filtering
// to the report: the error trap resumes at the report, straight from a line whose field could
// not be compared.
struct RangeReport {
  std::string output;  // the file the run made; empty once reported
  std::string start;   // the start text
  std::int64_t searched = 0;
  std::int64_t saved = 0;
};

struct Program {
  Program(Console& console_in, FileSystem& fs_in) : console(console_in), fs(fs_in) {}

  Console& console;
  FileSystem& fs;
  // The printer; null means the system's (files/printer.h). Tests put their own here.
  PrinterPort* printers = nullptr;
  // What the operation under way has written, for the terminal's result line
  // (shell/run_facts.h); null where nothing is gathered, as in scripted sessions.
  RunFacts* run = nullptr;
  Screen& screen() { return console.screen(); }

  std::string command_line;  // the words after the program's name, joined by single spaces
  ScreenColours colours;
  Key KeyCode;          // the last key read
  int MenuChoice = 0;   // entry number of the last menu key
  int CurrentMenu = 1;  // 1 main menu, 2 utilities menu
  bool PadRecords = false;

  // The text cutting operations' source, as SourcePrompt and OutputNamer leave it.
  std::string SourceName;
  std::int64_t SourceSize = 0;
  std::int64_t SourceLines = 0;
  std::string SourceDir;
  std::string DashName;
  std::string OutputBase;

  FileKind file_kind = FileKind::kUnknown;
  bool QuietTest = false;

  int ClusterSize = 0;  // the binary cut's record length, kept between runs
  RangeReport range_report;
};

}  // namespace feldor
