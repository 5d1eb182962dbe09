// The line printer of this system.
//
// A print job is a Printer: bytes go out with Send, and Finish ends the job, reporting a failure
// that shows only at the end (a print command that exits with an error). The environment
// variable FELDOR_PRINTER names a file or device that printed lines are appended to (a file is
// created when absent); unset or empty, the lines go through a pipe to the standard print
// command `lp`, whose exit status Finish checks. Calls return 0 or -errno and never throw:
// the print tool turns a failure into the error trap's printer failure. Tests give the Program
// a PrinterPort of their own (see Program::printers) to see what is printed or to fail;
// without one the print tool uses OpenSystemPrinter.
#pragma once

#include <memory>
#include <string_view>

#include "files/file_system.h"

namespace feldor {

class Printer {
 public:
  virtual ~Printer() = default;
  // Sends bytes to the printer; 0 or -errno.
  virtual int Send(std::string_view bytes) = 0;
  // Ends the job: what is held goes out, the device or command is closed and, for a command,
  // waited for; 0, or -errno (-EIO for a command that failed).
  virtual int Finish() = 0;
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Starts a print job; null with -errno in `error` when the printer cannot be reached.
  virtual std::unique_ptr<Printer> Open(int& error) = 0;
};

// Starts a job on the system's printer as FELDOR_PRINTER says (a file or device goes through
// `fs`); null with -errno in `error` when the printer cannot be reached.
std::unique_ptr<Printer> OpenSystemPrinter(FileSystem& fs, int& error);

}  // namespace feldor
