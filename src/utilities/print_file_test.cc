// The print tool against a printer of the test's own: what reaches it, and what a failing one
// leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "files/printer.h"
#include "shell/failure.h"
#include "shell/places.h"
#include "shell/program.h"
#include "shell/routines.h"
#include "support/expect.h"
#include "support/linux_text.h"
#include "support/script_harness.h"
#include "support/temp_dir.h"

namespace feldor {
namespace {

// Keeps what is printed; fails the open, a send or the end of the job when told to.
class TestPort final : public PrinterPort {
 public:
  // Gathers the bytes of every job this port opens, and outlives the jobs, so a test can read it
  // after PrintRun has finished and destroyed its job.
  std::string printed;
  int jobs = 0;
  // The failures are given as positive errno values and negated on return, as the printer
  // interface reports them; 0 means no failure.
  int fail_open = 0;
  int fail_send_after = -1;  // sends that succeed before one fails; -1 never
  int fail_finish = 0;

  // Counts a job only once the open has succeeded, and leaves error untouched in that case.
  std::unique_ptr<Printer> Open(int& error) override {
    if (fail_open != 0) {
      error = -fail_open;
      return nullptr;
    }
    ++jobs;
    return std::make_unique<Job>(*this);
  }

 private:
  struct Job final : Printer {
    explicit Job(TestPort& port) : port_(port) {}
    // A failing send adds nothing to printed. The counter runs down with use: from 2, two sends
    // pass (2, 1, 0) and the third and all later ones return -EIO, while -1 is never decremented.
    int Send(std::string_view bytes) override {
      if (port_.fail_send_after == 0) return -EIO;
      if (port_.fail_send_after > 0) --port_.fail_send_after;
      port_.printed += bytes;
      return 0;
    }
    int Finish() override { return -port_.fail_finish; }
    TestPort& port_;
  };
};

// The name doubles as the googletest parameter name, so it must be unique and hold nothing but
// letters, digits and underscores.
struct PrintCase {
  const char* name;
  std::string file;
  // The keys up to the newline answer the margin prompt; what follows is polled while the lines
  // print.
  std::string keys;  // after the file name
  std::string printed;
};

// googletest finds this by argument-dependent lookup and shows the case's name in messages instead
// of the struct's raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintFileTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintFileTest, SendsTheLinesWithTheirMargin) {
  const PrintCase& c = GetParam();
  support::TempDir dir;
  support::WriteFile(dir / "P.TXT", c.file);
  TestPort port;
  support::ScriptHarness h(dir / "P.TXT" + "\n" + c.keys);
  // With a port set, PrintRun opens its job here and leaves the system printer alone.
  h.program().printers = &port;
  // Starts at a value the check below rejects, so a run that stops waiting for a key, with
  // RunPrint not yet returned, fails the test.
  Place next = Place::kEnd;
  h.Run([&](Program& p) { next = RunPrint(p); });
  EXPECT_EQ(next, Place::kUtilitiesMenu);
  EXPECT_EQ(port.printed, c.printed);
  EXPECT_EQ(support::ReadFile(dir / "P.TXT"), c.file);
}

// A margin is the column where the text starts, so the indent is one less: 10 gives nine spaces,
// 90 is 90 % 80 = 10 and gives nine again, and 2.9 becomes 2 and gives one. Margins of 1 or less
// give none. A last line without a line end still gets one on the printer. The q case prints
// nothing because the key is polled before the first line too. The literal after \x7F is split
// because b would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Margins, PrintFileTest,
    ::testing::Values(PrintCase{"margin_10", "a\r\nb", "10\n", "         a\r\n         b\r\n"},
                      PrintCase{"margin_0", "a\r\n", "0\n", "a\r\n"},
                      PrintCase{"margin_1", "a\r\n", "1\n", "a\r\n"},
                      PrintCase{"no_margin", "a\r\n", "\n", "a\r\n"},
                      PrintCase{"negative", "a\r\n", "-4\n", "a\r\n"},
                      PrintCase{"fraction_rounds_down", "a\r\n", "2.9\n", " a\r\n"},
                      PrintCase{"column_counts_round_80", "a\r\n", "90\n", "         a\r\n"},
                      PrintCase{"high_character_after_the_first_line", "ok\r\n\xE9t\xE9\r\n", "\n",
                                "ok\r\n\xE9t\xE9\r\n"},
                      // 127 is the highest plain character: only codes above it refuse.
                      PrintCase{"code_127_in_the_first_line",
                                "a\x7F"
                                "b\r\n",
                                "\n",
                                "a\x7F"
                                "b\r\n"},
                      PrintCase{"q_stops_before_the_next_line", "one\r\ntwo\r\n", "\nq", ""},
                      PrintCase{"escape_does_not_stop", "one\r\ntwo\r\n", "\n{Esc}",
                                "one\r\ntwo\r\n"},
                      PrintCase{"empty_file", "", "\n", ""}),
    [](const ::testing::TestParamInfo<PrintCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(PrintFile, TheEchoLeavesTheScreenAsPrintingEveryLineWould) {
  // Lines of many lengths, some of several rows and one longer than the screen, so that rows
  // scroll away part-way through lines.
  support::TempDir dir;
  std::string file;
  std::vector<std::string> lines;
  for (int i = 0; i < 120; ++i) {
    const std::size_t length = static_cast<std::size_t>((i * 37) % 260) + (i == 100 ? 2500 : 0);
    std::string line;
    // The letters depend on both line and position. Since 80 % 26 is 2, each row of a wrapped line
    // starts two letters further on, so an echo that is off by a row or a column shows.
    for (std::size_t k = 0; k < length; ++k) line += static_cast<char>('a' + (i + k) % 26);
    lines.push_back(line);
  }
  // The full set ends on ordinary lines, 101 ends on the 32-row line, whose tail alone overfills
  // the echo's rows, and 5 takes 1+1+1+2+2 = 7 rows, so nothing scrolls.
  for (std::size_t cut : {lines.size(), std::size_t{101}, std::size_t{5}}) {
    SCOPED_TRACE(cut);
    file.clear();
    for (std::size_t i = 0; i < cut; ++i) file += lines[i] + "\r\n";
    support::WriteFile(dir / "P.TXT", file);
    TestPort port;
    support::ScriptHarness h(dir / "P.TXT" + "\n\n");
    h.program().printers = &port;
    h.Run([](Program& p) { RunPrint(p); });

    // The reference screen: the same quit prompt and starting position as PrintRun::Run, then each
    // line printed directly. If Run changes what it draws first, this must change with it.
    support::ScriptHarness direct("");
    Program& p = direct.program();
    PrintAt(p, 25, 24, "Press \"Q\" to QUIT during Printing");
    Locate(p, 1, 1);
    for (std::size_t i = 0; i < cut; ++i) PrintLine(p, lines[i]);
    // Row 25 is compared as well, so scrolling the echo must leave the quit prompt in place.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), direct.Row(row)) << "row " << row;
  }
}

TEST(PrintFile, InUtf8TheEchoCountsColumns) {
  // Umlauts, characters two columns wide (one that would reach column 80), broken bytes and a
  // line of 30 rows, printed in parts, so that rows start where the characters fill them.
  support::ScopedLinuxText linux_text;
  support::TempDir dir;
  // In the second line the 79 letters leave one column free, too few for the wide character, which
  // therefore starts the next row. The third has a lead byte with no continuation and a three-byte
  // character missing its last byte.
  std::vector<std::string> lines = {
      "M\xC3\xBCller",
      std::string(79, 'a') + "\xE4\xB8\xAD" + "b",
      "cut \xC3 and \xE4\xB8 here",
  };
  std::string wide;
  // These 1200 characters fill over 2200 columns, more than 24 rows, so the echo has to discard
  // its oldest row starts. Each group of seven takes 13 columns, an odd number, so wide characters
  // meet the row's edge at varying offsets.
  for (int i = 0; i < 30 * 40; ++i) wide += i % 7 == 0 ? "x" : "\xE4\xB8\xAD";
  lines.push_back(wide);
  // Three of these lines wrap, those with 84, 91 and 98 letters before the final two-byte
  // character.
  for (int i = 0; i < 20; ++i)
    lines.push_back(std::string(static_cast<std::size_t>(i * 7 % 100), 'z') + "\xC3\xA9");
  std::string file;
  for (const std::string& line : lines) file += line + "\n";
  support::WriteFile(dir / "P.TXT", file);
  TestPort port;
  support::ScriptHarness h(dir / "P.TXT" + "\n\n");
  h.program().printers = &port;
  h.Run([](Program& p) { RunPrint(p); });
  // The line end sent in this mode is a bare newline, so with no margin the printer receives the
  // file byte for byte.
  EXPECT_EQ(port.printed, file);

  support::ScriptHarness direct("");
  Program& p = direct.program();
  PrintAt(p, 25, 24, "Press \"Q\" to QUIT during Printing");
  Locate(p, 1, 1);
  // The same two calls ScrollingEcho::Show makes for each line it kept, here made for every line.
  for (const std::string& line : lines) {
    PrintText(p, line);
    p.screen().LineEnd();
  }
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), direct.Row(row)) << "row " << row;
}

