// The feedback vocabulary parser over arbitrary text: it either fills a
// vocabulary that keeps the format's rules or empties it with a message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "world/feedback_vocabulary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::feedback::Vocabulary v;
  std::string error;
  const bool ok = vux::feedback::ParseVocabulary(std::string_view(reinterpret_cast<const char*>(data), size), v, error);
  if (ok != error.empty()) __builtin_trap();
  if (!ok) {
    if (!v.commodity_keys.empty() || !v.message_types.empty() || !v.missing_staff.empty()) __builtin_trap();
    return 0;
  }
  if (v.commodity_keys.size() != 26) __builtin_trap();
  for (const auto& row : v.message_types) {
    if (row.word.empty() || row.type < 0) __builtin_trap();
  }
  for (const auto& row : v.missing_staff) {
    if (row.object_type < 6 || row.object_type > 12 || row.key.empty() || row.type < 0) __builtin_trap();
  }
  for (const auto& p : v.professions) {
    if (p.hire_type < 0 || p.hire_type > 5) __builtin_trap();
  }
  return 0;
}
