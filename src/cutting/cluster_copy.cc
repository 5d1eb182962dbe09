/*
 * Measures a source, divides its length into per-file cluster counts and copies it out as
 * consecutive byte ranges. Measuring and copying open the source separately, so the copy checks
 * the length again against the layout. The counts plus the leftover add up to the measured size,
 * which lets the copy walk the source with one running offset.
 */
#include "cutting/cluster_copy.h"

#include <algorithm>

#include "files/error_numbers.h"
#include "prompts/output_namer.h"
#include "shell/failure.h"
#include "text/text_file.h"

namespace feldor {

std::int64_t ClusterLayout::FileBytes(int i) const {
  std::int64_t bytes = clusters[static_cast<std::size_t>(i - 1)] * cluster_size;
  return i == files ? bytes + leftover : bytes;
}

ClusterLayout LayoutFromLengths(std::int64_t source_size, int cluster_size,
                                const std::array<std::int64_t, kBinaryMaxFiles>& lengths,
                                int files) {
  ClusterLayout layout;
  layout.source_size = source_size;
  layout.cluster_size = cluster_size;
  layout.files = files;
  std::int64_t whole = source_size / cluster_size;
  layout.leftover = source_size - whole * cluster_size;
  // Never hand out more clusters than the source holds, whatever the lengths say.
  std::int64_t remaining = whole;
  // With 1000 bytes, clusters of 128, two files and a first length of 300, file 1 gets 300 / 128 =
  // 2 clusters (256 bytes). File 2 gets the other 5 and the leftover 104, 744 bytes in all.
  for (int i = 0; i + 1 < files; ++i) {
    std::int64_t c =
        std::clamp<std::int64_t>(lengths[static_cast<std::size_t>(i)] / cluster_size, 0, remaining);
    layout.clusters[static_cast<std::size_t>(i)] = c;
    remaining -= c;
  }
  layout.clusters[static_cast<std::size_t>(files - 1)] = remaining;
  return layout;
}

std::int64_t MeasureSource(FileSystem& fs, const std::string& source_name, Statement statement) {
  const TypedSource source(fs, source_name, statement);
  const std::int64_t size = source.Size(statement);
  // One byte read tells a directory or an unreadable device from a file that can be cut.
  char byte = 0;
  const ssize_t n = fs.ReadAt(source.fd(), &byte, 1, 0);
  // Only a negative result fails; an empty source reads 0 bytes and returns size 0.
  if (n < 0) FailErrno(statement, static_cast<int>(n));
  return size;
}

void CopyClusters(FileSystem& fs, const std::string& source_name, const ClusterLayout& layout,
                  const std::string& stem, const std::function<void(int)>& created) {
  const TypedSource source(fs, source_name, Statement::kBinaryCopyOpenSource);
  const std::int64_t size = source.Size(Statement::kBinaryCopyRead);
  // Tested before any output is created, so a source that has shrunk leaves no files behind. One
  // that has grown is copied only up to the measured size.
  if (size < layout.source_size) Fail(Statement::kBinaryCopyRead, errors::kInputPastEnd);

  std::int64_t from = 0;
  for (int i = 1; i <= layout.files; ++i) {
    // Created new: a name that appeared since it was checked is never opened, let alone
    // emptied.
    TextWriter out(fs, NumberedName(stem, i), TextWriter::Mode::kCreateNew,
                   Statement::kBinaryCreateOutput, Statement::kBinaryWriteOutput,
                   Statement::kBinaryCloseOutput);
    if (created) created(i);
    const std::int64_t bytes = layout.FileBytes(i);
    out.CopyFrom(source.fd(), from, bytes, Statement::kBinaryCopyRead);
    from += bytes;
    out.Close();
  }
}

}  // namespace feldor
