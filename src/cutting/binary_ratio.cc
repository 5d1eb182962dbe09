/*
 * Turns a typed ratio into the cluster counts of a binary cut. RatioMethod drives the steps in
 * order: it measures the source, parses the reply, settles the cluster size and only then lays out
 * the files, since the layout divides by that size. The later steps rely on an accepted verdict,
 * which guarantees a positive, finite total and at least one file. The cluster size is kept in
 * Program, so it outlasts a single call.
 */
#include "cutting/binary_ratio.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "prompts/name_screens.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/routines.h"

namespace feldor {

namespace {

constexpr char kEndMark = static_cast<char>(254);

// A single-precision term: what does not fit is the largest value there is.
float SingleTerm(double value) {
  // Tested first because clamp lets a NaN through; the clamp then keeps the narrowing cast within
  // range.
  if (std::isnan(value)) return 0;
  return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX));
}

}  // namespace

ParsedRatio ParseRatio(std::string text) {
  ParsedRatio r;
  if (!text.empty() && text.back() == '!') {
    r.byte_exact = true;
    text.pop_back();
  }
  if (text.size() < 3) return r;
  for (char& c : text) {
    if (c == ',' || c == '-' || c == ';') c = ':';
  }
  r.verdict = ParsedRatio::Verdict::kRefused;
  // Checked before trailing colons are removed, so 1:2:: is refused while 1:2: passes. A zero at
  // the very end, as in 1:2:0, does not match.
  if (text.find(":0:") != std::string::npos || text.find(":00:") != std::string::npos ||
      text.find("::") != std::string::npos) {
    return r;
  }
  while (!text.empty() && text.back() == ':') text.pop_back();
  // The added colon closes the last term for the loop below, and the mark stops that loop before
  // it reads another.
  if (!(text.size() >= 2 && text[text.size() - 2] == ':' && text.back() == kEndMark)) {
    text += ':';
    text += kEndMark;
  }
  std::string_view rest = text;
  for (std::size_t i = 0; i < r.terms.size(); ++i) {
    if (rest.size() == 1 && rest[0] == kEndMark) break;
    std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) break;
    r.terms[i] = SingleTerm(ReadNumber(rest.substr(0, colon)));
    rest.remove_prefix(colon + 1);
  }
  bool negative = false;
  for (std::size_t i = 0; i < r.terms.size(); ++i) {
    r.total += r.terms[i];
    // Zero terms at the end make no file: 1:2:0 gives 2.
    if (r.terms[i] > 0) r.files = static_cast<int>(i) + 1;
    if (r.terms[i] < 0) negative = true;
  }
  // Terms that add up to nothing (0:0) or to no finite sum cannot share out a file.
  if (negative || !(r.total > 0) || !std::isfinite(r.total)) return r;
  r.verdict = ParsedRatio::Verdict::kAccepted;
  return r;
}

int RatioClusterSize(std::int64_t size, double total, int cluster) {
  const double part = std::floor(static_cast<double>(size) / total);
  while (part < cluster) cluster /= 2;
  // A part below 1 halves the cluster down to 0, which ends the loop, and this raises it to 1.
  // With 300 bytes and a total of 7, one part is 42 and the cluster goes from 128 to 32.
  return std::max(cluster, 1);
}

ClusterLayout LayoutFromRatio(std::int64_t source_size, int cluster_size,
                              const ParsedRatio& ratio) {
  ClusterLayout layout;
  layout.source_size = source_size;
  layout.cluster_size = cluster_size;
  layout.files = ratio.files;
  const std::int64_t whole = source_size / cluster_size;
  layout.leftover = source_size - whole * cluster_size;
  const double total = ratio.total;
  std::int64_t remaining = whole;
  // For 1000 bytes, clusters of 128 and the ratio 1:3, whole is 7 and leftover 104. File 1 gets
  // floor(0.25 * 7) = 1 cluster, file 2 the other 6 and the 104 bytes.
  for (int i = 0; i + 1 < ratio.files; ++i) {
    double share = std::floor(static_cast<double>(ratio.terms[static_cast<std::size_t>(i)]) /
                              total * static_cast<double>(whole));
    // A single-precision total can round below the sum of its terms; the shares still never
    // take more clusters than there are.
    std::int64_t c = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::min(share, static_cast<double>(remaining))), 0, remaining);
    layout.clusters[static_cast<std::size_t>(i)] = c;
    remaining -= c;
  }
  layout.clusters[static_cast<std::size_t>(ratio.files - 1)] = remaining;
  return layout;
}

std::optional<ClusterLayout> RatioMethod(Program& p, std::string& source_name) {
  Cls(p);
  PrintLineAt(p, 6, 18, "This is the File that you want to Cut up....");
  source_name = AskName(p, {.top = 8, .prompt_row = 9, .prompt = "Enter Filename : "});
  // An empty name is not answered apart: it cannot be found like any missing file.
  const std::int64_t size = MeasureSource(p.fs, source_name, Statement::kBinaryOpenSourceRatio);
  FrameBox(p, 12, 60, 1, 1);
  PrintLineAt(p, 13, 12, "This file has" + PrintedWhole(size) + "bytes in it.");

  if (p.ClusterSize != 1) p.ClusterSize = 128;
  PrintAt(p, 17, 12, "Enter the RATIO to use  ");
  ParsedRatio ratio = ParseRatio(LineEntry(p));
  // Applied before the verdict is looked at, so a final "!" takes effect even when the ratio is
  // refused or too short.
  if (ratio.byte_exact) p.ClusterSize = 1;
  if (ratio.verdict == ParsedRatio::Verdict::kTooShort) return std::nullopt;
  if (ratio.verdict == ParsedRatio::Verdict::kRefused) {
    Notice(p, 19, 30, "SYNTAX is not POSSIBLE, SORRY !");
    return std::nullopt;
  }
  p.ClusterSize = RatioClusterSize(size, ratio.total, p.ClusterSize);
  return LayoutFromRatio(size, p.ClusterSize, ratio);
}

}  // namespace feldor
