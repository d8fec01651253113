// Reading a guest-set script: items, keywords, type fields and the checks of
// the declared types.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "base/ascii.h"
#include "convert/guest_sets.h"
#include "document_text.h"
#include "guest_set_record.h"

namespace vux::convert::guest_set {

namespace {

// Applies to guest keys, sprite keys and pool names. Declare spells the number out in its message,
// so the two must change together.
constexpr std::size_t kMaxKeyBytes = 63;
constexpr std::size_t kMaxNameBytes = 127;
constexpr std::size_t kMaxSpriteBytes = 255;

// The view points into the script text, which has to outlive the items.
struct Item {
  std::string_view text;
  std::size_t position;  // of the opening quote
};

// The position is a byte offset counted from 0.
std::string At(std::size_t position, const std::string& message) {
  return "byte " + std::to_string(position) + ": " + message;
}

// Pairs up the quotes from left to right; there is no escape, and whatever stands between two
// items is skipped. The text "A" x "B" gives the item A at position 0 and B at position 6. A pair
// with nothing inside still counts as an item.
bool SplitItems(std::string_view text, std::vector<Item>& items, std::string& error) {
  std::size_t open = text.find('"');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) {
      error = At(open, "odd number of quotes");
      return false;
    }
    items.push_back(Item{text.substr(open + 1, close - open - 1), open});
    open = text.find('"', close + 1);
  }
  return true;
}

// A missing field means there was no underscore to split at, and ReadKeyword then takes the word
// as a name pool. An item that ends in the splitting underscore has a field that is present but
// empty.
struct Keyword {
  std::string_view word;
  std::optional<std::string_view> field;
};

// The underscore after SECURITY or JETTY belongs to the word
// (SECURITY_GUARD_MONEY is the field MONEY of SECURITY_GUARD).
Keyword SplitKeyword(std::string_view item) {
  std::size_t split = item.find('_');
  if (split != std::string_view::npos) {
    const std::string_view head = item.substr(0, split);
    // If there is no second underscore, split becomes npos and SECURITY_GUARD stays one word
    // without a field. GUEST_SECURITY_GUARD is not affected, because its head is GUEST; it splits
    // at the first underscore and declares the key SECURITY_GUARD.
    if (head == "SECURITY" || head == "JETTY") split = item.find('_', split + 1);
  }
  if (split == std::string_view::npos) return Keyword{item, std::nullopt};
  return Keyword{item.substr(0, split), item.substr(split + 1)};
}

// The rule for pool names. Empty text is refused, so a pool cannot gain a blank name.
bool IsTextKey(std::string_view text) {
  if (text.empty() || text.size() > kMaxKeyBytes) return false;
  for (char c : text) {
    if (!ascii::IsAlnum(c) && c != ' ' && c != '_' && c != '.' && c != '-') return false;
  }
  return true;
}

// CheckTypes passes text that is already lowered. The length test matters for sprites, which
// SetTextOrByteField accepts up to 255 bytes but which must fit in 63 here.
bool IsContentKey(std::string_view text) { return text.size() <= kMaxKeyBytes && ascii::IsKey(text); }

// The value of the leading decimal digits as C's atoi reads them (leading
// white space, an optional sign), held at +-2^40 beyond that so that every
// caller can refuse values out of its range instead of wrapping them.
std::int64_t LeadingInteger(std::string_view text) {
  // Holding the value after each digit bounds the next step at 2^40 * 10 + 9, so no number of
  // digits can overflow 64 bits.
  constexpr std::int64_t kHeld = std::int64_t{1} << 40;
  std::size_t i = 0;
  while (i < text.size() && ascii::IsSpace(text[i])) ++i;
  bool negative = false;
  // One sign is taken, and digits must follow it directly: "-12x" gives -12, while "- 12" gives 0
  // because the space ends the number. Text without leading digits gives 0 as well and is not an
  // error.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && ascii::IsDigit(text[i]); ++i) {
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), kHeld);
  }
  return negative ? -value : value;
}

// The number as C's atof reads the text, rounded to a 32-bit float; false
// when that float is infinite or NaN.
bool LeadingFloat(std::string_view text, float& value) {
  // strtod needs a terminating null, which a view into the script does not have. The copy also
  // stops the number at the end of the item. Text that does not start with a number reads as 0 and
  // is accepted.
  const std::string copy(text);
  const double number = std::strtod(copy.c_str(), nullptr);
  // From half an ulp above FLT_MAX on, the nearest float is infinity.
  if (!(std::abs(number) < 0x1.ffffffp127)) return false;
  value = static_cast<float>(number);
  return true;
}

