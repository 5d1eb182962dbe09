// Append and rename where only a fault shows what they keep: a disk that fills up while the
// lines are written, and a rename that the file system can only do by link and unlink.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "shell/failure.h"
#include "shell/places.h"
#include "shell/program.h"
#include "support/expect.h"
#include "support/failing_file_system.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using support::ScopedCurrentDir;

TEST(AppendFiles, AFullDiskKeepsWhatEitherOutputHeldAndWhatWasWritten) {
  struct Case {
    const char* name;
    const char* second_answer;  // "B/" appends in place, "B" asks for a new file C
    const char* written_to;
  };
  const Case cases[] = {{"in place", "B/", "A"}, {"new file", "B", "C"}};
  const std::string first = "first line\r\nlast line without end";
  std::string second;
  for (int i = 0; i < 500; ++i) second += "second file line " + std::to_string(i) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::int64_t budget : {0, 1, 2, 3, 700}) {
      SCOPED_TRACE(budget);
      support::TempDir dir;
      support::WriteFile(dir / "A", first);
      support::WriteFile(dir / "B", second);
      FailingFileSystem fs;
      fs.FailWritesAfterBytes(budget);
      // A "/" ends a typed name here, so the names are typed bare, in the files' directory.
      const std::string keys = std::string("A\n") + c.second_answer + "\nC\n";
      support::ScriptHarness h(keys, fs);
      ScopedCurrentDir in_dir(dir.path());
      support::ExpectFailure([&] { h.Run([](Program& p) { RunAppend(p); }); },
                             Statement::kAppendWrite, errors::kDiskFull);
      // Either way the output is to hold A's lines, each with its line end, then B's; in place
      // A's own bytes were there before anything was written.
      const bool in_place = std::string(c.written_to) == "A";
      const std::string whole = first + "\r\n" + second;
      const std::size_t held_before = in_place ? first.size() : 0;
      EXPECT_EQ(support::ReadFile(dir / c.written_to),
                whole.substr(0, held_before + static_cast<std::size_t>(budget)));
      EXPECT_EQ(support::ReadFile(dir / "B"), second);
      if (!in_place) {
        EXPECT_EQ(support::ReadFile(dir / "A"), first);
      }
      EXPECT_EQ(fs.open_descriptors(), 0);
    }
  }
}

// A file appended to itself in place gets the lines it held when the append began, once.
// Larger than the reader's and the writer's buffers, so that lines the append writes reach the
// disk before the reader has passed the old end, and one of them starts exactly there.
TEST(AppendFiles, InPlaceToItselfAddsWhatTheFileHeldOnce) {
  std::string lines;
  for (int i = 0; lines.size() < (std::size_t{5} << 20); ++i) {
    lines += "line " + std::to_string(i) + "\r\n";
  }
  support::TempDir dir;
  support::WriteFile(dir / "A", lines);
  support::ScriptHarness h("A\nA/\n");
  ScopedCurrentDir in_dir(dir.path());
  Place next = Place::kEnd;
  ASSERT_TRUE(h.Run([&](Program& p) { next = RunAppend(p); }));
  EXPECT_EQ(next, Place::kUtilitiesMenu);
  const std::string after = support::ReadFile(dir / "A");
  EXPECT_EQ(after.size(), 2 * lines.size());
  EXPECT_TRUE(after == lines + lines) << "the file does not hold its lines twice";
}

}  // namespace
}  // namespace feldor
