#pragma once
// Reading a save: the SectionReader cursor with which every section reader
// and world service loader turns one JSON object of a save into engine
// values, the reading operations of the section codec, and FieldReader, the
// visitor that reads a record through its field table (content/save_fields.h).
//
// Keys are dotted as the writers make them (content/save_writers.h); a key
// holding "[]" takes element k on its k-th look-up. Only the first error is
// kept, as "<section>.<message>"; reading goes on after it with 0 for every
// bad value, and the caller tests the error once at the end. Messages:
//  "section is not an object", "<key>: not an integer", "<key>: no state
//  <value as JSON>", "<key>: not a float", "<key>: not a text", "<key>: text
//  outside the pack's code page", "<key>: text of <n> bytes", "<key>: not a
//  list", "<key>: not a list of <n>", "<key>: <value> outside <low> to <high>".
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/save_contexts.h"
#include "content/save_fields.h"

namespace vux::world_save {

// The look-ups of object records made by one reading (the load's dry run),
// handed to a later reading of the same records of the same document (the
// rebuild), which then need not walk the records again. A look-up gives
// back what was recorded only while every look-up of the record so far was
// the same: the same key, byte for byte, from the same current value and,
// for a key with "[]", the same element; the first that differs drops the
// tape for the rest of the record, which is then read as without one. The
// recorded values are pointers into the document: it must not change or
// move between the two readings, and a record's tape is given once.
class LookupTapes {
 public:
  LookupTapes() = default;
  // A copy (of a load, say) starts without tapes: its document is another
  // (a move keeps them: the moved document keeps its values in place).
  LookupTapes(const LookupTapes&) {}
  LookupTapes& operator=(const LookupTapes&) {
    Clear();
    return *this;
  }
  // The tapes moved from are left empty.
  LookupTapes(LookupTapes&& other) noexcept;
  LookupTapes& operator=(LookupTapes&& other) noexcept;
  ~LookupTapes() = default;

  // Drops every tape.
  void Clear();
  // Drops the tapes of records 0 to `index` (their records are being freed).
  void DropUpTo(std::size_t index);
  // The number of look-ups kept, over all tapes.
  std::size_t Steps() const { return steps_.size(); }

 private:
  friend class SectionReader;
  static constexpr std::uint32_t kNoElement = 0xFFFFFFFFu;
  struct Step {
    const nlohmann::json* at;      // the current value
    const nlohmann::json* result;  // what Find gave
    std::uint32_t key;             // the key's bytes in keys_
    std::uint32_t size;
    std::uint32_t element;         // the element a "[]" key took, else kNoElement
  };
  struct Tape {
    const nlohmann::json* record = nullptr;  // null: none, or given already
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  // A key's bytes in keys_.
  struct Key {
    std::uint32_t at;
    std::uint32_t size;
    std::uint32_t hash;
  };
  // Where the bytes of `key` (hashed `hash`) are in keys_, stored there if
  // new (a record's keys are the same record after record); kNoElement when
  // there is no more room. Tries the key after the last one given first
  // (only the recording look-up, in the codec's own file, calls it).
  inline std::uint32_t KeyAt(std::string_view key, std::uint32_t hash);
  [[gnu::noinline]] std::uint32_t KeyInTable(std::string_view key, std::uint32_t hash);
  [[gnu::noinline]] std::uint32_t AddKey(std::string_view key, std::uint32_t hash);
  std::vector<Step> steps_;
  // Each key once, found again through `key_slots_` (open addressing: an
  // index into `key_list_` + 1, 0 for none).
  std::vector<char> keys_;
  std::vector<Key> key_list_;
  std::vector<std::uint32_t> key_slots_;
  // The entry of `key_list_` after the key last given: records ask their
  // keys in the order the first one did, so it is nearly always the next.
  std::uint32_t next_key_ = 0;
  std::vector<Tape> tapes_;
  std::size_t dropped_ = 0;
};

class SectionReader {
 public:
  // Clears `error`; a `value` that is no JSON object records "section is not
  // an object". `name` and `value` must outlive the reader. `nested_members`
  // follows the text after "[]." dot by dot (object records); otherwise it
  // names one member (sections).
  SectionReader(const char* name, const ReadContext* context, const nlohmann::json& value, std::string& error,
                bool nested_members = false);
  ~SectionReader();
  SectionReader(const SectionReader&) = delete;
  SectionReader& operator=(const SectionReader&) = delete;

