// The installed program, made from this very build: `cmake --install` into a DESTDIR, under the
// configured prefix or one given at install time, puts exactly the program, its man page, its
// copyright file and change log in place and the installed program runs; `cpack -G DEB` makes
// a Debian package of the same files that names the libraries it needs, that lintian finds no
// error and no warning in, and the program it holds runs too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/param_name.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#if !defined(FELDOR_BUILD_DIR) || !defined(FELDOR_CMAKE) || !defined(FELDOR_CPACK) || \
    !defined(FELDOR_INSTALL_PREFIX) || !defined(FELDOR_VERSION)
#error "the build must say where it is, its tools, its install prefix and its version"
#endif

namespace feldor {
namespace {

using support::CommandResult;
using support::RunCommand;

// What the install holds, below its prefix.
const std::vector<std::string> kInstalled = {"bin/feldor", "share/doc/feldor/changelog.gz",
                                             "share/doc/feldor/copyright",
                                             "share/man/man1/feldor.1.gz"};
const std::string kVersionLine = "feldor " FELDOR_VERSION "\n";

std::string WithoutLeadingSlash(std::string path) {
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return path;
}

struct InstallCase {
  const char* name;
  std::vector<std::string> arguments;  // after cmake --install BUILD_DIR
  std::string prefix;                  // where the files are expected, below DESTDIR
};

void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

class Install : public ::testing::TestWithParam<InstallCase> {};

TEST_P(Install, PutsTheProgramItsManPageAndDocsBelowThePrefixInDestdir) {
  const InstallCase& c = GetParam();
  support::TempDir stage;
  std::vector<std::string> argv = {FELDOR_CMAKE, "--install", FELDOR_BUILD_DIR};
  argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
  const CommandResult install = RunCommand(argv, {"DESTDIR=" + stage.path()});
  ASSERT_EQ(install.status, 0) << install.Describe();

  std::vector<std::string> expected;
  for (const std::string& file : kInstalled) {
    expected.push_back(WithoutLeadingSlash(c.prefix + "/" + file));
  }
  EXPECT_EQ(support::ListFiles(stage.path()), expected);

  const std::string root = stage / WithoutLeadingSlash(c.prefix);
  const CommandResult version = RunCommand({root + "/bin/feldor", "--version"});
  EXPECT_EQ(version.status, 0) << version.Describe();
  EXPECT_EQ(version.out, kVersionLine);
  if (support::HaveCommand("man")) {
    const CommandResult page = RunCommand({"man", "-l", root + "/share/man/man1/feldor.1.gz"},
                                          {"LC_ALL=C.UTF-8", "MANWIDTH=80", "MANPAGER=cat"});
    EXPECT_EQ(page.status, 0) << page.Describe();
    EXPECT_EQ(page.out.rfind("FELDOR(1)", 0), 0u) << page.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, Install,
    ::testing::Values(InstallCase{"ConfiguredPrefix", {}, FELDOR_INSTALL_PREFIX},
                      InstallCase{
                          "PrefixGivenAtInstall", {"--prefix", "/opt/feldor"}, "/opt/feldor"}),
    [](const ::testing::TestParamInfo<InstallCase>& param_info) {
      return support::ParamName(param_info.param.name);
    });

TEST(DebianPackage, HoldsTheProgramItsManPageAndDocsNamesItsLibrariesAndPassesLintian) {
  if (!support::HaveCommand("dpkg-deb")) GTEST_SKIP() << "not a Debian system (no dpkg-deb)";
  support::TempDir out;
  const CommandResult pack =
      RunCommand({FELDOR_CPACK, "--config", std::string(FELDOR_BUILD_DIR) + "/CPackConfig.cmake",
                  "-G", "DEB", "-B", out.path()});
  ASSERT_EQ(pack.status, 0) << pack.Describe();
  std::string deb_path;
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
    if (entry.path().extension() == ".deb") deb_path = entry.path().string();
  }
  ASSERT_NE(deb_path, "") << pack.Describe();
  EXPECT_EQ(
      std::filesystem::path(deb_path).filename().string().rfind("feldor_" FELDOR_VERSION "_", 0),
      0u)
      << deb_path;

  const CommandResult fields =
      RunCommand({"dpkg-deb", "--field", deb_path, "Package", "Version", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.Describe();
  EXPECT_NE(fields.out.find("Package: feldor\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("Version: " FELDOR_VERSION "\n"), std::string::npos) << fields.out;
  // The C library, the C++ library and the curses library the program is linked with.
  for (const char* library : {"libc6", "libstdc++6", "libncursesw6"}) {
    EXPECT_NE(fields.out.find(library), std::string::npos) << library << " in " << fields.out;
  }

  support::TempDir root;
  const CommandResult unpack = RunCommand({"dpkg-deb", "--extract", deb_path, root.path()});
  ASSERT_EQ(unpack.status, 0) << unpack.Describe();
  std::vector<std::string> expected;
  for (const std::string& file : kInstalled) expected.push_back("usr/" + file);
  EXPECT_EQ(support::ListFiles(root.path()), expected);
  const CommandResult version = RunCommand({root / "usr/bin/feldor", "--version"});
  EXPECT_EQ(version.status, 0) << version.Describe();
  EXPECT_EQ(version.out, kVersionLine);

  // The copyright file names the licence and holds every line of LICENSE after its title and
  // copyright line, indented, with " ." for a blank line.
  const std::string copyright = support::ReadFile(root / "usr/share/doc/feldor/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/"
                            "1.0/\n",
                            0),
            0u)
      << copyright;
  EXPECT_NE(copyright.find("\nCopyright: 2026-2027 The FELDOR developers\nLicense: Expat\n"),
            std::string::npos)
      << copyright;
  const std::string licence = support::ReadFile(std::string(FELDOR_SOURCE_DIR) + "/LICENSE");
  std::string indented;
  std::size_t at = licence.find("\n\n", licence.find("Copyright (c)")) + 2;
  while (at < licence.size()) {
    std::size_t end = licence.find('\n', at);
    if (end == std::string::npos) end = licence.size();
    const std::string line = licence.substr(at, end - at);
    indented += line.empty() ? " .\n" : " " + line + "\n";
    at = end + 1;
  }
  EXPECT_NE(indented.find("NONINFRINGEMENT"), std::string::npos) << "the licence is MIT";
  EXPECT_EQ(copyright.substr(copyright.size() - std::min(copyright.size(), indented.size())),
            indented);
  const CommandResult changelog =
      RunCommand({"sh", "-c", "gzip -dc '" + root / "usr/share/doc/feldor/changelog.gz" + "'"});
  EXPECT_EQ(changelog.out.rfind("feldor (" FELDOR_VERSION ") ", 0), 0u) << changelog.Describe();

  if (!support::HaveCommand("lintian")) GTEST_SKIP() << "lintian is not installed";
  const CommandResult lint = RunCommand({"lintian", "--fail-on", "error,warning", deb_path});
  EXPECT_EQ(lint.status, 0) << lint.Describe();
  EXPECT_EQ(lint.out, "") << "lintian's errors and warnings";
}

}  // namespace
}  // namespace feldor
