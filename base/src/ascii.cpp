/*
 * Compares, converts and checks strings one byte at a time, without regard to any multi-byte
 * encoding. Case conversion goes through the single-character ToLower and ToUpper, and the
 * equality, prefix and suffix tests all end in CompareNoCase, so they agree on which bytes match.
 * The two path checks share one component walker and reject the same empty and dot components, but
 * differ in the characters they admit.
 */
#include "base/ascii.h"

namespace vux::ascii {

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToLower(c);
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToUpper(c);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

int CompareNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
    const auto x = static_cast<unsigned char>(ToLower(a[i]));
    const auto y = static_cast<unsigned char>(ToLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text sorts first: "ab" against "ABC" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsKey(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || IsDigit(c) || c == '_')) return false;
  }
  return true;
}

namespace {

bool IsPathChar(char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '.' || c == '-'; }

// Calls `part` for each '/'-separated component; false as soon as it does.
template <typename F>
bool EachComponent(std::string_view path, F part) {
  // Empty components are passed on too: "a//b" gives "a", "" and "b", and a trailing '/' gives a
  // last empty one. This is how both path checks refuse doubled and trailing slashes.
  while (true) {
    const std::size_t slash = path.find('/');
    if (!part(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

bool IsPlainComponent(std::string_view part) { return !part.empty() && part != "." && part != ".."; }

}  // namespace

bool IsPackPath(std::string_view text) {
  if (text.empty()) return false;
  return EachComponent(text, [](std::string_view part) {
    if (!IsPlainComponent(part)) return false;
    for (char c : part) {
      if (!IsPathChar(c)) return false;
    }
    return true;
  });
}

bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  // A backslash separates components on Windows, and a NUL would end the path early in a C call,
  // so neither may pass as an ordinary character.
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  return EachComponent(path, IsPlainComponent);
}

}  // namespace vux::ascii
