// The frame of a JSON save composed from an old save, the placement of old
// fields by the rule tables, and the sections without code of their own.
#include "old_save_compose.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/ascii.h"
#include "base/codepage.h"
#include "content/save_states.h"
#include "convert/old_save_convert.h"

namespace vux::convert {

using detail::ojson;

namespace {

// The member `name` of `at` (made an object when null), added as null at the
// end when absent, as ojson's operator[] adds it; the name is copied only then.
ojson& MemberOf(ojson& at, std::string_view name) {
  // Callers rule out values that are neither null nor an object first: `get_ref` below throws on
  // another type.
  if (at.is_null()) at = ojson::object();
  auto& members = at.get_ref<ojson::object_t&>();
  const auto it = members.find(name);
  if (it != members.end()) return it->second;
  // `emplace_back` does not look for an equal name, so the search above is what keeps names
  // unique. Growth can move the other members, so references to them must not be kept across this
  // call.
  return members.emplace_back(std::string(name), nullptr).second;
}

}  // namespace

// Consumes `path` from the left, one object or list step per turn, until the last name or list
// slot takes the value. With "list[].pos.x" and indices {1}, it enters element 1 of "list", then
// "pos", and adds "x". A false return can leave parents made on the way in `target`, so callers
// give up the document then.
bool PlaceSaveValue(ojson& target, std::string_view path, std::span<const std::uint32_t> indices, ojson value) {
  ojson* at = &target;
  std::size_t next_index = 0;
  for (;;) {
    if (!at->is_null() && !at->is_object()) return false;
    const std::size_t dot = path.find('.');
    const std::size_t list = path.find("[]");
    // A dot ahead of the next "[]" means the coming name is a plain object. In "list[].x" the "[]"
    // comes first, so the list branch below handles that step.
    if (dot != std::string_view::npos && (list == std::string_view::npos || list > dot)) {
      ojson& member = MemberOf(*at, path.substr(0, dot));
      if (member.is_null()) member = ojson::object();
      at = &member;
      path = path.substr(dot + 1);
      continue;
    }
    if (list == std::string_view::npos) {
      if (at->is_null()) *at = ojson::object();
      auto& members = at->get_ref<ojson::object_t&>();
      // A name already present is refused even if its value is null, so a field written twice is
      // reported and does not overwrite the first.
      if (members.find(path) != members.end()) return false;
      members.emplace_back(std::string(path), std::move(value));
      return true;
    }
    // The label must supply one index for each "[]" of the path; surplus indices are ignored.
    if (next_index >= indices.size()) return false;
    const std::uint32_t i = indices[next_index++];
    ojson& member = MemberOf(*at, path.substr(0, list));
    // A list can begin only with element 0. For a higher first index the member stays null and the
    // array test below refuses it.
    if (member.is_null() && i == 0) member = ojson::array();
    if (!member.is_array()) return false;
    const std::size_t size = member.size();
    const std::string_view rest = path.substr(list + 2);
    if (rest.empty()) {
      // A value that is itself the element must be the next one. With two elements held, index 2
      // is appended, 1 is a repeat and 3 would leave a gap; both of the latter fail.
      if (i != size) return false;
      member.push_back(std::move(value));
      return true;
    }
    // Here several fields fill one element, so an index below the size returns to an existing
    // element, while the size itself opens a new one.
    if (i > size) return false;
    if (i == size) member.push_back(ojson::object());
    at = &member[i];
    // Skips the dot that follows "[]", leaving the path relative to the element.
    path = rest.substr(1);
  }
}

namespace detail {
namespace {

// The numbers of the label's "[<digits>]" groups, in order, into `out`
// (cleared first; reused from field to field).
void LabelIndices(std::string_view name, std::vector<std::uint32_t>& out) {
  // "a[3].b[12]" gives {3, 12}. A group that is empty, holds something other than digits or lacks
  // its closing bracket adds nothing.
  out.clear();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '[') continue;
    std::size_t j = i + 1;
    std::uint32_t value = 0;
    while (j < name.size() && ascii::IsDigit(name[j])) value = value * 10 + static_cast<std::uint32_t>(name[j++] - '0');
    if (j > i + 1 && j < name.size() && name[j] == ']') out.push_back(value);
  }
}

// The elements a record's payload holds: its count, unless the payload is shorter.
std::size_t HeldElements(const SaveRecord& r) {
  // A count of 10 with 12 payload bytes of width 4 gives 3. The result sizes a reservation, so an
  // overstated count cannot claim memory the payload does not justify. Width 0 gives 0 and avoids
  // the division.
  const std::uint32_t width = SaveTagWidth(r.tag);
  return static_cast<std::size_t>(std::min<std::uint64_t>(r.count, width == 0 ? 0 : r.size / width));
}

// The document value of one field by its rule; false with the error set.
template <typename ContextOf>
bool FieldValue(OldSaveContext& ctx, const ContextOf& context_of, const OldField& field, const OldFieldRule& rule,
                ojson& value) {
  // `context_of` is a callable so that the text naming the field is built only when an error needs
  // it.
  const SaveRecord& r = field.record;
  auto key_of = [&](const char* list) {
    const auto id = static_cast<std::int32_t>(r.Bits(0));
    // The id -1 means no entry and becomes null; other ids must resolve to a key.
    if (id == -1) {
      value = nullptr;
      return true;
    }
    std::string key = CatalogKey(ctx.catalog, list, id);
    // `CatalogKey` answers a missing list, an id out of range and an entry that is not a string
    // alike with an empty key, so they share this error.
    if (key.empty()) return ctx.Fail(context_of() + ": no catalog " + list + " entry " + std::to_string(id));
    value = std::move(key);
    return true;
  };
  switch (rule.kind) {
    case OldFieldKind::kFloat: value = ctx.Float(r.Bits(0)); return true;
    case OldFieldKind::kInt: value = static_cast<std::int32_t>(r.Bits(0)); return true;
    case OldFieldKind::kUnsigned:
    case OldFieldKind::kByteFlag: value = r.Bits(0); return true;
    case OldFieldKind::kBool:
      // Flags of this kind must be exactly 0 or 1, whereas kByteFlag above passes its number on
      // unchanged.
      if (r.Bits(0) > 1) return ctx.Fail(context_of() + ": bool value " + std::to_string(r.Bits(0)));
      value = r.Bits(0) == 1;
      return true;
    case OldFieldKind::kIntList:
    case OldFieldKind::kFloatList:
      value = ojson::array();
      value.get_ref<ojson::array_t&>().reserve(HeldElements(r));  // not copied as it grows
      for (std::uint32_t i = 0; i < r.count; ++i) {
        if (rule.kind == OldFieldKind::kIntList) {
          value.push_back(static_cast<std::int32_t>(r.Bits(i)));
        } else {
          value.push_back(ctx.Float(r.Bits(i)));
        }
      }
      return true;
    case OldFieldKind::kWideText: value = OldWideTextToUtf8(r); return true;
    case OldFieldKind::kText:
    case OldFieldKind::kByteText: value = OldTextToUtf8(UpToNul(r.Text()), ctx.origin); return true;
    case OldFieldKind::kEventKey: return key_of("events");
    case OldFieldKind::kBeerKey: return key_of("beers");
    case OldFieldKind::kBuildingKey: return key_of("buildings");
    case OldFieldKind::kState:
      value = formats::SaveStateValue(static_cast<formats::SaveStateSet>(rule.state_set),
                                      static_cast<std::int32_t>(r.Bits(0)), &ctx.origin.states);
      return true;
    // The stored number is not used: the empty list is placed so that it exists even without
    // elements. This field has to come before its elements, since placing it over an existing list
    // fails as a duplicate.
    case OldFieldKind::kListSize: value = ojson::array(); return true;
    default: return ctx.Fail(context_of() + ": no vux.save field and not dropped");
  }
}

}  // namespace

