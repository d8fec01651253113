// Writing an old save body back as a slot file.
#include <cstring>

#include "convert/old_save_json.h"

namespace vux::convert {
namespace {

// Tests whether a record's tag, count, size and data pointer agree, so that Append can copy from
// it without checks of its own.
bool RecordIsSound(const SaveRecord& record) {
  // The unsigned cast turns a negative tag into a huge value, so one comparison covers both ends.
  // Counts with the top bit set are refused.
  if (static_cast<unsigned>(record.tag) > 13 || record.count & 0x80000000u) return false;
  // Append writes no count for these tags, so a count other than 1 would be lost in the output.
  if (!SaveTagCounted(record.tag) && record.count != 1) return false;
  // The product is taken in 64 bits; in 32 bits a large count could wrap and match a small size.
  if (record.size != static_cast<std::uint64_t>(record.count) * SaveTagWidth(record.tag)) return false;
  return record.size == 0 || record.data != nullptr;
}

// Layout is the tag byte, a little-endian count for counted tags only, then the payload. A count
// of 300 is written as 2C 01 00 00.
void Append(std::vector<std::uint8_t>& out, const SaveRecord& record) {
  out.push_back(static_cast<std::uint8_t>(record.tag));
  if (SaveTagCounted(record.tag)) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(record.count >> (8 * i)));
  }
  if (record.size != 0) out.insert(out.end(), record.data, record.data + record.size);
}

// The record only borrows the bytes of name, which is enough because Append copies them before
// returning.
void AppendClass(std::vector<std::uint8_t>& out, const std::string& name) {
  SaveRecord record;
  record.tag = SaveTag::kClass;
  record.count = static_cast<std::uint32_t>(name.size());
  record.data = reinterpret_cast<const std::uint8_t*>(name.data());
  record.size = name.size();
  Append(out, record);
}

// The value is raw bits, so callers pass a float as its bit pattern and a signed number through a
// cast.
void AppendPlain(std::vector<std::uint8_t>& out, SaveTag tag, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(tag));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// On a bad record the fields before it are already in out, so the caller has to drop the buffer.
bool AppendBlock(std::vector<std::uint8_t>& out, const OldBlock& block, std::string& error) {
  for (const OldField& field : block.fields) {
    if (!RecordIsSound(field.record)) {
      error = block.name + "." + std::string(field.label) + ": malformed record";
      return false;
    }
    Append(out, field.record);
  }
  return true;
}

}  // namespace

bool EncodeOldSave(const OldSaveBody& body, std::vector<std::uint8_t>& bytes, std::string& error) {
  // The result is cleared at the start and filled only at the very end, so a failure leaves it
  // empty rather than partial.
  bytes.clear();
  if (body.title.tag != SaveTag::kString || !RecordIsSound(body.title)) {
    error = "header.title: malformed record";
    return false;
  }
  std::vector<std::uint8_t> out;
  AppendClass(out, "Binary Serial Stream");
  AppendClass(out, "Mirtavale Save");
  AppendPlain(out, SaveTag::kFloat, 0x3FCCCCCDu);
  AppendPlain(out, SaveTag::kInt, body.saved_at);
  AppendPlain(out, SaveTag::kInt, static_cast<std::uint32_t>(body.scenario));
  AppendPlain(out, SaveTag::kInt, static_cast<std::uint32_t>(body.day));
  AppendPlain(out, SaveTag::kFloat, body.day_time);
  AppendPlain(out, SaveTag::kFloat, body.cash);
  AppendPlain(out, SaveTag::kInt, static_cast<std::uint32_t>(body.guests));
  Append(out, body.title);
  out.push_back(static_cast<std::uint8_t>(SaveTag::kBool));
  out.push_back(body.sandbox ? 1 : 0);
  for (const OldBlock& section : body.sections) {
    // These two sections get no class label in the stream; their fields follow the previous
    // section directly.
    if (section.name != "Weather" && section.name != "EventManager") AppendClass(out, "Class name : " + section.name);
    if (!AppendBlock(out, section, error)) return false;
    // The objects go right after the ObjectManager fields and before the next section, without
    // class labels of their own.
    if (section.name != "ObjectManager") continue;
    for (const OldBlock& object : body.objects) {
      if (!AppendBlock(out, object, error)) return false;
    }
  }
  // A slot the game could not read back is worse than none.
  if (!body.sections.empty()) {
    // Reading back catches a wrong order or a missing field, which the per-record checks can't
    // see. A body without sections skips this test.
    OldSaveBody check;
    std::string why;
    if (!ReadOldSaveBody(out, check, why)) {
      error = "the encoded slot does not read back: " + why;
      return false;
    }
  }
  bytes = std::move(out);
  return true;
}

}  // namespace vux::convert
