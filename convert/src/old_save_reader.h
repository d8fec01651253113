#pragma once
// The body reader's steps shared by the section and the object layouts.
#include <charconv>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "convert/old_save_body.h"

namespace vux::convert::detail {

struct FieldEntry {
  std::string_view name;
  SaveTag tag;
  std::uint32_t count;  // 0: any count
};

// Composed labels, written into chunks of the body's storage that are never
// moved, so a label stays valid as long as the storage does.
class LabelStore {
 public:
  explicit LabelStore(std::deque<std::vector<std::uint8_t>>& storage) : storage_(storage) {}

  // The parts joined; numbers in decimal.
  template <typename... Parts>
  std::string_view Join(const Parts&... parts) {
    char* const start = Reserve((Bound(parts) + ...));
    char* end = start;
    (Put(end, parts), ...);
    const auto size = static_cast<std::size_t>(end - start);
    used_ += size;
    return {start, size};
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  static std::size_t Bound(std::string_view text) { return text.size(); }
  static std::size_t Bound(std::uint64_t) { return 20; }
  static void Put(char*& out, std::string_view text) {
    text.copy(out, text.size());
    out += text.size();
  }
  static void Put(char*& out, std::uint64_t number) { out = std::to_chars(out, out + 20, number).ptr; }

  // Room for `size` bytes at the end of the current chunk.
  char* Reserve(std::size_t size);

  std::deque<std::vector<std::uint8_t>>& storage_;
  std::vector<std::uint8_t>* chunk_ = nullptr;
  std::size_t used_ = 0;
};

// One read: the source plus the table-driven steps over it.
class BodyReader {
 public:
  BodyReader(RecordSource& source, std::deque<std::vector<std::uint8_t>>& storage)
      : source_(source), labels_(storage) {}

  RecordSource& source() { return source_; }
  LabelStore& labels() { return labels_; }

  // A field whose label is a string literal.
  template <std::size_t N>
  bool Field(OldBlock& block, const char (&label)[N], SaveTag tag, std::uint32_t count = 1, SaveRecord* out = nullptr) {
    return source_.ReadField(block, std::string_view(label, N - 1), tag, count, out);
  }
  bool Fields(OldBlock& block, std::string_view prefix, std::initializer_list<FieldEntry> table);
  // A list count record: bounded by what the input can still hold, with
  // `per_element` records (2 bytes at least each) per element. `label` is
  // static or in the label store.
  bool Count(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t per_element, std::uint32_t& count);
  bool Peek(const OldBlock& block, std::string_view label, std::initializer_list<SaveTag> tags) {
    return source_.PeekTags(block, label, tags.begin(), tags.size());
  }
  // "<prefix><name>[<i>].", kept in the label store.
  std::string_view Element(std::string_view prefix, std::string_view name, std::uint64_t i) {
    return labels_.Join(prefix, name, std::string_view("["), i, std::string_view("]."));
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
  LabelStore labels_;
};

// The class label of an object type 1 to 20; null for others.
const char* ObjectClassLabel(std::uint8_t type);

}  // namespace vux::convert::detail
