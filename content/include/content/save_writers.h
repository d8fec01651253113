#pragma once
// The writers that the save's field tables drive: ObjectWriter fills one
// object record of the "objects" array, SectionWriter one section of the
// document ("World", "FerryManager", ...). Both build an insertion-ordered
// JSON value member by member in the order the table names them (a member
// written twice keeps its first place and takes the last value), and keep
// the first error of the record or section, going on with the rest:
//  - a flag byte above 1: "<context>.<key>: bool value <n>" (written true);
//  - a catalog index without a key: "<context>.<key>: no catalog <table>
//    entry <index>" (written "");
// where the context is "<kind> <id>" for an object record and the section
// name for a section. Writers never change the record they walk.
//
// Forms: floats as the shortest decimal that reads back to the same float,
// NaN and the infinities as "f32:%08x"; integers signed, or the name of the
// key's named state set (content/save_states.h) when the value has one;
// unsigned members as their 32 bits, or the state name; texts as UTF-8, 8-bit
// names through the context's decode_text.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/save_contexts.h"
#include "content/save_fields.h"

namespace vux::world_save {

class RecordWriter : public FieldVisitor {
 public:
  bool Reading() const override { return false; }

  // The value at a dotted key of the current object, created on demand.
  nlohmann::ordered_json& ValueAt(std::string_view key);
  // Records `message` behind the context and a dot unless an error is
  // recorded already.
  void Fail(std::string_view message) override;
  bool Failed() const { return !error_.empty(); }

  using FieldVisitor::Bytes;
  using FieldVisitor::Flag;
  using FieldVisitor::Int;
  using FieldVisitor::Ints;
  using FieldVisitor::Rect;
  using FieldVisitor::Unsigned;

  void Float(std::string_view key, float& value) override;
  void Flag(std::string_view key, std::uint8_t& value) override;
  void Int(std::string_view key, std::int32_t& value, IntRange range = {}) override;
  void Unsigned(std::string_view key, std::uint32_t& value, IntRange range = kAnyUnsigned) override;
  void Byte(std::string_view key, std::uint8_t& value) override;
  void CatalogKey(std::string_view key, std::int32_t& index, CatalogTable table) override;
  void Name(std::string_view key, char* bytes, std::size_t width) override;
  void Text(std::string_view key, std::u16string& text, std::size_t limit) override;
  void Counter(std::string_view key, std::int32_t& value) override;
  void JobFlag(std::string_view key, std::int32_t building, bool demolition) override;
  void Ints(std::string_view key, std::int32_t* values, std::size_t count) override;
  void Unsigneds(std::string_view key, std::uint32_t* values, std::size_t count) override;
  void Bytes(std::string_view key, std::uint8_t* values, std::size_t count) override;
  void Floats(std::string_view key, float* values, std::size_t count) override;
  void Point(std::string_view key, float* values, std::size_t count) override;
  void Rect(std::string_view key, std::int32_t* values) override;
  void Sprite(std::string_view key, SavedSprite& sprite) override;
  bool Attached(std::string_view key, SavedSprite& sprite, bool present) override;
  void CatalogKeyList(std::string_view key, std::string_view count_key, std::int32_t& count, std::int32_t* table,
                      std::size_t capacity, CatalogTable catalog) override;
  void IntList(std::string_view key, std::vector<std::int32_t>& values) override;
  std::size_t BeginList(std::string_view key, std::size_t count) override;
  bool NextElement() override;
  void EndList() override;
  bool Present(std::string_view key, bool present) override;

  // The sprite record's members into `out` (replaced by an object).
  void WriteSpriteRecord(nlohmann::ordered_json& out, const SavedSprite& sprite);

  // Makes the record's sections with the room `rooms` names and, on
  // NoteSectionRooms, keeps there what they came to hold.
  void UseSectionRooms(SectionRooms* rooms) { rooms_ = rooms; }
  void NoteSectionRooms() const;

 protected:
  // `object_keys`: the rules of object records (a "[]" at the end of a key
  // takes element k, and the text after "[]." is followed dot by dot), else
  // those of sections (every write of a key ending in "[]" appends, and the
  // text after "[]." names one member).
  RecordWriter(std::string context, const JsonContext* save_context, nlohmann::ordered_json& out,
               std::string& error, bool object_keys);

  // The text a key is looked up with in the named state sets.
  virtual std::string_view StateKey(std::string_view key, std::string& scratch) const = 0;

  std::string context_;
  const JsonContext* save_context_;
  std::string& error_;
  // Set once nothing more may be written (SectionWriter::StopAtFirstError).
  bool halted_ = false;

 private:
  struct Frame {
    nlohmann::ordered_json* array;
    nlohmann::ordered_json* object;
    std::map<std::string, std::uint32_t, std::less<>> uses;
  };
  nlohmann::ordered_json StateOrNumber(std::string_view key, std::int32_t value);
  std::string CatalogName(CatalogTable table, std::int32_t index) const;

  bool object_keys_;
  nlohmann::ordered_json* root_;
  nlohmann::ordered_json* current_;
  SectionRooms* rooms_ = nullptr;
  std::map<std::string, std::uint32_t, std::less<>> uses_;
  std::vector<Frame> frames_;
};

// One object record; the context is "<kind word> <id>".
class ObjectWriter : public RecordWriter {
 public:
  ObjectWriter(std::string context, const JsonContext& save_context, nlohmann::ordered_json& record,
               std::string& error);

 protected:
  std::string_view StateKey(std::string_view key, std::string& scratch) const override;
};

// One section of the document, such as "FerryManager"; the save context may
// be absent (texts are then written as their bytes).
class SectionWriter : public RecordWriter {
 public:
  SectionWriter(std::string section, const JsonContext* save_context, nlohmann::ordered_json& out,
                std::string& error);
  // Once an error is recorded, the member in hand is left null and nothing
  // more is written (the map view's rule).
  void StopAtFirstError() { stop_at_error_ = true; }

  void Flag(std::string_view key, std::uint8_t& value) override;
  using RecordWriter::Flag;
  void IntList(std::string_view key, std::vector<std::int32_t>& values) override;

 protected:
  std::string_view StateKey(std::string_view key, std::string& scratch) const override;

 private:
  bool stop_at_error_ = false;
};

// The type name of an object: its name made into a content key (ASCII
// letters lowered, letters, digits and "_" kept, every run of other bytes one
// "_" before the next kept byte, none before the first).
std::string ObjectTypeKey(std::string_view name);

}  // namespace vux::world_save