  // Records the section name, "." and `message` unless an error is recorded.
  void Fail(std::string_view message);
  bool Failed() const { return !error_.empty(); }
  const char* name() const { return name_; }
  const ReadContext* context() const { return context_; }
  const nlohmann::json& current() const { return *current_; }

  // The value at `path` from the current value, or null; counts the look-up.
  const nlohmann::json* Find(std::string_view path);
  // A boolean gives 0 or 1, an integer its low 32 bits; anything else records
  // "<name>: not an integer" and gives 0.
  std::int32_t ReadInt(std::string_view name, const nlohmann::json& value);
  // Find(name): none gives 0 without error, an array its length, a string the
  // number of that name in the key's named state set, else ReadInt.
  std::int32_t ReadState(std::string_view name);
  // Every element of a list value as the current value, with fresh look-up
  // counts, handed to `sink`; stops at the first error. None does nothing; a
  // value that is no array records "<name>: not a list".
  void ReadList(std::string_view name, const nlohmann::json* list, const std::function<void()>& sink);
  // ReadList of integers: each element by ReadInt under `item`.
  void ReadList(std::string_view name, const nlohmann::json* list, std::vector<std::int32_t>& out,
                std::string_view item);

  const nlohmann::json* Resolve(std::string_view path, std::size_t index) const;
  static const nlohmann::json* Member(const nlohmann::json& value, std::string_view name);

  // Where reading stands: the current value and its look-up counts.
  struct Position {
    const nlohmann::json* value;
    std::map<std::string, std::size_t, std::less<>> visits;
  };
  // Makes `element` the current value with fresh counts; returns where
  // reading stood, for Restore.
  Position Enter(const nlohmann::json& element);
  void Restore(Position&& position);

  // Object records (`nested_members`) only, before the first look-up:
  // records this reader's look-ups as the tape of record `index` of
  // `tapes` (a tape made before for it is dropped), or, with `replay`,
  // gives them back from that tape if it was made over this reader's value
  // and not given before (it is given once).
  void UseTape(LookupTapes& tapes, std::size_t index, bool replay);

