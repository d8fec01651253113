// printf for UTF-16 (and byte) text in the manner of the Windows C runtime's
// wide printf. Number texts come from snprintf; the engine pads them itself.
#include "base/text_format.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vux::wide_format {
namespace {

// Longest number text kept from snprintf (the rest is cut).
constexpr std::size_t kNumberBytes = 512;
// Precisions above this cannot change the kept number text (a double's exact
// expansion ends long before), but would make the C library build huge texts.
constexpr int kMaxNumberPrecision = 4096;

// Argument width named by the size prefixes. kNone stands for no prefix, and for integers kNone,
// k32 and kWide all read a plain int; for text the value helps choose between bytes and UTF-16
// units.
enum class Size { kNone, k8, k16, k32, k64, kWide };

// Wraps the list in a struct so the helpers can share it by reference. A bare va_list may be an
// array type that decays when passed, and then it would be unclear whether a read in one helper
// advances the list for the next.
struct Args {
  va_list list;
};

// Bounded output that keeps counting after the buffer is full. position is therefore the length
// the whole text would need, and at most capacity - 1 units are stored, so one slot stays free for
// the terminator that Produce writes.
template <typename Unit>
struct Sink {
  Unit* buffer;
  std::size_t capacity;
  std::size_t position = 0;

  // The test adds to position rather than subtracting from capacity, because capacity - 1 would
  // wrap around for a capacity of 0. With capacity 4, units at positions 0 to 2 are stored and
  // later ones are only counted.
  void Put(Unit unit) {
    if (position + 1 < capacity) buffer[position] = unit;
    ++position;
  }
  // Counts units that do not fit without looping over them, so a huge width
  // from a format text costs nothing.
  void Fill(Unit unit, std::size_t count) {
    while (count > 0 && position + 1 < capacity) {
      buffer[position++] = unit;
      --count;
    }
    // Adds what the loop did not store. With capacity 4 and position 1, a fill of 10 stores two
    // units, reaches position 3 and then adds the remaining 8, which gives 11.
    position += count;
  }
};

// Reads one format unit as an unsigned value for both widths. Without the detour through unsigned
// char, a byte from 0x80 up could be sign-extended into a huge number where char is signed.
template <typename F>
unsigned int At(const F* p) {
  if constexpr (sizeof(F) == 1) {
    return static_cast<unsigned char>(*p);
  } else {
    return static_cast<unsigned int>(*p);
  }
}

bool IsDigit(unsigned int c) { return c >= '0' && c <= '9'; }

// Appends a decimal digit and saturates at INT_MAX. The value is at most INT_MAX on entry, so the
// product fits long long, and an endless run of digits in a format stays at INT_MAX instead of
// overflowing.
int AddDigit(int value, unsigned int digit) {
  const long long next = static_cast<long long>(value) * 10 + (digit - '0');
  return next > INT_MAX ? INT_MAX : static_cast<int>(next);
}

// Inserts zeros behind the sign of the first exponent so that three digits follow.
void WidenExponent(std::string& text) {
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= text.size()) return;
  // The 'e' found may be a hexadecimal digit of an '%a' text such as "0x1.ep+0". No sign follows
  // it there, so the text stays unchanged.
  if (text[e + 1] != '+' && text[e + 1] != '-') return;
  const std::size_t after_sign = text.size() - (e + 2);
  // For "1e+05" two characters follow the sign, so one zero is inserted and the result is
  // "1e+005". An exponent that already has three digits, as in "1e+100", is left alone.
  if (after_sign > 2) return;
  text.insert(e + 2, 3 - after_sign, '0');
}

