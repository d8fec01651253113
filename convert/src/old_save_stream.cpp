/*
 * Walks an old save as a flat run of tagged records and turns it into header fields and a text
 * report. SaveStream::Next decodes one record and moves the position; ExpectRecord and ExpectClass
 * add a check of tag or class name, and ReadOldSaveHeader chains them in the fixed order of the
 * file. DescribeOldSave reads the header first, then counts what remains. Next returns false both
 * at the end and on a bad record, and only an empty error string marks the end. Records point into
 * the input, so the bytes must outlive them.
 */
#include "convert/old_save_stream.h"

#include <array>
#include <cstring>
#include <string_view>

#include "append_format.h"

namespace vux::convert {
namespace {

constexpr std::string_view kClassPrefix = "Class name : ";
constexpr int kTagCount = 14;

struct TagInfo {
  const char* name;
  std::uint32_t width;
  // When set, a four-byte count precedes the payload; otherwise the record holds exactly one
  // value.
  bool counted;
};

// The tag byte in the file is the index into this table, so the order is part of the format.
// Widths must stay 1, 2 or 4: Next divides by them, and Bits reads four bytes for anything but 1
// and 2.
constexpr std::array<TagInfo, kTagCount> kTags = {{
    {"class", 1, true},   {"string", 1, true}, {"bool", 1, false},   {"float", 4, false}, {"int", 4, false},
    {"short", 2, false},  {"uint", 4, false},  {"int[]", 4, true},   {"wstring", 2, true}, {"byte", 1, false},
    {"byte[]", 1, true},  {"float[]", 4, true}, {"dword", 4, false}, {"word", 2, false},
}};

bool StreamError(std::uint64_t offset, std::string_view message, std::string& error) {
  error = "offset " + std::to_string(offset) + ": ";
  error += message;
  return false;
}

// A record with the wrong tag has already been consumed when this fails, so the caller cannot
// retry it under another tag.
bool ExpectRecord(SaveStream& stream, SaveTag tag, std::string_view name, SaveRecord& record, std::string& error) {
  if (!stream.Next(record, error)) {
    if (!error.empty()) return false;
    return StreamError(stream.position, "missing " + std::string(name), error);
  }
  if (record.tag == tag) return true;
  return StreamError(record.offset, std::string(name) + ": expected " + SaveTagName(tag), error);
}

bool ExpectClass(SaveStream& stream, std::string_view name, SaveRecord& record, std::string& error) {
  if (!ExpectRecord(stream, SaveTag::kClass, name, record, error)) return false;
  const auto class_name = record.ClassName();
  if (class_name.size() == name.size() &&
      (name.empty() || std::memcmp(class_name.data(), name.data(), name.size()) == 0)) {
    return true;
  }
  return StreamError(record.offset, "expected class " + std::string(name), error);
}

}  // namespace

const char* SaveTagName(SaveTag tag) {
  const auto index = static_cast<unsigned>(tag);
  return index < kTagCount ? kTags[index].name : "unrecognized";
}

std::uint32_t SaveTagWidth(SaveTag tag) {
  const auto index = static_cast<unsigned>(tag);
  // The fallback of 4 keeps the width nonzero for a tag outside the table.
  return index < kTagCount ? kTags[index].width : 4;
}

bool SaveTagCounted(SaveTag tag) {
  const auto index = static_cast<unsigned>(tag);
  return index < kTagCount && kTags[index].counted;
}

// Assembles the value byte by byte, low byte first, whatever the host's byte order. An index out
// of range gives 0, which looks like a stored zero. Narrow values are not sign-extended: a short
// of FF FF reads as 65535.
std::uint32_t SaveRecord::Bits(std::size_t index) const {
  const std::uint32_t width = SaveTagWidth(tag);
  // index < count < 2^32, so the product cannot overflow.
  if (index >= count || size < (static_cast<std::uint64_t>(index) + 1) * width || data == nullptr) return 0;
  const std::uint8_t* p = data + index * width;
  switch (width) {
    case 1:
      return p[0];
    case 2:
      return p[0] | static_cast<std::uint32_t>(p[1]) << 8;
    default:
      return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
             static_cast<std::uint32_t>(p[3]) << 24;
  }
}

std::span<const std::uint8_t> SaveRecord::Text() const {
  if (size == 0 || data == nullptr) return {};
  return {data, static_cast<std::size_t>(size)};
}

// The size test demands at least the prefix's 13 bytes before memcmp reads them. Text equal to the
// prefix gives an empty name, and text without it comes back whole.
std::span<const std::uint8_t> SaveRecord::ClassName() const {
  const auto text = Text();
  if (text.size() > kClassPrefix.size() - 1 &&
      std::memcmp(text.data(), kClassPrefix.data(), kClassPrefix.size()) == 0) {
    return text.subspan(kClassPrefix.size());
  }
  return text;
}

// The position moves only on success, so after an error it still marks the tag byte of the bad
// record.
bool SaveStream::Next(SaveRecord& record, std::string& error) {
  error.clear();
  record = SaveRecord{};
  if (position >= size) return false;
  const std::uint8_t tag_byte = data[position];
  if (tag_byte >= kTagCount) return StreamError(position, "unrecognized record tag " + std::to_string(tag_byte), error);
  const auto tag = static_cast<SaveTag>(tag_byte);
  const std::uint32_t width = SaveTagWidth(tag);
  std::uint64_t start = position + 1;
  std::uint32_t count = 1;
  if (SaveTagCounted(tag)) {
    if (size - start < 4) return StreamError(position, "truncated record count", error);
    const std::uint8_t* p = data + start;
    count = p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    if (count & 0x80000000u) return StreamError(position, "negative record count", error);
    start += 4;
  }
  // Dividing the remaining bytes avoids a product that could overflow. With 10 bytes left and
  // width 4 there is room for 2 values, so a count of 3 fails; a count of 0 passes with an empty
  // payload.
  if ((size - start) / width < count) return StreamError(position, "truncated record payload", error);
  record.offset = position;
  record.tag = tag;
  record.count = count;
  record.data = data + start;
  record.size = static_cast<std::uint64_t>(count) * width;
  position = start + record.size;
  return true;
}

bool ReadOldSaveHeader(SaveStream& stream, OldSaveHeader& header, std::string& error) {
  header = OldSaveHeader{};
  // Filled step by step and copied out at the end, so a failed read leaves the caller's header at
  // its defaults.
  OldSaveHeader local;
  SaveRecord record;
  if (!ExpectClass(stream, "Binary Serial Stream", record, error)) return false;
  if (!ExpectClass(stream, "Mirtavale Save", record, error)) return false;
  if (!ExpectRecord(stream, SaveTag::kFloat, "version", record, error)) return false;
  // Compares the bit pattern of the float nearest to 1.6; a comparison with the double 1.6 would
  // fail through rounding.
  if (record.Bits(0) != 0x3FCCCCCDu) return StreamError(record.offset, "unsupported save version (expected 1.6)", error);
  if (!ExpectRecord(stream, SaveTag::kInt, "saved_at", record, error)) return false;
  local.saved_at = record.Bits(0);
  if (!ExpectRecord(stream, SaveTag::kInt, "scenario", record, error)) return false;
  local.scenario = static_cast<std::int32_t>(record.Bits(0));
  if (local.scenario < 0) return StreamError(record.offset, "negative scenario", error);
  if (!ExpectRecord(stream, SaveTag::kInt, "day", record, error)) return false;
  local.day = static_cast<std::int32_t>(record.Bits(0));
  if (!ExpectRecord(stream, SaveTag::kFloat, "day_time", record, error)) return false;
  local.day_time = record.Bits(0);
  if (!ExpectRecord(stream, SaveTag::kFloat, "cash", record, error)) return false;
  local.cash = record.Bits(0);
  if (!ExpectRecord(stream, SaveTag::kInt, "guests", record, error)) return false;
  local.guests = static_cast<std::int32_t>(record.Bits(0));
  if (local.guests < 0) return StreamError(record.offset, "negative guest count", error);
  if (!ExpectRecord(stream, SaveTag::kString, "title", local.title, error)) return false;
  if (!ExpectRecord(stream, SaveTag::kBool, "sandbox", record, error)) return false;
  local.sandbox = record.Bits(0) != 0;
  if (!ExpectClass(stream, "World", record, error)) return false;
  // Offset of the World record's tag byte; the stream itself now stands just behind that record.
  local.world_offset = record.offset;
  header = local;
  return true;
}

namespace {

// Escapes the backslash as well, so a literal "\x0a" in a title stays distinct from a line feed.
// Bytes above 0x7E are escaped singly, whatever the encoding.
std::string EscapeTitle(std::span<const std::uint8_t> title) {
  std::string out;
  for (const std::uint8_t byte : title) {
    if (byte == '\\' || byte < 0x20 || byte > 0x7E) {
      detail::AppendFormat(out, "\\x%02x", byte);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

float FloatOf(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

bool DescribeOldSave(std::span<const std::uint8_t> input, std::string& report, std::string& error) {
  report.clear();
  SaveStream stream{input.data(), input.size(), 0};
  OldSaveHeader header;
  if (!ReadOldSaveHeader(stream, header, error)) return false;
  std::array<std::size_t, kTagCount> per_tag{};
  std::size_t total = 0;
  SaveRecord record;
  while (stream.Next(record, error)) {
    ++total;
    // The index stays in bounds because Next rejects tag bytes of kTagCount or more.
    ++per_tag[static_cast<unsigned>(record.tag)];
  }
  // The loop also ends on a damaged record; this check keeps a partial count from being reported
  // as complete.
  if (!error.empty()) return false;
  per_tag[0] += 1;  // the "World" class record belongs to the body
  std::string out;
  out += "version   1.6\n";
  detail::AppendFormat(out, "saved_at  %u\n", header.saved_at);
  detail::AppendFormat(out, "scenario  %d\n", header.scenario);
  detail::AppendFormat(out, "day       %d\n", header.day);
  detail::AppendFormat(out, "day_time  %.9g (0x%08x)\n", static_cast<double>(FloatOf(header.day_time)), header.day_time);
  detail::AppendFormat(out, "cash      %.9g (0x%08x)\n", static_cast<double>(FloatOf(header.cash)), header.cash);
  detail::AppendFormat(out, "guests    %d\n", header.guests);
  out += "title     \"" + EscapeTitle(header.title.Text()) + "\"\n";
  detail::AppendFormat(out, "sandbox   %s\n", header.sandbox ? "yes" : "no");
  detail::AppendFormat(out, "world at  %zu, %zu body records, %zu bytes\n", static_cast<std::size_t>(header.world_offset),
                       total + 1, input.size());
  for (int tag = 0; tag < kTagCount; ++tag) {
    if (per_tag[tag] != 0) detail::AppendFormat(out, "  %-8s %zu\n", kTags[tag].name, per_tag[tag]);
  }
  report = std::move(out);
  return true;
}

}  // namespace vux::convert