 private:
  const char* name_;
  const ReadContext* context_;
  const nlohmann::json* section_;
  const nlohmann::json* current_;
  std::map<std::string, std::size_t, std::less<>> visits_;
  std::string& error_;
  bool nested_members_;
  // Resolve's last walks from `base` along the dotted path numbered
  // `prefix` (KeyPlan): a record's keys go by turns through a few ("guest",
  // "guest.rides", "moving").
  struct Prefix {
    const nlohmann::json* base = nullptr;
    std::uint32_t prefix = 0;
    const nlohmann::json* value = nullptr;
  };
  // Where a key's parts are, worked out once per key text and kept for the
  // thread (a field table asks the same keys of every record).
  struct KeyPlan;
  static const KeyPlan& PlanOf(std::string_view path, KeyPlan& scratch);
  [[gnu::noinline]] static const KeyPlan& MakePlan(std::string_view path, KeyPlan& scratch);
  static KeyPlan*& PlanTable();
  mutable std::array<Prefix, 4> prefixes_;
  mutable std::size_t next_prefix_ = 0;
  mutable std::size_t last_prefix_ = 0;
  // Name indexes of the large objects read (a record's "guest" members):
  // a map find per field compares names level by level. Lent by a
  // per-thread pool, so a record read allocates none; the document is not
  // changed while a reader reads it, so an index stays right.
  struct MemberIndexes;
  mutable MemberIndexes* indexes_ = nullptr;
  static MemberIndexes* TakeIndexes();
  static void GiveBackIndexes(MemberIndexes* indexes);
  // Member, through an index when `value` is a large object; `hash` is the
  // name's (NameHash; none: worked out when needed), `rank` (or none) the
  // place it was last found at.
  const nlohmann::json* LeafMember(const nlohmann::json& value, std::string_view name, const std::uint32_t* hash,
                                   std::uint32_t* rank = nullptr) const;
  // Resolve with the key's plan made already; ResolveWalk without the
  // member at hand.
  const nlohmann::json* ResolveAt(std::string_view path, const KeyPlan& plan, std::size_t index) const;
  [[gnu::noinline]] const nlohmann::json* ResolveWalk(std::string_view path, const KeyPlan& plan,
                                                      std::size_t index) const;
  // Find through the tape being recorded or given back; Find by walking
  // the record.
  [[gnu::noinline]] const nlohmann::json* FindRecording(std::string_view path);
  [[gnu::noinline]] const nlohmann::json* FindReplaying(std::string_view path);
  [[gnu::noinline]] const nlohmann::json* FindWalking(std::string_view path);
  // The element a "[]" key takes at this look-up: its visits so far, counted.
  std::size_t NextVisit(std::string_view path);
  // The tape being recorded, and its number; or the steps being given back
  // (`replay_` null once none is or the tape is dropped).
  LookupTapes* recording_ = nullptr;
  std::size_t recording_index_ = 0;
  const LookupTapes::Step* replay_ = nullptr;
  const LookupTapes::Step* replay_end_ = nullptr;
  const char* replay_keys_ = nullptr;
};

// ---- the codec's reading operations ----
// None gives 0; a number, or "f32:" and eight hex digits, the float; else
// "<key>: not a float" and 0.
float ReadFloatField(SectionReader& reader, std::string_view key, const nlohmann::json* value);
// None gives ""; a string its UTF-8; else "<key>: not a text" and "".
std::string ReadTextField(SectionReader& reader, std::string_view key, const nlohmann::json* value);
// Through the read context's encoder; false with "<key>: text outside the
// pack's code page" when it refuses or there is no read context.
bool ToPackCodePage(SectionReader& reader, std::string_view key, std::string_view text, std::string& out);
// Find(key): none sets the n values to 0; an array of exactly n elements
// gives each by ReadInt (ReadFloatField); else "<key>: not a list of <n>" and
// the values are left alone.
void ReadIntArray(SectionReader& reader, std::string_view key, std::size_t n, std::int32_t* out);
void ReadFloatArray(SectionReader& reader, std::string_view key, std::size_t n, float* out);
// Find(key) as a text in the pack's code page into a field of `width` bytes:
// at most width - 1 bytes are copied with a zero byte; a longer text records
// "<key>: text of <n> bytes" and leaves the field alone.
void ReadPackKeyword(SectionReader& reader, std::string_view key, char* out, std::size_t width);
// The elements of a list of records in order, each the current value with
// fresh look-up counts, handed to `item`; stops once an error is recorded.
void ReadRecordList(SectionReader& reader, std::string_view key, const nlohmann::json* value,
                    const std::function<void()>& item);

// How a FieldReader takes integers, flags and fixed lists.
enum class ReadRules : std::uint8_t {
  // Manager sections: integers, flags and states by ReadState; a list of n
  // that does not fit is refused ("not a list of <n>") and left alone.
  kSection = 0,
  // The World, player and view members: integers by ReadInt alone (a string
  // is "not an integer"); an 8-bit text that is no string, or has no bytes in
  // the code page, is "text outside the pack's code page"; a UTF-16 text is
  // cut to its limit; "objective_status"-like unsigned lists read element by
  // element ("no element <i>").
  kRecord = 1,
  // Object records: states by name where the key has a set (the object
  // state names for "base.state"), other values by ReadInt; bytes 0 to 255
  // ("not a byte", the low 8 bits kept).
  kObject = 2,
};

class FieldReader : public FieldVisitor {
 public:
  FieldReader(SectionReader& reader, ReadRules rules) : reader_(reader), rules_(rules) {}
  // Pairs (lists of two) that do not fit record "<key>: not a pair" and read
  // as zeros (the map view's rule).
  void NamePairs() { pairs_ = true; }

  bool Reading() const override { return true; }
  SectionReader& reader() { return reader_; }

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
  void Fail(std::string_view message) override { reader_.Fail(message); }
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
  void PointNamed(std::string_view key, std::string_view message_key, float* values, std::size_t count) override;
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

 private:
  // A whole value by the rules' integer reading; `found` tells whether the
  // member was there.
  std::int32_t IntegerAt(std::string_view key, bool& found);
  std::int32_t IntegerOf(std::string_view key, const nlohmann::json& value);
  // Whether a value read is inside the range; records the refusal if not.
  bool InRange(std::string_view key, std::int64_t value, IntRange range);
  void ReadSpriteMembers(const nlohmann::json& record, SavedSprite& sprite);

  SectionReader& reader_;
  ReadRules rules_;
  bool pairs_ = false;
  struct ListFrame {
    const nlohmann::json* list;
    std::size_t next;
    SectionReader::Position saved;
  };
  std::vector<ListFrame> lists_;
};

}  // namespace vux::world_save