const PlacedRule& OldSaveContext::NextRule(OldFieldRules rules, std::string_view name, std::uint32_t& n) {
  LabelRules& label = rule_cache[RuleCacheKey{rules.data(), name}];
  // The counter belongs to one run. A changed run number resets it on first use, so the stored
  // rules survive without a sweep over the whole cache. A label seen three times gets 0, 1 and 2,
  // and starts from 0 again in the next run.
  if (label.run != run) {
    label.run = run;
    label.seen = 0;
  }
  n = label.seen++;
  // A deque does not move its elements when it grows at the end, so the rule pointers kept in
  // `last_runs` stay valid as occurrences are added.
  if (n < label.by_occurrence.size()) return label.by_occurrence[n];
  // Occurrences come in order, so the one asked for is the next one stored.
  PlacedRule& placed = label.by_occurrence.emplace_back(PlacedRule{FindOldField(rules, name, n)});
  // The views point into the key of the rule itself, which never moves.
  const std::string_view key = placed.match.key;
  // "pos.x" splits into parent "pos" and leaf "x"; "cash" has an empty parent, which stands for
  // the target itself. A key with "[]" is not plain and goes through PlaceSaveValue.
  placed.plain = !key.empty() && key.find("[]") == std::string_view::npos;
  const std::size_t dot = key.rfind('.');
  placed.parent = dot == std::string_view::npos ? std::string_view() : key.substr(0, dot);
  placed.leaf = dot == std::string_view::npos ? key : key.substr(dot + 1);
  return placed;
}

