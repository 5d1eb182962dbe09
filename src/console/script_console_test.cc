/*
 * Plays key scripts into a ScriptConsole and compares the keys, the clock and the written
 * snapshots with exact expectations. Idle tokens and pauses move the console's own clock on from
 * Start(), so expected times are plain offsets and no test waits for them. Many tests let
 * ScriptHarness own the console and its snapshots; others build ScriptOptions by hand, to see the
 * raw header text or to feed the script through a reader. In those the snapshot stream belongs to
 * the test, and the console has to be gone before it is closed. The last tests cover starting a
 * shell, ParseClock and the harness's Run.
 */
#include "console/script_console.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "support/script_harness.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

using std::chrono::seconds;
using support::ScriptHarness;
using support::Snapshot;

// Start time of the harness's default clock. Consoles built by hand below are given the same one,
// so both kinds can be checked against it.
TimePoint Start() { return *ParseClock(support::kDefaultClock); }

TEST(ScriptConsoleKeys, PollKeyGivesKeysIdleSecondsAndNothingOnceUsedUp) {
  ScriptHarness h("a{Idle}{Up}");
  ScriptConsole& c = h.console();
  EXPECT_EQ(c.PollKey(), "a");
  EXPECT_EQ(c.Now(), Start());
  // The idle token is used up by this one poll, which brings no key and moves the clock by a
  // second.
  EXPECT_EQ(c.PollKey(), "");
  EXPECT_EQ(c.Now(), Start() + seconds(1));
  EXPECT_EQ(c.PollKey(), keys::Extended(keys::kScanUp));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.PollKey(), "") << "a poll never throws";
  EXPECT_EQ(c.Now(), Start() + seconds(1)) << "polling a used-up script costs no time";
  EXPECT_THROW(c.WaitKey(), ScriptUsedUp);
}

TEST(ScriptConsoleKeys, WaitKeyLetsIdleSecondsPassThenThrowsWhenUsedUp) {
  // The first wait passes over two idle seconds to reach x. The third has no key behind it, so the
  // second wait spends it and then throws, at 2 + 1 = 3 seconds.
  ScriptHarness h("{Idle}{Idle}x{Idle}");
  ScriptConsole& c = h.console();
  EXPECT_EQ(c.WaitKey(), "x");
  EXPECT_EQ(c.Now(), Start() + seconds(2));
  EXPECT_THROW(c.WaitKey(), ScriptUsedUp);
  EXPECT_EQ(c.Now(), Start() + seconds(3)) << "the last idle second still passed";
}

TEST(ScriptConsoleKeys, WaitKeyUntilReturnsEmptyForEachIdleSecond) {
  ScriptHarness h("{Idle}{Idle}\n");
  ScriptConsole& c = h.console();
  // Ten seconds lie well beyond the two idle ones, so the empty keys below come from the idle
  // tokens and not from the deadline. The last call throws although eight seconds are still left.
  TimePoint deadline = Start() + seconds(10);
  EXPECT_EQ(c.WaitKeyUntil(deadline), "");
  EXPECT_EQ(c.Now(), Start() + seconds(1));
  EXPECT_EQ(c.WaitKeyUntil(deadline), "");
  EXPECT_EQ(c.WaitKeyUntil(deadline), keys::Char(keys::kEnter));
  EXPECT_EQ(c.Now(), Start() + seconds(2));
  EXPECT_THROW(c.WaitKeyUntil(deadline), ScriptUsedUp);
}

TEST(ScriptConsoleSnapshots, SnapIsTakenAtTheNextLookAtTheKeyboard) {
  // One snapshot is asked for before the only key and two after it. The wait that finds no further
  // key must still write those two before it throws.
  ScriptHarness h("{Snap}a{Snap}{Snap}");
  ScriptConsole& c = h.console();
  Screen& s = h.screen();
  s.Print("before");
  EXPECT_TRUE(h.Snapshots().empty()) << "nothing is written until the keyboard is read";
  EXPECT_EQ(c.PollKey(), "a");
  // Drawn between the two looks at the keyboard, so row 2 is blank in the first snapshot and
  // filled in the others.
  s.Locate(2, 1);
  s.Print("after");
  EXPECT_THROW(c.WaitKey(), ScriptUsedUp);
  std::vector<Snapshot> snaps = h.Snapshots();
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(snaps[0].Text(1, 1, 7), "before ");
  EXPECT_EQ(snaps[0].Text(2, 1, 5), "     ");
  EXPECT_EQ(snaps[1].Text(2, 1, 5), "after");
  EXPECT_EQ(snaps[2].Text(2, 1, 5), "after");
  EXPECT_EQ(snaps[2].number, 3);
}

