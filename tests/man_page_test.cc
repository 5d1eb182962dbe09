// The man page feldor(1), man/feldor.1: man renders it without a single warning, it describes
// the very options that --help lists, and every environment variable the program reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/run_command.h"

#ifndef FELDOR_BINARY
#error "FELDOR_BINARY must name the feldor binary"
#endif
#ifndef FELDOR_SOURCE_DIR
#error "FELDOR_SOURCE_DIR must name the source tree"
#endif

namespace feldor {
namespace {

using support::CommandResult;
using support::RunCommand;

const std::string kPage = std::string(FELDOR_SOURCE_DIR) + "/man/feldor.1";

// The page as man shows it on an 80-column terminal, as plain text.
CommandResult RenderPage() {
  return RunCommand({"man", "-l", kPage}, {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat"});
}

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// The words of the form --name (lower-case letters and inner dashes) in a text.
std::set<std::string> LongOptions(const std::string& text) {
  std::set<std::string> options;
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    std::size_t end = at + 2;
    while (end < text.size() && (IsLower(text[end]) || text[end] == '-')) ++end;
    while (end > at + 2 && text[end - 1] == '-') --end;
    if (end > at + 2 && IsLower(text[at + 2])) options.insert(text.substr(at, end - at));
  }
  return options;
}

class ManPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!support::HaveCommand("man")) GTEST_SKIP() << "man is not installed (man-db)";
  }
};

// As a Debian package check renders a page: every groff warning enabled, in UTF-8.
TEST_F(ManPage, RendersWithoutWarnings) {
  const CommandResult r =
      RunCommand({"man", "--warnings=w", "-E", "UTF-8", "-l", "-Tutf8", "-Z", kPage},
                 {"LC_ALL=C.UTF-8", "MANROFFSEQ=", "MANWIDTH=80"});
  EXPECT_EQ(r.status, 0) << r.Describe();
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out, "");
}

TEST_F(ManPage, DescribesTheOptionsThatHelpLists) {
  const CommandResult help = RunCommand({FELDOR_BINARY, "--help"});
  ASSERT_EQ(help.status, 0) << help.Describe();
  const CommandResult page = RenderPage();
  ASSERT_EQ(page.status, 0) << page.Describe();
  EXPECT_EQ(LongOptions(page.out), LongOptions(help.out)) << "the page:\n"
                                                          << page.out << "\n--help:\n"
                                                          << help.out;
}

// The names of the program's getenv calls, read from its sources.
std::set<std::string> VariablesReadBySources() {
  const std::string call = "getenv(\"";
  std::set<std::string> names;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(FELDOR_SOURCE_DIR) + "/src")) {
    const std::string path = entry.path().string();
    if (!entry.is_regular_file() || path.ends_with("_test.cc")) continue;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::size_t at = source.find(call); at != std::string::npos;
         at = source.find(call, at + 1)) {
      const std::size_t from = at + call.size();
      const std::size_t end = source.find('"', from);
      if (end != std::string::npos) names.insert(source.substr(from, end - from));
    }
  }
  return names;
}

TEST_F(ManPage, DescribesEveryEnvironmentVariableTheProgramReads) {
  const CommandResult page = RenderPage();
  ASSERT_EQ(page.status, 0) << page.Describe();
  const std::size_t from = page.out.find("\nENVIRONMENT\n");
  ASSERT_NE(from, std::string::npos) << page.out;
  // The section runs to the next heading, a line that starts in the first column.
  std::size_t end = from + std::string("\nENVIRONMENT\n").size();
  while (end < page.out.size() &&
         !(page.out[end - 1] == '\n' && page.out[end] != ' ' && page.out[end] != '\n')) {
    ++end;
  }
  const std::string section = page.out.substr(from, end - from);
  const std::set<std::string> names = VariablesReadBySources();
  EXPECT_TRUE(names.count("FELDOR_PRINTER")) << "the sources were not read";
  for (const std::string& name : names) {
    EXPECT_NE(section.find(name), std::string::npos) << name << " is not in:\n" << section;
  }
}

}  // namespace
}  // namespace feldor
