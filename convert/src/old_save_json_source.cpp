// A JSON save read back into an old save body: a record source that builds
// every record the body reader asks for from the document.
#include <map>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/codepage.h"
#include "content/save_check.h"
#include "content/save_forms.h"
#include "content/save_load.h"
#include "content/save_states.h"
#include "convert/old_save_json.h"
#include "convert/old_save_keys.h"

namespace vux::convert {
namespace {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Thrown inside the source; becomes the block and label message.
struct FieldError {
  std::string message;
};

struct SectionInfo {
  std::string_view name;
  std::uint32_t size;     // the "sizeof" value, 0: none
  std::string_view path;  // where its fields live, empty: none
};

// IsObjectBlock takes a name missing from this table for an object, so removing a row sends that
// section's labels to the object rules. An empty path means FindDocumentValue finds nothing there:
// WorldMap is served by MapField instead, and Path can answer only "sizeof".
constexpr SectionInfo kSections[] = {
    {"World", 3556, "world"},
    {"WorldMap", 340, ""},
    {"Path", 4, ""},
    {"ObjectManager", 214024, "managers.objects"},
    {"Player", 132, "player"},
    {"FerryManager", 3556, "managers.ferry"},
    {"EventManager", 0, "managers.events"},
    {"RepairManager", 24, "managers.repair"},
    {"FeedbackManager", 536, "managers.feedback"},
    {"MessageHandler", 8, "managers.messages"},
    {"Quorbix", 356, "view"},
    {"CleaningManager", 16, "managers.cleaning"},
    {"ConstructionManager", 1012, "managers.construction"},
    {"Weather", 0, "managers.weather"},
};

// Names are compared exactly. Null is a normal answer here and marks the block as an object rather
// than a section.
const SectionInfo* SectionOf(std::string_view name) {
  for (const SectionInfo& info : kSections) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

// Ties a flat label to one element of a list in the document's "view" object: "m_MapY" is element
// 1 of "camera".
struct ViewPair {
  std::string_view label;
  const char* member;
  std::size_t element;
};
constexpr ViewPair kViewPairs[] = {
    {"m_MapX", "camera", 0},           {"m_MapY", "camera", 1},           {"m_MapPosition.x", "position", 0},
    {"m_MapPosition.y", "position", 1}, {"m_MapVelocity.x", "velocity", 0}, {"m_MapVelocity.y", "velocity", 1},
    {"m_iMoveMapStartX", "move_start", 0}, {"m_iMoveMapStartY", "move_start", 1},
    {"m_iMoveMapDestX", "move_destination", 0}, {"m_iMoveMapDestY", "move_destination", 1},
};

// Finds the type number from "kind" first and from "class" second. A kind missing from kKinds
// falls through, so such an object with class "waiter" gives 19. Zero means no type was found, and
// RebuildObject turns that into an error.
std::uint8_t ObjectTypeOf(const json& object) {
  static const std::map<std::string, std::uint8_t, std::less<>> kKinds = {
      {"scenery", 1}, {"building", 2}, {"guest", 3}, {"vehicle", 4}, {"table", 5}, {"animal", 13}};
  static const std::map<std::string, std::uint8_t, std::less<>> kClasses = {
      {"service", 6}, {"lifeguard", 7}, {"mechanic", 8},  {"rep", 9},           {"builder", 10},
      {"cleaner", 11}, {"security", 12}, {"cabaret", 14}, {"singer", 15},       {"weightlifter", 16},
      {"catwalk", 17}, {"wettshirt", 18}, {"waiter", 19}, {"aerobic", 20}};
  if (!object.is_object()) return 0;
  const auto kind = object.find("kind");
  if (kind != object.end() && kind->is_string()) {
    if (const auto it = kKinds.find(kind->get<std::string>()); it != kKinds.end()) return it->second;
  }
  const auto klass = object.find("class");
  if (klass != object.end() && klass->is_string()) {
    if (const auto it = kClasses.find(klass->get<std::string>()); it != kClasses.end()) return it->second;
  }
  return 0;
}

// Collects the bracketed numbers of a label from left to right, so "a[3].b[12]" gives 3 and 12.
// Brackets that are empty, unclosed or hold anything but digits are passed over.
std::vector<std::uint32_t> LabelIndices(std::string_view label) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '[') continue;
    std::size_t j = i + 1;
    std::uint32_t value = 0;
    while (j < label.size() && ascii::IsDigit(label[j])) value = value * 10 + static_cast<std::uint32_t>(label[j++] - '0');
    // The first test demands at least one digit, the others a closing bracket straight after the
    // digits.
    if (j > i + 1 && j < label.size() && label[j] == ']') out.push_back(value);
  }
  return out;
}

// Reads only the first bracket and doesn't need it closed. A label with no bracket or no digits
// gives 0, which is the same answer as for "[0]".
std::uint32_t NumberAfterBracket(std::string_view label) {
  std::uint32_t value = 0;
  const std::size_t open = label.find('[');
  if (open == std::string_view::npos) return 0;
  for (std::size_t i = open + 1; i < label.size() && ascii::IsDigit(label[i]); ++i) {
    value = value * 10 + static_cast<std::uint32_t>(label[i] - '0');
  }
  return value;
}

// Walks a dotted key down from the container. Each step ending in "[]" uses up the next index, so
// key "a[].b[]" with indices 2 and 0 reaches a[2].b[0]. A missing member, a wrong type or an index
// out of range gives null.
const json* ValueAtKey(const json& container, std::string_view key, const std::vector<std::uint32_t>& indices) {
  const json* at = &container;
  std::size_t next = 0;
  while (!key.empty()) {
    const std::size_t dot = key.find('.');
    // On the last step dot is npos, and substr then takes the whole rest of the key.
    std::string_view step = key.substr(0, dot);
    key = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
    const bool list = step.ends_with("[]");
    if (list) step.remove_suffix(2);
    // The lookup by name below needs an object, so a number or list in the middle of a path ends
    // the walk here.
    if (!at->is_object()) return nullptr;
    const auto it = at->find(std::string(step));
    if (it == at->end()) return nullptr;
    at = &*it;
    if (list) {
      if (!at->is_array() || next >= indices.size() || indices[next] >= at->size()) return nullptr;
      at = &(*at)[indices[next++]];
    }
  }
  return at;
}

