#include "prompts/output_namer.h"

namespace feldor {

OutputNames OutputNamer(std::string_view source_name) {
  OutputNames n;
  n.SourceName = std::string(source_name);
  const std::string& name = n.SourceName;

  // A ":" in the first place is no drive.
  std::string drive;
  std::size_t colon = name.find(':');
  if (colon != std::string::npos && colon >= 1) drive = name.substr(0, colon + 1);

  std::size_t last_separator = name.find_last_of("\\/");
  if (last_separator != std::string::npos) n.SourceDir = name.substr(0, last_separator + 1);
  if (n.SourceDir.size() < drive.size()) n.SourceDir = drive;

  // The first "." of the whole name, even one inside a directory, ends the stem.
  std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    n.SourceName.push_back('.');
    dot = n.SourceName.size() - 1;
  }
  std::string_view stem = std::string_view(n.SourceName).substr(0, dot + 1);

  std::string_view name_part;
  if (stem.size() > n.SourceDir.size()) name_part = stem.substr(n.SourceDir.size());

  // A dash before an eight-character name would make it nine long: the name gives up its last
  // character instead.
  n.DashName.push_back('-');
  if (name_part.size() == 9) {
    n.DashName.append(name_part.data(), 7);
    n.DashName.push_back('.');
  } else {
    n.DashName.append(name_part.data(), name_part.size());
  }
  n.OutputBase.reserve(n.SourceDir.size() + n.DashName.size());
  n.OutputBase.append(n.SourceDir).append(n.DashName);
  return n;
}

std::string NumberedName(std::string_view base, std::int64_t k) {
  return std::string(base) + std::to_string(k);
}

}  // namespace feldor
