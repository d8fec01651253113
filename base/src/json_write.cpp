#include "base/json_write.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/ascii.h"

namespace vux::json_write {
namespace {

void AppendUnit(std::string& out, std::uint32_t unit) {
  out += "\\u";
  // Four digits, highest first; HexDigit must ignore the bits above the low four.
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(ascii::HexDigit(unit >> shift));
}

void AppendCodePoint(std::string& out, std::uint32_t code) {
  if (code < 0x10000) {
    AppendUnit(out, code);
    return;
  }
  // Splits the code point into a surrogate pair. U+1F600 leaves 0xF600, whose upper part 0x3D
  // gives D83D and lower part 0x200 gives DE00.
  code -= 0x10000;
  AppendUnit(out, 0xD800 | (code >> 10));
  AppendUnit(out, 0xDC00 | (code & 0x3FF));
}

// The length of the valid UTF-8 sequence at the start of `text` (2 to 4) and
// its code point; 0 when it is not one (overlong forms, surrogates and code
// points past U+10FFFF included).
std::size_t Utf8Sequence(std::string_view text, std::uint32_t& code) {
  // The text must not be empty.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  std::uint32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  // The length alone does not rule out overlong forms: E0 80 AF decodes to 0x2F, below the least
  // value for three bytes.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
  out.push_back('"');
  // A NUL ends the string even if the view goes on.
  for (std::size_t at = 0; at < text.size() && text[at] != '\0';) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '"' || byte == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(byte));
    } else if (byte < 0x20) {
      AppendUnit(out, byte);
    } else if (byte >= 0x80) {
      std::uint32_t code = 0;
      const std::size_t length = Utf8Sequence(text.substr(at), code);
      if (length > 0) {
        AppendCodePoint(out, code);
        at += length;
        continue;
      }
      // Only this byte is consumed, so a valid sequence right after it is still recognised.
      AppendUnit(out, byte);
    } else {
      out.push_back(static_cast<char>(byte));
    }
    ++at;
  }
  out.push_back('"');
}

void AppendFloat(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  // Nine significant digits are enough to read back the same float.
  const int length = std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace vux::json_write