TEST(ScriptConsoleSnapshots, EveryKindOfLookWritesPendingSnaps) {
  for (int kind = 0; kind < 3; ++kind) {
    ScriptHarness h("{Snap}k");
    ScriptConsole& c = h.console();
    // The deadline is the current time, already reached at the call; a key that is ready must come
    // back all the same.
    Key key = kind == 0 ? c.PollKey() : kind == 1 ? c.WaitKey() : c.WaitKeyUntil(Start());
    EXPECT_EQ(key, "k") << kind;
    EXPECT_EQ(h.Snapshots().size(), 1u) << kind;
  }
}

TEST(ScriptConsoleSnapshots, HeaderGivesCursorVisibilityAndTonesSinceTheLastSnapshot) {
  support::TempDir side;
  std::string path = side / "snaps";
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  ScriptOptions options;
  options.start = Start();
  // The console writes to this stream but the test closes it. The inner scope ends the console
  // first, and the file is read only after fclose has flushed it.
  options.snaps = out;
  {
    ScriptConsole c(std::move(options));
    c.screen().Locate(3, 7);
    c.screen().SetCursorVisible(false);
    c.Tone(3000, 2);
    c.Tone(100, 1);
    c.WriteSnapshot();
    c.screen().SetCursorVisible(true);
    c.screen().Locate(1, 1);
    // Eighty characters from column 1 fill the row exactly. The cursor then stays on column 80 and
    // does not wrap to row 2, which the second header shows.
    c.screen().Print(std::string(80, 'x'));
    c.WriteSnapshot();
    c.Tone(999, 1);
    c.WriteSnapshot(true);
  }
  std::fclose(out);
  std::string text = support::ReadFile(path);
  std::vector<std::string> headers;
  // Keeps the header lines only. Stepping to end + 1 lands on text.size() after the final newline,
  // and that ends the loop.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    if (line.starts_with("===")) headers.push_back(line);
    at = end + 1;
  }
  EXPECT_EQ(headers, (std::vector<std::string>{
                         "=== snap 1 cursor 3,7 off tones 3000/2,100/1",
                         "=== snap 2 cursor 1,80 on tones -",
                         "=== snap 3 cursor 1,80 on tones 999/1 pause",
                     }));
  std::vector<Snapshot> snaps;
  std::string error;
  EXPECT_TRUE(support::ParseSnapshots(text, snaps, error)) << error;
}

// Long runs of one tone, the same tone again after another, and a list far longer than a
// header is usually: every tone is reported once, in order, in the snapshot after it.
TEST(ScriptConsoleSnapshots, ManyTonesAreReportedInOrderAndOnlyOnce) {
  support::TempDir side;
  std::string path = side / "snaps";
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  ScriptOptions options;
  options.start = Start();
  options.snaps = out;
  // The runs add up to 30006 tones. 150/3 differs from its neighbours in ticks alone, and 150/2
  // comes back after other tones, so merging by frequency or dropping repeats would show.
  const struct {
    int frequency;
    int ticks;
    int times;
  } sounded[] = {{3000, 2, 1}, {150, 2, 30000}, {150, 3, 1}, {100, 1, 2}, {150, 2, 2}};
  std::string expected;
  {
    ScriptConsole c(std::move(options));
    for (const auto& t : sounded) {
      for (int n = 0; n < t.times; ++n) {
        c.Tone(t.frequency, t.ticks);
        if (!expected.empty()) expected += ',';
        expected += std::to_string(t.frequency) + '/' + std::to_string(t.ticks);
      }
    }
    // The first snapshot takes the whole list and empties it, so the second has "-" and the third
    // just the tone sounded in between.
    c.WriteSnapshot(true);
    c.WriteSnapshot();
    c.Tone(999, 1);
    c.WriteSnapshot();
  }
  std::fclose(out);
  const std::string text = support::ReadFile(path);
  std::vector<Snapshot> snaps;
  std::string error;
  ASSERT_TRUE(support::ParseSnapshots(text, snaps, error)) << error;
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(snaps[0].tones, expected);
  // Both ends of the list are also compared as literal text, so the check does not rest on the
  // parser or on the string built above.
  EXPECT_TRUE(text.starts_with("=== snap 1 cursor 1,1 on tones 3000/2,150/2,150/2,"));
  EXPECT_NE(text.find("150/2,150/3,100/1,100/1,150/2,150/2 pause\n"), std::string::npos);
  EXPECT_EQ(snaps[1].tones, "-");
  EXPECT_EQ(snaps[2].tones, "999/1");
}

