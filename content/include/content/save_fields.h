#pragma once
// The field tables of the save. Every saved record (an object's sections, the
// World, the map view, each world service) has one table: a function that
// walks the record's members in document order, naming each by its key and
// its kind through a FieldVisitor. The writers, the readers, the dry-run
// checks and the snapshot emitters are visitors, so a member is listed once
// and every direction treats it alike.
//
// Keys are dotted: each part before a dot names a nested object; "[]"
// selects the array element whose index is the number of earlier uses of that
// exact key in the same record (so "work_points[].x" and "work_points[].y"
// fill the same elements, and a key ending in "[]" used n times gives n
// values). A list of records (BeginList) gives each element fresh key counts.
//
// Readers take what a member holds when it is present; a missing member
// reads as zero, false or empty. A range bounds what a reader takes: a value
// outside it is refused with "<key>: <value> outside <low> to <high>" and the
// field keeps what it held.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace vux::world_save {

enum class CatalogTable : std::uint8_t { kBuildings = 0, kBeers = 1, kEvents = 2 };
// "buildings", "beers", "events".
const char* CatalogTableName(CatalogTable table);

// One sprite instance as the save records it.
struct SavedSprite {
  std::string name;  // 8-bit text in the pack's code page
  float start_time = 0.0f;
  std::uint32_t anim_type = 0;
  std::uint32_t fps = 0;
  std::uint32_t anim = 0;
  std::uint32_t frame = 0;
  std::uint32_t dir = 0;
  std::uint32_t palette = 0;
  std::uint8_t lit = 0;
  std::uint8_t keyline = 0;
  std::uint8_t triggered_sound = 0;
};

struct IntRange {
  std::int64_t low = std::numeric_limits<std::int32_t>::min();
  std::int64_t high = std::numeric_limits<std::int32_t>::max();
};
inline constexpr IntRange kAnyUnsigned{0, std::numeric_limits<std::uint32_t>::max()};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  // True for walks that fill the record from a document (readers, checks),
  // false for walks that only look at it (writers, emitters).
  virtual bool Reading() const = 0;
  // Records a problem that no single member shows (behind the record's
  // context and a dot), unless an error is recorded already.
  virtual void Fail(std::string_view message) = 0;

  // ---- single members ----
  virtual void Float(std::string_view key, float& value) = 0;
  // A byte holding 0 or 1: true or false.
  virtual void Flag(std::string_view key, std::uint8_t& value) = 0;
  void Flag(std::string_view key, bool& value);
  // A signed integer, or the name of the key's named state set.
  virtual void Int(std::string_view key, std::int32_t& value, IntRange range = {}) = 0;
  void Int(std::string_view key, std::uint32_t& value, IntRange range = {});
  // The 32 bits unsigned, or the name of the key's named state set.
  virtual void Unsigned(std::string_view key, std::uint32_t& value, IntRange range = kAnyUnsigned) = 0;
  void Unsigned(std::string_view key, std::int32_t& value, IntRange range = kAnyUnsigned);
  virtual void Byte(std::string_view key, std::uint8_t& value) = 0;
  // A catalog definition index as its key; null for -1.
  virtual void CatalogKey(std::string_view key, std::int32_t& index, CatalogTable table) = 0;
  // An 8-bit text field of `width` bytes, text up to its first zero byte;
  // written at most width - 1 bytes long, so that it reads back.
  virtual void Name(std::string_view key, char* bytes, std::size_t width) = 0;
  // A UTF-16 text, up to its first zero unit and at most `limit` units.
  virtual void Text(std::string_view key, std::u16string& text, std::size_t limit) = 0;
  // The game-wide counter of a staff kind (the value is the visitor's copy).
  virtual void Counter(std::string_view key, std::int32_t& value) = 0;
  // Whether the building has an unfinished construction (or demolition) job,
  // as the save context knows it.
  virtual void JobFlag(std::string_view key, std::int32_t building, bool demolition) = 0;

  // ---- fixed groups ----
  virtual void Ints(std::string_view key, std::int32_t* values, std::size_t count) = 0;
  void Ints(std::string_view key, std::uint32_t* values, std::size_t count);
  virtual void Unsigneds(std::string_view key, std::uint32_t* values, std::size_t count) = 0;
  virtual void Bytes(std::string_view key, std::uint8_t* values, std::size_t count) = 0;
  void Bytes(std::string_view key, bool* values, std::size_t count);
  virtual void Floats(std::string_view key, float* values, std::size_t count) = 0;
  // {"x", "y"} or {"x", "y", "z"} of floats (count 2 or 3).
  virtual void Point(std::string_view key, float* values, std::size_t count) = 0;
  // The same point whose axes' messages go under `message_key` alone (a
  // guest queue's points name only their member).
  virtual void PointNamed(std::string_view key, std::string_view message_key, float* values, std::size_t count) {
    (void)message_key;
    Point(key, values, count);
  }
  // {"left", "top", "right", "bottom"}, each the 32 bits unsigned.
  virtual void Rect(std::string_view key, std::int32_t* values) = 0;
  void Rect(std::string_view key, std::uint32_t* values);
  // A sprite record.
  virtual void Sprite(std::string_view key, SavedSprite& sprite) = 0;
  // A sprite carried by the object, absent when it has none: "sprite" (the
  // name) then the sprite record. Returns whether there is one.
  virtual bool Attached(std::string_view key, SavedSprite& sprite, bool present) = 0;

  // ---- lists ----
  // The first `count` of `table`'s catalog indexes as a list of keys (the
  // count travels as the list's length). Writing refuses a count outside
  // 0..capacity ("<count_key>: <count> of <capacity>", no member), an index
  // without a key ("<key>[<i>]: no catalog building <index>") and a key
  // listed twice ("<key>: building <key> listed twice"). Reading refuses more
  // than `capacity` elements ("<key>: <n> over <capacity>", table and count
  // kept) and an element that names no definition ("<key>: building
  // <element> not in the catalog", -1 kept); entries past the count read 0.
  virtual void CatalogKeyList(std::string_view key, std::string_view count_key, std::int32_t& count,
                              std::int32_t* table, std::size_t capacity, CatalogTable catalog) = 0;
  // Integers of any number.
  virtual void IntList(std::string_view key, std::vector<std::int32_t>& values) = 0;
  // A list of records: BeginList gives the number of elements (the record's
  // own `count` when writing, the document's when reading; 0 when there is
  // no list), NextElement steps into the next one (false: stop), EndList
  // steps back out. Keys inside an element name its members.
  virtual std::size_t BeginList(std::string_view key, std::size_t count) = 0;
  virtual bool NextElement() = 0;
  virtual void EndList() = 0;
  // Whether an optional member is there: `present` when writing, the
  // document's member (not null) when reading.
  virtual bool Present(std::string_view key, bool present) = 0;
};

// Walks `list` as a list of records with `fields` (element, visitor). A
// reader empties the list first and appends one value-initialised element
// per document element before reading it.
template <class List, class Fields>
void RecordList(FieldVisitor& v, std::string_view key, List& list, Fields&& fields) {
  const std::size_t count = v.BeginList(key, list.size());
  if (v.Reading()) list.clear();
  for (std::size_t i = 0; i < count && v.NextElement(); ++i) {
    if (v.Reading()) list.emplace_back();
    fields(list[i], v);
  }
  v.EndList();
}

}  // namespace vux::world_save
