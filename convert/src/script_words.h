#pragma once
// The words of Mirtavale's decoded text scripts (world scripts, the path tile
// table): separated by blanks, ";" a word by itself, and a "/" where a word
// would begin hiding the rest of its line.
#include <cstddef>
#include <string_view>

namespace vux::convert {

class ScriptWords {
 public:
  explicit ScriptWords(std::string_view text) : text_(text) {}

  // The next word; empty at the end of the text.
  std::string_view Next() {
    SkipBlanksAndComments();
    if (at_ >= text_.size()) return {};
    const std::size_t start = at_++;
    if (text_[start] != ';') {
      while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != ';') ++at_;
    }
    return text_.substr(start, at_ - start);
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  void SkipBlanksAndComments() {
    while (at_ < text_.size()) {
      if (IsBlank(text_[at_])) {
        ++at_;
      } else if (text_[at_] == '/') {
        const std::size_t line_feed = text_.find('\n', at_);
        at_ = line_feed == std::string_view::npos ? text_.size() : line_feed;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace vux::convert
