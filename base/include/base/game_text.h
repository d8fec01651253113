#pragma once
// Pack and mod texts are data, never a format. Fill fills a game text with
// exactly the values a call supplies: each %d, %i or %u (flags, width,
// precision) takes the next value when it is an integer, each %f, %e or %g
// (either case) when it is a real; "%%" gives "%", and every other sequence,
// a conversion past the supplied values or one of the other kind is copied
// as written.
#include <cstddef>

namespace vux::game_text {

struct Value {
  bool real = false;
  int integer = 0;
  double number = 0.0;
  static Value Integer(int v) { return {false, v, 0.0}; }
  static Value Real(double v) { return {true, 0, v}; }
};

// Writes at most capacity - 1 units into `out` and terminates it (nothing
// when capacity is 0). A null text gives an empty output. Returns the units
// stored before the terminator.
std::size_t Fill(char16_t* out, std::size_t capacity, const char16_t* text, const Value* values, int count);
// Fill with integers only.
std::size_t FillIntegers(char16_t* out, std::size_t capacity, const char16_t* text, const int* integers,
                         int count);

}  // namespace vux::game_text