TEST(PrintFile, InUtf8OnlyBrokenBytesRefuseTheFirstLine) {
  support::ScopedLinuxText linux_text;
  support::TempDir dir;
  struct Case {
    const char* label;
    std::string first_line;
    bool refused;
  };
  const Case cases[] = {
      {"umlauts and CJK", "M\xC3\xBCller \xE4\xB8\xAD", false},
      {"a Latin-1 letter", "M\xFCller", true},
      {"a cut character at the end", "abc\xE4\xB8", true},
      // Past the reader's buffer the line comes in chunks; a character across two is whole.
      {"a long line of characters",
       std::string(3, 'a') +
           [] {
             std::string s;
             for (int i = 0; i < 200000; ++i) s += "\xE4\xB8\xAD";
             return s;
           }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    support::WriteFile(dir / "P.TXT", c.first_line + "\nnext\n");
    TestPort port;
    support::ScriptHarness h(dir / "P.TXT" + "\n\n");
    h.program().printers = &port;
    h.Run([](Program& p) { RunPrint(p); });
    // The first line is checked before anything is sent, so a refusal leaves the port empty, while
    // an accepted file must have printed something.
    EXPECT_EQ(port.printed.empty(), c.refused);
  }
}

TEST(SystemPrinter, AppendsToTheFileItNamesOrFeedsThePrintCommand) {
  support::TempDir dir;
  const char* saved_printer = std::getenv("FELDOR_PRINTER");
  const std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // A failed ASSERT returns from the test at once, so the environment is restored by a destructor;
  // tests run later in this process would otherwise inherit the changes.
  struct Restore {
    const char* printer;
    std::string path;
    ~Restore() {
      if (printer != nullptr) {
        setenv("FELDOR_PRINTER", printer, 1);
      } else {
        unsetenv("FELDOR_PRINTER");
      }
      setenv("PATH", path.c_str(), 1);
    }
  } restore{saved_printer, saved_path};

  // A file: created, then appended to.
  setenv("FELDOR_PRINTER", (dir / "PRN").c_str(), 1);
  // Each round is a job of its own, so the second open must not truncate what the first wrote.
  for (const char* text : {"one\r\n", "two\r\n"}) {
    int error = 0;
    auto job = OpenSystemPrinter(RealFileSystem(), error);
    ASSERT_NE(job, nullptr) << error;
    EXPECT_EQ(job->Send(text), 0);
    EXPECT_EQ(job->Finish(), 0);
  }
  EXPECT_EQ(support::ReadFile(dir / "PRN"), "one\r\ntwo\r\n");
  // A device that takes nothing: the send whose bytes no longer fit what is held fails,
  // before the end of the job.
  if (access("/dev/full", W_OK) == 0) {
    setenv("FELDOR_PRINTER", "/dev/full", 1);
    int error = 0;
    auto job = OpenSystemPrinter(RealFileSystem(), error);
    ASSERT_NE(job, nullptr) << error;
    int sent = 0;
    int rc = 0;
    // How many sends succeed depends on how much is held back, so no exact count is expected. The
    // limit of 1000 stops the loop if the error were to surface only in Finish.
    while (rc == 0 && sent < 1000) {
      rc = job->Send(std::string(1000, 'x'));
      ++sent;
    }
    EXPECT_EQ(rc, -ENOSPC) << "after " << sent << " sends of 1000 bytes";
    EXPECT_LT(sent, 1000);
    job->Finish();
  }
  // A file that cannot be made.
  setenv("FELDOR_PRINTER", (dir / "NO/PRN").c_str(), 1);
  int error = 0;
  // The directory NO does not exist, so the file cannot be created in it.
  EXPECT_EQ(OpenSystemPrinter(RealFileSystem(), error), nullptr);
  EXPECT_EQ(error, -ENOENT);

  // Unset: the command lp, found on the PATH; its exit status decides the job.
  unsetenv("FELDOR_PRINTER");
  ASSERT_EQ(mkdir((dir / "bin").c_str(), 0755), 0);
  for (int status : {0, 3}) {
    SCOPED_TRACE(status);
    // The script calls cat by its full path because PATH is about to hold nothing but the test's
    // own directory.
    support::WriteFile(dir / "bin/lp", "#!/bin/sh\n/bin/cat > '" + dir / "LP" + "'\nexit " +
                                           std::to_string(status) + "\n");
    ASSERT_EQ(chmod((dir / "bin/lp").c_str(), 0755), 0);
    // Replaces PATH instead of extending it, so that an lp installed on the machine cannot be
    // picked up.
    setenv("PATH", (dir / "bin").c_str(), 1);
    auto job = OpenSystemPrinter(RealFileSystem(), error);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Send("via lp\r\n"), 0);
    // Status 3 fails the job although the script read every byte, as the check of LP below
    // confirms.
    EXPECT_EQ(job->Finish(), status == 0 ? 0 : -EIO);
    EXPECT_EQ(support::ReadFile(dir / "LP"), "via lp\r\n");
  }
  // An lp that ends at once, reading nothing, with status 0: what no one read is a failed
  // job, not a print.
  {
    support::WriteFile(dir / "bin/lp", "#!/bin/sh\nexit 0\n");
    auto job = OpenSystemPrinter(RealFileSystem(), error);
    ASSERT_NE(job, nullptr);
    int rc = 0;
    // Offers up to 64 * 65536 bytes, 4 MiB. Whether a send or only Finish notices that the reader
    // has gone depends on when the script exits, so the check accepts -EPIPE from either.
    for (int i = 0; i < 64 && rc == 0; ++i) rc = job->Send(std::string(1 << 16, 'x'));
    const int finished = job->Finish();
    EXPECT_TRUE(rc == -EPIPE || finished == -EPIPE) << rc << " " << finished;
  }
  // No lp at all.
  setenv("PATH", (dir / "none").c_str(), 1);
  EXPECT_EQ(OpenSystemPrinter(RealFileSystem(), error), nullptr);
  EXPECT_EQ(error, -ENOENT);
}

