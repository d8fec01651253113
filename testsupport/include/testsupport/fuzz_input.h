#pragma once
// A fuzz target's input read as a stream of values: each Take copies the next
// sizeof(T) bytes (fewer at the end, the rest zero), so every input is usable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

}  // namespace vux::testsupport