TEST(ScriptConsoleSnapshots, RowsAreCodePage437GlyphsWithTrailingSpacesKept) {
  ScriptHarness h("");
  Screen& s = h.screen();
  s.Locate(4, 1);
  // The length is given because the first byte is zero and would otherwise end the string at once.
  s.Print(std::string("\x00\x01\x18\x7F\xB3\xC9\xE1\xFF!", 9));
  s.Locate(25, 80);
  s.Print("z");
  Snapshot snap = h.Snap();
  // Nine glyphs and 71 spaces make up the 80 columns; bytes 0 and 255 both come out as blanks. Row
  // 4 still being in place also shows that printing into the last cell of row 25 scrolled nothing.
  EXPECT_EQ(snap.Row(4), " ☺↑⌂│╔ß !" + std::string(71, ' '));
  EXPECT_EQ(snap.Row(1), std::string(80, ' '));
  EXPECT_EQ(snap.Row(25), std::string(79, ' ') + "z");
  EXPECT_EQ(snap.cursor_row, 25);
  EXPECT_EQ(snap.cursor_col, 80);
}

TEST(ScriptConsolePause, MovesTheClockAtOnceAndSnapshotsOnlyWhenAsked) {
  for (bool pause_snaps : {false, true}) {
    support::HarnessOptions options;
    options.pause_snaps = pause_snaps;
    ScriptHarness h("", options);
    h.screen().Print("Filename Cannot be Used");
    h.console().Tone(3000, 1);
    // Real time is measured apart from the console's clock, which jumps four seconds while hardly
    // any real time passes.
    auto real_before = std::chrono::steady_clock::now();
    h.console().Pause(seconds(4));
    EXPECT_LT(std::chrono::steady_clock::now() - real_before, seconds(1)) << "nothing sleeps";
    EXPECT_EQ(h.console().Now(), Start() + seconds(4));
    std::vector<Snapshot> snaps = h.Snapshots();
    // No key is asked for here, so a snapshot can come only from the pause itself.
    ASSERT_EQ(snaps.size(), pause_snaps ? 1u : 0u);
    if (pause_snaps) {
      EXPECT_TRUE(snaps[0].pause);
      EXPECT_EQ(snaps[0].tones, "3000/1");
      EXPECT_EQ(snaps[0].Text(1, 1, 23), "Filename Cannot be Used");
    }
  }
}

