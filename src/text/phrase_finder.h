// Looks for a phrase in many texts, exactly and case-sensitive.
//
// Sixteen places are tested at once for two anchor bytes of the phrase, and only where both
// agree is it compared in full: the finder runs on every line of files of many gigabytes (the
// phrase cut, search and replace, find). The empty phrase occurs everywhere, at 0. The phrase
// must outlive the finder. Any part of the program may use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace feldor {

class PhraseFinder {
 public:
  explicit PhraseFinder(std::string_view phrase);
  // The place of the first occurrence of the phrase in the text, or npos.
  std::size_t Find(std::string_view text) const;
  // True when the phrase occurs anywhere in the text.
  bool In(std::string_view text) const { return Find(text) != std::string_view::npos; }
  std::string_view phrase() const { return phrase_; }

 private:
  bool At(const char* p) const;

  std::string_view phrase_;
  std::size_t a_ = 0;  // the anchors' places in the phrase
  std::size_t b_ = 0;
};

}  // namespace feldor