const OldField* OldSaveContext::ObjectId(std::size_t object) {
  // Equal sizes mean the list is filled. Blocks without the field still add a null, which keeps
  // positions in step with `body.objects`.
  if (object_ids.size() != body.objects.size()) {
    object_ids.clear();
    for (const OldBlock& block : body.objects) object_ids.push_back(block.Find("m_dwID"));
  }
  return object < object_ids.size() ? object_ids[object] : nullptr;
}

ojson OldSaveContext::Float(std::uint32_t bits) {
  // The mask works only while the table size is a power of two. Round floats have zero low bits,
  // so higher bits are folded in: 1.0 (0x3F800000) lands in slot 127 and 2.0 (0x40000000) in slot
  // 128 instead of both in slot 0.
  FloatSlot& slot = floats[(bits ^ (bits >> 11) ^ (bits >> 23)) & (floats.size() - 1)];
  // `filled` is needed because an empty slot's bits equal those of 0.0. On a collision the newer
  // value replaces the older; 0.0 and -0.0 share slot 0 but are told apart by their bits.
  if (!slot.filled || slot.bits != bits) slot = FloatSlot{bits, true, formats::SaveFloat(bits)};
  return slot.value;
}

namespace {

// Places values whose keys name no list element. The object of the last
// placement is kept, as runs of fields fill the same object; an object's
// members stay where they are while members are added around it.
//
// A member list that grows copies its members whole (their names are const),
// and with them every object below: an object made here reserves the room
// the same path took before (`ctx.capacities`), so the objects of a large
// save are not copied over and over as they fill.
class PlainPlacer {
 public:
  PlainPlacer(OldSaveContext& ctx, ojson& target) : ctx_(ctx), target_(target) {}

  // False means that the leaf is already there or that a value other than an object blocks the
  // parent path.
  bool Place(const PlacedRule& rule, ojson&& value) {
    if (members_ == nullptr || rule.parent != parent_) {
      Forget();
      members_ = ObjectAt(rule.parent);
      parent_ = rule.parent;
      if (members_ == nullptr) return false;
    }
    // `emplace_back` below accepts duplicates, so this scan is what detects a field written twice.
    for (const auto& member : *members_) {
      if (member.first == rule.leaf) return false;
    }
    members_->emplace_back(std::string(rule.leaf), std::move(value));
    return true;
  }

