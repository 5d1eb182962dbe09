// Method R of the binary cut: file sizes from a typed ratio such as 1:2:4.
//
// The ratio's terms are separated by ":" (a ",", "-" or ";" counts as one); a final "!" asks
// for byte-exact sizes (ClusterSize 1, which then stays for the rest of the program's run). A
// ratio with an empty or zero term between two others, or whose terms add up to nothing, is
// refused. The cluster is halved until it is no larger than one part of the ratio; each file
// but the last gets its share of the whole clusters, the last file the rest and the leftover
// bytes. RatioMethod runs the method's screens; the pure steps are here for BinaryCut's tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cutting/cluster_copy.h"
#include "shell/program.h"

namespace feldor {

struct ParsedRatio {
  enum class Verdict { kTooShort, kRefused, kAccepted };
  Verdict verdict = Verdict::kTooShort;
  bool byte_exact = false;  // the text ended in "!"
  std::array<float, kBinaryMaxFiles> terms{};
  float total = 0;
  int files = 0;  // the last term above 0
};

// Reads a ratio as typed.
ParsedRatio ParseRatio(std::string text);

// The cluster for a source of `size` bytes and a ratio of `total` parts: halved from
// `cluster` until it is no larger than one part (the whole part of size / total), at least 1.
int RatioClusterSize(std::int64_t size, double total, int cluster);

// The layout of an accepted ratio with the cluster already settled.
ClusterLayout LayoutFromRatio(std::int64_t source_size, int cluster_size, const ParsedRatio& ratio);

// The screens of method R: the source, its size, the ratio. Returns the layout and the source
// name, or nothing when the method goes back to BinaryCut's first screen. Sets ClusterSize.
std::optional<ClusterLayout> RatioMethod(Program& p, std::string& source_name);

}  // namespace feldor