// Pads a finished number text to the width. Left alignment wins over zero padding, and a text at
// least as long as the width is written whole, never cut.
template <typename Unit>
void PutNumber(Sink<Unit>& sink, const std::string& text, long long width, bool left, bool zero) {
  const std::size_t length = text.size();
  // The comparison is done in signed long long before the subtraction, since width - length is
  // computed unsigned and would wrap for a width below the length.
  const std::size_t fill = width > static_cast<long long>(length) ? width - length : 0;
  auto put_bytes = [&sink](const std::string& bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) sink.Put(static_cast<Unit>(static_cast<unsigned char>(bytes[i])));
  };
  if (fill == 0) {
    put_bytes(text, 0, length);
  } else if (left) {
    put_bytes(text, 0, length);
    sink.Fill(Unit(' '), fill);
  } else if (zero) {
    // Zeros belong between the sign or "0x" and the digits. "-42" at width 6 has a prefix of 1 and
    // becomes "-00042"; "0x1f" at width 8 has a prefix of 2 and becomes "0x00001f".
    std::size_t prefix = 0;
    if (prefix < length && (text[prefix] == '+' || text[prefix] == '-' || text[prefix] == ' ')) ++prefix;
    if (prefix + 1 < length && text[prefix] == '0' && (text[prefix + 1] == 'x' || text[prefix + 1] == 'X')) {
      prefix += 2;
    }
    put_bytes(text, 0, prefix);
    sink.Fill(Unit('0'), fill);
    put_bytes(text, prefix, length);
  } else {
    sink.Fill(Unit(' '), fill);
    put_bytes(text, 0, length);
  }
}

// Runs snprintf with a single value. The precision is passed only when c_format contains ".*";
// otherwise snprintf would take it for the value.
std::string NumberText(const std::string& c_format, int precision, bool has_precision, auto value) {
  char text[kNumberBytes];
  const int written = has_precision ? std::snprintf(text, sizeof text, c_format.c_str(), precision, value)
                                    : std::snprintf(text, sizeof text, c_format.c_str(), value);
  if (written < 0) return {};
  // snprintf reports the length it wanted, not the length it stored, so the count is limited to
  // the 511 characters that can be in the buffer.
  return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(written), sizeof text - 1));
}

// A string argument of either width, cut to the precision.
template <typename Unit, typename C>
void PutString(Sink<Unit>& sink, const C* string, int precision, long long width, bool left) {
  static constexpr char kNull[] = "(null)";
  std::size_t length = 0;
  // Without a precision the limit is practically infinite. With one, the length scan stops at the
  // limit before reading the next unit, so a string that long needs no terminator.
  const std::size_t limit = precision >= 0 ? static_cast<std::size_t>(precision) : SIZE_MAX;
  auto unit_at = [&](std::size_t i) -> unsigned int {
    // A null pointer is printed as "(null)" and obeys precision and width like other text: a
    // precision of 3 leaves "(nu".
    if (!string) return static_cast<unsigned char>(kNull[i]);
    if constexpr (sizeof(C) == 1) {
      // Bytes are widened by value, with no code page or UTF-8 decoding: byte 0xE9 becomes unit
      // 0x00E9 in UTF-16 output.
      return static_cast<unsigned char>(string[i]);
    } else {
      return string[i];
    }
  };
  if (!string) {
    length = std::min<std::size_t>(sizeof kNull - 1, limit);
  } else {
    while (length < limit && unit_at(length) != 0) ++length;
  }
  const std::size_t fill = width > static_cast<long long>(length) ? width - length : 0;
  if (!left) sink.Fill(Unit(' '), fill);
  for (std::size_t i = 0; i < length; ++i) sink.Put(static_cast<Unit>(unit_at(i)));
  if (left) sink.Fill(Unit(' '), fill);
}

// Writes exactly one unit, even when the value is 0. Such a zero counts towards the length, so the
// text in the buffer can contain it before its terminator.
template <typename Unit>
void PutCharacter(Sink<Unit>& sink, unsigned int value, long long width, bool left) {
  const std::size_t fill = width > 1 ? static_cast<std::size_t>(width - 1) : 0;
  if (!left) sink.Fill(Unit(' '), fill);
  sink.Put(static_cast<Unit>(value));
  if (left) sink.Fill(Unit(' '), fill);
}

