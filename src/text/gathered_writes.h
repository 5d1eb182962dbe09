// Small pieces of output gathered into one block before they go to a TextWriter, for the
// passes' transforms that take plain blocks apart (see line_pass.h): a call of the writer for
// every few bytes would cost more than the work on them.
//
// The block is handed to the writer whenever it holds a writer's buffer's worth, so that the
// writer sends it straight out without copying it; Flush hands over the rest, and must come
// before anything else is written to the same writer. A piece that does not fit goes to the
// writer after what is gathered. The block is made once, with the object. Anyone may use it.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

#include "text/text_file.h"

namespace feldor {

class GatheredWrites {
  static constexpr std::size_t kHandOver = TextWriter::kDefaultBuffer;

 public:
  static constexpr std::size_t kBlockBytes = 2 * kHandOver;

  GatheredWrites() : block_(new char[kBlockBytes]) {}

  void Write(std::string_view piece, TextWriter& out) {
    // An empty piece may have no bytes behind it at all, and memcpy must not see that.
    if (piece.empty()) return;
    if (piece.size() > kBlockBytes - used_) {
      Flush(out);
      out.Write(piece);
      return;
    }
    std::memcpy(block_.get() + used_, piece.data(), piece.size());
    used_ += piece.size();
    if (used_ >= kHandOver) Flush(out);
  }

  // Room for `n` bytes (no more than kBlockBytes) after what is gathered, for a piece built
  // in place; Gathered(n) then takes the n bytes written there.
  char* Room(std::size_t n, TextWriter& out) {
    if (n > kBlockBytes - used_) Flush(out);
    return block_.get() + used_;
  }
  void Gathered(std::size_t n, TextWriter& out) {
    used_ += n;
    if (used_ >= kHandOver) Flush(out);
  }

  void Flush(TextWriter& out) {
    if (used_ == 0) return;
    // Taken as sent before the writer runs, so that nothing is sent twice after a failure.
    const std::size_t used = used_;
    used_ = 0;
    out.Write({block_.get(), used});
  }

 private:
  std::unique_ptr<char[]> block_;
  std::size_t used_ = 0;
};

}  // namespace feldor
