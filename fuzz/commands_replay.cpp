// Replay files: any text either fails with a numbered message or reads to a
// recording whose written text reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::command;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto recording = ReadReplay(text, &error);
  if (!recording) {
    if (error.rfind("line ", 0) != 0) __builtin_trap();
    return 0;
  }
  const std::string written = WriteReplay(*recording);
  auto again = ReadReplay(written, &error);
  if (!again || WriteReplay(*again) != written) __builtin_trap();
  ReplayCursor cursor(*again);
  for (const auto& c : again->checkpoints) {
    if (cursor.ExpectedCheckpoint(c.tick) != &c) __builtin_trap();
    cursor.Due(c.tick);
  }
  (void)ParseStartScenario(recording->name);
  return 0;
}
