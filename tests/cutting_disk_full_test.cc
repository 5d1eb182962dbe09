// A real write failure while the program cuts a text file: the program runs with a file-size
// limit and SIGXFSZ ignored, so that the write that would pass the limit fails with EFBIG, as
// a full disk or a quota would. The error trap must say "DISK is FULL.  Use New Disk", the
// main menu must come back, and every byte written before the failure must stay in the pieces.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/run_feldor.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

constexpr rlim_t kFileSizeLimit = 1 << 20;

// The file-size limit and the ignored SIGXFSZ hold for this process while it lives and are
// inherited by the program it starts; the old settings come back afterwards.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    rlimit limit = old_limit_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_limit_{};
  sighandler_t old_handler_ = SIG_DFL;
  bool ok_ = false;
};

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

TEST(CuttingDiskFull, TheTrapReportsItAndThePiecesKeepWhatWasWritten) {
  // Two small lines, then one longer than the limit, then a line that is never reached.
  const std::string longer(kFileSizeLimit + kFileSizeLimit / 2, 'x');
  const std::string source = CrLf({"small 1", "small 2", "small 3", longer, "after"});
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::string> pieces;  // what -SRC.1, -SRC.2, ... must hold afterwards
    std::vector<int> check_marks;     // rows of the copy's check marks (method D)
  };
  const std::string cut_off = longer.substr(0, kFileSizeLimit);
  const std::vector<Case> cases = {
      // 18 bytes to a piece: two small lines, one small line, then the long line alone.
      {"by size",
       "SSRC.TXT\n\n18\n",
       {CrLf({"small 1", "small 2"}), CrLf({"small 3"}), cut_off},
       {}},
      // Method D: one line into file 1, the rest into file 2.
      {"different line counts",
       "LSRC.TXT\n\nD1\n\n",
       {CrLf({"small 1"}), (CrLf({"small 2", "small 3"}) + longer).substr(0, kFileSizeLimit)},
       {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDir dir;
    support::WriteFile(dir / "SRC.TXT", source);
    support::ScriptResult result;
    {
      ScopedFileSizeLimit limit(kFileSizeLimit);
      ASSERT_TRUE(limit.ok());
      result = support::RunKeyScript(dir.path(), c.keys, {"--pause-snaps"});
    }
    // The main menu waits for a key when the script has run out.
    EXPECT_EQ(result.run.status, 3) << result.run.Describe();
    ASSERT_TRUE(result.snaps_error.empty()) << result.snaps_error;
    ASSERT_GE(result.snaps.size(), 2u);

    const support::Snapshot* notice = nullptr;
    for (const support::Snapshot& s : result.snaps) {
      if (s.pause && s.Text(23, 26, 27) == "DISK is FULL.  Use New Disk") notice = &s;
    }
    ASSERT_NE(notice, nullptr) << result.snaps.back().Picture();
    for (int row : c.check_marks) EXPECT_EQ(notice->Text(row, 66, 1), "√") << notice->Picture();
    EXPECT_EQ(result.Final()->Text(12, 20, 38), "N = Number of smaller files to be made")
        << result.Final()->Picture();

    std::vector<std::string> expected_names = {"SRC.TXT"};
    for (std::size_t k = 1; k <= c.pieces.size(); ++k) {
      expected_names.push_back("-SRC." + std::to_string(k));
    }
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(support::ListFiles(dir.path()), expected_names);
    for (std::size_t k = 1; k <= c.pieces.size(); ++k) {
      EXPECT_TRUE(support::ReadFile(dir / ("-SRC." + std::to_string(k))) == c.pieces[k - 1])
          << "piece " << k << " differs";
    }
    EXPECT_TRUE(support::ReadFile(dir / "SRC.TXT") == source);
  }
}

}  // namespace
}  // namespace feldor