// One directive after its '%': flags, width, precision, size and conversion.
struct Directive {
  bool left = false;
  bool zero = false;
  std::string flags;  // of " #+", each once
  // Wider than int so that the negated value of a '*' argument of INT_MIN still fits.
  long long width = 0;
  int precision = -1;  // -1: none
  Size size = Size::kNone;
  unsigned int conversion = 0;  // 0: the format ended inside the directive
};

template <typename F>
void ReadFlags(const F*& p, Directive& directive) {
  for (;; ++p) {
    const unsigned int c = At(p);
    if (c == '-') {
      directive.left = true;
    } else if (c == '0') {
      // Zeros are taken as flags before the width is read, so in "%05d" the 0 ends up here and
      // ReadWidth sees only the 5.
      directive.zero = true;
    } else if (c == ' ' || c == '#' || c == '+') {
      // Repeats change nothing in C; keeping one of each bounds the text.
      if (directive.flags.find(static_cast<char>(c)) == std::string::npos) {
        directive.flags.push_back(static_cast<char>(c));
      }
    } else {
      return;
    }
  }
}

template <typename F>
void ReadWidth(const F*& p, Args& args, Directive& directive) {
  if (At(p) == '*') {
    // The width argument comes from the same list as the value and has to be taken before it.
    const int value = va_arg(args.list, int);
    if (value < 0) {
      directive.left = true;
      // A negative '*' width means left alignment with its absolute value. The cast comes before
      // the negation because -INT_MIN does not fit an int.
      directive.width = -static_cast<long long>(value);
    } else {
      directive.width = value;
    }
    ++p;
    return;
  }
  int digits = 0;
  while (IsDigit(At(p))) digits = AddDigit(digits, At(p++));
  directive.width = digits;
}

template <typename F>
void ReadPrecision(const F*& p, Args& args, Directive& directive) {
  if (At(p) != '.') return;
  ++p;
  if (At(p) == '*') {
    const int value = va_arg(args.list, int);
    // A negative '*' precision counts as none given, which differs from a precision of 0.
    directive.precision = value < 0 ? -1 : value;
    ++p;
    return;
  }
  // A '.' without digits means precision 0, so "%.f" prints no decimals.
  directive.precision = 0;
  while (IsDigit(At(p))) directive.precision = AddDigit(directive.precision, At(p++));
}

// Size prefixes of C and of the Windows runtime ("w", "I64", "I32").
template <typename F>
void ReadSize(const F*& p, Directive& directive) {
  // Prefixes are read in a loop, and a later one that sets the size replaces an earlier one.
  for (;;) {
    const unsigned int c = At(p);
    if (c == 'h' || c == 'l') {
      ++p;
      const bool doubled = At(p) == c;
      if (doubled) ++p;
      // A single 'l' means 32 bits, the size of long on Windows, so "%ld" reads an int from the
      // list even where the platform's own long has 64 bits.
      directive.size = c == 'h' ? (doubled ? Size::k8 : Size::k16) : (doubled ? Size::k64 : Size::k32);
    } else if (c == 'j') {
      ++p;
      directive.size = Size::k64;
    } else if (c == 'w') {
      ++p;
      directive.size = Size::kWide;
    } else if (c == 'I') {
      ++p;
      // The second unit is looked at only after the first has matched, so the read cannot go
      // beyond the terminator of the format.
      if (At(p) == '6' && At(p + 1) == '4') {
        p += 2;
        directive.size = Size::k64;
      } else if (At(p) == '3' && At(p + 1) == '2') {
        p += 2;
      }
    } else if (c == 'L' || c == 't' || c == 'z') {
      ++p;
    } else {
      return;
    }
  }
}