TEST(PrintFile, AnEmptyFileNeedsNoPrinter) {
  support::TempDir dir;
  support::WriteFile(dir / "E.TXT", "");
  TestPort port;
  port.fail_open = EIO;  // were it asked for, the print would fail
  support::ScriptHarness h(dir / "E.TXT" + "\n\n");
  h.program().printers = &port;
  // PrintRun::Run finishes at once when the reader is at its end, and the printer is opened by the
  // first non-empty send, which never comes.
  EXPECT_NO_THROW(h.Run([](Program& p) { RunPrint(p); }));
  EXPECT_EQ(port.jobs, 0);
}

TEST(PrintFile, AFirstLineWithHighCharactersIsRefusedAndTheNameAskedAgain) {
  support::TempDir dir;
  support::WriteFile(dir / "B.TXT", "caf\xE9\r\nplain\r\n");
  TestPort port;
  // The keys cover one name and an empty margin. After the refusal RunPrint loops back to the name
  // prompt and finds no key left.
  support::ScriptHarness h(dir / "B.TXT" + "\n\n", {.pause_snaps = true});
  h.program().printers = &port;
  EXPECT_FALSE(h.Run([](Program& p) { RunPrint(p); }));  // waits at the name prompt again
  auto snaps = h.Snapshots();
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_EQ(snaps[0].Text(12, 19, 41), "CANNOT PRINT a BINARY FILE to the PRINTER");
  EXPECT_EQ(snaps[0].tones, "3000/2");
  EXPECT_EQ(h.Text(12, 12, 25), "Enter Filename to Print: ");
  EXPECT_EQ(port.printed, "");
}

