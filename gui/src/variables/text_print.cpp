#include "text_print.h"

#include <cstdarg>

namespace vux::gui_variable::detail {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// One conversion of a format: its spec (from '%' to the conversion letter)
// and the argument kind it reads.
struct Spec {
  int begin = 0;
  int end = 0;  // one past the conversion letter
  Arg::Kind kind = Arg::kInt;
};

// Reads the conversion starting at format[at] == '%'. False for anything the
// formatters never pass an argument for ('*' widths, 64-bit, %n, %p, byte
// texts) and for a format ending inside the spec.
bool ReadSpec(const char16_t* format, int at, Spec& spec) {
  int i = at + 1;
  while (format[i] == u'-' || format[i] == u'+' || format[i] == u' ' || format[i] == u'#' ||
         format[i] == u'0')
    ++i;
  // Widths and precisions beyond the output's size are refused: they would
  // only make the printer pad into a buffer that cannot hold the result.
  int number = 0;
  while (IsDigit(format[i]) && number <= kTextCapacity) number = number * 10 + (format[i++] - u'0');
  if (IsDigit(format[i]) || number > kTextCapacity) return false;
  if (format[i] == u'.') {
    ++i;
    number = 0;
    while (IsDigit(format[i]) && number <= kTextCapacity)
      number = number * 10 + (format[i++] - u'0');
    if (IsDigit(format[i]) || number > kTextCapacity) return false;
  }
  bool long_or_short = false;
  if (format[i] == u'l' || format[i] == u'h' || format[i] == u'w') {
    if (format[i] == u'h' && format[i + 1] == u's') return false;  // byte text
    long_or_short = true;
    ++i;
  }
  const char16_t c = format[i];
  switch (c) {
    case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'c':
      spec.kind = Arg::kInt;
      break;
    case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
      spec.kind = Arg::kDouble;
      break;
    case u's':
      spec.kind = Arg::kText;
      break;
    default:
      return false;
  }
  (void)long_or_short;
  spec.begin = at;
  spec.end = i + 1;
  return true;
}

int CallPrinter(PrintFunction printer, char16_t* out, unsigned long capacity,
                const char16_t* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int n = printer(out, capacity, format, arguments);
  va_end(arguments);
  return n;
}

class Writer {
 public:
  Writer(char16_t* out, int capacity) : out_(out), capacity_(capacity) { out_[0] = 0; }
  void Put(char16_t c) {
    if (used_ + 1 < capacity_) {
      out_[used_++] = c;
      out_[used_] = 0;
    }
  }
  char16_t* Tail() { return out_ + used_; }
  int Room() const { return capacity_ - used_; }
  void Advance() {
    while (used_ + 1 < capacity_ && out_[used_]) ++used_;
    out_[used_] = 0;
  }

 private:
  char16_t* out_;
  int capacity_;
  int used_ = 0;
};

bool Matches(const char16_t* format, std::initializer_list<Arg> args) {
  auto arg = args.begin();
  for (int i = 0; format[i]; ++i) {
    if (format[i] != u'%') continue;
    if (format[i + 1] == u'%') {
      ++i;
      continue;
    }
    Spec spec;
    if (!ReadSpec(format, i, spec) || arg == args.end() || arg->kind != spec.kind) return false;
    ++arg;
    i = spec.end - 1;
  }
  return arg == args.end();
}

}  // namespace

void CopyText(char16_t* out, int capacity, const char16_t* text) {
  if (capacity <= 0) return;
  int n = 0;
  if (text)
    for (; n + 1 < capacity && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

bool PrintChecked(PrintFunction printer, char16_t* out, int capacity, const char16_t* format,
                  std::initializer_list<Arg> args) {
  if (capacity <= 0) return false;
  if (!format) format = u"";
  if (!Matches(format, args)) {
    CopyText(out, capacity, format);
    return false;
  }
  // One printer call per conversion, with its one argument of the checked kind.
  Writer writer(out, capacity);
  auto arg = args.begin();
  char16_t spec_text[64];
  for (int i = 0; format[i]; ++i) {
    if (format[i] != u'%') {
      writer.Put(format[i]);
      continue;
    }
    if (format[i + 1] == u'%') {
      writer.Put(u'%');
      ++i;
      continue;
    }
    Spec spec;
    ReadSpec(format, i, spec);
    const int spec_length = spec.end - spec.begin;
    if (spec_length >= static_cast<int>(sizeof spec_text / sizeof spec_text[0])) {
      // A width or precision of this length is no number a text needs.
      CopyText(out, capacity, format);
      return false;
    }
    for (int k = 0; k < spec_length; ++k) spec_text[k] = format[spec.begin + k];
    spec_text[spec_length] = 0;
    const auto room = static_cast<unsigned long>(writer.Room());
    switch (arg->kind) {
      case Arg::kInt: CallPrinter(printer, writer.Tail(), room, spec_text, arg->i); break;
      case Arg::kDouble: CallPrinter(printer, writer.Tail(), room, spec_text, arg->d); break;
      case Arg::kText:
        CallPrinter(printer, writer.Tail(), room, spec_text, arg->s ? arg->s : u"");
        break;
    }
    writer.Advance();
    ++arg;
    i = spec.end - 1;
  }
  return true;
}

}  // namespace vux::gui_variable::detail
