// Numbered output files made one at a time: base + "1", base + "2", ... (NumberedName), each
// created new and never over an existing name.
//
// Next() closes the file open now, if any, and creates the next one with the create-new mode
// of the writer, so that the test for a free name and the making of the file are one step: a
// name that is taken (a file, a directory, anything) is never opened. When it is taken, the
// notice the caller gave is shown and Next() returns false; the files made before stay as
// they are, and the operation stops there. Other failures are thrown for the error trap with
// the caller's statements, every byte written before them kept. For the operations that
// split a file into numbered files (the field-change split, the extraction of listings).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "prompts/name_screens.h"
#include "shell/program.h"
#include "text/text_file.h"

namespace feldor {

class NumberedOutputs {
 public:
  struct Statements {
    Statement open;
    Statement write;
    Statement close;
  };

  NumberedOutputs(Program& p, std::string base, Statements statements, NoticeAt taken,
                  std::size_t buffer = TextWriter::kDefaultBuffer);
  ~NumberedOutputs();
  NumberedOutputs(const NumberedOutputs&) = delete;
  NumberedOutputs& operator=(const NumberedOutputs&) = delete;

  // Closes the open file and creates the next; false (after the notice) when its name is taken.
  bool Next();
  // The open file; only between a Next() that returned true and Close().
  TextWriter& out() { return *out_; }
  bool open() const { return out_ != nullptr; }
  // The number of the last file made, 0 before the first.
  std::int64_t number() const { return number_; }
  std::string name() const;
  // Closes the open file, if any; throws on failure.
  void Close();

 private:
  Program& p_;
  std::string base_;
  Statements statements_;
  NoticeAt taken_;
  std::size_t buffer_;
  std::int64_t number_ = 0;
  std::unique_ptr<TextWriter> out_;
};

}  // namespace feldor