  // Before anything else changes the document.
  void Forget() {
    // The final size is learned here, when the object is left, so that the next object at this
    // path can reserve it. The target itself (empty parent) is not made here and gets no entry.
    if (members_ != nullptr && !parent_.empty()) Learn(parent_, members_->size());
    members_ = nullptr;
  }

 private:
  void Learn(std::string_view path, std::size_t size) {
    std::size_t& capacity = ctx_.capacities[path];
    capacity = std::max(capacity, size);
  }

  // The object at the dotted path `parent` below the target, made on the way
  // as PlaceSaveValue makes it; null when a value that is not an object is in
  // the way.
  ojson::object_t* ObjectAt(std::string_view parent) {
    // For "a.b", `done` goes 0, 2, 4: past "a" and its dot, then past the end, where the object is
    // returned. An empty parent returns the target at once. `done - 1` cuts the dot, giving the
    // path of the object reached so far.
    ojson* at = &target_;
    std::size_t done = 0;  // the length of `parent` walked
    for (;;) {
      if (at->is_null()) {
        *at = ojson::object();
        // Room is reserved only for an object made just now; an existing one keeps its storage.
        if (done > 0) {
          const auto hint = ctx_.capacities.find(parent.substr(0, done - 1));
          if (hint != ctx_.capacities.end()) at->get_ref<ojson::object_t&>().reserve(hint->second);
        }
      }
      if (!at->is_object()) return nullptr;
      auto& members = at->get_ref<ojson::object_t&>();
      if (done >= parent.size()) return &members;
      const std::size_t dot = parent.find('.', done);
      const std::size_t end = dot == std::string_view::npos ? parent.size() : dot;
      const std::string_view name = parent.substr(done, end - done);
      auto it = members.find(name);
      if (it == members.end()) {
        // Objects passed on the way are not the one Forget() measures, so their size, counting the
        // child about to be added, is recorded here.
        if (done > 0) Learn(parent.substr(0, done - 1), members.size() + 1);
        members.emplace_back(std::string(name), nullptr);
        it = std::prev(members.end());
      }
      at = &it->second;
      done = end + 1;
    }
  }

  OldSaveContext& ctx_;
  ojson& target_;
  ojson::object_t* members_ = nullptr;
  std::string_view parent_;
};

// The rules of a run of fields. Blocks of one kind list the same labels in the
// same order, so the rules of the last run with the same table are taken while
// the labels agree; from the first label that differs on, the run looks its
// rules up by name, and it becomes the run remembered.
class RuleWalk {
 public:
  // `last_` refers to the vector inside the context, and references into an unordered_map survive
  // later insertions. For a table's first run it is empty, so the first field already switches to
  // look-ups.
  RuleWalk(OldSaveContext& ctx, OldFieldRules rules, std::span<const OldField> fields)
      : ctx_(ctx), rules_(rules), fields_(fields), last_(ctx.last_runs[rules.data()]) {}

  // Indices must come in order from 0, as look-ups count occurrences. If the last run was a, b, c
  // and this one is a, b, d, the first two are taken from it; at d, labels a and b are looked up
  // again to set their counters, then d.
  const PlacedRule& At(std::size_t index, std::uint32_t& n) {
    const std::string_view label = fields_[index].label;
    if (following_ && index < last_.size() && last_[index].label == label) {
      n = last_[index].n;
      return *last_[index].rule;
    }
    if (following_) {
      // Count the occurrences of the labels passed so far.
      following_ = false;
      // A new run number makes the counters start over. It is shared through the context, so
      // another walk that does look-ups before this one ends would disturb the counts of this one.
      ++ctx_.run;
      fresh_.reserve(fields_.size());
      for (std::size_t j = 0; j < index; ++j) LookUp(j, n);
    }
    return LookUp(index, n);
  }

  // After the whole run was placed.
  void Remember() {
    // A run that agreed throughout leaves the remembered one as it is, even if it was shorter.
    // Failed runs return before this call, so only complete runs are remembered.
    if (!following_) last_ = std::move(fresh_);
  }

