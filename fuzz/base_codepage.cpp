// Fuzzes the code-page and Unicode decoders and checks their round trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // UTF-8 in: the result re-encodes to valid UTF-8 that decodes to itself.
  const std::u16string wide = vux::code_page::Utf8ToUtf16(bytes);
  if (wide.size() > bytes.size()) std::abort();  // never more units than bytes
  const std::string utf8 = vux::code_page::Utf16ToUtf8(wide);
  if (vux::code_page::Utf8ToUtf16(utf8) != wide) std::abort();

  // UTF-16 in: unpaired surrogates become U+FFFD, everything else survives.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  const std::u16string back = vux::code_page::Utf8ToUtf16(vux::code_page::Utf16ToUtf8(units));
  if (back.size() != units.size()) std::abort();
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (back[i] != units[i] && back[i] != 0xFFFD) std::abort();
  }

  // Lenient 1252: every byte widens and narrows back.
  const std::u16string lenient = vux::code_page::Widen(bytes);
  if (vux::code_page::Narrow(lenient) != bytes) std::abort();

  // Buffer forms with a capacity from the input never write past it.
  if (size > 0) {
    const std::size_t capacity = data[0] % 16;
    std::string text(bytes.substr(1));
    std::vector<char16_t> out(capacity + 1, u'#');
    vux::code_page::Widen(text.c_str(), out.data(), capacity);
    if (out[capacity] != u'#') std::abort();
    std::u16string text16 = lenient.substr(1);
    std::vector<char> narrow(capacity + 1, '#');
    vux::code_page::Narrow(text16.c_str(), narrow.data(), capacity);
    if (narrow[capacity] != '#') std::abort();
  }

  // Strict code pages: the encoded bytes decode to the same units.
  for (bool cp1250 : {false, true}) {
    std::u16string decoded;
    for (unsigned char b : bytes) {
      const unsigned point = vux::code_pages::CodePoint(cp1250, b);
      decoded.push_back(static_cast<char16_t>(point == 0xFFFD ? b : point));
    }
    std::string encoded;
    if (!vux::code_pages::Encode(cp1250, decoded, encoded) || encoded != bytes) std::abort();
    (void)vux::code_pages::Encode(cp1250, units, encoded);
  }
  return 0;
}
