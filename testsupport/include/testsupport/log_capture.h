#pragma once
// Every message the process log writes while a LogCapture lives, in order
// (the bare message, without the time and thread prefix). One at a time.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

namespace vux::testsupport {

class LogCapture {
 public:
  LogCapture() {
    Current() = this;
    log::SetTap([](const char* message) {
      if (Current() != nullptr) Current()->lines_.emplace_back(message);
    });
  }
  ~LogCapture() {
    log::SetTap(nullptr);
    Current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  bool Holds(std::string_view line) const { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); }
  void Clear() { lines_.clear(); }

 private:
  static LogCapture*& Current() {
    static LogCapture* current = nullptr;
    return current;
  }
  std::vector<std::string> lines_;
};

}  // namespace vux::testsupport
