#pragma once
// printf-style appending without a fixed buffer: the text is measured first,
// so a long name or number is never cut.
#include <cstdarg>
#include <cstdio>
#include <string>

namespace vux::convert::detail {

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
inline void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, again);
    out.resize(at + static_cast<std::size_t>(length));
  }
  va_end(again);
}

}  // namespace vux::convert::detail
