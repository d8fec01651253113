#pragma once
// 8-bit code pages and Unicode conversions.
//  vux::code_page:  the everyday lenient Windows-1252 conversion plus UTF-8/UTF-16.
//  vux::code_pages: strict table-driven Windows-1250 / Windows-1252.
#include <string>
#include <string_view>

namespace vux::code_page {

// Lenient Windows-1252: the five undefined bytes keep their own value.
char16_t WidenByte(unsigned char byte);
// '?' for a unit without a byte; `ok` (when given) tells whether it was exact.
char NarrowUnit(char16_t unit, bool* ok = nullptr);

// NUL-terminated text into a buffer of `capacity` units, terminator included.
// Returns the units written with the terminator, or 0 when the text was cut
// (the buffer's last unit is then 0). Capacity 0 writes nothing.
unsigned long Widen(const char* text, char16_t* buffer, unsigned long capacity);
unsigned long Narrow(const char16_t* text, char* buffer, unsigned long capacity);

// One unit per byte / one byte per unit, by the rules above.
std::u16string Widen(std::string_view text);
std::string Narrow(std::u16string_view text);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Every byte of an invalid, overlong, surrogate or out-of-range sequence
// becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace vux::code_page

namespace vux::code_pages {

// `cp1250`: true selects Windows-1250, false Windows-1252.
// The byte's code point; U+FFFD for bytes the code page leaves undefined.
// `byte` must be below 256.
unsigned int CodePoint(bool cp1250, unsigned int byte);
// The byte of a UTF-16 unit; false when the code page has none.
bool ByteOf(bool cp1250, char16_t unit, unsigned char& byte);
// Clears `out` and encodes unit by unit; false at the first unit without a
// byte (the bytes before it stay in `out`).
bool Encode(bool cp1250, std::u16string_view text, std::string& out);

}  // namespace vux::code_pages
