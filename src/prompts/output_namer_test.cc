#include "prompts/output_namer.h"

#include <gtest/gtest.h>

#include "support/param_name.h"

namespace feldor {
namespace {

struct NamerCase {
  const char* typed;
  const char* source_name;
  const char* source_dir;
  const char* dash_name;
  const char* output_base;
};

void PrintTo(const NamerCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class OutputNamerTable : public ::testing::TestWithParam<NamerCase> {};

TEST_P(OutputNamerTable, BuildsTheNames) {
  const NamerCase& c = GetParam();
  OutputNames n = OutputNamer(c.typed);
  EXPECT_EQ(n.SourceName, c.source_name);
  EXPECT_EQ(n.SourceDir, c.source_dir);
  EXPECT_EQ(n.DashName, c.dash_name);
  EXPECT_EQ(n.OutputBase, c.output_base);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputNamerTable,
    ::testing::Values(
        NamerCase{"REPORT.TXT", "REPORT.TXT", "", "-REPORT.", "-REPORT."},
        NamerCase{"C:\\DATA\\LETTERS.DOC", "C:\\DATA\\LETTERS.DOC", "C:\\DATA\\", "-LETTERS.",
                  "C:\\DATA\\-LETTERS."},
        // A drive alone is the directory; MAILLIST. is nine characters and loses its T.
        NamerCase{"B:MAILLIST", "B:MAILLIST.", "B:", "-MAILLIS.", "B:-MAILLIS."},
        NamerCase{"A:NOTES", "A:NOTES.", "A:", "-NOTES.", "A:-NOTES."},
        NamerCase{"MAILLIST.TXT", "MAILLIST.TXT", "", "-MAILLIS.", "-MAILLIS."},
        NamerCase{"LETTERS.TXT", "LETTERS.TXT", "", "-LETTERS.", "-LETTERS."},
        NamerCase{"NOTES", "NOTES.", "", "-NOTES.", "-NOTES."},
        // The first "." of the whole name counts, even inside a directory.
        NamerCase{"C:\\OLD.DIR\\FILE", "C:\\OLD.DIR\\FILE", "C:\\OLD.DIR\\", "-", "C:\\OLD.DIR\\-"},
        NamerCase{":NOTES.TXT", ":NOTES.TXT", "", "-:NOTES.", "-:NOTES."},
        // "/" separates like "\", and each is kept as typed.
        NamerCase{"data/letters.doc", "data/letters.doc", "data/", "-letters.", "data/-letters."},
        NamerCase{"/tmp/a\\maillist.csv", "/tmp/a\\maillist.csv", "/tmp/a\\", "-maillis.",
                  "/tmp/a\\-maillis."},
        NamerCase{"../notes", "../notes", "../", "-", "../-"},
        // A drive before a longer path gives way to the path.
        NamerCase{"C:\\DATA\\BIG", "C:\\DATA\\BIG.", "C:\\DATA\\", "-BIG.", "C:\\DATA\\-BIG."},
        // Ten characters and eight are kept whole; only nine are shortened.
        NamerCase{"ABCDEFGHI.TXT", "ABCDEFGHI.TXT", "", "-ABCDEFGHI.", "-ABCDEFGHI."},
        NamerCase{"ABCDEFG", "ABCDEFG.", "", "-ABCDEFG.", "-ABCDEFG."},
        NamerCase{"REPORT.", "REPORT.", "", "-REPORT.", "-REPORT."},
        NamerCase{"dir/", "dir/.", "dir/", "-.", "dir/-."}),
    [](const auto& test) { return support::ParamName(test.param.typed); });

}  // namespace
}  // namespace feldor
