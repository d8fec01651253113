#pragma once
// A fuzz target's input read as a stream of values: each Take copies the next
// sizeof(T) bytes (fewer at the end, the rest zero), so every input is usable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace vux::testsupport {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  template <typename T>
  T Take() {
    T value{};
    const std::size_t n = std::min(sizeof value, size_ - at_);
    if (n > 0) std::memcpy(&value, data_ + at_, n);
    at_ += n;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A target's own check: a failure ends the run as a crash libFuzzer reports.
inline void FuzzCheck(bool ok) {
  if (!ok) std::abort();
}

// Whether a reader's message begins "line <number>: ".
inline bool LinePrefixed(std::string_view message) {
  if (message.substr(0, 5) != "line ") return false;
  std::size_t i = 5;
  while (i < message.size() && message[i] >= '0' && message[i] <= '9') ++i;
  return i > 5 && message.substr(i, 2) == ": ";
}

}  // namespace vux::testsupport