template <typename F>
Directive ReadDirective(const F*& p, Args& args) {
  // The order of these calls is also the order in which arguments leave the list: '*' width, '*'
  // precision, then the value in PutConversion.
  Directive directive;
  ReadFlags(p, directive);
  ReadWidth(p, args, directive);
  ReadPrecision(p, args, directive);
  // Has to follow ReadWidth, because a negative '*' width sets left as well. Left alignment
  // cancels zero padding.
  if (directive.left) directive.zero = false;
  ReadSize(p, directive);
  directive.conversion = At(p);
  // At the end of the format p stays on the terminator, so the conversion of 0 tells Run to stop
  // without reading further.
  if (directive.conversion != 0) ++p;
  return directive;
}

// Arguments smaller than int arrive promoted, so they are read as int and cut back afterwards.
// "%hhd" with 200 yields -56.
long long SignedArgument(Size size, Args& args) {
  switch (size) {
    case Size::k8: return static_cast<signed char>(va_arg(args.list, int));
    case Size::k16: return static_cast<short>(va_arg(args.list, int));
    case Size::k64: return va_arg(args.list, long long);
    default: return va_arg(args.list, int);
  }
}

// The unsigned counterpart: the cut drops the upper bits, so "%hx" with 0x12345 prints 2345.
unsigned long long UnsignedArgument(Size size, Args& args) {
  switch (size) {
    case Size::k8: return static_cast<unsigned char>(va_arg(args.list, unsigned int));
    case Size::k16: return static_cast<unsigned short>(va_arg(args.list, unsigned int));
    case Size::k64: return va_arg(args.list, unsigned long long);
    default: return va_arg(args.list, unsigned int);
  }
}

// Whether '%c'/'%s' (`lower` true) or '%C'/'%S' take bytes: the size picks
// the other width than the conversion's default, which the twin decides.
bool TakesBytes(const Directive& directive, bool lower, bool narrow) {
  // In the wide twin '%s' defaults to UTF-16 and '%S' to bytes; the byte twin swaps them. A prefix
  // overrides this: "%hs" takes bytes in both, "%ls" takes UTF-16 in both.
  const bool byte_default = lower == narrow;
  return byte_default ? !(directive.size == Size::k32 || directive.size == Size::kWide)
                      : (directive.size == Size::k8 || directive.size == Size::k16);
}

// A number through the C library's own conversion of `c_conversion`.
template <typename Unit>
void PutCNumber(Sink<Unit>& sink, const Directive& directive, const std::string& c_conversion, auto value,
                bool widen = false) {
  const bool has_precision = directive.precision >= 0;
  const int precision = directive.precision > kMaxNumberPrecision ? kMaxNumberPrecision : directive.precision;
  // The width is left out here so that PutNumber does all padding. "%+08.3f" becomes "%+0.*f"; 2.5
  // gives "+2.500", which is then padded to "+002.500".
  const std::string c_format =
      "%" + directive.flags + (directive.zero ? "0" : "") + (has_precision ? ".*" : "") + c_conversion;
  std::string text = NumberText(c_format, precision, has_precision, value);
  if (widen) WidenExponent(text);
  PutNumber(sink, text, directive.width, directive.left, directive.zero);
}

