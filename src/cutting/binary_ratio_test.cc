/*
 * Checks the pure steps of the ratio method without its screens. One table feeds typed texts to
 * ParseRatio, a second checks the halving of the cluster, and a third runs parsing, halving and
 * layout in a row and compares the sizes of the files. The last test takes a total that single
 * precision rounds down and checks that the files still add up to the source.
 */
#include "cutting/binary_ratio.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "support/param_name.h"

namespace feldor {
namespace {

using Verdict = ParsedRatio::Verdict;

struct ParseCase {
  const char* text;
  Verdict verdict;
  bool byte_exact;
  std::vector<float> terms;  // the leading terms; the rest must be 0
  int files;
};

// GoogleTest finds this overload by its argument and prints the typed text when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class RatioText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RatioText, IsReadByTheRatioRules) {
  const ParseCase& c = GetParam();
  ParsedRatio r = ParseRatio(c.text);
  EXPECT_EQ(r.verdict, c.verdict);
  EXPECT_EQ(r.byte_exact, c.byte_exact);
  // A ratio that is not accepted may have its terms and total partly or fully filled in, so only
  // the two fields above are compared for it.
  if (c.verdict != Verdict::kAccepted) return;
  // Goes through all 20 slots, not just the expected ones, so a stray term behind the last one is
  // caught too.
  for (std::size_t i = 0; i < r.terms.size(); ++i) {
    float want = i < c.terms.size() ? c.terms[i] : 0.0f;
    EXPECT_EQ(r.terms[i], want) << "term " << i + 1;
  }
  EXPECT_EQ(r.files, c.files);
  // The start value 0.0f keeps this sum in single precision and in the order ParseRatio adds,
  // which is why the totals can be compared exactly.
  EXPECT_EQ(r.total, std::accumulate(c.terms.begin(), c.terms.end(), 0.0f));
}

// Among the edges here: of 22 terms the last two are dropped, "1:2:" loses its final colon while
// "1:2:::" is refused for the double one, and "1-0-4!" is refused but still byte-exact. Each 1E39
// is cut to the largest float, and two of those add up to infinity.
INSTANTIATE_TEST_SUITE_P(
    Texts, RatioText,
    ::testing::Values(ParseCase{"1:2:4", Verdict::kAccepted, false, {1, 2, 4}, 3},
                      ParseCase{"1,2,4", Verdict::kAccepted, false, {1, 2, 4}, 3},
                      ParseCase{"1-2-4", Verdict::kAccepted, false, {1, 2, 4}, 3},
                      ParseCase{"1;2;4", Verdict::kAccepted, false, {1, 2, 4}, 3},
                      ParseCase{"1,2-4;8", Verdict::kAccepted, false, {1, 2, 4, 8}, 4},
                      ParseCase{"1:2:4!", Verdict::kAccepted, true, {1, 2, 4}, 3},
                      ParseCase{"0:1", Verdict::kAccepted, false, {0, 1}, 2},
                      ParseCase{"1:2:0", Verdict::kAccepted, false, {1, 2, 0}, 2},
                      ParseCase{"1:000:4", Verdict::kAccepted, false, {1, 0, 4}, 3},
                      ParseCase{"1:2:", Verdict::kAccepted, false, {1, 2}, 2},
                      ParseCase{"1:2:::", Verdict::kRefused, false, {}, 0},
                      ParseCase{"123", Verdict::kAccepted, false, {123}, 1},
                      ParseCase{"1.5:2.5", Verdict::kAccepted, false, {1.5f, 2.5f}, 2},
                      ParseCase{" 1 : 2x: 3", Verdict::kAccepted, false, {1, 2, 3}, 3},
                      ParseCase{"a:b:3", Verdict::kAccepted, false, {0, 0, 3}, 3},
                      ParseCase{"1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:1:9:9", Verdict::kAccepted,
                                false, std::vector<float>(20, 1.0f), 20},
                      ParseCase{"12", Verdict::kTooShort, false, {}, 0},
                      ParseCase{"", Verdict::kTooShort, false, {}, 0},
                      ParseCase{"12!", Verdict::kTooShort, true, {}, 0},
                      ParseCase{"1:0:4", Verdict::kRefused, false, {}, 0},
                      ParseCase{"1:00:4", Verdict::kRefused, false, {}, 0},
                      ParseCase{"1::4", Verdict::kRefused, false, {}, 0},
                      ParseCase{"1,,4", Verdict::kRefused, false, {}, 0},
                      ParseCase{"1-0-4!", Verdict::kRefused, true, {}, 0},
                      // Terms that add up to nothing cannot share out a file.
                      ParseCase{"0:0", Verdict::kRefused, false, {}, 0},
                      ParseCase{"0:000", Verdict::kRefused, false, {}, 0},
                      ParseCase{"x:y", Verdict::kRefused, false, {}, 0},
                      ParseCase{"1E39:1E39", Verdict::kRefused, false, {}, 0}),
    [](const auto& test) { return support::NumberedParamName(test.index, test.param.text); });

struct HalvingCase {
  std::int64_t size;
  double total;
  int cluster;
  int want;
};

// The pair 896 and 895 sits on the edge: 896 / 7 is exactly 128 and keeps the cluster, 895 / 7 has
// a whole part of 127 and halves it. A total of 0.5 makes a part of 2000 bytes, larger than the
// source itself.
TEST(RatioClusterSize, IsHalvedUntilNoLargerThanOnePart) {
  const HalvingCase cases[] = {
      {10000, 7, 128, 128}, {500, 7, 128, 64}, {300, 3, 128, 64},
      {896, 7, 128, 128},   {895, 7, 128, 64}, {3, 7, 128, 1},
      {0, 7, 128, 1},       {10000, 7, 1, 1},  {1000, 0.5, 128, 128},
  };
  for (const HalvingCase& c : cases) {
    EXPECT_EQ(RatioClusterSize(c.size, c.total, c.cluster), c.want)
        << c.size << " bytes, total " << c.total;
  }
}

// FileBytes counts files from 1, and adds the leftover bytes to the last one.
std::vector<std::int64_t> FileSizes(const ClusterLayout& layout) {
  std::vector<std::int64_t> sizes;
  for (int i = 1; i <= layout.files; ++i) sizes.push_back(layout.FileBytes(i));
  return sizes;
}

struct LayoutCase {
  std::int64_t size;
  const char* ratio;
  std::vector<std::int64_t> sizes;
};

// For 500 bytes by 1:2:4 the cluster drops to 64, which gives 7 clusters and 52 bytes over: 1, 2
// and 4 clusters, so 64, 128 and 256 + 52 = 308.
TEST(LayoutFromRatio, SharesTheClustersAndGivesTheRestToTheLastFile) {
  const LayoutCase cases[] = {
      {10000, "1:2:4", {1408, 2816, 5776}},
      {10000, "1:2:4!", {1428, 2857, 5715}},
      {500, "1:2:4", {64, 128, 308}},
      {10000, "0:1", {0, 10000}},
      {10000, "1:000:4", {1920, 0, 8080}},
      {10000, "123", {10000}},
      {10000, "1:2:0", {3328, 6672}},
      {3, "1:1", {1, 2}},
      {0, "1:2:4", {0, 0, 0}},
  };
  for (const LayoutCase& c : cases) {
    ParsedRatio r = ParseRatio(c.ratio);
    ASSERT_EQ(r.verdict, Verdict::kAccepted) << c.ratio;
    // Starts from the same cluster as RatioMethod: 1 after a "!", otherwise 128.
    int cluster = RatioClusterSize(c.size, r.total, r.byte_exact ? 1 : 128);
    ClusterLayout layout = LayoutFromRatio(c.size, cluster, r);
    EXPECT_EQ(FileSizes(layout), c.sizes) << c.size << " bytes by " << c.ratio;
  }
}

TEST(LayoutFromRatio, NeverHandsOutMoreClustersThanTheSourceHolds) {
  // In single precision 16777216 + 1 is still 16777216: the total falls short of the terms'
  // true sum, and the plain shares would add up to more than the whole source.
  std::string text = "16777216";
  for (int i = 0; i < 19; ++i) text += ":1";
  ParsedRatio r = ParseRatio(text);
  ASSERT_EQ(r.verdict, Verdict::kAccepted);
  ASSERT_EQ(r.files, 20);
  const std::int64_t size = 1000000000;
  // The first share comes to the whole source, 16777216 / 16777216 of it, so the 19 files behind
  // it have to end up with nothing. Without the limit each of the middle ones would ask for 59
  // bytes more and the last would go negative.
  ClusterLayout layout = LayoutFromRatio(size, 1, r);
  std::int64_t sum = 0;
  for (int i = 1; i <= layout.files; ++i) {
    EXPECT_GE(layout.FileBytes(i), 0) << "file " << i;
    sum += layout.FileBytes(i);
  }
  EXPECT_EQ(sum, size);
}

}  // namespace
}  // namespace feldor