 private:
  const PlacedRule& LookUp(std::size_t index, std::uint32_t& n) {
    const std::string_view label = fields_[index].label;
    const PlacedRule& placed = ctx_.NextRule(rules_, label, n);
    fresh_.push_back({label, n, &placed});
    return placed;
  }

  OldSaveContext& ctx_;
  OldFieldRules rules_;
  std::span<const OldField> fields_;
  std::vector<PlacedField>& last_;
  std::vector<PlacedField> fresh_;
  bool following_ = true;
};

}  // namespace

// Gives each field its rule in file order and stops at the first failure, with the error set and
// `target` partly filled. The placer caches a pointer into the target, so the branches that change
// the target by other means call Forget() first.
bool PlaceSectionFields(OldSaveContext& ctx, std::string_view label, std::span<const OldField> fields,
                        OldFieldRules rules, ojson& target, const SpecialHandler& special) {
  PlainPlacer placer(ctx, target);
  RuleWalk walk(ctx, rules, fields);
  std::vector<std::uint32_t> indices;
  for (std::size_t index = 0; index < fields.size(); ++index) {
    const OldField& field = fields[index];
    std::uint32_t n = 0;
    const PlacedRule& placed = walk.At(index, n);
    const OldFieldMatch& match = placed.match;
    const auto context_of = [&] { return std::string(label) + "." + std::string(field.label); };
    // Without a rule for occurrence 0 the label is unknown. At a later occurrence the earlier ones
    // did have rules, or the run would have stopped there, so it is reported as a repeat.
    if (match.rule == nullptr) {
      const std::string context = context_of();
      return ctx.Fail(context + (n > 0 ? ": written twice" : ": no vux.save field and not dropped"));
    }
    const OldFieldKind kind = match.rule->kind;
    // Dropped fields have still passed through the walk, so they count as occurrences of their
    // label.
    if (kind == OldFieldKind::kDropped) continue;
    if (kind == OldFieldKind::kSpecial) {
      placer.Forget();
      // Without a handler a special field is skipped silently. A handler that returns false has
      // set the error itself.
      if (special && !special(fields, index)) return false;
      continue;
    }
    // These items are appended in field order; the label's index is not read. The key is used as
    // one member name, without splitting at dots.
    if (kind == OldFieldKind::kListItem) {
      placer.Forget();
      if (!target.is_object()) target = ojson::object();
      ojson& list = target[match.key];
      if (list.is_null()) list = ojson::array();
      if (!list.is_array()) return ctx.Fail(context_of() + ": written twice or list element out of order");
      list.push_back(field.record.Bits(0));
      continue;
    }
    ojson value;
    if (!FieldValue(ctx, context_of, field, *match.rule, value)) return false;
    bool placed_ok = false;
    if (placed.plain) {
      placed_ok = placer.Place(placed, std::move(value));
    } else {
      placer.Forget();
      // The list positions come from the old label, while the rule's key only marks with "[]"
      // where they go.
      LabelIndices(field.label, indices);
      placed_ok = PlaceSaveValue(target, match.key, indices, std::move(value));
    }
    if (!placed_ok) return ctx.Fail(context_of() + ": written twice or list element out of order");
  }
  placer.Forget();
  walk.Remember();
  // A list whose items never occurred in the run is still written, as an empty array.
  for (const OldFieldRule& rule : rules) {
    if (rule.kind != OldFieldKind::kListItem) continue;
    if (!target.is_object()) target = ojson::object();
    if (!target.contains(rule.key)) target[rule.key] = ojson::array();
  }
  return true;
}

const OldBlock* FindSection(const OldSaveBody& body, std::string_view label) {
  for (const OldBlock& section : body.sections) {
    if (section.name == label) return &section;
  }
  return nullptr;
}

const OldBlock* RequireSection(OldSaveContext& ctx, std::string_view label) {
  const OldBlock* section = FindSection(ctx.body, label);
  // The result of Fail is always false and can be dropped; the null returned below tells the
  // caller.
  if (section == nullptr) ctx.Fail("no " + std::string(label) + " section");
  return section;
}

