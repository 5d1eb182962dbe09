// Names for the cases of parameterised tests.
//
// ParamName turns a case's text into a name gtest accepts: letters and digits stay, and each
// run of other characters becomes one "_". A name generator built on it gives tests names that
// read well and stay the same from build to build. Any test may use it; gtest itself refuses
// two cases of one table that end up with the same name.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace feldor::support {

inline std::string ParamName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name.push_back(c);
    } else if (name.empty() || name.back() != '_') {
      name.push_back('_');
    }
  }
  return name.empty() ? "Empty" : name;
}

// The case's place in its table, two digits, then the name made of its text: "07_1_2_0".
inline std::string NumberedParamName(std::size_t index, std::string_view text) {
  std::string number = std::to_string(index);
  if (number.size() < 2) number.insert(0, "0");
  return number + "_" + ParamName(text);
}

}  // namespace feldor::support
