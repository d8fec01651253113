// SDL scancodes to the PC/AT set-1 key codes the game was written for.
#include <array>
#include <cstdint>

#include "platform/input.h"

namespace vux::platform {
namespace {

// A run of key codes for consecutive scancodes starting at first. codes only refers to its list,
// so a Range must not outlive the array in BuildTable.
struct Range {
  int first;
  std::initializer_list<std::uint8_t> codes;
};

std::array<std::uint8_t, 512> BuildTable() {
  std::array<std::uint8_t, 512> table{};
  const Range ranges[] = {
      {4, {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44}},
      {30, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {40, {28, 1, 14, 15, 57}},
      {45, {12, 13, 26, 27, 43, 43, 39, 40, 41, 51, 52, 53}},
      {57, {58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88}},
      {70, {183, 70, 197}},
      {73, {210, 199, 201, 211, 207, 209}},
      {79, {205, 203, 208, 200}},
      {83, {69, 181, 55, 74, 78, 156}},
      {89, {79, 80, 81, 75, 76, 77, 71, 72, 73, 82, 83}},
      {100, {86, 221}},
      {103, {89}},
      {104, {100, 101, 102}},
      {127, {160, 176, 174}},
      {133, {126}},
      {135, {115, 112, 125, 121, 123, 92}},
      {224, {29, 42, 56, 219, 157, 54, 184, 220}},
      {258, {223}},
      {267, {153, 144, 164}},
      {271, {162, 237}},
      {280, {229, 178, 234, 233, 232, 231, 230}},
  };
  // The run that starts at 4 puts 30 at index 4 and 48 at index 5; indices that no run covers keep
  // 0.
  for (const Range& range : ranges) {
    int scancode = range.first;
    for (std::uint8_t code : range.codes) table[scancode++] = code;
  }
  return table;
}

}  // namespace

// Returns 0 for scancodes without a code and for those outside 1 to 511, which keeps the index
// inside the table of 512. The table is built at the first valid or invalid call and then reused.
std::uint8_t SdlScancodeToKeyCode(int scancode) {
  static const std::array<std::uint8_t, 512> table = BuildTable();
  if (scancode < 1 || scancode > 511) return 0;
  return table[scancode];
}

}  // namespace vux::platform