TEST(PrintFile, EveryPrinterFailureIsThePrintLineFailure) {
  struct Case {
    const char* name;
    int fail_open, fail_send_after, fail_finish;
    std::string printed;
  };
  // An empty indent is not sent, so each line makes two sends, its text and its line end. With two
  // allowed, "a" and its line end pass and "b" fails. The open happens at the first send, so a
  // failed one prints nothing; a failing Finish comes after both lines have gone out.
  const Case cases[] = {
      {"cannot be reached", ENOENT, -1, 0, ""},
      {"fails on the third send", 0, 2, 0, "a\r\n"},
      {"fails at the end of the job", 0, -1, EIO, "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDir dir;
    support::WriteFile(dir / "P.TXT", "a\r\nb\r\n");
    // A new port for each case, since fail_send_after is used up as the print runs.
    TestPort port;
    port.fail_open = c.fail_open;
    port.fail_send_after = c.fail_send_after;
    port.fail_finish = c.fail_finish;
    support::ScriptHarness h(dir / "P.TXT" + "\n\n");
    h.program().printers = &port;
    // The failure passes through PrintRun::Run, which draws the pending echo and rethrows it.
    support::ExpectFailure([&] { h.Run([](Program& p) { RunPrint(p); }); }, Statement::kPrintLine);
    EXPECT_EQ(port.printed, c.printed);
  }
}

}  // namespace
}  // namespace feldor