// A null rule means the label is not known for this block. A rule with a null value means the
// label is known but the document holds nothing for it, which Build treats differently. The
// pointers lead into the document and do not own anything.
struct FieldLookup {
  const OldFieldRule* rule = nullptr;
  std::string key;
  std::vector<std::uint32_t> indices;
  const json* container = nullptr;
  const json* value = nullptr;
};

// Writes the lowest bytes first and drops those above width, so 300 at width 1 leaves just 2C.
// Width must not exceed 4, since a 32-bit value can't be shifted by 32.
void PutLE(Bytes& out, std::uint32_t value, std::uint32_t width) {
  for (std::uint32_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Appends one JSON scalar in the width of the tag, or returns false if the type doesn't fit. Float
// tags take their bits from SaveFloatBits; the other tags accept booleans and integers but refuse
// a number with a fraction part.
bool ScalarBytes(const json& value, SaveTag tag, Bytes& out) {
  const std::uint32_t width = SaveTagWidth(tag);
  if (tag == SaveTag::kFloat || tag == SaveTag::kFloatArray) {
    const auto bits = formats::SaveFloatBits(value);
    if (!bits) return false;
    PutLE(out, *bits, width);
    return true;
  }
  if (value.is_boolean()) {
    PutLE(out, value.get<bool>() ? 1 : 0, width);
  } else if (value.is_number_unsigned()) {
    PutLE(out, static_cast<std::uint32_t>(value.get<std::uint64_t>()), width);
  } else if (value.is_number_integer()) {
    // The cast keeps the low 32 bits, so -1 at width 4 becomes FF FF FF FF.
    PutLE(out, static_cast<std::uint32_t>(value.get<std::int64_t>()), width);
  } else {
    return false;
  }
  return true;
}

// Stands in for a byte stream: the body reader asks for labels in its own order, and each answer
// is built from the document by Build. The document, catalog, origin and error string are held by
// reference and must outlive the source. Payload bytes go to the shared storage, so records stay
// readable after the source is gone.
class JsonSource final : public RecordSource {
 public:
  JsonSource(const json& document, const json& catalog, const formats::SaveOrigin& origin,
             std::shared_ptr<std::deque<Bytes>> storage, std::string& error)
      : document_(document), catalog_(catalog), origin_(origin), storage_(std::move(storage)), error_(error) {
    // The table built here is the reverse of the code page, from UTF-16 unit to byte, and
    // CodePageText uses it for the text fields.
    const bool cp1250 = origin.language == "pl";
    for (unsigned byte = 0; byte < 256; ++byte) {
      unsigned point = code_pages::CodePoint(cp1250, byte);
      // A byte the code page leaves undefined stands for the character with its own number, so it
      // still gets an entry.
      if (point == 0xFFFD) point = byte;
      // emplace doesn't replace an existing entry, so the lowest byte wins when two share a
      // character. ReadHeader does the opposite for the title.
      code_page_.emplace(static_cast<char16_t>(point), static_cast<std::uint8_t>(byte));
    }
  }

  // Builds the payload, stores it, and appends a record pointing at it to the block. Only
  // FieldError is turned into a message here; exceptions from the JSON library pass through the
  // reader to BodyFromSlotForm.
  bool ReadField(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count, SaveRecord* out) override {
    try {
      // This label opens an object, so the index moves before Build looks at CurrentObject. It
      // starts at -1, which makes the first object number 0.
      if (label == "Object type") ++object_index_;
      Bytes payload;
      // A count of 0 stands for a single value. Build overwrites this for texts, whose length
      // comes from the document.
      std::uint32_t elements = std::max<std::uint32_t>(count, 1);
      Build(block, label, tag, count, payload, elements);
      // The payload is stored before its address is taken, and push_back on a deque leaves the
      // earlier elements where they are, so older records keep their pointers.
      storage_->push_back(std::move(payload));
      const Bytes& stored = storage_->back();
      SaveRecord record;
      record.tag = tag;
      record.count = elements;
      record.data = stored.empty() ? nullptr : stored.data();
      record.size = stored.size();
      if (out != nullptr) *out = record;
      // The field is added after Build has run, so LabelOccurrence sees only earlier fields and
      // gives 0 for the first use of a label.
      block.fields.push_back(OldField{label, record});
      return true;
    } catch (const FieldError& e) {
      return Fail(0, block, label, e.message);
    }
  }

  // There are no tags to look at, so the tag list is ignored and the answer is whether the
  // document has a value for the label. This is how the length of repeated parts follows the
  // document.
  bool PeekTags(const OldBlock& block, std::string_view label, const SaveTag*, std::size_t) override {
    if (block.name != "WorldMap") {
      const FieldLookup found = FindDocumentValue(block, label, false);
      return found.rule != nullptr && found.value != nullptr;
    }
    const json* map = Member(document_, "map");
    if (label == "m_uiFlags") {
      const json* flags = map ? Member(*map, "flags") : nullptr;
      // The flags carry no index in the label, so their position is the number of flags already
      // read. With three flags this answers true at 0, 1 and 2 and false at 3.
      const std::uint32_t n = LabelOccurrence(block, label);
      // A single value in place of a list counts as one element; null counts as none.
      return flags != nullptr && (flags->is_array() || flags->is_object()) ? n < flags->size()
                                                                           : flags != nullptr && !flags->is_null() && n == 0;
    }
    const json* areas = map ? Member(*map, "areas_open") : nullptr;
    // Unlike the flags, these labels name their own index, so no counting is needed.
    return areas != nullptr && areas->is_array() && NumberAfterBracket(label) < areas->size();
  }

  // Takes over whatever name the reader expects. The name matters afterwards, since it selects the
  // rules and the document path for the fields that follow.
  bool EnterSection(OldBlock& block, std::string_view class_label) override {
    block.name = std::string(class_label);
    return true;
  }

  // Always returns false so that a caller can report and leave in one statement. The position is
  // ignored because this source has none.
  bool Fail(std::uint64_t, const OldBlock& block, std::string_view label, std::string_view message) override {
    error_ = block.name + "." + std::string(label) + ": " + std::string(message);
    return false;
  }

  std::uint64_t Position() const override { return 0; }
  // With no stream behind it there is no real end, so this is a fixed huge number, 2^62 - 1.
  std::uint64_t Remaining() const override { return 4611686018427387903ull; }

 private:
  // Also accepts values that are not objects and gives null for them, so lookups can be chained
  // without a type check at each step.
  static const json* Member(const json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(std::string(name));
    return it == object.end() ? nullptr : &*it;
  }

  static bool IsObjectBlock(std::string_view name) { return SectionOf(name) == nullptr; }

  // Null before the first "Object type" has been read and again once the index runs past the list.
  // In that case the lookup finds no rule and the field is refused.
  const json* CurrentObject() const {
    const json* objects = Member(document_, "objects");
    if (objects == nullptr || !objects->is_array() || object_index_ < 0 ||
        static_cast<std::size_t>(object_index_) >= objects->size()) {
      return nullptr;
    }
    return &(*objects)[static_cast<std::size_t>(object_index_)];
  }

  // Tells how many fields with this label the block already holds, which is the zero-based
  // position of the one being built. The counts are kept between calls and only the new fields are
  // added, so a long section is not recounted for every field.
  std::uint32_t LabelOccurrence(const OldBlock& block, std::string_view label) {
    // The address alone can't identify a block, since the next object may be read into the same
    // place. A changed object index or a shorter field list therefore also starts the count again.
    if (&block != counted_block_ || block.fields.size() < counted_fields_ || counted_object_ != object_index_) {
      counted_block_ = &block;
      counted_fields_ = 0;
      counted_object_ = object_index_;
      counts_.clear();
    }
    for (; counted_fields_ < block.fields.size(); ++counted_fields_) ++counts_[block.fields[counted_fields_].label];
    const auto it = counts_.find(label);
    return it == counts_.end() ? 0 : it->second;
  }

  // Picks the rule set and the container for the block, finds the rule for the label, then follows
  // its key into the document. With count false the occurrence is taken as 0, which suits a look
  // ahead or a lookup of some other label.
  FieldLookup FindDocumentValue(const OldBlock& block, std::string_view label, bool count) {
    FieldLookup found;
    OldFieldRules rules;
    // Static because the result may point to it after this call has returned.
    static const json kEmpty = json::object();
    if (IsObjectBlock(block.name)) {
      found.container = CurrentObject();
      if (found.container == nullptr) return found;
      // The two header labels come before the type-specific fields and have rules shared by all
      // object types.
      if (label == "Object type" || label == "Object Name") {
        rules = OldObjectHeaderRules();
      } else if (block.base_index == 0 || block.fields.size() < block.base_index) {
        rules = OldObjectTypeRules(ObjectTypeOf(*found.container));
      } else {
        const std::uint8_t type = ObjectTypeOf(*found.container);
        // Scenery, buildings and tables take the static layer; the other types take the moving
        // one.
        rules = type == 1 || type == 2 || type == 5 ? OldStaticLayerRules() : OldMovingLayerRules();
      }
    } else {
      const SectionInfo* info = SectionOf(block.name);
      if (info == nullptr || info->path.empty()) return found;
      rules = OldSectionRules(block.name);
      const json* at = &document_;
      std::string_view path = info->path;
      while (!path.empty() && at != nullptr) {
        const std::size_t dot = path.find('.');
        at = Member(*at, path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
      }
      // A section missing from the document gets an empty container instead of null. Its rules are
      // still found, the value is null, and Build can fall back to DefaultBytes.
      found.container = at != nullptr && at->is_object() ? at : &kEmpty;
    }
    const std::uint32_t occurrence = count ? LabelOccurrence(block, label) : 0;
    OldFieldMatch match = FindOldField(rules, label, occurrence);
    if (match.rule == nullptr) return found;
    found.rule = match.rule;
    found.key = std::move(match.key);
    found.indices = LabelIndices(label);
    if (!found.key.empty()) found.value = ValueAtKey(*found.container, found.key, found.indices);
    return found;
  }

  // Converts through the reverse table and throws the given message at the first character the
  // code page lacks. Nothing is replaced, in contrast to the title in ReadHeader.
  Bytes CodePageText(const std::string& text, const char* failure) const {
    Bytes out;
    for (const char16_t unit : code_page::Utf8ToUtf16(text)) {
      const auto it = code_page_.find(unit);
      if (it == code_page_.end()) throw FieldError{failure};
      out.push_back(it->second);
    }
    return out;
  }

  // Writes two bytes per UTF-16 unit, low byte first, and adds no terminator.
  static Bytes WideText(const std::string& text) {
    Bytes out;
    for (const char16_t unit : code_page::Utf8ToUtf16(text)) PutLE(out, unit, 2);
    return out;
  }

  static std::string TextValue(const json& value) {
    if (!value.is_string()) throw FieldError{"not a text"};
    return value.get<std::string>();
  }

  // The position in the catalog list is the number stored in the save, so the order of that list
  // matters. Any negative result means not found, and the callers test for that.
  std::int64_t CatalogIndexOf(const char* list, const std::string& key) const {
    const json* entries = Member(catalog_, list);
    if (entries == nullptr || !entries->is_array()) return -2;
    for (std::size_t i = 0; i < entries->size(); ++i) {
      if ((*entries)[i].is_string() && (*entries)[i].get<std::string>() == key) return static_cast<std::int64_t>(i);
    }
    return -2;
  }

  // Produces the payload of one record. The order is fixed: section sizes and the map come first
  // because they have no rules, then lists and rebuilt fields, then absent values, and last the
  // plain values. A problem is thrown as FieldError, which ReadField turns into a message.
  void Build(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count, Bytes& out,
             std::uint32_t& elements) {
    const std::uint32_t width = SaveTagWidth(tag);
    // Answered from kSections rather than from the document: "Player" writes 132. Sections listed
    // with size 0 have no such field.
    if (label == "sizeof") {
      const SectionInfo* info = SectionOf(block.name);
      if (info == nullptr || info->size == 0) throw FieldError{"no section size"};
      PutLE(out, info->size, width);
      return;
    }
    // Has to come before the rule lookup, which finds nothing for WorldMap because its path is
    // empty.
    if (block.name == "WorldMap") return MapField(block, label, width, out);
    const FieldLookup found = FindDocumentValue(block, label, true);
    if (found.rule == nullptr) throw FieldError{"no vux.save field for this label"};
    const bool object_block = IsObjectBlock(block.name);
    switch (found.rule->kind) {
      case OldFieldKind::kListItem: {
        const json* list = Member(*found.container, found.key);
        // The last bracket is the position within the list; earlier ones belong to the path
        // leading there.
        const std::uint32_t position = found.indices.empty() ? 0 : found.indices.back();
        // A section may lack the whole list and then reads as 0. An object may not, and a list
        // that is present but too short is an error in both cases.
        if (list == nullptr && !object_block) return PutLE(out, 0, width);
        if (list == nullptr || !list->is_array() || position >= list->size()) {
          throw FieldError{"no element " + std::to_string(position)};
        }
        if (!ScalarBytes((*list)[position], tag, out)) throw FieldError{"not a value of " + found.key};
        return;
      }
      case OldFieldKind::kListSize: {
        const json* list = found.value;
        PutLE(out, list != nullptr && list->is_array() ? static_cast<std::uint32_t>(list->size()) : 0, width);
        return;
      }
      case OldFieldKind::kGroup: throw FieldError{"group label"};
      case OldFieldKind::kDropped:
      // Neither kind has a value to copy from the document directly, so the bytes are worked out
      // from other data or set to zero.
      case OldFieldKind::kSpecial: return Rebuild(block, label, tag, count, out, elements);
      default: break;
    }
    if (found.value == nullptr) {
      const json* object = object_block ? CurrentObject() : nullptr;
      // An object may give its direction as a letter in "dir" in place of the sprite's number. The
      // position in kDirs is that number, so "s" writes 2.
      if (found.key == "sprite.dir" && object != nullptr && object->contains("dir")) {
        static constexpr std::string_view kDirs[] = {"n", "e", "s", "w"};
        const json& dir = (*object)["dir"];
        for (std::uint32_t i = 0; i < 4; ++i) {
          if (dir.is_string() && dir.get<std::string>() == kDirs[i]) return PutLE(out, i, width);
        }
        throw FieldError{"bad dir"};
      }
      // Objects get no defaults: a missing value is an error here, while a section goes on to
      // DefaultBytes.
      if (object_block) throw FieldError{"no value at " + found.key};
      return DefaultBytes(block, label, *found.rule, width, count, out, elements);
    }
    Value(found, tag, count, out, elements);
  }

  // Encodes a value that is present, according to the kind of its rule. Found must carry both a
  // rule and a value, which Build has checked before calling.
  void Value(const FieldLookup& found, SaveTag tag, std::uint32_t count, Bytes& out, std::uint32_t& elements) {
    const json& value = *found.value;
    const std::uint32_t width = SaveTagWidth(tag);
    // Turns a catalog key into its index: the third entry of "beers" writes 2. Null stands for no
    // entry and writes all bits set, whereas a key missing from the catalog is refused.
    auto key_bytes = [&](const char* list) {
      if (value.is_null()) return PutLE(out, 0xFFFFFFFFu, width);
      const std::int64_t index = CatalogIndexOf(list, TextValue(value));
      if (index < 0) throw FieldError{std::string("not in catalog ") + list};
      PutLE(out, static_cast<std::uint32_t>(index), width);
    };
    switch (found.rule->kind) {
      case OldFieldKind::kByteFlag:
        // The type is tested first because get would throw a different exception on a text or
        // list. Values outside 0 to 255 are refused instead of being cut to a byte.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255) {
          throw FieldError{"not a byte flag at " + found.key};
        }
        return PutLE(out, static_cast<std::uint32_t>(value.get<std::int64_t>()), width);
      case OldFieldKind::kWideText:
        out = WideText(TextValue(value));
        // The count of a wide text is in units of two bytes, not in bytes.
        elements = static_cast<std::uint32_t>(out.size() / 2);
        return;
      case OldFieldKind::kText:
      case OldFieldKind::kByteText:
        out = CodePageText(TextValue(value), "text outside the pack's code page");
        elements = static_cast<std::uint32_t>(out.size());
        return;
      case OldFieldKind::kBuildingKey: return key_bytes("buildings");
      case OldFieldKind::kBeerKey: return key_bytes("beers");
      case OldFieldKind::kEventKey: return key_bytes("events");
      case OldFieldKind::kState: {
        // The same state name can have different numbers, so both the rule's state set and the
        // state data of the save's origin go into the lookup.
        const auto number = formats::SaveStateNumber(static_cast<formats::SaveStateSet>(found.rule->state_set), value,
                                                     &origin_.states);
        if (!number) throw FieldError{"no state at " + found.key};
        return PutLE(out, static_cast<std::uint32_t>(*number), width);
      }
      case OldFieldKind::kFloat:
      case OldFieldKind::kInt:
      case OldFieldKind::kUnsigned:
      case OldFieldKind::kBool:
      case OldFieldKind::kIntList:
      case OldFieldKind::kFloatList:
        if (!ValueBytes(value, tag, count, out)) throw FieldError{"not a value of " + found.key};
        return;
      default: throw FieldError{"unmapped"};
    }
  }

  // A list must have exactly as many elements as the reader asked for: with count 3, two elements
  // fail and so do four. A lone value is accepted only where one element is wanted.
  static bool ValueBytes(const json& value, SaveTag tag, std::uint32_t count, Bytes& out) {
    if (!value.is_array()) return count <= 1 && ScalarBytes(value, tag, out);
    if (value.size() != std::max<std::uint32_t>(count, 1)) return false;
    for (const json& element : value) {
      if (!ScalarBytes(element, tag, out)) return false;
    }
    return true;
  }

  // Serves the WorldMap labels straight from the document's "map" object. Flags and heights are
  // numbered by how often their label has occurred, open areas by the index in the label.
  void MapField(const OldBlock& block, std::string_view label, std::uint32_t width, Bytes& out) {
    const json* map = Member(document_, "map");
    auto element = [&](const char* member, std::uint32_t n) {
      const json* list = map ? Member(*map, member) : nullptr;
      // The heights are not bounded by a look ahead: a short list is refused here.
      if (list == nullptr || !list->is_array() || n >= list->size()) throw FieldError{"no element " + std::to_string(n)};
      return &(*list)[n];
    };
    if (label == "m_uiFlags" || label == "m_usZOffset") {
      const json* value = element(label == "m_uiFlags" ? "flags" : "heights", LabelOccurrence(block, label));
      // Encoded as a full integer first and then cut to the record's width. Since the low bytes
      // come first the cut keeps them: a height of 500 at width 2 is F4 01.
      if (!ScalarBytes(*value, SaveTag::kUint, out)) throw FieldError{"not a value of map"};
      out.resize(width);
      return;
    }
    if (label == "m_IslandSize") {
      const json* island = map ? Member(*map, "island_size") : nullptr;
      // A missing island size is written as 0, but one of the wrong type is an error.
      if (island == nullptr) return PutLE(out, 0, width);
      if (!ScalarBytes(*island, SaveTag::kInt, out)) throw FieldError{"not a value of map.island_size"};
      return;
    }
    // Any label not handled above ends up here and is read as an open area.
    const json* open = element("areas_open", NumberAfterBracket(label));
    if (!open->is_boolean()) throw FieldError{"not a value of map.areas_open"};
    PutLE(out, open->get<bool>() ? 1 : 0, width);
  }

  // Fills in a section field the document doesn't have. Most kinds become zeros, but where 0 would
  // mean a real entry or a real length another value is needed.
  void DefaultBytes(const OldBlock& block, std::string_view label, const OldFieldRule& rule, std::uint32_t width,
                    std::uint32_t count, Bytes& out, std::uint32_t& elements) {
    switch (rule.kind) {
      case OldFieldKind::kInt:
      case OldFieldKind::kUnsigned:
        // Zero would point at the first entry, so all bits set are written, as for a null catalog
        // key.
        if (block.name == "FerryManager" && label == "Current It") return PutLE(out, 0xFFFFFFFFu, width);
        // Worked out from the objects, because 0 could collide with an id already in use.
        if (block.name == "ObjectManager" && label == "m_dwNextFreeObjectID") return PutLE(out, NextFreeId(), width);
        break;
      case OldFieldKind::kWideText:
      case OldFieldKind::kText:
      // An absent text is empty: no payload, and the count has to be 0 to match it.
      case OldFieldKind::kByteText: elements = 0; return;
      case OldFieldKind::kBuildingKey:
      case OldFieldKind::kBeerKey:
      case OldFieldKind::kEventKey: return PutLE(out, 0xFFFFFFFFu, width);
      default:
        // Depends on the order of the enum: the kinds declared after kSpecial have no default and
        // are refused. A new kind added there falls under the same rule.
        if (static_cast<unsigned>(rule.kind) > static_cast<unsigned>(OldFieldKind::kSpecial)) {
          throw FieldError{"no value at " + std::string(rule.key ? rule.key : "")};
        }
        break;
    }
    // One zero value per element, so count 4 at width 4 gives 16 bytes.
    out.assign(static_cast<std::size_t>(std::max<std::uint32_t>(count, 1)) * width, 0);
  }

  // One more than the highest id in use: ids 3 and 7 give 8, and a document without objects gives
  // 0.
  std::uint32_t NextFreeId() const {
    const json* objects = Member(document_, "objects");
    std::uint64_t next = 0;
    if (objects != nullptr && objects->is_array()) {
      for (const json& object : *objects) {
        const json* id = Member(object, "id");
        if (id != nullptr && id->is_number_integer()) next = std::max<std::uint64_t>(next, id->get<std::uint64_t>() + 1);
      }
    }
    return static_cast<std::uint32_t>(next);
  }

  void Rebuild(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count, Bytes& out,
               std::uint32_t& elements);
  void RebuildWorld(std::string_view label, std::uint32_t width, std::uint32_t count, Bytes& out,
                    std::uint32_t& elements);
  void RebuildObjectManager(std::string_view label, std::uint32_t width, std::uint32_t count, Bytes& out);
  void RebuildObject(OldBlock& block, std::string_view label, SaveTag tag, Bytes& out, std::uint32_t& elements);

  const json& document_;
  const json& catalog_;
  const formats::SaveOrigin& origin_;
  std::shared_ptr<std::deque<Bytes>> storage_;
  std::string& error_;
  std::map<char16_t, std::uint8_t> code_page_;
  std::int64_t object_index_ = -1;
  // This and the next three members are the memory of LabelOccurrence. The pointer is only
  // compared, never followed, so it may outlast the block.
  const OldBlock* counted_block_ = nullptr;
  std::size_t counted_fields_ = 0;
  std::int64_t counted_object_ = -1;
  // Labels of the counted block, which holds them.
  std::map<std::string_view, std::uint32_t> counts_;
};

// Produces fields that have no direct counterpart in the document, chosen by block name. The
// caller passes these on for the dropped and special kinds of rule.
void JsonSource::Rebuild(OldBlock& block, std::string_view label, SaveTag tag, std::uint32_t count, Bytes& out,
                         std::uint32_t& elements) {
  const std::uint32_t width = SaveTagWidth(tag);
  const std::string& name = block.name;
  if (name == "World") return RebuildWorld(label, width, count, out, elements);
  if (name == "ObjectManager") return RebuildObjectManager(label, width, count, out);
  if (name == "Quorbix") {
    const json* view = Member(document_, "view");
    if (label == "burnqueue size") {
      const json* queue = view ? Member(*view, "burn_queue") : nullptr;
      return PutLE(out, queue != nullptr && queue->is_array() ? static_cast<std::uint32_t>(queue->size()) : 0, width);
    }
    // Each of these labels is half of a pair, and the document keeps the pair as one list.
    for (const ViewPair& pair : kViewPairs) {
      if (pair.label != label) continue;
      const json* member = view ? Member(*view, pair.member) : nullptr;
      // A pair that is absent altogether reads as 0; one that is present but too short or of the
      // wrong type is refused below.
      if (member == nullptr) return PutLE(out, 0, width);
      // The pair's element is only read when the list has it.
      if (!member->is_array() || pair.element >= member->size() || !ValueBytes((*member)[pair.element], tag, 1, out)) {
        throw FieldError{"bad pair"};
      }
      return;
    }
    throw FieldError{"not rebuilt"};
  }
  if (name == "ConstructionManager") {
    const json* construction = Member(document_, "managers");
    construction = construction ? Member(*construction, "construction") : nullptr;
    const json* builders = construction ? Member(*construction, "builders") : nullptr;
    // The label is not looked at: whatever field of this section gets here is written as the
    // number of builders.
    return PutLE(out, builders != nullptr && builders->is_array() ? static_cast<std::uint32_t>(builders->size()) : 0,
                 width);
  }
  // Keeps the remaining sections away from RebuildObject, which would look for their labels in the
  // current object.
  if (!IsObjectBlock(name)) throw FieldError{"not rebuilt"};
  RebuildObject(block, label, tag, out, elements);
}

// Restores the map path and the building list from the "world" object. Labels it doesn't know are
// written as zeros, unlike in the other rebuild methods, which throw.
void JsonSource::RebuildWorld(std::string_view label, std::uint32_t width, std::uint32_t count, Bytes& out,
                              std::uint32_t& elements) {
  const json* world = Member(document_, "world");
  const json* available = world ? Member(*world, "available_buildings") : nullptr;
  if (label == "m_MapName") {
    const json* map_id = world ? Member(*world, "map_id") : nullptr;
    std::string path;
    if (map_id != nullptr && map_id->is_string() && !map_id->get<std::string>().empty()) {
      const std::string id = map_id->get<std::string>();
      // The id serves as both folder and file name, so "abc" gives "data/Scenario/abc/abc.biz".
      // Without an id the path stays empty.
      path = "data/Scenario/" + id + "/" + id + ".biz";
    }
    out = CodePageText(path, "text outside the pack's code page");
    elements = static_cast<std::uint32_t>(out.size());
    return;
  }
  if (label == "m_ValidBuildingIDs") {
    // Writes the full fixed-size array the reader asks for, and places past the end of the list
    // get 0. That is also the index of the first catalog building, so the real length is told only
    // by m_NumValidBuildings.
    for (std::uint32_t i = 0; i < std::max<std::uint32_t>(count, 1); ++i) {
      std::int64_t index = 0;
      if (available != nullptr && available->is_array() && i < available->size()) {
        index = CatalogIndexOf("buildings", TextValue((*available)[i]));
        if (index < 0) throw FieldError{"building not in the catalog"};
      }
      PutLE(out, static_cast<std::uint32_t>(index), width);
    }
    return;
  }
  if (label == "m_NumValidBuildings") {
    return PutLE(out, available != nullptr && available->is_array() ? static_cast<std::uint32_t>(available->size()) : 0,
                 width);
  }
  out.assign(static_cast<std::size_t>(std::max<std::uint32_t>(count, 1)) * width, 0);
}

// Goes over the objects once, counting each group and, for the id list, placing the ids. The
// counters and the list come from the same grouping, so they agree with each other.
void JsonSource::RebuildObjectManager(std::string_view label, std::uint32_t width, std::uint32_t count, Bytes& out) {
  const json* objects = Member(document_, "objects");
  std::uint32_t groups[3] = {0, 0, 0};
  std::vector<std::uint32_t> ids;
  // Left empty for the counter labels, which makes the loop below count without placing. Unused
  // places keep all bits set.
  if (label == "m_dwObjectIDList") ids.assign(std::max<std::uint32_t>(count, 1), 0xFFFFFFFFu);
  // Each group owns a region of the list; one that outgrows it would write over the next.
  static constexpr std::uint32_t kStarts[3] = {0, 500, 2000};
  static constexpr std::uint32_t kLimits[3] = {500, 1500, 0xFFFFFFFFu};
  static constexpr const char* kNames[3] = {"buildings", "guests", "other objects"};
  if (objects != nullptr && objects->is_array()) {
    for (const json& object : *objects) {
      const std::uint8_t type = ObjectTypeOf(object);
      const int group = type == 2 ? 0 : type == 3 ? 1 : 2;
      const std::uint32_t n = groups[group]++;
      if (ids.empty()) continue;
      // The third building goes to place 2, the first guest to 500 and the first other object to
      // 2000.
      const std::uint64_t entry = static_cast<std::uint64_t>(kStarts[group]) + n;
      // Two limits apply: the group's own region, and the length of the list the reader asked for,
      // which may be shorter.
      if (n >= kLimits[group] || entry >= ids.size()) {
        throw FieldError{std::string("more than ") + std::to_string(std::min<std::uint64_t>(kLimits[group], ids.size() - kStarts[group])) +
                         " " + kNames[group]};
      }
      const json* id = Member(object, "id");
      // An object without a whole-number id still takes its place in the list, with 0 as the id,
      // so the counters stay in step.
      ids[entry] = id != nullptr && id->is_number_integer() ? static_cast<std::uint32_t>(id->get<std::uint64_t>()) : 0;
    }
  }
  if (label == "m_dwObjectIDList") {
    for (const std::uint32_t id : ids) PutLE(out, id, width);
    return;
  }
  if (label == "m_dwNumActiveObjects") return PutLE(out, groups[0] + groups[1] + groups[2], width);
  if (label == "m_dwNumActiveBuildingObjects") return PutLE(out, groups[0], width);
  if (label == "m_dwNumActiveGuestObjects") return PutLE(out, groups[1], width);
  if (label == "m_dwNumActiveOtherObjects") return PutLE(out, groups[2], width);
  throw FieldError{"not rebuilt"};
}

// Derives object fields from the current object: its type, names, id, position, and flags telling
// whether an optional part follows. Each flag is set by the presence of that part in the document,
// so the two can't disagree.
void JsonSource::RebuildObject(OldBlock& block, std::string_view label, SaveTag tag, Bytes& out,
                               std::uint32_t& elements) {
  const std::uint32_t width = SaveTagWidth(tag);
  const json* object = CurrentObject();
  if (object == nullptr) throw FieldError{"no vux.save field for this label"};
  auto has_member = [&](const char* part, const char* member) {
    const json* p = Member(*object, part);
    return p != nullptr && p->is_object() && p->contains(member);
  };
  auto text_of = [&](const json* value) {
    const std::string text = value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
    out = CodePageText(text, "bad name");
    elements = static_cast<std::uint32_t>(out.size());
  };
  if (label == "m_bType" || label == "Object type") {
    const std::uint8_t type = ObjectTypeOf(*object);
    // Type 0 is what ObjectTypeOf gives for an unknown object, and it must not be written as if it
    // were a type.
    if (type == 0) {
      const json* kind = Member(*object, "kind");
      throw FieldError{"no object type for kind " + (kind && kind->is_string() ? kind->get<std::string>() : std::string())};
    }
    return PutLE(out, type, width);
  }
  if (label == "Object Name") {
    const json* created = Member(*object, "created_as");
    // The name an object was created under may differ from its present type and wins when it is
    // given. m_Name below uses the present type only.
    return text_of(created != nullptr ? created : Member(*object, "type"));
  }
  if (label == "m_Name") return text_of(Member(*object, "type"));
  if (label == "m_dwID") {
    const json* id = Member(*object, "id");
    return PutLE(out, id != nullptr && id->is_number_integer() ? static_cast<std::uint32_t>(id->get<std::uint64_t>()) : 0,
                 width);
  }
  if (label.starts_with("m_WorldXYZ.")) {
    const json* pos = Member(*object, "pos");
    // Turns the last letter into an index: x is 0, y is 1, z is 2. Any other letter falls outside
    // the list and is written as 0.
    const std::size_t i = static_cast<std::size_t>(label.back() - 'x');
    // "pos" holds three numbers when valid; a shorter list reads as 0.
    const auto bits = pos != nullptr && pos->is_array() && i < pos->size() ? formats::SaveFloatBits((*pos)[i]) : std::nullopt;
    return PutLE(out, bits.value_or(0), width);
  }
  if (label == "on path") return PutLE(out, has_member("moving", "path") ? 1 : 0, width);
  if (label == "attached sprite" || label == "m_pAttachedSprite") {
    bool attached = false;
    // The sprite may hang under any part of the object, so each direct member is searched, one
    // level deep.
    for (const auto& item : object->items()) attached = attached || (item.value().is_object() && item.value().contains("attached"));
    return PutLE(out, attached ? 1 : 0, width);
  }
  if (label == "Events") return PutLE(out, has_member("building", "events") ? 1 : 0, width);
  if (label == "m_QueueValue") return PutLE(out, has_member("building", "queue") ? 1 : 0, width);
  if (label == "m_DayArrived") {
    // The label occurs twice in an object. The current record is not in the block yet, so Find
    // gives the earlier one, and its bytes are repeated.
    const OldField* first = block.Find("m_DayArrived");
    if (first == nullptr) throw FieldError{"no first record"};
    out.assign(first->record.data, first->record.data + first->record.size);
    return;
  }
  if (label.size() > 10 && label.ends_with("TextLength")) {
    // The suffix "TextLength" has 10 characters, and swapping it for "pText" gives the label of
    // the matching text: "aTextLength" becomes "apText".
    const std::string text_label = std::string(label.substr(0, label.size() - 10)) + "pText";
    const FieldLookup text = FindDocumentValue(block, text_label, false);
    if (text.value == nullptr || !text.value->is_string()) throw FieldError{"no thought text"};
    // One more than the number of UTF-16 units, so "abc" gives 4, although WideText writes only
    // the three units.
    return PutLE(out, static_cast<std::uint32_t>(code_page::Utf8ToUtf16(text.value->get<std::string>()).size() + 1), width);
  }
  throw FieldError{"not rebuilt"};
}

// Scenario text to number: "sandbox<n>" or one letter and <n>; the save counts from 1.
std::int32_t ScenarioNumber(const std::string& text) {
  // "sandbox3" skips 7 characters and gives 2; "c12" skips one and gives 11. A text with no digits
  // counts as 0 and gives -1.
  const std::size_t start = text.size() >= 7 && text.starts_with("sandbox") ? 7 : 1;
  const std::string rest = start <= text.size() ? text.substr(start) : std::string();
  std::size_t i = 0;
  while (i < rest.size() && ascii::IsSpace(rest[i])) ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  // The loop below stops as soon as the value reaches 2^32, so a long run of digits can't overflow
  // the 64-bit sum.
  std::int64_t value = 0;
  while (i < rest.size() && ascii::IsDigit(rest[i]) && value < (std::int64_t{1} << 32)) value = value * 10 + (rest[i++] - '0');
  return static_cast<std::int32_t>((negative ? -value : value) - 1);
}

// Fills the header and puts the title's bytes into storage. Members read with at are required, and
// a missing one throws, which BodyFromSlotForm reports with the prefix "header: ".
void ReadHeader(const json& header, const formats::SaveOrigin& origin, std::deque<Bytes>& storage, OldSaveHeader& out) {
  out.scenario = ScenarioNumber(header.at("scenario").get<std::string>());
  out.sandbox = header.at("sandbox").get<bool>();
  out.saved_at = header.at("saved_at").get<std::uint32_t>();
  out.day = header.at("day").get<std::int32_t>();
  out.guests = header.at("guests").get<std::int32_t>();
  // The member must exist, but a value SaveFloatBits can't convert becomes 0 instead of an error.
  out.day_time = formats::SaveFloatBits(header.at("day_time")).value_or(0);
  out.cash = formats::SaveFloatBits(header.at("cash")).value_or(0);
  Bytes title;
  const auto it = header.find("title");
  if (it != header.end() && it->is_string() && !it->get<std::string>().empty()) {
    const std::string text = it->get<std::string>();
    // A non-empty "title" is copied byte for byte without conversion. Only when it is missing or
    // empty is "title_text" encoded in the code page.
    title.assign(text.begin(), text.end());
  } else {
    const bool cp1250 = origin.language == "pl";
    std::map<char16_t, std::uint8_t> highest;
    for (unsigned byte = 0; byte < 256; ++byte) {
      unsigned point = code_pages::CodePoint(cp1250, byte);
      if (point == 0xFFFD) point = byte;
      // Plain assignment lets the highest byte win where two share a character, the reverse of the
      // table in JsonSource.
      highest[static_cast<char16_t>(point)] = static_cast<std::uint8_t>(byte);
    }
    for (const char16_t unit : code_page::Utf8ToUtf16(header.at("title_text").get<std::string>())) {
      const auto found = highest.find(unit);
      // An unknown character becomes a question mark, so a title never makes the conversion fail
      // the way a text field does.
      title.push_back(found == highest.end() ? static_cast<std::uint8_t>('?') : found->second);
    }
  }
  // Moved into storage first, because the record has to point at the stored copy and not at the
  // local one.
  storage.push_back(std::move(title));
  out.title = SaveRecord{};
  out.title.tag = SaveTag::kString;
  out.title.count = static_cast<std::uint32_t>(storage.back().size());
  out.title.size = storage.back().size();
  out.title.data = storage.back().empty() ? nullptr : storage.back().data();
}

}  // namespace

namespace {

// The body of a document already in the engine's form.
bool BodyFromSlotForm(const json& copy, const json& catalog_index, const formats::SaveOrigin& origin, OldSaveBody& body,
                      std::string& error) {
  // A value that is not an object gets the end iterator, and named tests is_object again before
  // the iterator is used.
  const auto format = copy.is_object() ? copy.find("format") : copy.end();
  const bool named = copy.is_object() && format != copy.end() && format->is_string() && *format == "vux.save";
  if (!named || !copy.contains("header") || !copy.contains("objects") || !copy.contains("map")) {
    error = "not an vux.save document";
    return false;
  }
  // Shared between the source and the body. The records hold bare pointers into it, so it has to
  // live as long as the body does.
  auto storage = std::make_shared<std::deque<Bytes>>();
  OldSaveHeader header;
  try {
    ReadHeader(copy.at("header"), origin, *storage, header);
  } catch (const std::exception& e) {
    error = std::string("header: ") + e.what();
    return false;
  }
  OldSaveBody fresh;
  fresh.storage = storage;
  try {
    JsonSource source(copy, catalog_index, origin, storage, error);
    // The header is passed in ready-made, and the source supplies only what follows it. On failure
    // the source has already written the message.
    if (!ReadOldSaveBody(source, header, fresh)) return false;
  } catch (const std::exception& e) {
    error = std::string("vux.save: ") + e.what();
    return false;
  }
  // The caller's body is replaced only after everything was read, so an error never leaves it half
  // filled.
  body = std::move(fresh);
  return true;
}

}  // namespace

// Converts a document without the validation and defaults of LoadVuxSaveDocument. It works on a
// copy because RecordsToSlots changes what it is given, and the body is emptied before anything
// can fail.
bool OldSaveBodyFromDocument(const json& document, const json& catalog_index, const formats::SaveOrigin& origin,
                             OldSaveBody& body, std::string& error) {
  body = OldSaveBody{};
  json copy = document;
  try {
    formats::RecordsToSlots(copy);
  } catch (const std::exception& e) {
    error = std::string("vux.save: ") + e.what();
    return false;
  }
  return BodyFromSlotForm(copy, catalog_index, origin, body, error);
}

// Does the same conversion with the loader's checks in front. If the loader refuses the document,
// the body keeps its old contents, since it is reset only afterwards.
bool LoadVuxSaveDocument(const json& document, const json& catalog_index, const formats::SaveOrigin& origin,
                         OldSaveBody& body, std::vector<std::string>& warnings, std::string& error, std::uint32_t grid) {
  // The game's own load path: validate, check, fill defaults, engine form.
  json copy = document;
  if (!formats::LoadVuxSaveDocument(copy, origin, grid, warnings, error)) return false;
  body = OldSaveBody{};
  return BodyFromSlotForm(copy, catalog_index, origin, body, error);
}

}  // namespace vux::convert