// Both ends are included.
bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) { return value >= low && value <= high; }

// Finds the slot of a field that takes two values, or returns null for other fields; ReadField
// uses this to decide how many items to consume. CROWDING_EFFECT matches kOpinions[1].effect and
// so yields opinion_effects[1].
Range* RangeField(GuestType& type, std::string_view field) {
  for (std::size_t i = 0; i < kPreferences.size(); ++i) {
    if (field == kPreferences[i].field) return &type.preferences[i];
  }
  for (std::size_t i = 0; i < kOpinions.size(); ++i) {
    if (field == kOpinions[i].tolerance) return &type.tolerances[i];
    if (field == kOpinions[i].effect) return &type.opinion_effects[i];
    if (field == kOpinions[i].start) return &type.opinion_start[i];
  }
  if (field == "SLEEPTIME") return &type.sleep_time;
  if (field == "WAKETIME") return &type.wake_time;
  return nullptr;
}

// The same lookup for fields with a single float: START_FIGHT is kStarts[1] and yields start[1].
// Null lets SetField go on to the next kind of field.
float* NumberField(GuestType& type, std::string_view field) {
  for (std::size_t i = 0; i < kPlainNumbers.size(); ++i) {
    if (field == kPlainNumbers[i].field) return &type.plain[i];
  }
  for (std::size_t i = 0; i < kDecays.size(); ++i) {
    if (field == kDecays[i].field) return &type.decay[i];
  }
  for (std::size_t i = 0; i < kStarts.size(); ++i) {
    if (field == kStarts[i].field) return &type.start[i];
  }
  return nullptr;
}

// The view is passed by value, so cutting off the prefix leaves the caller's field name whole for
// its messages. MAX_MEALS is looked up as MEALS, which is kLimits[5], and yields max[5].
std::int32_t* LimitField(GuestType& type, std::string_view field) {
  if (!field.starts_with("MAX_")) return nullptr;
  field.remove_prefix(4);
  for (std::size_t i = 0; i < kLimits.size(); ++i) {
    if (field == kLimits[i].field) return &type.max[i];
  }
  return nullptr;
}

// With kBadValue the error message is already written; with kUnknown the caller still has to write
// it.
enum class FieldResult { kSet, kUnknown, kBadValue };

// Walks the items once with the cursor k. Each reading step makes sure that the items it needs are
// there and moves k past them on success: one for a declaration, two for a pool name or a single
// value, three for a range. The results go straight into the caller's objects, which may be partly
// filled when Read fails. items_ and index_ are not cleared, so a reader is meant for one call of
// Read.
class ScriptReader {
 public:
  ScriptReader(std::vector<GuestType>& types, NamePools& pools, std::string& error)
      : types_(types), pools_(pools), error_(error) {}

  bool Read(std::string_view text) {
    if (!SplitItems(text, items_, error_)) return false;
    std::size_t k = 0;
    while (k < items_.size()) {
      if (!ReadKeyword(k)) return false;
    }
    // Has to wait for the end of the script, since the fields of a type may follow its declaration
    // at any distance.
    return CheckTypes();
  }

 private:
  // Returns false so that callers can report and leave in one statement.
  bool Fail(const Item& item, const std::string& message) {
    error_ = At(item.position, message);
    return false;
  }

  bool ReadKeyword(std::size_t& k) {
    const Keyword keyword = SplitKeyword(items_[k].text);
    if (!keyword.field) return ReadPoolName(k, keyword.word);
    // Tested before the type fields, so the word GUEST always starts a declaration and is not
    // looked up as a declared type.
    if (keyword.word == "GUEST") return Declare(k, *keyword.field);
    return ReadField(k, keyword.word, *keyword.field);
  }

  bool ReadPoolName(std::size_t& k, std::string_view word) {
    const std::string w(word);
    // Comes before the word is recognized, so an unknown word at the very end of the script is
    // reported as having no value.
    if (k + 1 >= items_.size()) return Fail(items_[k], "keyword " + w + " has no value");
    std::vector<std::string>* pool = nullptr;
    std::size_t most = 0;
    if (word == "MALENAME") {
      pool = &pools_.male, most = 140;
    } else if (word == "FEMALENAME") {
      pool = &pools_.female, most = 140;
    } else if (word == "SURNAME") {
      pool = &pools_.surnames, most = 600;
    } else {
      return Fail(items_[k], "unrecognized keyword " + w);
    }
    const Item& value = items_[k + 1];
    if (!IsTextKey(value.text)) return Fail(value, w + " value " + std::string(value.text) + " is not a text key");
    // A full pool is an error, not a silent drop: the 141st MALENAME stops the read.
    if (pool->size() >= most) return Fail(value, w + " pool is full (" + std::to_string(most) + " names)");
    pool->emplace_back(value.text);
    k += 2;
    return true;
  }

