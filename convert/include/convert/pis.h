#pragma once
// Mirtavale's parameter scripts (".pis"): entries of the form 'key' value.
// The format reports nothing: malformed text yields fewer, shorter or odd
// entries. Spans are a pointer and an int length; a length of 0 or less is an
// empty text. Positions returned are relative to the span's start.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::pis {

// Value kinds.
inline constexpr std::int32_t kToken = 0;
inline constexpr std::int32_t kString = 1;
inline constexpr std::int32_t kNumber = 2;

struct Entry {
  std::string key;         // the bytes between the key's quotes
  std::int32_t type = kToken;
  bool has_text = false;   // type == kString
  std::string text;        // the quoted text of a String
  bool has_number = false; // type == kNumber
  float number = 0.0f;     // the value of a Number
};

// Flat view of an entry for lookups over plain arrays; the caller owns the pointers.
struct RawEntry {
  const char* key = nullptr;  // NUL-terminated, or null
  std::int32_t type = kToken;
  const char* text = nullptr;
  const float* number = nullptr;
};

// How the number parser rounds each digit step. vux-convert rounds each step
// once (fused multiply-add); the game program rounds the product and the sum
// separately. The two can differ in the last bit of the 64-bit result.
enum class Rounding { kFused, kSeparate };

int QuotedLength(const char* data, int length);
int FindKeyEnd(const char* data, int length);
int TokenLength(const char* data, int length);
int SkipSeparators(const char* data, int length);
bool HasKey(const char* data, int length);
int SkipToKey(const char* data, int length);
double ParseNumber(const char* text, Rounding rounding = Rounding::kFused);
int ClassifyValue(const char* data, int length);
int CountEntries(const char* data, int length);
std::string KeyText(const char* data, int length);
Entry ValueEntry(const char* data, int length, Rounding rounding = Rounding::kFused);
std::vector<Entry> ParseEntries(const char* data, int length, Rounding rounding = Rounding::kFused);

// The last entry whose key equals `key` without ASCII case decides: its number
// (GetNumber) or text (GetString) when it has that kind, else null.
const float* GetNumber(const RawEntry* entries, int count, const char* key);
const char* GetString(const RawEntry* entries, int count, const char* key);

// Whether the entries are equal; on a difference `difference` (when not null)
// receives "key", "type", "string" or "number". Numbers compare by bit pattern.
bool Equal(const Entry& a, const Entry& b, std::string* difference = nullptr);

}  // namespace vux::pis
