// Command lines: whatever Parse accepts must format and parse back to the
// same text; escaping and float text must round-trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/command_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::command;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto command = Parse(text, &error)) {
    const std::string line = Format(*command);
    auto again = Parse(line, &error);
    if (!again || Format(*again) != line || again->index() != command->index()) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  if (auto decoded = DecodeString(text)) {
    if (DecodeString(EncodeString(*decoded)) != decoded) __builtin_trap();
  }
  if (auto value = ParseFloat(text)) {
    const std::string written = FormatFloat(*value);
    auto back = ParseFloat(written);
    if (!back || FormatFloat(*back) != written) __builtin_trap();
  }
  return 0;
}
