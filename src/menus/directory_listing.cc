// The main menu's directory listing (D): a file pattern, a directory, or a name ending in a
// separator is typed after "Your Choice:"; the matching names are shown several to a row with
// the directory searched and the free space, a page at a time.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "files/error_numbers.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/places.h"
#include "shell/routines.h"

namespace feldor {

namespace {

constexpr int kColumnWidth = 16;
constexpr int kFirstNameRow = 3;
constexpr int kLastNameRow = 21;

struct Listing {
  std::string dir;  // host form, "" for the current directory, else ending in "/"
  std::vector<std::string> names;
};

// A host name (UTF-8) as code page 437 bytes for the screen; what the page lacks, control
// characters and broken UTF-8 show as "?".
std::string ScreenName(const std::string& host) {
  std::string out;
  std::size_t i = 0;
  while (i < host.size()) {
    auto lead = static_cast<unsigned char>(host[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    char32_t cp = extra == 0 ? lead : lead & (0x7F >> (extra + 1));
    bool valid = extra >= 0 && i + extra < host.size();
    for (int k = 1; valid && k <= extra; ++k) {
      auto c = static_cast<unsigned char>(host[i + k]);
      valid = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    i += valid ? extra + 1 : 1;
    std::optional<std::uint8_t> byte;
    if (valid && cp >= 0x20) byte = Cp437FromUnicode(cp);
    out.push_back(byte ? static_cast<char>(*byte) : '?');
  }
  return out;
}

[[noreturn]] void ListingFails(Program& p, int negative_errno, const std::string& path) {
  Fail(Statement::kDirectoryListing, ErrorNumberForPath(p.fs, -negative_errno, path));
}

// The PC's wildcards on names in code page 437, one byte a character: "*" any run, "?" any one
// character; a leading "." of a name is matched only by a "." (hidden names stay hidden).
bool WildcardMatches(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Finds the names the typed answer asks for; throws the listing's failure when there are none.
Listing FindNames(Program& p, const std::string& typed) {
  std::string name = HostName(typed);
  // Drive letters mean nothing here: "A:" is the current directory.
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
    name.erase(0, 2);
  }
  Listing listing;
  std::string pattern = "*";
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name.empty() || name.back() == '/') {
    listing.dir = name;
  } else if (p.fs.IsDirectory(name) == 0) {
    listing.dir = name + "/";
  } else {
    std::size_t slash = name.rfind('/');
    listing.dir = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    // The PC's "*.*" means every file, with or without a dot in its name.
    if (pattern == "*.*") pattern = "*";
  }
  int error = 0;
  std::vector<std::string> all = p.fs.ListDirectory(listing.dir, error);
  if (error < 0) ListingFails(p, error, listing.dir);
  // Matched as the screen shows them, whatever the locale: a letter outside ASCII is one
  // character of the pattern, not the two or three bytes of its UTF-8 form.
  const std::string screen_pattern = ScreenName(pattern);
  for (std::string& entry : all) {
    if (WildcardMatches(screen_pattern, ScreenName(entry))) {
      listing.names.push_back(std::move(entry));
    }
  }
  if (listing.names.empty()) Fail(Statement::kDirectoryListing, errors::kFileNotFound);
  std::sort(listing.names.begin(), listing.names.end());
  return listing;
}

std::string DirectoryShown(const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  std::string cwd;
  if (char* here = getcwd(nullptr, 0)) {
    cwd = here;
    free(here);
  }
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + dir;
}

// The names laid out in columns of 16; a long name takes as many columns as it needs.
std::vector<std::string> NameRows(Program& p, const Listing& listing) {
  std::vector<std::string> rows;
  std::string row;
  for (const std::string& name : listing.names) {
    std::string shown = ScreenName(name);
    if (p.fs.IsDirectory(listing.dir + name) == 0) shown += '/';
    if (shown.size() > kCols - 1) shown.resize(kCols - 1);
    std::size_t width = (shown.size() / kColumnWidth + 1) * kColumnWidth;
    if (!row.empty() && row.size() + width > kCols) {
      rows.push_back(row);
      row.clear();
    }
    std::size_t end = std::min<std::size_t>(row.size() + width, kCols);
    row += shown;
    row.append(end - row.size(), ' ');
  }
  if (!row.empty()) rows.push_back(row);
  return rows;
}

}  // namespace

Place RunDirectoryListing(Program& p) {
  PrintAt(p, 24, 18, " of Drives to look at: (A:, etc) ");
  std::string answer = LineEntry(p);
  if (answer.empty()) return Place::kMainMenu;
  Cls(p);
  Listing listing = FindNames(p, answer);
  std::int64_t free_bytes = p.fs.FreeSpace(listing.dir);
  if (free_bytes < 0) ListingFails(p, static_cast<int>(free_bytes), listing.dir);
  std::string header = ScreenName(DirectoryShown(listing.dir));
  std::vector<std::string> rows = NameRows(p, listing);
  constexpr std::size_t kPageRows = kLastNameRow - kFirstNameRow + 1;
  for (std::size_t first = 0;; first += kPageRows) {
    Cls(p);
    PrintLineAt(p, 1, 1, header.substr(0, kCols - 1));
    std::size_t last = std::min(rows.size(), first + kPageRows);
    int row = kFirstNameRow;
    for (std::size_t i = first; i < last; ++i) PrintAt(p, row++, 1, rows[i]);
    if (last == rows.size()) {
      PrintLineAt(p, row + 1, 1, PrintedWhole(free_bytes) + "Bytes free");
      break;
    }
    PrintAt(p, 24, 30, "Press any key for MORE");
    KeyWait(p, CursorMode::kOn);
  }
  PressAnyKey(p);
  return Place::kMainMenu;
}

}  // namespace feldor