  // Uses up a single item, because the key is part of the keyword itself. The duplicate test
  // compares exact spelling; CheckTypes later finds keys that differ only in case.
  bool Declare(std::size_t& k, std::string_view key) {
    const std::string k_text(key);
    if (index_.contains(k_text)) return Fail(items_[k], "guest " + k_text + " appears twice");
    if (key.size() > kMaxKeyBytes) {
      return Fail(items_[k], "guest key " + k_text + " is longer than 63 characters");
    }
    // The size before the new type is added is that type's index, so this line must come before
    // the emplace_back. An index is stored rather than a pointer because the vector may move its
    // elements as it grows.
    index_.emplace(k_text, types_.size());
    types_.emplace_back().key = k_text;
    k += 1;
    return true;
  }

  bool ReadField(std::size_t& k, std::string_view word, std::string_view field) {
    const auto found = index_.find(std::string(word));
    const std::string f(field);
    if (found == index_.end()) {
      return Fail(items_[k], "field " + f + " of " + std::string(word) + ", which has no GUEST_ line before it");
    }
    // The reference stays valid through this method, since only Declare adds types.
    GuestType& type = types_[found->second];
    // Ranges are tried first because they are the fields that consume two values; everything below
    // reads exactly one.
    if (Range* range = RangeField(type, field)) {
      if (k + 2 >= items_.size()) return Fail(items_[k], "field " + f + " needs two values");
      if (!ReadNumber(items_[k + 1], (*range)[0]) || !ReadNumber(items_[k + 2], (*range)[1])) return false;
      k += 3;
      return true;
    }
    if (k + 1 >= items_.size()) return Fail(items_[k], "field " + f + " has no value");
    const Item& value = items_[k + 1];
    switch (SetField(type, field, value)) {
      case FieldResult::kUnknown: return Fail(value, "unrecognized guest field " + f);
      case FieldResult::kBadValue: return false;
      case FieldResult::kSet: break;
    }
    k += 2;
    return true;
  }

  bool ReadNumber(const Item& item, float& value) {
    if (LeadingFloat(item.text, value)) return true;
    return Fail(item, "value \"" + std::string(item.text) + "\" is not a finite number");
  }

  // Does the work of Fail for methods that return a FieldResult.
  FieldResult Bad(const Item& item, const std::string& message) {
    Fail(item, message);
    return FieldResult::kBadValue;
  }

  // Tries the float fields, then the limits, then the rest. A MAX_ name that is not in kLimits
  // drops through to SetTextOrByteField and comes back as unknown.
  FieldResult SetField(GuestType& type, std::string_view field, const Item& value) {
    if (float* number = NumberField(type, field)) {
      return ReadNumber(value, *number) ? FieldResult::kSet : FieldResult::kBadValue;
    }
    if (std::int32_t* limit = LimitField(type, field)) return SetInteger(field, value, *limit);
    return SetTextOrByteField(type, field, value);
  }

  // The game read integers with atoi, so a script it accepted may hold any
  // value of 32 bits; only beyond them was atoi's reading undefined.
  FieldResult SetInteger(std::string_view field, const Item& value, std::int32_t& target) {
    // Very long numbers arrive here as 2^40 or its negative, which the range test below refuses.
    const std::int64_t integer = LeadingInteger(value.text);
    if (!InRange(integer, INT32_MIN, INT32_MAX)) return Bad(value, std::string(field) + " is not a 32-bit integer");
    target = static_cast<std::int32_t>(integer);
    return FieldResult::kSet;
  }

  // The game kept the low 8 bits of the integer in a byte field.
  FieldResult SetByte(std::string_view field, const Item& value, std::uint8_t& target) {
    std::int32_t integer = 0;
    const FieldResult result = SetInteger(field, value, integer);
    // 300 is stored as 44 and -1 as 255.
    if (result == FieldResult::kSet) target = static_cast<std::uint8_t>(static_cast<std::uint32_t>(integer) & 0xFF);
    return result;
  }