// Writes one conversion, taking its argument. `narrow` selects the byte
// twin's defaults ('%s' and '%c' take bytes); `widen` writes three-digit exponents.
template <typename Unit>
void PutConversion(Sink<Unit>& sink, const Directive& directive, Args& args, bool narrow, bool widen) {
  const char conversion = static_cast<char>(directive.conversion);
  switch (directive.conversion) {
    case 'd':
    case 'i':
      // SignedArgument has already widened the value to long long, so the C format needs "lld"
      // whatever prefix the directive had.
      PutCNumber(sink, directive, "lld", SignedArgument(directive.size, args));
      break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      PutCNumber(sink, directive, std::string("ll") + conversion, UnsignedArgument(directive.size, args));
      break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      // A float argument arrives as a double, so one read serves every floating conversion. Only
      // this branch passes widen on, as integers have no exponent.
      PutCNumber(sink, directive, std::string(1, conversion), va_arg(args.list, double), widen);
      break;
    case 'p': {
      const void* pointer = va_arg(args.list, void*);
      char text[kNumberBytes];
      // Pointers print as 16 upper-case hex digits without "0x": 0x1234 becomes
      // "0000000000001234". The directive's precision and the flags '#', '+' and blank have no
      // effect here.
      std::snprintf(text, sizeof text, "%0*llX", 16,
                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
      PutNumber(sink, text, directive.width, directive.left, directive.zero);
      break;
    }
    case 'c':
    case 'C': {
      const int value = va_arg(args.list, int);
      const unsigned int unit = TakesBytes(directive, conversion == 'c', narrow) ? static_cast<unsigned char>(value)
                                                                                  : static_cast<char16_t>(value);
      PutCharacter(sink, unit, directive.width, directive.left);
      break;
    }
    case 's':
    case 'S':
      if (TakesBytes(directive, conversion == 's', narrow)) {
        PutString(sink, va_arg(args.list, const char*), directive.precision, directive.width, directive.left);
      } else {
        PutString(sink, va_arg(args.list, const char16_t*), directive.precision, directive.width, directive.left);
      }
      break;
    case 'n':
      // The pointer is consumed but never written: format texts come from
      // packs, and a store through an argument would be theirs to aim.
      (void)va_arg(args.list, void*);
      break;
    // No argument is taken for an unknown letter, so the next directive reads the one that would
    // have been its own.
    default:
      break;  // unknown conversion: consumed, no text
  }
}

// Walks the format.
template <typename F, typename Unit>
void Run(Sink<Unit>& sink, const F* format, Args& args, bool narrow, bool widen) {
  const F* p = format;
  for (;;) {
    const unsigned int c = At(p);
    if (c == 0) return;
    ++p;
    if (c != '%') {
      sink.Put(static_cast<Unit>(c));
    } else if (At(p) == '%') {
      // Only a directly doubled '%' prints a percent sign. With something between, as in "%5%",
      // the second '%' is read as an unknown conversion and prints nothing.
      sink.Put(Unit('%'));
      ++p;
    } else {
      const Directive directive = ReadDirective(p, args);
      if (directive.conversion == 0) return;  // directive cut short by the end of the format
      PutConversion(sink, directive, args, narrow, widen);
    }
  }
}

// Shared core of the public functions. It returns the length of the full text and puts the length
// kept in the buffer into stored; the two differ when the text was cut.
template <typename F, typename Unit>
std::size_t Produce(Unit* buffer, unsigned long capacity, const F* format, va_list arguments, bool narrow,
                    bool widen, std::size_t* stored) {
  Sink<Unit> sink{buffer, capacity};
  Args args;
  // Works on a copy, so the caller's list is not advanced by the reads here.
  va_copy(args.list, arguments);
  Run(sink, format, args, narrow, widen);
  va_end(args.list);
  if (capacity > 0) {
    // The terminator goes behind the text, or into the last slot if the text was cut. "abcdef"
    // with capacity 4 leaves "abc", stores 3 and returns 6. With capacity 0 the buffer is not
    // touched.
    const std::size_t end = sink.position < capacity ? sink.position : capacity - 1;
    buffer[end] = Unit(0);
    *stored = end;
  } else {
    *stored = 0;
  }
  return sink.position;
}

bool IsSpace(char16_t unit) { return unit == ' ' || (unit >= 9 && unit <= 13); }

// Copies the units of `allowed` that follow the blanks into bytes for the C parser.
std::string CollectNumber(const char16_t* start, const char* allowed) {
  std::string bytes;
  // The test for 0 is needed because strchr also finds the terminator of allowed. The limit of
  // 0x80 keeps the cast from turning a unit such as U+0130 into '0'.
  for (const char16_t* p = start; *p != 0 && *p < 0x80 && std::strchr(allowed, static_cast<char>(*p)); ++p) {
    bytes.push_back(static_cast<char>(*p));
  }
  return bytes;
}

const char16_t* SkipSpace(const char16_t* text) {
  while (IsSpace(*text)) ++text;
  return text;
}

}  // namespace

