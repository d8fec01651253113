#pragma once
// Mirtavale's old save slots ("save<n>.dat"): a flat stream of tagged
// little-endian records without framing, index or checksum. A record is a tag
// byte (0 to 13), for the counted tags (class, string, int[], wstring, byte[],
// float[]) a signed 32-bit element count, then count x width payload bytes;
// the plain tags carry exactly one element and no count.
//
// Nothing here copies payloads: records point into the caller's bytes, which
// must outlive every record, header or body read from them. Every failure is
// "offset <n>: <message>" with the offset of the record's tag byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace vux::convert {

enum class SaveTag : std::uint8_t {
  kClass = 0,
  kString = 1,
  kBool = 2,
  kFloat = 3,
  kInt = 4,
  kShort = 5,
  kUint = 6,
  kIntArray = 7,
  kWString = 8,
  kByte = 9,
  kByteArray = 10,
  kFloatArray = 11,
  kDword = 12,
  kWord = 13,
};

// "class", "string", "bool", "float", "int", "short", "uint", "int[]",
// "wstring", "byte", "byte[]", "float[]", "dword", "word"; "unrecognized"
// above 13.
const char* SaveTagName(SaveTag tag);
// Bytes per element: 1, 2 or 4; 4 for a tag above 13.
std::uint32_t SaveTagWidth(SaveTag tag);
// Class, string, int[], wstring, byte[] and float[] carry a count.
bool SaveTagCounted(SaveTag tag);

// One record as read. A default record is all zero.
struct SaveRecord {
  std::uint64_t offset = 0;           // of the tag byte in the input
  SaveTag tag = SaveTag::kClass;
  std::uint32_t count = 0;            // elements (1 for plain tags)
  const std::uint8_t* data = nullptr; // first payload byte
  std::uint64_t size = 0;             // payload bytes, count x width

  // Element `index` little-endian and zero-extended; 0 past the elements.
  std::uint32_t Bits(std::size_t index) const;
  // The payload bytes (empty when size is 0).
  std::span<const std::uint8_t> Text() const;
  // Text() less a leading "Class name : " (when more follows it or it is all).
  std::span<const std::uint8_t> ClassName() const;
};

// A cursor over bytes the caller holds.
struct SaveStream {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;  // of the next record

  // True with the next record; false at the end of the input (error empty)
  // or on a malformed record (error set, position unchanged, record default):
  // "unrecognized record tag <n>", "truncated record count",
  // "negative record count", "truncated record payload".
  bool Next(SaveRecord& record, std::string& error);
};

// The slot header: the two stream class records, version 1.6, then these
// values, then the "World" class record that opens the body.
struct OldSaveHeader {
  std::uint32_t saved_at = 0;
  std::int32_t scenario = 0;  // never negative
  std::int32_t day = 0;
  std::uint32_t day_time = 0;  // float bits
  std::uint32_t cash = 0;      // float bits
  std::int32_t guests = 0;     // never negative
  SaveRecord title;            // the whole title record
  bool sandbox = false;
  std::uint64_t world_offset = 0;  // of the "World" class record
};

// Reads the twelve header records from the stream's position; on success the
// stream stands behind the "World" class record. On failure `header` is
// cleared and `error` holds, besides Next's messages, "missing <name>",
// "<name>: expected <tag>", "expected class <name>",
// "unsupported save version (expected 1.6)", "negative scenario" or
// "negative guest count".
bool ReadOldSaveHeader(SaveStream& stream, OldSaveHeader& header, std::string& error);

// A text report of a whole slot file: the header values and the body's record
// counts per tag. Fails with the header's or the stream's error (the report
// is then empty).
bool DescribeOldSave(std::span<const std::uint8_t> input, std::string& report, std::string& error);

}  // namespace vux::convert
