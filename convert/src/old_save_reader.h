#pragma once
// The body reader's steps shared by the section and the object layouts.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "convert/old_save_body.h"

namespace vux::convert::detail {

struct FieldEntry {
  const char* name;
  SaveTag tag;
  std::uint32_t count;  // 0: any count
};

// One read: the source plus the table-driven steps over it.
class BodyReader {
 public:
  explicit BodyReader(RecordSource& source) : source_(source) {}

  RecordSource& source() { return source_; }

  bool Field(OldBlock& block, std::string label, SaveTag tag, std::uint32_t count = 1, SaveRecord* out = nullptr) {
    return source_.ReadField(block, std::move(label), tag, count, out);
  }
  bool Fields(OldBlock& block, std::string_view prefix, std::initializer_list<FieldEntry> table);
  // A list count record: bounded by what the input can still hold, with
  // `per_element` records (2 bytes at least each) per element.
  bool Count(OldBlock& block, const std::string& label, SaveTag tag, std::uint32_t per_element, std::uint32_t& count);
  bool Peek(const OldBlock& block, std::string_view label, std::initializer_list<SaveTag> tags) {
    return source_.PeekTags(block, label, tags.begin(), tags.size());
  }

  // Layers shared by the object layouts.
  bool SpriteState(OldBlock& block, std::string_view prefix);
  bool BaseLayer(OldBlock& block);
  bool StaticLayer(OldBlock& block);
  bool MovingLayer(OldBlock& block);
  bool StaffLayer(OldBlock& block);
  bool AttachedSprite(OldBlock& block, std::string_view control);
  // The fields of an object of `type` after "Object type" and "Object Name".
  bool ObjectLayout(OldBlock& block, std::uint8_t type);

 private:
  bool Route(OldBlock& block);
  bool Building(OldBlock& block);
  bool BuildingEvents(OldBlock& block);
  bool BuildingQueue(OldBlock& block);
  bool Guest(OldBlock& block);
  bool Vehicle(OldBlock& block);
  bool Furniture(OldBlock& block);
  bool Performer(OldBlock& block, std::uint8_t type);

  RecordSource& source_;
};

// "<prefix><name>[<i>]."
std::string ElementPrefix(std::string_view prefix, std::string_view name, std::uint64_t i);
// The class label of an object type 1 to 20; null for others.
const char* ObjectClassLabel(std::uint8_t type);

}  // namespace vux::convert::detail
