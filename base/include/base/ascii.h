#pragma once
// ASCII-only character and name helpers: case folding and comparison without
// ASCII case (installation paths, INI keys, script names), hex digits, and the
// pack's key and path checks. Bytes above 0x7F are never folded or accepted
// as key characters, so the results do not depend on the locale.
#include <string>
#include <string_view>

namespace vux::ascii {

constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
constexpr bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The value of a hex digit (either case), or -1.
constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// The lower-case hex digit of `value` & 15.
constexpr char HexDigit(unsigned value) { return "0123456789abcdef"[value & 15u]; }
constexpr char HexDigitUpper(unsigned value) { return "0123456789ABCDEF"[value & 15u]; }

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
// Equal when the bytes are equal after ASCII lower-casing.
bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0 or >0 like strcmp, after ASCII lower-casing of both sides.
int CompareNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// The common "key": [a-z0-9_]+.
bool IsKey(std::string_view text);
// The common "path": lower-case components of [a-z0-9_.-] joined by '/', none
// empty, "." or "..".
bool IsPackPath(std::string_view text);
// A relative '/'-separated path that stays inside the directory it is joined
// to: no leading '/', no empty, "." or ".." component, no backslash or NUL.
// The empty path is refused.
bool IsSafeRelativePath(std::string_view path);

}  // namespace vux::ascii
