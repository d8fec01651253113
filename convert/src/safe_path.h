#pragma once
// Relative paths that stay inside the directory they are joined to.
#include <string_view>

namespace vux::convert::detail {

// True for a relative '/'-separated path whose components are all non-empty
// and neither "." nor "..", without backslashes or NUL bytes (the OS would cut
// the path there). The empty path is refused.
inline bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  while (true) {
    std::size_t slash = path.find('/');
    std::string_view component = path.substr(0, slash);
    if (component.empty() || component == "." || component == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace vux::convert::detail
