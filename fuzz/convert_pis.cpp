// Parameter-script scanner and parser: both roundings, the entry count, and
// the lookups over the parsed entries; every scan must stay inside the span.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/pis.h"

namespace {

// The parse written step by step from the public single steps, as a check
// of the parser's own (linear) scan.
std::vector<vux::pis::Entry> ReferenceParse(const char* data, int n) {
  using namespace vux::pis;
  std::vector<Entry> entries;
  int pos = 0;
  while (true) {
    pos += SkipSeparators(data + pos, n - pos);
    if (pos >= n || !HasKey(data + pos, n - pos)) return entries;
    const int key_pos = pos + SkipToKey(data + pos, n - pos);
    const int key_end = std::min(n, key_pos + FindKeyEnd(data + key_pos, n - key_pos));
    const int value_pos = key_end + SkipSeparators(data + key_end, n - key_end);
    const int value_end = std::min(n, value_pos + TokenLength(data + value_pos, n - value_pos));
    Entry entry = ValueEntry(data + value_pos, value_end - value_pos);
    entry.key = KeyText(data + key_pos, key_end - key_pos);
    entries.push_back(std::move(entry));
    pos = value_end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::pis;
  if (size > (1 << 16)) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  const int n = static_cast<int>(size);

  const std::vector<Entry> fused = ParseEntries(text, n, Rounding::kFused);
  const std::vector<Entry> separate = ParseEntries(text, n, Rounding::kSeparate);
  if (static_cast<int>(fused.size()) != CountEntries(text, n) || fused.size() != separate.size()) __builtin_trap();
  const std::vector<Entry> reference = ReferenceParse(text, n);
  if (reference.size() != fused.size()) __builtin_trap();
  for (std::size_t i = 0; i < fused.size(); ++i) {
    if (!Equal(fused[i], reference[i])) __builtin_trap();
    const Entry& a = fused[i];
    const Entry& b = separate[i];
    if (a.key != b.key || a.type != b.type || a.text != b.text || a.has_text != (a.type == kString) ||
        a.has_number != (a.type == kNumber)) {
      __builtin_trap();
    }
    std::string word;
    if (!Equal(a, a, &word) || !word.empty()) __builtin_trap();
  }

  // Lookups over flat views of the entries: the last entry of a key decides.
  std::vector<std::string> keys;
  keys.reserve(fused.size());
  std::vector<RawEntry> raw;
  raw.reserve(fused.size());
  for (const Entry& e : fused) {
    keys.push_back(e.key);
    raw.push_back(RawEntry{keys.back().c_str(), e.type, e.text.c_str(), &e.number});
  }
  for (std::size_t i = 0; i < raw.size() && i < 64; ++i) {
    const float* number = GetNumber(raw.data(), static_cast<int>(raw.size()), raw[i].key);
    const char* string = GetString(raw.data(), static_cast<int>(raw.size()), raw[i].key);
    if (number != nullptr && string != nullptr) __builtin_trap();
  }

  // The single steps on the whole text and on a NUL-terminated copy.
  QuotedLength(text, n);
  FindKeyEnd(text, n);
  TokenLength(text, n);
  SkipSeparators(text, n);
  HasKey(text, n);
  if (SkipToKey(text, n) > n) __builtin_trap();
  KeyText(text, n);
  ValueEntry(text, n);
  const std::string copy(text, size);
  ParseNumber(copy.c_str(), Rounding::kFused);
  ParseNumber(copy.c_str(), Rounding::kSeparate);
  return 0;
}
