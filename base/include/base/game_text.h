#pragma once
// Pack and mod texts are data, never a format. FillIntegers fills a game text
// with exactly the integers a call supplies: each %d, %i or %u (with flags and
// a width) takes the next one, "%%" gives "%", and every other sequence, or a
// conversion past the supplied integers, is copied as written.
#include <cstddef>

namespace vux::game_text {

// Writes at most capacity - 1 units into `out` and terminates it (nothing
// when capacity is 0). A null text gives an empty output. Returns the units
// stored before the terminator.
std::size_t FillIntegers(char16_t* out, std::size_t capacity, const char16_t* text, const int* integers,
                         int count);

}  // namespace vux::game_text
