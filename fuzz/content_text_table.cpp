// Fuzzes the quoted-pair text-table parser and lookups in the table it builds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // First byte: slot count (small ones force collisions and full tables);
  // second: entry limit. The rest is the UTF-16 text.
  const unsigned slot_count = data[0] % 64;
  const std::size_t max_entries = data[1];
  const bool polish = (data[1] & 1) != 0;
  data += 2;
  size -= 2;
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);

  const vux::text::Parsed parsed =
      vux::text::Parse(text.data(), static_cast<int>(text.size()), slot_count == 0 ? 1 : slot_count, max_entries);
  if (parsed.entries.size() > max_entries) __builtin_trap();

  // Half the entries as primary, half as fallback, then look every key up.
  const std::size_t half = parsed.entries.size() / 2;
  const std::vector<vux::text::Entry> primary(parsed.entries.begin(), parsed.entries.begin() + static_cast<long>(half));
  const std::vector<vux::text::Entry> fallback(parsed.entries.begin() + static_cast<long>(half), parsed.entries.end());
  const vux::text::Table table = vux::text::MakeTable("fuzz", slot_count, primary, fallback);
  const char16_t* missing = u"";
  for (const vux::text::Entry& e : parsed.entries) {
    const char16_t* value = table.Lookup(e.key.c_str(), missing);
    if (value == nullptr) __builtin_trap();
    (void)table.FindKey(e.key.c_str());
    (void)vux::text::HashKey(e.key.c_str());
  }
  (void)vux::text_load::EngineValue(text, polish);
  return 0;
}
