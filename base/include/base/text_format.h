#pragma once
// printf for UTF-16 text, after the Windows C runtime's wide printf: '%s' and
// '%c' take UTF-16 arguments, '%S' and '%C' byte arguments, 'l' is 32 bits,
// 'I64' 64 bits. '%n' consumes its pointer but never stores through it.
// Every formatter takes a capacity in units and never writes past it.
#include <cstdarg>

namespace vux::wide_format {

enum Flavor : int {
  kFlavorC = 0,          // exponents as the C library writes them (1.0e+00)
  kFlavorThreeDigit = 1  // exponents widened to three digits (1.0e+000)
};

// Bounded formatter. Returns the units produced when they fit (terminator
// excluded), -1 when the output was cut; capacity 0 stores nothing and gives
// 0 for an empty output, else -1. The buffer is always terminated when
// capacity > 0.
int Format(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments,
           Flavor flavor);

// The platform's text printing (three-digit exponents). Output is cut to
// capacity - 1 units and terminated; returns the units stored before the
// terminator (0 when capacity is 0).
int FormatUnbounded(char16_t* buffer, unsigned long capacity, const char16_t* format,
                    va_list arguments);
// The byte-string twin: '%s'/'%c' take bytes, 'ls'/'ws'/'S' and 'lc'/'wc'/'C'
// UTF-16; UTF-16 units are stored as their low byte. Same result rule.
int FormatUnboundedNarrow(char* buffer, unsigned long capacity, const char* format,
                          va_list arguments);

// Skips blanks and units 9..13, then converts the following units among
// "0123456789+-.eE" with strtod. `end` (when given) gets the text's start when
// nothing was converted, else the position behind the converted characters.
double ParseDouble(const char16_t* text, const char16_t** end);
// The same with "0123456789+-xXabcdefABCDEF" and strtol in `base`.
long ParseLong(const char16_t* text, const char16_t** end, int base);

}  // namespace vux::wide_format

namespace vux::text16 {

// wide_format::Format with kFlavorC.
int Format(char16_t* buffer, unsigned long capacity, const char16_t* format, ...);
int FormatV(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments);
double ParseDouble(const char16_t* text, char16_t** end);
long ParseLong(const char16_t* text, char16_t** end, int base);

}  // namespace vux::text16
