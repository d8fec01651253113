#pragma once
// Printing into a variable's output: our own formats and pack texts alike get
// exactly the arguments listed. A format whose conversions do not match them
// (count and kind) is shown as it stands, so a pack text never reads an
// argument that was not passed.
#include <cstdint>
#include <initializer_list>

#include "gui/gui_variable.h"

namespace vux::gui_variable::detail {

struct Arg {
  enum Kind { kInt, kDouble, kText } kind;
  int32_t i = 0;
  double d = 0.0;
  const char16_t* s = nullptr;
  Arg(int32_t v) : kind(kInt), i(v) {}  // NOLINT: implicit by design
  Arg(double v) : kind(kDouble), d(v) {}  // NOLINT
  Arg(const char16_t* v) : kind(kText), s(v) {}  // NOLINT
};

// Formats `format` with `args` into `out` (capacity `capacity`, always
// terminated). Returns false when the conversions did not match and the
// format was copied as it stands.
bool PrintChecked(PrintFunction printer, char16_t* out, int capacity, const char16_t* format,
                  std::initializer_list<Arg> args);

// Copies at most capacity - 1 units and terminates.
void CopyText(char16_t* out, int capacity, const char16_t* text);

}  // namespace vux::gui_variable::detail