  // The last lookup in the chain, so a name that is not matched here is unknown. NAMESET is
  // accepted, but its value is dropped.
  FieldResult SetTextOrByteField(GuestType& type, std::string_view field, const Item& value) {
    const std::string_view text = value.text;
    if (field == "NAME") {
      if (text.size() > kMaxNameBytes) return Bad(value, "NAME is longer than the engine's 127 characters");
      // The name goes into the JSON document unchanged, and JSON text has to be UTF-8.
      if (!IsUtf8(text)) return Bad(value, "NAME of guest " + type.key + " is not valid UTF-8");
      type.name = text;
    } else if (field == "GENDER") {
      if (text != "M" && text != "F") return Bad(value, "GENDER is not M or F");
      type.has_gender = true;
      type.female = text == "F";
    } else if (field == "SPRITE") {
      if (text.size() > kMaxSpriteBytes) return Bad(value, "SPRITE is longer than the engine's 255 characters");
      type.sprite = text;
    } else if (field == "DEF_SPRITE") {
      return SetInteger(field, value, type.default_sprite);
    } else if (field == "COLOUR") {
      return SetByte(field, value, type.colour);
    } else if (field == "NIGHTS_MIN") {
      return SetByte(field, value, type.nights[0]);
    } else if (field == "NIGHTS_MAX") {
      return SetByte(field, value, type.nights[1]);
    } else if (field == "DRUNKTYPE") {
      // Read into a local so that the type keeps its old value on failure. The limit applies to
      // the low byte: 5 is refused, while 256 has become 0 by then and counts as "none".
      std::uint8_t drunk_type = 0;
      if (SetByte(field, value, drunk_type) != FieldResult::kSet) return FieldResult::kBadValue;
      if (drunk_type > 4) return Bad(value, "DRUNKTYPE is not a drunk type 0..4");
      type.drunk_type = drunk_type;
    } else if (field == "DRUNK_TYPE") {
      return SetNamedDrunkType(type, value);
    } else if (field != "NAMESET") {
      return FieldResult::kUnknown;
    }
    return FieldResult::kSet;
  }

  // The named form of DRUNKTYPE. Both set the same member, so the later one in the script wins.
  // The names follow kDrunkTypes from its slot 1 on, hence i + 1: FIGHT is kNames[2] and gives 3,
  // which is "fight". No name here stands for slot 0.
  FieldResult SetNamedDrunkType(GuestType& type, const Item& value) {
    static constexpr std::array<std::string_view, 4> kNames = {"TIRED", "HORNY", "FIGHT", "VANDALISE"};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (value.text == kNames[i]) {
        type.drunk_type = static_cast<std::uint8_t>(i + 1);
        return FieldResult::kSet;
      }
    }
    return Bad(value, "DRUNK_TYPE is not TIRED, HORNY, FIGHT or VANDALISE");
  }

  // Checks that need the finished types. Their messages name the guest instead of a byte position,
  // because the cause may be a field that is absent.
  bool CheckTypes() {
    if (types_.size() > kMaxGuestTypes) {
      error_ = "more than 20 guest types";
      return false;
    }
    // Serves as a set; the mapped value is not read.
    std::map<std::string, std::size_t> lowered;
    for (const GuestType& type : types_) {
      if (!type.has_gender) return Message("guest " + type.key + " has no GENDER");
      const std::string key = ascii::ToLower(type.key);
      if (!IsContentKey(key)) return Message("guest key " + type.key + " is not a content key");
      // The document holds lowered keys, so Teen and TEEN, which Declare accepts as two types,
      // would end up as the same key.
      if (!lowered.emplace(key, 0).second) return Message("guest key " + type.key + " appears twice");
      // Lowered just for the test; the record keeps the script's spelling, and TypeJson lowers it
      // again when it writes.
      if (!IsContentKey(ascii::ToLower(type.sprite))) {
        return Message("guest " + type.key + " has the sprite \"" + type.sprite + "\" which is not a content key");
      }
      if (type.default_sprite < 0) return Message("guest " + type.key + " has a negative DEF_SPRITE");
    }
    return true;
  }

  bool Message(const std::string& message) {
    error_ = message;
    return false;
  }

  std::vector<GuestType>& types_;
  NamePools& pools_;
  std::string& error_;
  std::vector<Item> items_;
  std::map<std::string, std::size_t> index_;  // declared key -> type
};

}  // namespace

// Clears both results first, so nothing from an earlier call is mixed in. After a failure they
// hold whatever was read up to that point.
bool ReadScript(std::string_view text, std::vector<GuestType>& types, NamePools& pools, std::string& error) {
  types.clear();
  pools = NamePools{};
  return ScriptReader(types, pools, error).Read(text);
}

}  // namespace vux::convert::guest_set
