// Digest lines: whatever ParseSectionDigests accepts must format and parse
// back to the same set. The same bytes also go through the snapshot-text
// readers (section digests, world hash, first difference) as outside text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/section_digest.h"
#include "commands/world_snapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto set = vux::ParseSectionDigests(text, &error)) {
    auto again = vux::ParseSectionDigests(vux::FormatSectionDigests(*set), &error);
    if (!again || *again != *set) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  const vux::SectionDigests digests = vux::DigestSections(text);
  auto back = vux::ParseSectionDigests(vux::FormatSectionDigests(digests), &error);
  if (!back || *back != digests) __builtin_trap();
  (void)vux::SectionNames(vux::DiffSections(digests, vux::SectionDigests{}));
  (void)vux::WorldSnapshot::HashOf(text);
  (void)vux::WorldSnapshot::FirstDifference(text, text.substr(0, size / 2), "a", "b");
  return 0;
}
