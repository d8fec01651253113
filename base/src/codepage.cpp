// Code pages 1250/1252 and UTF-8/UTF-16 conversions.
#include "base/codepage.h"

#include <array>
#include <mutex>
#include <unordered_map>

namespace vux::code_page {
namespace {

// Windows-1252 for 0x80..0x9F; the undefined bytes keep their own value so
// that any byte survives a round trip.
constexpr std::array<char16_t, 32> kLenient1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stands in for whatever the UTF conversions cannot decode: lone surrogates in UTF-16 and
// malformed bytes in UTF-8.
constexpr char16_t kReplacement = 0xFFFD;

// Each continuation byte carries six bits and the lead byte the rest: 0x20AC becomes E2 82 AC. The
// value is not checked here, so the caller must have replaced surrogates and kept it at or below
// 0x10FFFF.
void AppendUtf8(std::string& out, char32_t value) {
  if (value < 0x80) {
    out.push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (value >> 6)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (value >> 12)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (value >> 18)));
    out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

}  // namespace

char16_t WidenByte(unsigned char byte) {
  // Outside this range Windows-1252 bytes equal their Unicode values, so only these 32 need the
  // table.
  if (byte >= 0x80 && byte <= 0x9F) return kLenient1252[byte - 0x80];
  return byte;
}

// The reverse of WidenByte. 0x20AC is found at index 0 and gives byte 0x80, while 0x0080 is in
// neither the direct ranges nor the table and gives '?'. Since '?' is also a valid result, only
// `ok` tells a failure from a real question mark.
char NarrowUnit(char16_t unit, bool* ok) {
  if (ok) *ok = true;
  if (unit <= 0x7F || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
  for (std::size_t i = 0; i < kLenient1252.size(); ++i) {
    if (kLenient1252[i] == unit) return static_cast<char>(0x80 + i);
  }
  if (ok) *ok = false;
  return '?';
}

// Returns the units written including the terminator, or 0 when the text was cut. "abc" with
// capacity 4 returns 4; with capacity 3 the buffer ends up holding "ab" and the result is 0.
unsigned long Widen(const char* text, char16_t* buffer, unsigned long capacity) {
  if (capacity == 0) return 0;
  for (unsigned long i = 0;; ++i) {
    if (i >= capacity) {
      // The last slot already holds a character, which is overwritten so that the cut text is
      // still terminated.
      buffer[capacity - 1] = 0;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    buffer[i] = WidenByte(byte);
    if (byte == 0) return i + 1;
  }
}

// Same result rule as the buffer form of Widen. A unit without a byte is stored as '?' and does
// not change the result, so the caller cannot learn of the loss from it.
unsigned long Narrow(const char16_t* text, char* buffer, unsigned long capacity) {
  if (capacity == 0) return 0;
  for (unsigned long i = 0;; ++i) {
    if (i >= capacity) {
      buffer[capacity - 1] = 0;
      return 0;
    }
    buffer[i] = NarrowUnit(text[i]);
    if (text[i] == 0) return i + 1;
  }
}

// Takes its length from the view, so a NUL inside the text is converted like any other byte
// instead of ending it.
std::u16string Widen(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(WidenByte(static_cast<unsigned char>(c)));
  return out;
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t u : text) out.push_back(NarrowUnit(u));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Only a starting size: a unit can need up to three bytes, and the string then grows.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t value = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      AppendUtf8(out, value);
      // Steps over the low half, which would otherwise be met again as a lone surrogate and add a
      // replacement character.
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no sequence yields more units than it has bytes: four bytes give
  // two units, and a rejected byte gives one.
  out.reserve(text.size());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t extra;
    char32_t value;
    // The smallest value that needs this sequence length. Anything below it is an overlong form,
    // such as C0 80 for 0, and is refused after decoding.
    char32_t least;
    if ((lead & 0xE0) == 0xC0) {
      extra = 1, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, value = lead & 0x07, least = 0x10000;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    // `i` is below `size` here, so the subtraction cannot wrap. A false result also keeps the loop
    // from reading past the end.
    bool valid = extra <= size - i - 1;  // the sequence must fit in the text
    for (std::size_t k = 1; valid && k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
      } else {
        value = (value << 6) | (next & 0x3F);
      }
    }
    if (valid && (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)) {
      valid = false;
    }
    if (!valid) {
      out.push_back(kReplacement);
      // Only the lead byte is dropped, so decoding resumes at the very next byte and no valid
      // character is swallowed. E2 82 41 gives two replacement characters and then 'A'.
      ++i;
      continue;
    }
    if (value < 0x10000) {
      out.push_back(static_cast<char16_t>(value));
    } else {
      // 0xD7C0 is 0xD800 less 0x10000 >> 10, which takes the 0x10000 offset off in the same step:
      // 0x1F600 gives 0xD7C0 + 0x7D = 0xD83D, followed by 0xDE00.
      out.push_back(static_cast<char16_t>(0xD7C0 + (value >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    }
    i += extra + 1;
  }
  return out;
}

}  // namespace vux::code_page

namespace vux::code_pages {
namespace {

// Indexed by byte - 0x80. Undefined bytes hold 0xFFFD here and in k1252, unlike kLenient1252,
// where they keep their own value. CodePoint and BuildReverse both depend on that marker.
constexpr std::array<char16_t, 128> k1250 = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

constexpr std::array<char16_t, 128> k1252 = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

using ReverseMap = std::unordered_map<char16_t, unsigned char>;

// Inverts CodePoint over all 256 bytes. 0xFFFD itself never becomes a key, so ByteOf refuses that
// unit, while 0x0081 maps to byte 0x81 in both code pages.
ReverseMap BuildReverse(bool cp1250) {
  ReverseMap map;
  for (unsigned int byte = 0; byte < 256; ++byte) {
    const unsigned int point = CodePoint(cp1250, byte);
    // Undefined bytes answer to their own value so that they round-trip.
    const char16_t key = static_cast<char16_t>(point == 0xFFFD ? byte : point);
    map.emplace(key, static_cast<unsigned char>(byte));  // an existing key stays
  }
  return map;
}

const ReverseMap& Reverse(bool cp1250) {
  static std::once_flag once;
  static ReverseMap maps[2];
  // Both maps are built together by the first caller while other threads wait. They are never
  // changed afterwards, so later lookups need no lock.
  std::call_once(once, [] {
    maps[0] = BuildReverse(false);
    maps[1] = BuildReverse(true);
  });
  return maps[cp1250 ? 1 : 0];
}

}  // namespace

unsigned int CodePoint(bool cp1250, unsigned int byte) {
  if (byte < 0x80) return byte;
  // Must come before the table access, which has entries only up to byte 0xFF.
  if (byte > 0xFF) return 0xFFFD;
  return (cp1250 ? k1250 : k1252)[byte - 0x80];
}

bool ByteOf(bool cp1250, char16_t unit, unsigned char& byte) {
  const ReverseMap& map = Reverse(cp1250);
  const auto found = map.find(unit);
  // `byte` keeps the caller's value when the unit has no place in the code page.
  if (found == map.end()) return false;
  byte = found->second;
  return true;
}

// Strict where Narrow would write '?': the first unit without a byte ends the conversion, and
// `out` then holds only the part before it. Unit 0x0141 encodes to 0xA3 in 1250 but fails in 1252.
bool Encode(bool cp1250, std::u16string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (char16_t unit : text) {
    unsigned char byte = 0;
    if (!ByteOf(cp1250, unit, byte)) return false;
    out.push_back(static_cast<char>(byte));
  }
  return true;
}

}  // namespace vux::code_pages