// Sets $SHELL for a scope.
class ScopedShell {
 public:
  // The old value is copied before setenv, which may invalidate the pointer that getenv returned.
  explicit ScopedShell(const std::string& shell) {
    const char* previous = std::getenv("SHELL");
    had_ = previous != nullptr;
    if (had_) saved_ = previous;
    setenv("SHELL", shell.c_str(), 1);
  }
  ~ScopedShell() {
    if (had_) {
      setenv("SHELL", saved_.c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

 private:
  // Tells an unset variable from an empty one, so that the destructor removes SHELL instead of
  // leaving it empty.
  bool had_ = false;
  std::string saved_;
};

TEST(ScriptConsoleShell, RunsTheShellWithoutATerminalAndWaitsForIt) {
  support::TempDir side;
  // The script writes marker.tmp and renames it as its last step, so an existing marker is
  // complete. $$ stays the script's own process id inside $(...), so the links read are the
  // script's descriptors and not the pipe of the substitution.
  std::string marker = side / "marker";
  std::string shell = side / "shell";
  // The shell notes where its own input and outputs go, after a delay that shows the wait.
  support::WriteFile(shell,
                     "#!/bin/sh\n"
                     "sleep 0.2\n"
                     "fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
                     "printf '%s\\n' \"$fds\" > '" +
                         marker +
                         ".tmp'\n"
                         "mv '" +
                         marker + ".tmp' '" + marker + "'\n");
  // SHELL is started as a program, so the file needs its execute bit.
  ASSERT_EQ(chmod(shell.c_str(), 0755), 0);
  {
    ScopedShell with(shell);
    ScriptHarness h("");
    h.console().RunShell();
  }
  ASSERT_TRUE(support::FileExists(marker)) << "RunShell returned before the shell ended";
  EXPECT_EQ(support::ReadFile(marker), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST(ScriptConsoleShell, AShellThatCannotStartIsNoFailure) {
  ScopedShell with("/no/such/shell");
  ScriptHarness h("");
  // The failed start is reported as 0 here, while the terminal console returns the errno. The
  // clock must not move either.
  EXPECT_EQ(h.console().RunShell(), 0);
  EXPECT_EQ(h.console().Now(), Start());
}

// A script handed out a few bytes per read, so that it spans many of the reader's blocks.
class PiecesBytes final : public ScriptBytes {
 public:
  explicit PiecesBytes(std::string text) : text_(std::move(text)) {}
  // Gives at most four bytes, fewer near the end or for a smaller buffer, and 0 once the text is
  // used up. With room for four, "ab{Snap}" arrives as "ab{S" and "nap}", so a token is split
  // between two reads.
  std::ptrdiff_t Read(char* into, std::size_t size) override {
    const std::size_t n = std::min({size, std::size_t{4}, text_.size() - at_});
    text_.copy(into, n, at_);
    at_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

// A console that plays a script through a reader, its snapshots kept in memory.
class ReaderConsole {
 public:
  // open_memstream keeps the addresses of buffer_ and size_ and updates them on each flush, so the
  // object must stay where it is; its unique_ptr and its own destructor rule out copying and
  // moving.
  explicit ReaderConsole(std::string script, std::vector<ScriptEvent> events = {}) {
    snaps_ = open_memstream(&buffer_, &size_);
    ScriptOptions options;
    options.events = std::move(events);
    options.reader = std::make_unique<KeyScriptReader>(std::make_unique<PiecesBytes>(script));
    options.start = Start();
    options.snaps = snaps_;
    console_ = std::make_unique<ScriptConsole>(std::move(options));
  }
  // The console goes first, while its stream is still open. fclose may still update the buffer, so
  // the buffer is freed last, and freeing it is the caller's job with open_memstream.
  ~ReaderConsole() {
    console_.reset();
    std::fclose(snaps_);
    std::free(buffer_);
  }
  ScriptConsole& operator*() { return *console_; }
  ScriptConsole* operator->() { return console_.get(); }
  // Flushing brings buffer_ and size_ up to date before they are read. Parsing also checks that
  // what has been written so far is well formed.
  std::size_t Snapshots() {
    std::fflush(snaps_);
    std::vector<Snapshot> snaps;
    std::string error;
    EXPECT_TRUE(support::ParseSnapshots(std::string_view(buffer_, size_), snaps, error)) << error;
    return snaps.size();
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* snaps_ = nullptr;
  std::unique_ptr<ScriptConsole> console_;
};

TEST(ScriptConsoleReader, PlaysParsedEventsThenTheReadersKeys) {
  // The key "a" comes from the ready events; the reader's leading {Snap} takes effect only at the
  // next look, just before "b".
  ReaderConsole c("{Snap}b{Idle}c", {ScriptEvent{ScriptEvent::Kind::kKey, "a"}});
  EXPECT_EQ(c->WaitKey(), "a");
  EXPECT_EQ(c.Snapshots(), 0u);
  EXPECT_EQ(c->WaitKey(), "b");
  EXPECT_EQ(c.Snapshots(), 1u);
  EXPECT_EQ(c->WaitKey(), "c");
  EXPECT_EQ(c->Now(), Start() + seconds(1));
  EXPECT_THROW(c->WaitKey(), ScriptUsedUp);
}

TEST(ScriptConsoleReader, ABadTokenReachedMidRunStopsTheRunWhereItIs) {
  ReaderConsole c("ab{Snap}cd\nef{Snap}\n  {Nope}x");
  EXPECT_EQ(c->WaitKey(), "a");
  EXPECT_EQ(c->PollKey(), "b");
  EXPECT_EQ(c->WaitKey(), "c");
  try {
    // After "c" at most seven keys precede the bad token: d, e, f, two newlines and two spaces.
    // Ten polls are therefore enough to reach it.
    for (int i = 0; i < 10; ++i) c->PollKey();
    ADD_FAILURE() << "the bad token was never reported";
  } catch (const KeyScriptBroken& broken) {
    EXPECT_EQ(broken.error.line, 3);
    EXPECT_EQ(broken.error.column, 3);
    EXPECT_NE(broken.error.message.find("Nope"), std::string::npos) << broken.error.message;
  }
  EXPECT_EQ(c.Snapshots(), 2u) << "the snapshots asked for before the bad token are written";
  EXPECT_THROW(c->WaitKey(), KeyScriptBroken) << "a broken script stays broken";
}

TEST(ScriptConsoleReader, CheckRestReadsButNeverPlaysWhatIsLeft) {
  {
    // CheckRest goes through the keys, the snapshot and the idle second without any effect, yet it
    // uses them up: the next wait throws.
    ReaderConsole c("Q{Snap}more keys\n{Idle}");
    EXPECT_EQ(c->WaitKey(), "Q");
    EXPECT_NO_THROW(c->CheckRest());
    EXPECT_EQ(c.Snapshots(), 0u) << "the rest is not played";
    EXPECT_EQ(c->Now(), Start());
    EXPECT_THROW(c->WaitKey(), ScriptUsedUp);
  }
  {
    ReaderConsole c("Q and then\n {Bogus}");
    EXPECT_EQ(c->WaitKey(), "Q");
    try {
      c->CheckRest();
      ADD_FAILURE() << "the bad token after the end was not found";
    } catch (const KeyScriptBroken& broken) {
      EXPECT_EQ(broken.error.line, 2);
      EXPECT_EQ(broken.error.column, 2);
    }
  }
}

// A text for ParseClock and whether it must be accepted.
struct ClockCase {
  const char* text;
  bool valid;
};

TEST(ParseClockTest, TakesExactlyTheLocalDateAndTime) {
  for (const ClockCase& c : std::vector<ClockCase>{
           {"2024-05-06 09:05:09", true},
           {"2024-02-29 23:59:59", true},
           {"1999-12-31 00:00:00", true},
           {"2023-02-29 12:00:00", false},
           {"2024-04-31 12:00:00", false},
           {"2024-13-01 12:00:00", false},
           {"2024-00-10 12:00:00", false},
           {"2024-05-06 24:00:00", false},
           {"2024-05-06 09:60:00", false},
           {"2024-05-06 09:05:60", false},
           {"2024-05-06T09:05:09", false},
           {"2024-05-06 09:05:09 ", false},
           {" 2024-05-06 09:05:09", false},
           {"2024-5-06 09:05:09", false},
           {"2024-05-06 9:05:09", false},
           {"2024-05-06", false},
           {"", false},
       }) {
    std::optional<TimePoint> t = ParseClock(c.text);
    ASSERT_EQ(t.has_value(), c.valid) << c.text;
    if (!t) continue;
    // Accepted texts are formatted back in local time and must come out unchanged, which shows
    // that no field was normalised and no zone offset crept in.
    std::time_t seconds_since = Clock::to_time_t(*t);
    std::tm local{};
    localtime_r(&seconds_since, &local);
    char back[32];
    std::strftime(back, sizeof back, "%Y-%m-%d %H:%M:%S", &local);
    EXPECT_STREQ(back, c.text) << "read as local time";
  }
}

TEST(ScriptHarnessTest, RunTellsAFinishedBodyFromAUsedUpScript) {
  // Both runs share one script. The first body takes "a" and returns, giving true; the second
  // takes "b", and its next wait finds the script used up, which Run reports as false.
  ScriptHarness h("ab");
  std::string seen;
  EXPECT_TRUE(h.Run([&](Program& p) { seen += p.console.WaitKey(); }));
  EXPECT_FALSE(h.Run([&](Program& p) {
    for (;;) seen += p.console.WaitKey();
  }));
  EXPECT_EQ(seen, "ab");
  // The harness rejects an unknown token on construction, whereas a reader reports it only when it
  // is reached.
  EXPECT_THROW(ScriptHarness("{Nope}"), std::invalid_argument);
}

}  // namespace
}  // namespace feldor
