/*
 * Builds the JSON of a save record field by field: each field method turns its dotted key into a
 * node through ValueAt and stores the converted value there. The writer keeps a root node and a
 * current node; BeginList, NextElement and EndList move the current one into list elements and
 * back, and must be called in that order. A bad value puts a message in the shared error string,
 * where the first one stays, and writing goes on unless the halt flag is set, after which field
 * calls store nothing. The object and section writers at the end change how state keys are formed,
 * how "[]" keys are read and how a bad flag is treated.
 */
#include "content/save_writers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "base/codepage.h"
#include "content/save_codec.h"
#include "content/save_states.h"

namespace vux::world_save {
namespace {

using nlohmann::ordered_json;

// The member `name` of `value`, made an object first when it is not one,
// created as null when missing.
ordered_json& MemberOf(ordered_json& value, std::string_view name) {
  // A new object gets room for a point's or a rectangle's members at once:
  // a growing object copies every member it holds, its keys being const.
  constexpr std::size_t kObjectRoom = 4;
  // Whatever else the value held, null included, is thrown away here.
  if (!value.is_object()) {
    value = ordered_json::object();
    value.get_ref<ordered_json::object_t&>().reserve(kObjectRoom);
  }
  // A record is written in table order: the member asked for again is the
  // section being filled, one of the last, so the search runs from the end;
  // a missing one is appended without the order-keeping map's second search.
  auto& members = value.get_ref<ordered_json::object_t&>();
  // Most members differ from the name in length or first byte: those are
  // passed over without a call to compare the rest.
  const std::size_t size = name.size();
  const char first = size != 0 ? name[0] : '\0';
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    const std::string& key = it->first;
    if (key.size() != size || (size != 0 && key[0] != first)) continue;
    if (std::memcmp(key.data(), name.data(), size) == 0) return it->second;
  }
  using Container = ordered_json::object_t::Container;
  // The order-keeping map is a vector of pairs, so appending may move every member of this object.
  // A reference returned earlier for one of its members must not be used after a new member is
  // added.
  return static_cast<Container&>(members).emplace_back(std::string(name), nullptr).second;
}

// Follows "a.b.c" from `value`, member by member. A section the path opens
// at its first step gets room for a record's worth of members at once: as
// much as `rooms` names for it, else a guess.
ordered_json& Follow(ordered_json& value, std::string_view path, const SectionRooms* rooms = nullptr) {
  // Used when no room is known for the section, as on the first record written.
  constexpr std::size_t kSectionRoom = 96;
  ordered_json* at = &value;
  bool first = true;
  while (true) {
    const std::size_t dot = path.find('.');
    const std::string_view name = path.substr(0, dot);
    at = &MemberOf(*at, name);
    // The last name has no dot after it, and its node is returned as it stands: null when new, the
    // old value when it was there. For "a.b.c" on an empty value, "a" and "b" become objects and
    // the null at "c" comes back.
    if (dot == std::string_view::npos) return *at;
    // Only a null section is replaced: one that is already an object holds members written by
    // earlier calls, which a fresh object would lose.
    if (first && at->is_null()) {
      std::size_t room = kSectionRoom;
      if (rooms != nullptr) {
        const auto known = rooms->find(name);
        if (known != rooms->end()) room = known->second;
      }
      *at = ordered_json::object();
      at->get_ref<ordered_json::object_t&>().reserve(room);
    }
    first = false;
    path.remove_prefix(dot + 1);
  }
}

// The bit pattern is passed on, so the float reaches the formatter without being converted to
// another number type first.
ordered_json FloatValue(float value) { return formats::SaveFloat(std::bit_cast<std::uint32_t>(value)); }

// Text up to the first zero of at most `limit` elements.
template <class Char>
std::size_t Terminated(const Char* text, std::size_t limit) {
  // The limit is tested before the element is read, so text that fills its whole field is not read
  // past its end. With a limit of 4, "ab" and a zero gives 2, and "abcd" gives 4.
  std::size_t n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// A JSON array of `count` values, each made by `form`.
template <class T, class Form>
ordered_json ListOf(const T* values, std::size_t count, Form form) {
  // Starting from an array rather than null makes a count of 0 come out as [], and `values` is
  // then never read.
  ordered_json list = ordered_json::array();
  list.get_ref<ordered_json::array_t&>().reserve(count);
  for (std::size_t i = 0; i < count; ++i) list.push_back(form(values[i]));
  return list;
}

// The members of a sprite record (WriteSpriteRecord).
constexpr std::size_t kSpriteMembers = 10;

constexpr const char* kAxes[3] = {"x", "y", "z"};
constexpr const char* kSides[4] = {"left", "top", "right", "bottom"};

}  // namespace

// Both pointers start at `out`, which must outlive the writer. `root_` stays there while
// `current_` moves with the lists, and comparing the two tells whether a key belongs to the record
// itself.
RecordWriter::RecordWriter(std::string context, const JsonContext* save_context, ordered_json& out,
                           std::string& error, bool object_keys)
    : context_(std::move(context)), save_context_(save_context), error_(error), object_keys_(object_keys),
      root_(&out), current_(&out) {}

// Keeps the first message only, so later failures caused by the same bad data don't hide it. It
// doesn't stop the writing: callers go on and store some value. With context "guest" and message
// "lit: bool value 2" the text is "guest.lit: bool value 2".
void RecordWriter::Fail(std::string_view message) {
  if (!error_.empty()) return;
  error_.reserve(context_.size() + 1 + message.size());
  error_ = context_;
  error_ += '.';
  error_ += message;
}

// Finds or creates the node for a key. The nth use of a key with "[]" means the nth element of
// that list, so "pts[].x" twice and then "pts[].y" twice fills x of elements 0 and 1, then y of
// the same two. The reference holds only until the next node is added beside it.
ordered_json& RecordWriter::ValueAt(std::string_view key) {
  // The room kept is that of the record's own sections, not of those in its
  // lists' elements.
  const SectionRooms* rooms = current_ == root_ ? rooms_ : nullptr;
  const std::size_t brackets = key.find("[]");
  if (brackets == std::string_view::npos) return Follow(*current_, key, rooms);
  // Counted by the whole key, not by the list's name, so that each member of a list's elements
  // runs through the list from 0 on its own.
  auto use = uses_.find(key);
  if (use == uses_.end()) use = uses_.emplace(std::string(key), 0).first;
  const std::uint32_t k = use->second++;
  ordered_json& list = Follow(*current_, key.substr(0, brackets), rooms);
  if (!list.is_array()) list = ordered_json::array();
  const std::string_view rest = key.substr(brackets + 2);
  // Without object keys a bare "ids[]" appends, whatever the list already holds. With them it goes
  // by the use count, like a key that names a member.
  if (rest.empty() && !object_keys_) {
    list.push_back(nullptr);
    return list.back();
  }
  while (list.size() <= k) list.push_back(nullptr);
  // Taken only after the list has grown to k + 1 elements, since growing it may move the ones
  // already there.
  ordered_json& element = list[k];
  if (rest.empty()) return element;
  // Skips the dot that follows "[]".
  const std::string_view member = rest.substr(1);
  // With object keys the rest may be a path of several steps; otherwise it is one member name, and
  // a dot in it is part of the name.
  return object_keys_ ? Follow(element, member) : MemberOf(element, member);
}

ordered_json RecordWriter::StateOrNumber(std::string_view key, std::int32_t value) {
  // The key looked up may be a view into this string, so it has to live until the lookup is done.
  std::string scratch;
  const formats::SaveStateSet set = formats::SaveStateSetOf(StateKey(key, scratch));
  if (set == formats::SaveStateSet::kNoStateSet) return value;
  return formats::SaveStateValue(set, value, save_context_ != nullptr ? &save_context_->state_names : nullptr);
}

void RecordWriter::Float(std::string_view key, float& value) {
  if (halted_) return;
  ValueAt(key) = FloatValue(value);
}

void RecordWriter::Flag(std::string_view key, std::uint8_t& value) {
  if (halted_) return;
  ordered_json& at = ValueAt(key);
  // A value such as 2 is reported and still written, as true.
  if (value > 1) Fail(std::string(key) + ": bool value " + std::to_string(value));
  at = value != 0;
}

void RecordWriter::Int(std::string_view key, std::int32_t& value, IntRange) {
  if (halted_) return;
  ValueAt(key) = StateOrNumber(key, value);
}

void RecordWriter::Unsigned(std::string_view key, std::uint32_t& value, IntRange) {
  if (halted_) return;
  std::string scratch;
  // A field with a state set goes through the signed form, so 0xFFFFFFFF is looked up as -1.
  // Without one it stays unsigned and is written as 4294967295.
  if (formats::SaveStateSetOf(StateKey(key, scratch)) != formats::SaveStateSet::kNoStateSet) {
    ValueAt(key) = StateOrNumber(key, static_cast<std::int32_t>(value));
  } else {
    ValueAt(key) = value;
  }
}

void RecordWriter::Byte(std::string_view key, std::uint8_t& value) {
  if (halted_) return;
  ValueAt(key) = static_cast<std::uint32_t>(value);
}

void RecordWriter::CatalogKey(std::string_view key, std::int32_t& index, CatalogTable table) {
  if (halted_) return;
  ordered_json& at = ValueAt(key);
  // -1 stands for no entry and becomes null. Any other index without a name is an error, and the
  // empty name is still stored.
  if (index == -1) {
    at = nullptr;
    return;
  }
  std::string name = CatalogName(table, index);
  if (name.empty()) {
    Fail(std::string(key) + ": no catalog " + CatalogTableName(table) + " entry " + std::to_string(index));
  }
  at = std::move(name);
}

// A width of 0 is kept apart because subtracting 1 from it would wrap to a huge limit. A field of
// 8 bytes with no zero among them gives 7 characters.
void RecordWriter::Name(std::string_view key, char* bytes, std::size_t width) {
  if (halted_) return;
  // A field without its zero byte would not read back: its last byte goes.
  const std::string_view text(bytes, Terminated(bytes, width == 0 ? 0 : width - 1));
  if (save_context_ != nullptr && save_context_->decode_text) {
    ValueAt(key) = save_context_->decode_text(text);
  } else {
    ValueAt(key) = code_page::Utf16ToUtf8(code_page::Widen(text));
  }
}

void RecordWriter::Text(std::string_view key, std::u16string& text, std::size_t limit) {
  if (halted_) return;
  // The string may hold a zero before its end, so the text is cut there as well as at the limit.
  // Unlike in Name, the last unit allowed is kept.
  const std::u16string_view units(text.data(), Terminated(text.data(), std::min(limit, text.size())));
  ValueAt(key) = code_page::Utf16ToUtf8(units);
}

void RecordWriter::Counter(std::string_view key, std::int32_t& value) {
  if (halted_) return;
  ValueAt(key) = value;
}

void RecordWriter::JobFlag(std::string_view key, std::int32_t building, bool demolition) {
  if (halted_) return;
  // Stays false when there is no context or no query, so the member is written in any case.
  bool flag = false;
  if (save_context_ != nullptr) {
    const auto& query = demolition ? save_context_->is_being_demolished : save_context_->is_being_built;
    if (query) flag = query(building);
  }
  ValueAt(key) = flag;
}

void RecordWriter::Ints(std::string_view key, std::int32_t* values, std::size_t count) {
  if (!halted_) ValueAt(key) = ListOf(values, count, [](std::int32_t v) { return v; });
}

void RecordWriter::Unsigneds(std::string_view key, std::uint32_t* values, std::size_t count) {
  if (!halted_) ValueAt(key) = ListOf(values, count, [](std::uint32_t v) { return v; });
}

void RecordWriter::Bytes(std::string_view key, std::uint8_t* values, std::size_t count) {
  if (!halted_) ValueAt(key) = ListOf(values, count, [](std::uint8_t v) { return static_cast<std::uint32_t>(v); });
}

void RecordWriter::Floats(std::string_view key, float* values, std::size_t count) {
  if (!halted_) ValueAt(key) = ListOf(values, count, FloatValue);
}

void RecordWriter::Point(std::string_view key, float* values, std::size_t count) {
  if (halted_) return;
  // With a count of 0 a new member stays null; a count above 3 writes x, y and z only.
  ordered_json& at = ValueAt(key);
  // Room for its own axes only: a save holds thousands of points.
  if (!at.is_object() && count > 0) {
    at = ordered_json::object();
    at.get_ref<ordered_json::object_t&>().reserve(std::min<std::size_t>(count, 3));
  }
  for (std::size_t i = 0; i < count && i < 3; ++i) MemberOf(at, kAxes[i]) = FloatValue(values[i]);
}

void RecordWriter::Rect(std::string_view key, std::int32_t* values) {
  if (halted_) return;
  ordered_json& at = ValueAt(key);
  // `values` must hold four numbers, in the order of kSides. A negative side is stored as its
  // unsigned form: -1 becomes 4294967295.
  for (int i = 0; i < 4; ++i) MemberOf(at, kSides[i]) = static_cast<std::uint32_t>(values[i]);
}

// Adds to the members `out` already has rather than replacing them: Attached puts "sprite" in
// first and relies on its staying there.
void RecordWriter::WriteSpriteRecord(ordered_json& out, const SavedSprite& s) {
  if (!out.is_object()) out = ordered_json::object();
  auto& members = out.get_ref<ordered_json::object_t&>();
  members.reserve(members.size() + kSpriteMembers);
  MemberOf(out, "start_time") = FloatValue(s.start_time);
  MemberOf(out, "anim_type") = s.anim_type;
  MemberOf(out, "fps") = s.fps;
  MemberOf(out, "anim") = s.anim;
  MemberOf(out, "frame") = s.frame;
  MemberOf(out, "dir") = s.dir;
  MemberOf(out, "palette") = s.palette;
  const std::pair<const char*, std::uint8_t> flags[3] = {
      {"lit", s.lit}, {"keyline", s.keyline}, {"triggered_sound", s.triggered_sound}};
  for (const auto& [name, byte] : flags) {
    if (byte > 1) Fail(std::string("sprite.") + name + ": bool value " + std::to_string(byte));
    MemberOf(out, name) = byte != 0;
  }
}

void RecordWriter::Sprite(std::string_view key, SavedSprite& sprite) {
  if (halted_) return;
  ordered_json& at = ValueAt(key);
  // Starts from an empty object, so nothing from an earlier value at this key is left among the
  // sprite's members.
  at = ordered_json::object();
  WriteSpriteRecord(at, sprite);
}

bool RecordWriter::Attached(std::string_view key, SavedSprite& sprite, bool present) {
  // An absent sprite leaves no member at all, not even a null. The answer is `present` even when
  // halted, so the caller takes the same path either way.
  if (halted_ || !present) return present;
  ordered_json& at = ValueAt(key);
  at = ordered_json::object();
  at.get_ref<ordered_json::object_t&>().reserve(1 + kSpriteMembers);
  if (save_context_ != nullptr && save_context_->decode_text) {
    MemberOf(at, "sprite") = save_context_->decode_text(sprite.name);
  } else {
    MemberOf(at, "sprite") = code_page::Utf16ToUtf8(code_page::Widen(sprite.name));
  }
  WriteSpriteRecord(at, sprite);
  return true;
}

// An empty string means no name could be had, whether the context, the lookup function or the
// entry is lacking. Callers test for that alone.
std::string RecordWriter::CatalogName(CatalogTable table, std::int32_t index) const {
  if (save_context_ == nullptr) return {};
  const auto& lookup = table == CatalogTable::kBuildings ? save_context_->building_name
                       : table == CatalogTable::kBeers   ? save_context_->beer_name
                                                         : save_context_->event_name;
  return lookup ? lookup(index) : std::string();
}

void RecordWriter::CatalogKeyList(std::string_view key, std::string_view count_key, std::int32_t& count,
                                  std::int32_t* table, std::size_t capacity, CatalogTable catalog) {
  if (halted_) return;
  // Checked before `table` is read. The negative test comes first, as a negative count cast to an
  // unsigned size would be huge. On failure the member isn't written.
  if (count < 0 || static_cast<std::size_t>(count) > capacity) {
    Fail(std::string(count_key) + ": " + std::to_string(count) + " of " + std::to_string(capacity));
    return;
  }
  ordered_json list = ordered_json::array();
  for (std::int32_t i = 0; i < count; ++i) {
    std::string name = CatalogName(catalog, table[i]);
    if (name.empty()) {
      Fail(std::string(key) + "[" + std::to_string(i) + "]: no catalog building " + std::to_string(table[i]));
    } else {
      // A name found twice is reported but still added. Names that failed are in the list as empty
      // strings, and can't match because this name is not empty.
      for (const auto& earlier : list) {
        if (earlier.get_ref<const std::string&>() == name) {
          Fail(std::string(key) + ": building " + name + " listed twice");
          break;
        }
      }
    }
    // Added even when the lookup failed, so element i of the list still belongs to table[i].
    list.push_back(std::move(name));
  }
  ValueAt(key) = std::move(list);
}

void RecordWriter::IntList(std::string_view key, std::vector<std::int32_t>& values) {
  if (halted_) return;
  Ints(key, values.data(), values.size());
}

// Write no field between this call and the first NextElement: keys still go to the outer object
// then, and a new member there could move the array whose address is kept in the frame. When
// halted it returns 0, so a loop over the count does nothing.
std::size_t RecordWriter::BeginList(std::string_view key, std::size_t count) {
  ordered_json* list = nullptr;
  if (!halted_) {
    ordered_json& at = ValueAt(key);
    at = ordered_json::array();
    list = &at;
  }
  // Pushed even when halted, with a null array, so that each EndList still finds its own frame.
  frames_.push_back(Frame{list, current_, std::move(uses_)});
  // A moved-from map is valid but its contents are unspecified, hence the clear.
  uses_.clear();
  return halted_ ? 0 : count;
}

bool RecordWriter::NextElement() {
  if (halted_ || frames_.empty() || frames_.back().array == nullptr) return false;
  ordered_json& list = *frames_.back().array;
  list.push_back(nullptr);
  // Taken after the push, which may have moved the earlier elements.
  current_ = &list.back();
  // Each element counts its "[]" keys from 0 again; otherwise the second element's inner lists
  // would start where the first one's ended.
  uses_.clear();
  return true;
}

void RecordWriter::EndList() {
  if (frames_.empty()) return;
  // The outer node is still where it was, because the outer list gained no element while this one
  // was open.
  current_ = frames_.back().object;
  uses_ = std::move(frames_.back().uses);
  frames_.pop_back();
}

bool RecordWriter::Present(std::string_view, bool present) { return present; }

// To be called once a record is filled. It raises the room noted for each section to the largest
// size seen, which Follow then reserves for later records: after sizes 40 and 25 the room stays
// 40.
void RecordWriter::NoteSectionRooms() const {
  if (rooms_ == nullptr || !root_->is_object()) return;
  for (const auto& [name, member] : root_->get_ref<const ordered_json::object_t&>()) {
    if (!member.is_object()) continue;
    std::size_t& room = (*rooms_)[name];
    room = std::max(room, member.size());
  }
}

// ---- ObjectWriter ----

ObjectWriter::ObjectWriter(std::string context, const JsonContext& save_context, ordered_json& record,
                           std::string& error)
    : RecordWriter(std::move(context), &save_context, record, error, true) {}

std::string_view ObjectWriter::StateKey(std::string_view key, std::string&) const { return key; }

// ---- SectionWriter ----

SectionWriter::SectionWriter(std::string section, const JsonContext* save_context, ordered_json& out,
                             std::string& error)
    : RecordWriter(std::move(section), save_context, out, error, false) {}

// The result points into `scratch` and holds only until that string changes. Section "guest" with
// key "mood" gives "guest.mood".
std::string_view SectionWriter::StateKey(std::string_view key, std::string& scratch) const {
  scratch.reserve(context_.size() + 1 + key.size());
  scratch = context_;
  scratch += '.';
  scratch += key;
  return scratch;
}

void SectionWriter::Flag(std::string_view key, std::uint8_t& value) {
  if (halted_) return;
  // In this mode the bad flag becomes null and the writer halts, so the document ends at the
  // member at fault. In the other mode the base class reports it and goes on.
  if (stop_at_error_ && value > 1) {
    ValueAt(key) = nullptr;
    Fail(std::string(key) + ": bool value " + std::to_string(value));
    halted_ = true;
    return;
  }
  RecordWriter::Flag(key, value);
}

// Appends through the "[]" form of the key, one element per value. An empty vector therefore
// leaves no member, where the base class writes [].
void SectionWriter::IntList(std::string_view key, std::vector<std::int32_t>& values) {
  if (halted_) return;
  const std::string element = std::string(key) + "[]";
  for (const std::int32_t value : values) ValueAt(element) = value;
}

// ---- type names ----

std::string ObjectTypeKey(std::string_view name) {
  std::string key;
  bool dropped = false;
  for (const char c : name) {
    char kept = 0;
    if (c >= 'A' && c <= 'Z') kept = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') kept = c;
    if (kept == 0) {
      dropped = true;
      continue;
    }
    // A run of dropped characters becomes one underscore, and only between kept ones: "Hot Dog
    // Stand (2)!" gives "hot_dog_stand_2". Underscores in the name are kept besides, so "a _b"
    // gives "a__b". Different names can give the same key, as "Hot-Dog" and "hot dog" do.
    if (dropped && !key.empty()) key += '_';
    dropped = false;
    key += kept;
  }
  return key;
}

}  // namespace vux::world_save