// The result is a view into `bytes`, which must outlive it. Without a NUL it is the whole input.
std::span<const std::uint8_t> UpToNul(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == 0) return bytes.first(i);
  }
  return bytes;
}

std::string OldTextToUtf8(std::span<const std::uint8_t> bytes, const formats::SaveOrigin& origin) {
  // The same byte means different letters by language: 0xB3 is U+0142 in code page 1250, which is
  // used for Polish.
  const bool cp1250 = origin.language == "pl";
  std::u16string units;
  units.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) {
    const unsigned point = code_pages::CodePoint(cp1250, byte);
    // A byte the table answers with U+FFFD keeps its own number as the code unit, so its value is
    // not lost to the replacement character.
    units.push_back(static_cast<char16_t>(point == 0xFFFD ? byte : point));
  }
  return code_page::Utf16ToUtf8(units);
}

std::string OldWideTextToUtf8(const SaveRecord& record) {
  std::u16string units;
  const auto text = record.Text();
  // Both limits are needed: the payload may be shorter than the count says, and an odd last byte
  // is no full unit. Units are little-endian, so bytes 41 01 give 0x0141.
  for (std::size_t i = 0; i < record.count && 2 * i + 1 < text.size(); ++i) {
    const auto unit = static_cast<char16_t>(text[2 * i] | text[2 * i + 1] << 8);
    if (unit == 0) break;
    units.push_back(unit);
  }
  return code_page::Utf16ToUtf8(units);
}

std::string CatalogKey(const nlohmann::json& catalog, std::string_view list, std::int32_t id) {
  if (!catalog.is_object()) return {};
  const auto it = catalog.find(std::string(list));
  // The id is the position in the list. Negative ids are ruled out before the cast to an unsigned
  // size.
  if (it == catalog.end() || !it->is_array() || id < 0 || static_cast<std::size_t>(id) >= it->size()) return {};
  const auto& entry = (*it)[static_cast<std::size_t>(id)];
  return entry.is_string() ? entry.get<std::string>() : std::string();
}

// "Fish & Chips!" becomes "fish_chips": a run of other characters turns into one underscore,
// written only when a further kept character follows, so neither end gets one. A name without
// usable characters gives an empty key.
std::string ContentKeyOf(std::span<const std::uint8_t> name) {
  std::string key;
  bool gap = false;
  for (const std::uint8_t byte : UpToNul(name)) {
    const char c = static_cast<char>(byte);
    // Bytes from 0x80 up count as gaps, whatever letter they stand for in the save's code page.
    if (byte < 0x80 && (ascii::IsAlnum(c) || c == '_')) {
      if (gap && !key.empty()) key += '_';
      gap = false;
      key += ascii::ToLower(c);
    } else {
      gap = true;
    }
  }
  return key;
}

