/*
 * Steps through numbered names, holding at most one writer at a time. Each Next() closes the old
 * writer before it creates the new one, and a null out_ means that no file is open.
 */
#include "prompts/numbered_outputs.h"

#include <utility>

#include "prompts/output_namer.h"

namespace feldor {

NumberedOutputs::NumberedOutputs(Program& p, std::string base, Statements statements,
                                 NoticeAt taken, std::size_t buffer)
    : p_(p), base_(std::move(base)), statements_(statements), taken_(taken), buffer_(buffer) {}

NumberedOutputs::~NumberedOutputs() = default;

std::string NumberedOutputs::name() const { return NumberedName(base_, number_); }

bool NumberedOutputs::Next() {
  // Outside the try block, so that a failing close of the previous file reaches the caller and is
  // not mistaken for a taken name.
  Close();
  const std::string next = NumberedName(base_, number_ + 1);
  try {
    out_ = std::make_unique<TextWriter>(p_.fs, next, TextWriter::Mode::kCreateNew, statements_.open,
                                        statements_.write, statements_.close, buffer_);
  } catch (const Failure& failure) {
    if (failure.error != errors::kFileAlreadyExists) throw;
    Notice(p_, taken_.row, taken_.col, taken_.text, taken_.style);
    return false;
  }
  // Counted only once the file exists: after a refusal number() and name() still give the last
  // file made.
  ++number_;
  return true;
}

void NumberedOutputs::Close() {
  if (!out_) return;
  // Released first, so that a failing close leaves nothing to close twice.
  std::unique_ptr<TextWriter> closing = std::move(out_);
  closing->Close();
}

}  // namespace feldor
