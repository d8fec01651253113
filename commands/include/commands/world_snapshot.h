#pragma once
// The canonical dump of the world's simulation state: a flat list of typed
// entries (class, field, type code, raw value bytes) that the emitters of each
// subsystem fill through Class/Add/String, in a fixed order. Two runs in the
// same state give the same text and the same 64-bit hash (schema 3).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace vux {

// Type codes of snapshot entries (code 5 is not used).
namespace snapshot_type {
inline constexpr unsigned char kClass = 0;       // the class name's bytes
inline constexpr unsigned char kText = 1;        // normalised 8-bit text
inline constexpr unsigned char kByte = 2;        // one byte, flag or small value
inline constexpr unsigned char kFloat = 3;       // 32-bit float bits
inline constexpr unsigned char kInt32 = 4;       // signed 32-bit integer
inline constexpr unsigned char kCount = 6;       // count, index, enumeration, tile coordinate
inline constexpr unsigned char kBlock = 7;       // raw memory block
inline constexpr unsigned char kText16 = 8;      // UTF-16LE text, no terminator
inline constexpr unsigned char kUint8 = 9;       // unsigned 8-bit value
inline constexpr unsigned char kBoolArray = 10;  // one byte per element
inline constexpr unsigned char kFloatArray = 11; // 4 bytes per element
inline constexpr unsigned char kCellFlags = 12;  // 32-bit map-cell flag word
inline constexpr unsigned char kHeight = 13;     // 16-bit map-cell height
inline constexpr unsigned char kCounter64 = 14;  // unsigned 64-bit counter
}  // namespace snapshot_type

inline constexpr std::string_view kWorldSnapshotHeader = "VUX-world-v3";
inline constexpr int kWorldHashSchema = 3;

struct SnapshotEntry {
  std::string_view class_name;  // interned
  std::string_view field;       // interned
  std::uint8_t type = 0;
  std::uint32_t value_offset = 0;
  std::uint32_t value_length = 0;
};

class WorldSnapshot {
 public:
  WorldSnapshot();
  WorldSnapshot(const WorldSnapshot&) = delete;  // entries view the interned names
  WorldSnapshot& operator=(const WorldSnapshot&) = delete;
  WorldSnapshot(WorldSnapshot&&) noexcept = default;
  WorldSnapshot& operator=(WorldSnapshot&&) noexcept = default;

  // A view of the snapshot's own copy of `text`, valid while the snapshot lives.
  std::string_view Intern(std::string_view text);

  // Starts a class block: a leading "Class name : " is dropped, the name becomes
  // the current class and a "class" entry (type 0) holds its bytes.
  void Class(const char* name);
  // Appends one entry of the current class with `length` bytes copied from
  // `value`. Under "ObjectManager", fields outside the object field list are
  // not added at all. A null `field` is the empty name.
  void Add(const char* field, unsigned char type, const void* value, unsigned long length);
  // Appends `text` lower-cased (ASCII) with blanks turned into '_' (type 1).
  void String(const char* field, const char* text);
  // The same for a text held in a fixed field of `width` bytes: it ends at
  // its first zero byte or at the field's end, so a field filled to the last
  // byte is never read past.
  void String(const char* field, const char* text, std::size_t width);
  // A UTF-16 text of at most `width` units, up to its first zero unit, as
  // little-endian code units (type 8).
  void String16(const char* field, const char16_t* text, std::size_t width);

  // One value copied whole: a number, a flag, or a fixed array of them.
  template <class T>
  void AddValue(const char* field, unsigned char type, const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    Add(field, type, &value, sizeof value);
  }
  // A container's length or an index, cut to 32 bits (type 6 unless told).
  void AddCount(const char* field, std::size_t count, unsigned char type = snapshot_type::kCount);

  // Makes the snapshot canonical in place (unused staff slots cut, dangling
  // vehicle ids and stale weather/ferry/work-point values zeroed, dropped
  // entries removed). Never reorders; call once after the emitters.
  void Normalize();

  // "VUX-world-v3\n", then per entry: class, tab, field, tab, type code, tab,
  // lower-case hex value bytes, newline.
  std::string Text() const;
  // The same text into `out`, replacing what it held; its buffer is reused.
  void Text(std::string& out) const;
  // The text into `*text` and its world hash (HashOf's value) into `*hash`,
  // either may be null, in one pass: a caller that needs only the hash gets it
  // without the text being built.
  void TextAndHash(std::string* text, std::uint64_t* hash) const;
  // HashOf(Text()) as a number, without building the text.
  std::uint64_t Hash() const;

  // "" for equal texts, else "line N left_name=[...] right_name=[...]".
  static std::string FirstDifference(std::string_view left, std::string_view right, std::string_view left_name,
                                     std::string_view right_name);
  // FNV-1a 64 of the header line and of each further line from its second tab
  // on (names never count), as 16 lower-case hex digits.
  static std::string HashOf(std::string_view text);
  static std::uint64_t HashValueOf(std::string_view text);
  // A hash value as HashOf writes it.
  static std::string HashText(std::uint64_t hash);

  // Empties the snapshot for the next one, keeping its buffers and the
  // interned names, so that a snapshot taken again and again touches no new
  // memory once it has grown to the world's size.
  void Clear();
  // Room for the next snapshot, sized from the previous one.
  void Reserve(std::size_t entries, std::size_t value_bytes);
  const std::vector<SnapshotEntry>& Entries() const { return entries_; }
  std::span<const std::uint8_t> Value(const SnapshotEntry& entry) const {
    return {values_.data() + entry.value_offset, entry.value_length};
  }
  std::size_t ValueBytes() const { return values_.size(); }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  struct FieldSlot {
    const char* key = nullptr;
    std::string_view name;  // interned
    bool listed = false;    // in the object field list
  };
  static constexpr std::size_t kFieldSlots = 1024;
  const FieldSlot& FieldOf(const char* field);

  std::string_view current_class_;
  bool in_object_manager_ = false;
  std::vector<FieldSlot> field_slots_;
  std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
  std::vector<std::uint8_t> values_;
  std::vector<SnapshotEntry> entries_;
  bool odd_names_ = false;  // some interned name holds a tab or a newline
};

}  // namespace vux