namespace {

// Distinguishes a text key from a title typed as free text: one space or non-ASCII byte is enough
// to make it free text.
bool TitleIsKey(std::span<const std::uint8_t> title) {
  if (title.empty()) return false;
  for (const std::uint8_t byte : title) {
    const char c = static_cast<char>(byte);
    if (byte >= 0x80 || !(ascii::IsAlnum(c) || c == '-' || c == '.' || c == '_')) return false;
  }
  return true;
}

bool WriteHeader(OldSaveContext& ctx, ojson& header) {
  const OldSaveBody& body = ctx.body;
  header = ojson::object();
  header["saved_at"] = body.saved_at;
  // The stored number counts from 0, so 0 gives "s1", or "sandbox1" for a sandbox. Widening before
  // the addition keeps the largest value from overflowing.
  header["scenario"] = std::string(body.sandbox ? "sandbox" : "s") + std::to_string(static_cast<std::int64_t>(body.scenario) + 1);
  header["sandbox"] = body.sandbox;
  const auto title = UpToNul(body.title.Text());
  const std::string title_text(title.begin(), title.end());
  bool from_texts = false;
  if (TitleIsKey(title)) {
    header["title"] = title_text;
    if (const auto it = ctx.origin.texts.find(title_text); it != ctx.origin.texts.end()) {
      header["title_text"] = it->second;
      from_texts = true;
    }
  }
  // Reached for free text and also for a title shaped like a key that the texts do not hold; the
  // title then serves as its own text.
  if (!from_texts) header["title_text"] = OldTextToUtf8(title, ctx.origin);
  header["day"] = body.day;
  header["day_time"] = formats::SaveFloat(body.day_time);
  header["cash"] = formats::SaveFloat(body.cash);
  if (body.guests < 0) return ctx.Fail("header: negative guest count " + std::to_string(body.guests));
  header["guests"] = body.guests;
  // A braced list of name and value pairs becomes an object, and the explicit array() around it
  // makes a list of one pack.
  header["packs"] = ojson::array({ojson{{"id", ctx.origin.id},
                                        {"content_version", ctx.origin.content_version},
                                        {"pack_hash", ctx.origin.pack_hash}}});
  header["converted_from"] = ojson{{"format", "mirtavale-1.6"}, {"file", ctx.origin.file}};
  return true;
}

bool WriteMap(OldSaveContext& ctx, ojson& map) {
  const OldBlock* section = RequireSection(ctx, "WorldMap");
  if (section == nullptr) return false;
  ojson heights = ojson::array();
  ojson flags = ojson::array();
  ojson areas = ojson::array();
  std::int32_t island = 0;
  // The lists rely on the section's field order, as the labels' indices are not read; other labels
  // are passed over.
  for (const OldField& field : section->fields) {
    if (field.label == "m_usZOffset") {
      heights.push_back(field.record.Bits(0));
    } else if (field.label == "m_uiFlags") {
      flags.push_back(field.record.Bits(0));
    } else if (field.label.starts_with("m_Points->Closed[")) {
      areas.push_back(field.record.Bits(0) != 0);
    } else if (field.label == "m_IslandSize") {
      island = static_cast<std::int32_t>(field.record.Bits(0));
    }
  }
  const std::size_t n = flags.size();
  // The rounded root is checked by squaring it: 16384 cells give side 128, while 10 give 3, and 9
  // is not 10. Heights must match the flags in number, as both describe the same cells.
  const auto side = static_cast<std::size_t>(std::llround(std::sqrt(static_cast<double>(n))));
  if (n == 0 || side * side != n || heights.size() != n) {
    return ctx.Fail("WorldMap: " + std::to_string(n) + " cells are not a square grid");
  }
  map = ojson::object();
  map["cells"] = ojson::array({side, side});
  map["island_size"] = island;
  map["areas_open"] = std::move(areas);
  map["flags"] = std::move(flags);
  map["heights"] = std::move(heights);
  return true;
}

// Mirtavale's id list: buildings from 0, guests from 500, others from 2000.
bool CheckObjectIds(OldSaveContext& ctx, const OldBlock& manager, const OldField& list) {
  const std::size_t starts[3] = {0, 500, 2000};
  const char* counts[3] = {"m_dwNumActiveBuildingObjects", "m_dwNumActiveGuestObjects", "m_dwNumActiveOtherObjects"};
  // `q` runs through the body's objects across the three groups, while `p` restarts at each
  // group's offset. With 2 buildings and 1 guest, objects 0 and 1 are checked at entries 0 and 1,
  // and object 2 at entry 500. The objects must therefore be stored in group order.
  std::size_t q = 0;
  for (int group = 0; group < 3; ++group) {
    const OldField* count = manager.Find(counts[group]);
    if (count == nullptr) return ctx.Fail("ObjectManager: no object counts");
    const std::uint32_t n = count->record.Bits(0);
    for (std::uint32_t k = 0; k < n; ++k, ++q) {
      const std::size_t p = starts[group] + k;
      const OldField* id = ctx.ObjectId(q);
      // The bound on `p` is tested before the entry is read. A count larger than the number of
      // objects ends here too, as ObjectId returns null past the last one.
      if (id == nullptr || p >= list.record.count || list.record.Bits(p) != id->record.Bits(0)) {
        return ctx.Fail("ObjectManager.m_dwObjectIDList[" + std::to_string(p) + "]: not the id of object " +
                        std::to_string(q));
      }
    }
  }
  return true;
}

bool WriteManagerSection(OldSaveContext& ctx, std::string_view label, ojson& target) {
  const OldBlock* section = RequireSection(ctx, label);
  return section != nullptr && PlaceSectionFields(ctx, label, section->fields, OldSectionRules(label), target, nullptr);
}

}  // namespace