// Returns the length without the terminator, or -1 if the text does not fit.
int Format(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments, Flavor flavor) {
  std::size_t stored = 0;
  const std::size_t produced = Produce(buffer, capacity, format, arguments, false, flavor == kFlavorThreeDigit,
                                       &stored);
  if (capacity == 0) return produced == 0 ? 0 : -1;
  // A text as long as the capacity already fails, since its terminator has no room: "abc" with
  // capacity 3 returns -1 and leaves "ab" terminated in the buffer.
  if (produced >= capacity || produced > static_cast<std::size_t>(INT_MAX)) return -1;
  return static_cast<int>(produced);
}

// Returns the number of units kept, so unlike Format it does not report a cut text. The capacity
// still bounds the writes, and exponents get three digits.
int FormatUnbounded(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments) {
  std::size_t stored = 0;
  Produce(buffer, capacity, format, arguments, false, true, &stored);
  return stored > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(stored);
}

// Byte twin of FormatUnbounded, in which '%s' and '%c' take bytes by default.
int FormatUnboundedNarrow(char* buffer, unsigned long capacity, const char* format, va_list arguments) {
  std::size_t stored = 0;
  Produce(buffer, capacity, format, arguments, true, true, &stored);
  return stored > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(stored);
}

double ParseDouble(const char16_t* text, const char16_t** end) {
  const char16_t* start = SkipSpace(text);
  const std::string bytes = CollectNumber(start, "0123456789+-.eE");
  char* stop = nullptr;
  const double value = std::strtod(bytes.c_str(), &stop);
  const std::size_t used = static_cast<std::size_t>(stop - bytes.c_str());
  // Each unit became one byte, so the byte count is also the distance in units. If nothing was
  // parsed, end goes back to the very beginning, before the blanks, as with strtod. For "1e+" only
  // the "1" is used.
  if (end) *end = used == 0 ? text : start + used;
  return value;
}

long ParseLong(const char16_t* text, const char16_t** end, int base) {
  const char16_t* start = SkipSpace(text);
  // The set is wider than a number needs; strtol decides where it really ends, so "12-3" is
  // collected whole and gives 12. Letters after 'f' are not collected, whatever the base.
  const std::string bytes = CollectNumber(start, "0123456789+-xXabcdefABCDEF");
  char* stop = nullptr;
  const long value = std::strtol(bytes.c_str(), &stop, base);
  // stop may still be null if the C library rejects the base without setting it; that counts as
  // nothing read.
  const std::size_t used = stop ? static_cast<std::size_t>(stop - bytes.c_str()) : 0;
  if (end) *end = used == 0 ? text : start + used;
  return value;
}

}  // namespace vux::wide_format

namespace vux::text16 {

int Format(char16_t* buffer, unsigned long capacity, const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int result = FormatV(buffer, capacity, format, arguments);
  va_end(arguments);
  return result;
}

int FormatV(char16_t* buffer, unsigned long capacity, const char16_t* format, va_list arguments) {
  // kFlavorC keeps exponents as the C library prints them, for example "1e+05".
  return vux::wide_format::Format(buffer, capacity, format, arguments, vux::wide_format::kFlavorC);
}

double ParseDouble(const char16_t* text, char16_t** end) {
  const char16_t* stop = nullptr;
  const double value = vux::wide_format::ParseDouble(text, end ? &stop : nullptr);
  // The pointer leads into the caller's own text. The cast only restores the signature style of
  // strtod, which takes const text and hands back a mutable end.
  if (end) *end = const_cast<char16_t*>(stop);
  return value;
}

long ParseLong(const char16_t* text, char16_t** end, int base) {
  const char16_t* stop = nullptr;
  const long value = vux::wide_format::ParseLong(text, end ? &stop : nullptr, base);
  if (end) *end = const_cast<char16_t*>(stop);
  return value;
}

}  // namespace vux::text16