bool ComposeSaveDocument(OldSaveContext& ctx, ojson& document) {
  // Member lists that grow copy their members whole: the document and its
  // managers get their room at once.
  document = ojson::object();
  // Nine is the number of members set below, as it is for `managers`; a new member should raise
  // it. ojson keeps insertion order, so the order of the assignments is the order in the written
  // save.
  document.get_ref<ojson::object_t&>().reserve(9);
  document["format"] = "vux.save";
  document["version"] = 2;
  ojson header;
  if (!WriteHeader(ctx, header)) return false;
  document["header"] = std::move(header);

  // The sections are composed into locals and moved into the document after the last writer has
  // succeeded. On failure the document holds no more than the format, version and header.
  ojson world, player, map, objects = ojson::array(), view, manager_objects;
  if (!WriteWorldSection(ctx, world)) return false;
  const OldBlock* section = RequireSection(ctx, "Player");
  if (section == nullptr ||
      !PlaceSectionFields(ctx, "Player", section->fields, OldSectionRules("Player"), player, nullptr)) {
    return false;
  }
  if (!WriteMap(ctx, map)) return false;
  section = RequireSection(ctx, "ObjectManager");
  if (section == nullptr) return false;
  const OldBlock& manager = *section;
  // The handler serves the section's special fields and compares the id list with the objects
  // themselves. `manager` is a reference to the block, so later changes of `section` do not affect
  // it.
  const SpecialHandler id_check = [&](std::span<const OldField> fields, std::size_t index) {
    return CheckObjectIds(ctx, manager, fields[index]);
  };
  if (!PlaceSectionFields(ctx, "ObjectManager", manager.fields, OldSectionRules("ObjectManager"), manager_objects,
                          id_check)) {
    return false;
  }
  if (!WriteObjects(ctx, objects) || !WriteViewSection(ctx, view)) return false;
  static constexpr const char* kManagers[] = {"RepairManager", "CleaningManager", "EventManager", "Weather",
                                               "FerryManager",  "FeedbackManager", "MessageHandler"};
  ojson parts[7];
  // `parts` follows the order of `kManagers`, and the assignments below pick from it by number.
  // Weather (3) is written before events (2) there, so reordering the names means changing those
  // numbers as well.
  for (int i = 0; i < 7; ++i) {
    if (!WriteManagerSection(ctx, kManagers[i], parts[i])) return false;
  }
  ojson construction;
  if (!WriteConstructionSection(ctx, construction)) return false;

  document["world"] = std::move(world);
  document["player"] = std::move(player);
  document["map"] = std::move(map);
  document["objects"] = std::move(objects);
  ojson managers = ojson::object();
  managers.get_ref<ojson::object_t&>().reserve(9);
  managers["objects"] = std::move(manager_objects);
  managers["repair"] = std::move(parts[0]);
  managers["cleaning"] = std::move(parts[1]);
  managers["weather"] = std::move(parts[3]);
  managers["events"] = std::move(parts[2]);
  managers["ferry"] = std::move(parts[4]);
  managers["feedback"] = std::move(parts[5]);
  managers["messages"] = std::move(parts[6]);
  managers["construction"] = std::move(construction);
  document["managers"] = std::move(managers);
  document["view"] = std::move(view);
  return true;
}

}  // namespace detail
}  // namespace vux::convert
