#include "content/section_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "content/save_codec.h"
#include "content/save_states.h"
#include "base/name_order.h"

namespace vux::world_save {
namespace {

using nlohmann::json;

std::string Joined(std::string_view a, std::string_view b) {
  std::string text;
  text.reserve(a.size() + b.size());
  text += a;
  text += b;
  return text;
}

constexpr const char* kAxes[3] = {".x", ".y", ".z"};

// An object of this many members or more is read through a name index (a
// record's "base" and "sprite" have about ten).
constexpr std::size_t kIndexedMembers = 8;

std::uint32_t NameHash(std::string_view name) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ name.size();
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  // The tail byte by byte: a memcpy of a length not known here is a call.
  std::uint64_t tail = 0;
  for (unsigned shift = 0; i < name.size(); ++i, shift += 8)
    tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << shift;
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h);
}
constexpr const char* kSides[4] = {"left", "top", "right", "bottom"};

}  // namespace

// ---- SectionReader ----

struct SectionReader::MemberIndexes {
  // The member names of a kind of large object (every guest record has the
  // same ones), hashed to their place in name order. It owns its names, so
  // it outlives the document it was first made from; an object of another
  // shape only makes its look-ups miss, never find a wrong member.
  struct Shape {
    struct Name {
      std::uint32_t hash;
      std::uint32_t rank;
    };
    std::vector<std::string> names;
    // Open addressing: a name's place + 1, 0 for none.
    std::vector<std::uint32_t> slots;
    std::vector<Name> hashed;
  };
  struct Entry {
    const std::string* key;
    const json* value;
  };
  struct Index {
    const json* object = nullptr;
    // Found when a look-up misses the place it was last found at: most
    // records are read without.
    const Shape* shape = nullptr;
    // The object's members in name order.
    std::vector<Entry> members;
  };
  // A record reads a few objects by turns ("guest", "moving", "base", then
  // "guest" again).
  std::array<Index, 8> indexes;
  std::size_t next = 0;
  // The index used last: a record's keys of one object come together.
  Index* last = nullptr;

  static Shape& MakeShape(Shape& shape, const std::vector<Entry>& members) {
    shape.names.clear();
    shape.hashed.clear();
    std::size_t room = 64;
    while (room < 2 * members.size()) room *= 2;
    shape.slots.assign(room, 0);
    for (const Entry& member : members) {
      const std::uint32_t hash = NameHash(*member.key);
      shape.hashed.push_back(Shape::Name{hash, static_cast<std::uint32_t>(shape.names.size())});
      shape.names.push_back(*member.key);
      std::size_t slot = hash & (room - 1);
      while (shape.slots[slot] != 0) slot = (slot + 1) & (room - 1);
      shape.slots[slot] = static_cast<std::uint32_t>(shape.hashed.size());
    }
    return shape;
  }

  // A kept shape of the same count and end names, else a new one.
  static const Shape& ShapeOf(const std::vector<Entry>& members);

  Index& Of(const json& object) {
    if (last != nullptr && last->object == &object) return *last;
    for (Index& index : indexes) {
      if (index.object == &object) {
        last = &index;
        return index;
      }
    }
    Index& index = indexes[next];
    next = (next + 1) % indexes.size();
    const auto& members = object.get_ref<const json::object_t&>();
    index.object = &object;
    index.shape = nullptr;
    index.members.resize(members.size());
    Entry* out = index.members.data();
    for (const auto& member : members) *out++ = Entry{&member.first, &member.second};
    last = &index;
    return index;
  }

  // The member of that name, or none; an object unlike its shape, or a name
  // the shape lacks, is looked up in the object itself.
  // `rank` (may be none) is where the name was last found: tried first,
  // and set where it is found. `hash` is the name's, or null to work it out
  // when needed.
  static const json* Find(Index& index, std::string_view name, const std::uint32_t* hash, std::uint32_t* rank) {
    const std::size_t count = index.members.size();
    if (rank != nullptr && *rank < count && Named(*index.members[*rank].key, name))
      return index.members[*rank].value;
    if (count == 0) return nullptr;
    if (index.shape == nullptr) index.shape = &ShapeOf(index.members);
    const Shape& shape = *index.shape;
    const std::uint32_t name_hash = hash != nullptr ? *hash : NameHash(name);
    const std::size_t mask = shape.slots.size() - 1;
    for (std::size_t slot = name_hash & mask; shape.slots[slot] != 0; slot = (slot + 1) & mask) {
      const Shape::Name& entry = shape.hashed[shape.slots[slot] - 1];
      if (entry.hash != name_hash || entry.rank >= count) continue;
      if (Named(*index.members[entry.rank].key, name)) {
        if (rank != nullptr) *rank = entry.rank;
        return index.members[entry.rank].value;
      }
    }
    return Member(*index.object, name);
  }
  static bool Named(const std::string& key, std::string_view name) {
    return key.size() == name.size() && name_order::Same(key.data(), name.data(), name.size());
  }
};

namespace {

// Spare index sets, so that readers made one after another reuse the room.
template <class Indexes>
std::vector<std::unique_ptr<Indexes>>& SpareIndexes() {
  thread_local std::vector<std::unique_ptr<Indexes>> spare;
  return spare;
}

}  // namespace

const SectionReader::MemberIndexes::Shape& SectionReader::MemberIndexes::ShapeOf(const std::vector<Entry>& members) {
  // A few kinds of object are read by turns; the shapes stay for the
  // thread's next readers.
  thread_local std::array<Shape, 16> shapes;
  thread_local std::size_t next_shape = 0;
  for (const Shape& shape : shapes) {
    if (shape.names.size() == members.size() && shape.names.front() == *members.front().key &&
        shape.names.back() == *members.back().key)
      return shape;
  }
  Shape& made = shapes[next_shape];
  next_shape = (next_shape + 1) % shapes.size();
  return MakeShape(made, members);
}

SectionReader::MemberIndexes* SectionReader::TakeIndexes() {
  auto& spare = SpareIndexes<MemberIndexes>();
  if (spare.empty()) return new MemberIndexes;
  MemberIndexes* indexes = spare.back().release();
  spare.pop_back();
  return indexes;
}

void SectionReader::GiveBackIndexes(MemberIndexes* indexes) {
  // Another reader may read another document at the same addresses.
  for (MemberIndexes::Index& index : indexes->indexes) index.object = nullptr;
  indexes->last = nullptr;
  SpareIndexes<MemberIndexes>().emplace_back(indexes);
}

SectionReader::SectionReader(const char* name, const ReadContext* context, const json& value, std::string& error,
                             bool nested_members)
    : name_(name), context_(context), section_(&value), current_(&value), error_(error),
      nested_members_(nested_members) {
  error_.clear();
  if (!value.is_object()) Fail("section is not an object");
}

SectionReader::~SectionReader() {
  if (indexes_ != nullptr) GiveBackIndexes(indexes_);
}

const json* SectionReader::LeafMember(const json& value, std::string_view name, const std::uint32_t* hash,
                                      std::uint32_t* rank) const {
  if (!value.is_object()) return nullptr;
  if (value.get_ref<const json::object_t&>().size() < kIndexedMembers) return Member(value, name);
  if (indexes_ == nullptr) indexes_ = TakeIndexes();
  return MemberIndexes::Find(indexes_->Of(value), name, hash, rank);
}

struct SectionReader::KeyPlan {
  static constexpr std::size_t kRoom = 48;
  // The key's length; 0 for a slot not filled.
  std::size_t size = 0;
  // The first "[]", and the last dot before it (the end of the prefix).
  std::size_t brackets = std::string_view::npos;
  std::size_t prefix_end = std::string_view::npos;
  // The prefix's number (PrefixNumber), 0 when there is none.
  std::uint32_t prefix = 0;
  // NameHash of the text after the prefix, when the key has no "[]".
  std::uint32_t leaf_hash = 0;
  // Where that name stood in its object's member list when last found (the
  // objects a key is asked of have the same members, record after record).
  mutable std::uint32_t leaf_rank = 0;
  // The same for the first member of the prefix, and for the list before
  // the "[]".
  mutable std::uint32_t prefix_rank = 0;
  mutable std::uint32_t list_rank = 0;
  // NameHash of the whole key.
  std::uint32_t key_hash = 0;
  char text[kRoom];
};

namespace {

// A number for each prefix text, never given to another text: a reader's
// kept walks are told apart by it. The texts are forgotten when there are
// many (keys made from data), the numbers go on counting.
std::uint32_t PrefixNumber(std::string_view prefix) {
  thread_local std::map<std::string, std::uint32_t, std::less<>> numbers;
  thread_local std::uint32_t last = 0;
  if (const auto it = numbers.find(prefix); it != numbers.end()) return it->second;
  if (numbers.size() >= 4096) numbers.clear();
  numbers.emplace(std::string(prefix), ++last);
  return last;
}

// Two ways of 1024 sets: keys of a record that fall in one set would
// otherwise push each other out by turns.
constexpr std::size_t kPlanSets = 1024;

// The set of a key: its place in memory, its length and its last bytes (a
// key made in a buffer keeps the place and often the length).
std::size_t PlanSet(std::string_view key) {
  std::uint64_t tail = 0;
  if (key.size() >= 8) {
    std::memcpy(&tail, key.data() + key.size() - 8, 8);
  } else {
    for (std::size_t i = 0; i < key.size(); ++i)
      tail = (tail << 8) | static_cast<unsigned char>(key[i]);
  }
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.data()) ^ (key.size() << 56);
  h = (h ^ (tail * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
  return static_cast<std::size_t>(h >> 54) & (kPlanSets - 1);
}

}  // namespace

// The plans kept for the thread. The table's place is kept in a plain
// pointer: reaching a thread's vector goes through a call that checks it
// has been made.
inline SectionReader::KeyPlan*& SectionReader::PlanTable() {
  thread_local KeyPlan* table = nullptr;
  return table;
}

inline const SectionReader::KeyPlan& SectionReader::PlanOf(std::string_view path, KeyPlan& scratch) {
  // Found in place; made (seldom) in a call of its own.
  const KeyPlan* table = PlanTable();
  if (table != nullptr && !path.empty() && path.size() <= KeyPlan::kRoom) {
    const KeyPlan* set = &table[2 * PlanSet(path)];
    for (int way = 0; way < 2; ++way) {
      if (set[way].size == path.size() && name_order::Same(set[way].text, path.data(), path.size())) return set[way];
    }
  }
  return MakePlan(path, scratch);
}

const SectionReader::KeyPlan& SectionReader::MakePlan(std::string_view path, KeyPlan& scratch) {
  KeyPlan* plan = &scratch;
  if (!path.empty() && path.size() <= KeyPlan::kRoom) {
    KeyPlan*& table = PlanTable();
    if (table == nullptr) {
      thread_local std::vector<KeyPlan> plans(2 * kPlanSets);
      table = plans.data();
    }
    KeyPlan* set = &table[2 * PlanSet(path)];
    for (int way = 0; way < 2; ++way) {
      if (set[way].size == path.size() && name_order::Same(set[way].text, path.data(), path.size())) return set[way];
    }
    // The newer plan goes first, the older one stays as the second.
    set[1] = set[0];
    plan = &set[0];
  }
  plan->size = 0;
  plan->brackets = path.find("[]");
  plan->prefix_end = path.substr(0, plan->brackets).rfind('.');
  plan->prefix = plan->prefix_end == std::string_view::npos ? 0 : PrefixNumber(path.substr(0, plan->prefix_end));
  plan->leaf_hash = 0;
  plan->leaf_rank = 0;
  plan->prefix_rank = 0;
  plan->list_rank = 0;
  plan->key_hash = NameHash(path);
  if (plan->brackets == std::string_view::npos)
    plan->leaf_hash =
        NameHash(plan->prefix_end == std::string_view::npos ? path : path.substr(plan->prefix_end + 1));
  if (plan != &scratch) {
    std::memcpy(plan->text, path.data(), path.size());
    plan->size = path.size();
  }
  return *plan;
}

void SectionReader::Fail(std::string_view message) {
  if (!error_.empty()) return;
  error_ = name_;
  error_ += '.';
  error_ += message;
}

const json* SectionReader::Member(const json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

const json* SectionReader::Resolve(std::string_view path, std::size_t index) const {
  KeyPlan scratch;
  return ResolveAt(path, PlanOf(path, scratch), index);
}

inline const json* SectionReader::ResolveAt(std::string_view path, const KeyPlan& plan, std::size_t index) const {
  // Most keys of a record follow one of the same object, each name where it
  // stood in the record before: the member is at hand without a walk.
  if (plan.brackets == std::string_view::npos && indexes_ != nullptr && indexes_->last != nullptr) {
    const json* at = current_;
    std::string_view name = path;
    if (plan.prefix_end != std::string_view::npos) {
      const Prefix& last = prefixes_[last_prefix_];
      if (last.base == current_ && last.prefix == plan.prefix) {
        at = last.value;
        name.remove_prefix(plan.prefix_end + 1);
      } else {
        at = nullptr;
      }
    }
    const MemberIndexes::Index& index = *indexes_->last;
    if (at != nullptr && index.object == at && plan.leaf_rank < index.members.size()) {
      const MemberIndexes::Entry& entry = index.members[plan.leaf_rank];
      if (MemberIndexes::Named(*entry.key, name)) return entry.value;
    }
  }
  return ResolveWalk(path, plan, index);
}

const json* SectionReader::ResolveWalk(std::string_view path, const KeyPlan& plan, std::size_t index) const {
  // The members before the last dot (and before any "[]"): a record's keys
  // share them ("guest.", "moving.path."), so the last walks are kept.
  std::size_t brackets = plan.brackets;
  const json* at = current_;
  if (plan.prefix_end != std::string_view::npos) {
    const Prefix* known = nullptr;
    if (const Prefix& last = prefixes_[last_prefix_]; last.base == current_ && last.prefix == plan.prefix) {
      known = &last;
    } else {
      for (std::size_t i = 0; i < prefixes_.size(); ++i) {
        if (prefixes_[i].base == current_ && prefixes_[i].prefix == plan.prefix) {
          known = &prefixes_[i];
          last_prefix_ = i;
          break;
        }
      }
    }
    if (known == nullptr) {
      Prefix& walk = prefixes_[next_prefix_];
      last_prefix_ = next_prefix_;
      next_prefix_ = (next_prefix_ + 1) % prefixes_.size();
      walk.base = current_;
      walk.prefix = plan.prefix;
      walk.value = current_;
      std::uint32_t* rank = &plan.prefix_rank;
      for (std::string_view rest = path.substr(0, plan.prefix_end); walk.value != nullptr;) {
        const std::string_view name = rest.substr(0, rest.find('.'));
        walk.value = LeafMember(*walk.value, name, nullptr, rank);
        rank = nullptr;
        if (name.size() == rest.size()) break;
        rest.remove_prefix(name.size() + 1);
      }
      known = &walk;
    }
    at = known->value;
    if (at == nullptr) return nullptr;
    path.remove_prefix(plan.prefix_end + 1);
    if (brackets != std::string_view::npos) brackets -= plan.prefix_end + 1;
  }
  if (brackets == std::string_view::npos) return LeafMember(*at, path, &plan.leaf_hash, &plan.leaf_rank);
  const std::string_view list_name = path.substr(0, brackets);
  const json* list = LeafMember(*at, list_name, nullptr, &plan.list_rank);
  if (list == nullptr || !list->is_array() || index >= list->size()) return nullptr;
  const json* element = &(*list)[index];
  std::string_view rest = path.substr(brackets + 2);
  if (rest.empty()) return element;
  rest.remove_prefix(1);
  if (!nested_members_) return Member(*element, rest);
  while (element != nullptr) {
    const std::size_t dot = rest.find('.');
    element = Member(*element, rest.substr(0, dot));
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return element;
}

const json* SectionReader::Find(std::string_view path) {
  // Kept small: a record's look-ups given back by a tape are cheaper than
  // this function's own frame would be.
  if (replay_ != nullptr) return FindReplaying(path);
  if (recording_ != nullptr) return FindRecording(path);
  return FindWalking(path);
}

const json* SectionReader::FindWalking(std::string_view path) {
  KeyPlan scratch;
  const KeyPlan& plan = PlanOf(path, scratch);
  if (plan.brackets == std::string_view::npos) return ResolveAt(path, plan, 0);
  return ResolveAt(path, plan, NextVisit(path));
}

std::size_t SectionReader::NextVisit(std::string_view path) {
  auto it = visits_.find(path);
  if (it == visits_.end()) it = visits_.emplace(std::string(path), 0).first;
  return it->second++;
}

// ---- look-up tapes ----

LookupTapes::LookupTapes(LookupTapes&& other) noexcept
    : steps_(std::move(other.steps_)),
      keys_(std::move(other.keys_)),
      key_list_(std::move(other.key_list_)),
      key_slots_(std::move(other.key_slots_)),
      next_key_(other.next_key_),
      tapes_(std::move(other.tapes_)),
      dropped_(other.dropped_) {
  other.Clear();
}

LookupTapes& LookupTapes::operator=(LookupTapes&& other) noexcept {
  if (this != &other) {
    steps_ = std::move(other.steps_);
    keys_ = std::move(other.keys_);
    key_list_ = std::move(other.key_list_);
    key_slots_ = std::move(other.key_slots_);
    next_key_ = other.next_key_;
    tapes_ = std::move(other.tapes_);
    dropped_ = other.dropped_;
    other.Clear();
  }
  return *this;
}

void LookupTapes::Clear() {
  steps_ = {};
  keys_ = {};
  key_list_ = {};
  key_slots_ = {};
  next_key_ = 0;
  tapes_ = {};
  dropped_ = 0;
}

std::uint32_t LookupTapes::AddKey(std::string_view key, std::uint32_t hash) {
  if (keys_.size() + key.size() >= kNoElement || key_list_.size() + 1 >= kNoElement / 2) return kNoElement;
  const auto at = static_cast<std::uint32_t>(keys_.size());
  keys_.insert(keys_.end(), key.begin(), key.end());
  key_list_.push_back(Key{at, static_cast<std::uint32_t>(key.size()), hash});
  next_key_ = static_cast<std::uint32_t>(key_list_.size());
  const auto place = [this](std::uint32_t entry) {
    const std::size_t mask = key_slots_.size() - 1;
    std::size_t slot = key_list_[entry].hash & mask;
    while (key_slots_[slot] != 0) slot = (slot + 1) & mask;
    key_slots_[slot] = entry + 1;
  };
  // At most half full.
  if (2 * key_list_.size() > key_slots_.size()) {
    key_slots_.assign(std::max<std::size_t>(64, 2 * key_slots_.size()), 0);
    for (std::uint32_t entry = 0; entry < key_list_.size(); ++entry) place(entry);
  } else {
    place(static_cast<std::uint32_t>(key_list_.size() - 1));
  }
  return at;
}

inline std::uint32_t LookupTapes::KeyAt(std::string_view key, std::uint32_t hash) {
  if (next_key_ < key_list_.size()) {
    const Key& next = key_list_[next_key_];
    if (next.hash == hash && next.size == key.size() &&
        name_order::Same(keys_.data() + next.at, key.data(), key.size())) {
      ++next_key_;
      return next.at;
    }
  }
  return KeyInTable(key, hash);
}

std::uint32_t LookupTapes::KeyInTable(std::string_view key, std::uint32_t hash) {
  if (!key_slots_.empty()) {
    const std::size_t mask = key_slots_.size() - 1;
    for (std::size_t slot = hash & mask; key_slots_[slot] != 0; slot = (slot + 1) & mask) {
      const Key& known = key_list_[key_slots_[slot] - 1];
      if (known.hash == hash && known.size == key.size() &&
          name_order::Same(keys_.data() + known.at, key.data(), key.size())) {
        next_key_ = key_slots_[slot];
        return known.at;
      }
    }
  }
  return AddKey(key, hash);
}

void LookupTapes::DropUpTo(std::size_t index) {
  for (; dropped_ <= index && dropped_ < tapes_.size(); ++dropped_) tapes_[dropped_].record = nullptr;
}

void SectionReader::UseTape(LookupTapes& tapes, std::size_t index, bool replay) {
  recording_ = nullptr;
  replay_ = nullptr;
  if (!replay) {
    // Numbers past 32 bits are not kept: the reader then reads without.
    if (tapes.steps_.size() >= LookupTapes::kNoElement || index >= LookupTapes::kNoElement) return;
    if (index >= tapes.tapes_.size()) tapes.tapes_.resize(index + 1);
    tapes.tapes_[index] = LookupTapes::Tape{section_, static_cast<std::uint32_t>(tapes.steps_.size()), 0};
    recording_ = &tapes;
    recording_index_ = index;
    return;
  }
  if (index >= tapes.tapes_.size()) return;
  LookupTapes::Tape& tape = tapes.tapes_[index];
  if (tape.record == nullptr || tape.record != section_) return;
  tape.record = nullptr;
  replay_ = tapes.steps_.data() + tape.first;
  replay_end_ = replay_ + tape.count;
  replay_keys_ = tapes.keys_.data();
}

const json* SectionReader::FindReplaying(std::string_view path) {
  if (replay_ != replay_end_) {
    const LookupTapes::Step& step = *replay_;
    if (step.at == current_ && step.size == path.size() &&
        name_order::Same(replay_keys_ + step.key, path.data(), path.size())) {
      if (step.element == LookupTapes::kNoElement) {
        ++replay_;
        return step.result;
      }
      // A "[]" key counts its visits as without a tape.
      const std::size_t element = NextVisit(path);
      if (element == step.element) {
        ++replay_;
        return step.result;
      }
      replay_ = nullptr;
      KeyPlan scratch;
      return ResolveAt(path, PlanOf(path, scratch), element);
    }
  }
  // The reading went another way: the rest of the record is read anew.
  replay_ = nullptr;
  return FindWalking(path);
}

const json* SectionReader::FindRecording(std::string_view path) {
  KeyPlan scratch;
  const KeyPlan& plan = PlanOf(path, scratch);
  std::size_t element = LookupTapes::kNoElement;
  const json* result = nullptr;
  if (plan.brackets == std::string_view::npos) {
    result = ResolveAt(path, plan, 0);
  } else {
    element = NextVisit(path);
    result = ResolveAt(path, plan, element);
  }
  LookupTapes& tapes = *recording_;
  LookupTapes::Tape& tape = tapes.tapes_[recording_index_];
  // The tape ends (and is given as far as it goes) where a step cannot be
  // kept: its steps must follow one another, numbers must fit 32 bits.
  if (tape.first + tape.count != tapes.steps_.size() || tapes.steps_.size() >= LookupTapes::kNoElement ||
      (plan.brackets != std::string_view::npos && element >= LookupTapes::kNoElement) ||
      path.size() >= LookupTapes::kNoElement) {
    recording_ = nullptr;
    return result;
  }
  const std::uint32_t key = tapes.KeyAt(path, plan.key_hash);
  if (key == LookupTapes::kNoElement) {
    recording_ = nullptr;
    return result;
  }
  tapes.steps_.push_back(LookupTapes::Step{current_, result, key, static_cast<std::uint32_t>(path.size()),
                                           static_cast<std::uint32_t>(element)});
  ++tape.count;
  return result;
}

std::int32_t SectionReader::ReadInt(std::string_view name, const json& value) {
  if (const auto* flag = value.get_ptr<const json::boolean_t*>()) return *flag ? 1 : 0;
  // Signed or unsigned 32 bits; a wider number is no integer of the game.
  // (The signed pointer is given for an unsigned number too: asked second.)
  if (const auto* number = value.get_ptr<const json::number_unsigned_t*>()) {
    if (*number <= 0xFFFFFFFFu) return static_cast<std::int32_t>(*number);
  } else if (const auto* signed_number = value.get_ptr<const json::number_integer_t*>()) {
    if (*signed_number >= INT32_MIN) return static_cast<std::int32_t>(*signed_number);
  }
  Fail(Joined(name, ": not an integer"));
  return 0;
}

std::int32_t SectionReader::ReadState(std::string_view name) {
  const json* value = Find(name);
  if (value == nullptr) return 0;
  if (value->is_array()) return static_cast<std::int32_t>(value->size());
  if (value->is_string()) {
    const formats::SaveStateSet set = formats::SaveStateSetOf(Joined(Joined(name_, "."), name));
    if (const auto number = formats::SaveStateNumber(set, *value, nullptr)) return *number;
    Fail(Joined(name, ": no state ") + value->dump());
    return 0;
  }
  return ReadInt(name, *value);
}

SectionReader::Position SectionReader::Enter(const json& element) {
  Position previous{current_, std::move(visits_)};
  current_ = &element;
  visits_.clear();
  return previous;
}

void SectionReader::Restore(Position&& position) {
  current_ = position.value;
  visits_ = std::move(position.visits);
}

void SectionReader::ReadList(std::string_view name, const json* list, const std::function<void()>& sink) {
  if (list == nullptr) return;
  if (!list->is_array()) {
    Fail(Joined(name, ": not a list"));
    return;
  }
  Position saved = Enter(*list);
  for (const json& element : *list) {
    if (Failed()) break;
    current_ = &element;
    visits_.clear();
    sink();
  }
  Restore(std::move(saved));
}

void SectionReader::ReadList(std::string_view name, const json* list, std::vector<std::int32_t>& out,
                             std::string_view item) {
  ReadList(name, list, [&] { out.push_back(ReadInt(item, *current_)); });
}

// ---- the codec's reading operations ----

float ReadFloatField(SectionReader& reader, std::string_view key, const json* value) {
  if (value == nullptr) return 0.0f;
  if (const auto bits = formats::SaveFloatBits(*value)) return std::bit_cast<float>(*bits);
  reader.Fail(Joined(key, ": not a float"));
  return 0.0f;
}

std::string ReadTextField(SectionReader& reader, std::string_view key, const json* value) {
  if (value == nullptr) return {};
  if (value->is_string()) return value->get<std::string>();
  reader.Fail(Joined(key, ": not a text"));
  return {};
}

bool ToPackCodePage(SectionReader& reader, std::string_view key, std::string_view text, std::string& out) {
  const ReadContext* context = reader.context();
  if (context != nullptr && context->encode_text && context->encode_text(text, out)) return true;
  reader.Fail(Joined(key, ": text outside the pack's code page"));
  return false;
}

void ReadIntArray(SectionReader& reader, std::string_view key, std::size_t n, std::int32_t* out) {
  const json* value = reader.Find(key);
  if (value == nullptr) {
    std::fill(out, out + n, 0);
    return;
  }
  if (!value->is_array() || value->size() != n) {
    reader.Fail(Joined(key, ": not a list of ") + std::to_string(n));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = reader.ReadInt(key, (*value)[i]);
}

void ReadFloatArray(SectionReader& reader, std::string_view key, std::size_t n, float* out) {
  const json* value = reader.Find(key);
  if (value == nullptr) {
    std::fill(out, out + n, 0.0f);
    return;
  }
  if (!value->is_array() || value->size() != n) {
    reader.Fail(Joined(key, ": not a list of ") + std::to_string(n));
    return;
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = ReadFloatField(reader, key, &(*value)[i]);
}

void ReadPackKeyword(SectionReader& reader, std::string_view key, char* out, std::size_t width) {
  const std::string text = ReadTextField(reader, key, reader.Find(key));
  std::string bytes;
  if (!ToPackCodePage(reader, key, text, bytes)) return;
  if (bytes.size() + 1 > width) {
    reader.Fail(Joined(key, ": text of ") + std::to_string(bytes.size()) + " bytes");
    return;
  }
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = 0;
}

void ReadRecordList(SectionReader& reader, std::string_view key, const json* value,
                    const std::function<void()>& item) {
  reader.ReadList(key, value, item);
}

// ---- FieldReader ----

std::int32_t FieldReader::IntegerOf(std::string_view key, const json& value) {
  switch (rules_) {
    case ReadRules::kSection: {
      if (value.is_array()) return static_cast<std::int32_t>(value.size());
      if (value.is_string()) {
        const formats::SaveStateSet set = formats::SaveStateSetOf(Joined(Joined(reader_.name(), "."), key));
        if (const auto number = formats::SaveStateNumber(set, value, nullptr)) return *number;
        reader_.Fail(Joined(key, ": no state ") + value.dump());
        return 0;
      }
      return reader_.ReadInt(key, value);
    }
    case ReadRules::kObject: {
      if (value.is_null()) return 0;
      // Only a text is read by name; the key's set is looked up for it alone.
      const formats::SaveStateSet set =
          value.is_string() ? formats::SaveStateSetOf(key) : formats::SaveStateSet::kNoStateSet;
      if (set != formats::SaveStateSet::kNoStateSet) {
        const ReadContext* context = reader_.context();
        if (const auto number =
                formats::SaveStateNumber(set, value, context != nullptr ? &context->state_names : nullptr))
          return *number;
        reader_.Fail(Joined(key, ": no state ") + value.dump());
        return 0;
      }
      return reader_.ReadInt(key, value);
    }
    case ReadRules::kRecord:
      break;
  }
  return reader_.ReadInt(key, value);
}

std::int32_t FieldReader::IntegerAt(std::string_view key, bool& found) {
  const json* value = reader_.Find(key);
  found = value != nullptr;
  return found ? IntegerOf(key, *value) : 0;
}

void FieldReader::Float(std::string_view key, float& value) {
  const json* found = reader_.Find(key);
  if (rules_ == ReadRules::kObject && found != nullptr && found->is_null()) found = nullptr;
  value = ReadFloatField(reader_, key, found);
}

void FieldReader::Flag(std::string_view key, std::uint8_t& value) {
  if (rules_ == ReadRules::kObject) return Byte(key, value);
  bool found = false;
  value = static_cast<std::uint8_t>(IntegerAt(key, found));
}

bool FieldReader::InRange(std::string_view key, std::int64_t value, IntRange range) {
  if (value >= range.low && value <= range.high) return true;
  reader_.Fail(std::string(key) + ": " + std::to_string(value) + " outside " + std::to_string(range.low) + " to " +
               std::to_string(range.high));
  return false;
}

void FieldReader::Int(std::string_view key, std::int32_t& value, IntRange range) {
  bool found = false;
  const std::int32_t read = IntegerAt(key, found);
  if (!found || InRange(key, read, range)) value = read;
}

void FieldReader::Unsigned(std::string_view key, std::uint32_t& value, IntRange range) {
  bool found = false;
  const auto read = static_cast<std::uint32_t>(IntegerAt(key, found));
  if (!found || InRange(key, read, range)) value = read;
}

void FieldReader::Byte(std::string_view key, std::uint8_t& value) {
  bool found = false;
  const std::int32_t read = IntegerAt(key, found);
  if (rules_ == ReadRules::kObject && static_cast<std::uint32_t>(read) > 255) {
    reader_.Fail(Joined(key, ": not a byte"));
  }
  value = static_cast<std::uint8_t>(read);
}

void FieldReader::CatalogKey(std::string_view key, std::int32_t& index, CatalogTable table) {
  const json* value = reader_.Find(key);
  index = -1;
  if (value == nullptr || value->is_null()) return;
  const ReadContext* context = reader_.context();
  if (value->is_string() && context != nullptr) {
    const auto& lookup = table == CatalogTable::kBuildings ? context->building_index
                         : table == CatalogTable::kBeers   ? context->beer_index
                                                           : context->event_index;
    if (lookup) index = lookup(value->get_ref<const std::string&>());
    if (index >= 0) return;
  }
  index = -1;
  // An object's building type names the key as the record holds it.
  if (table == CatalogTable::kBuildings && rules_ == ReadRules::kObject) {
    reader_.Fail(std::string(key) + (value->is_string() ? ": no catalog building " + value->get_ref<const std::string&>()
                                                        : std::string(": not a catalog building key")));
    return;
  }
  reader_.Fail(std::string(key) + ": no catalog " + CatalogTableName(table) + " entry " + value->dump());
}

void FieldReader::Name(std::string_view key, char* bytes, std::size_t width) {
  if (width == 0) return;
  if (rules_ == ReadRules::kSection) return ReadPackKeyword(reader_, key, bytes, width);
  const json* value = reader_.Find(key);
  if (value == nullptr) {
    bytes[0] = 0;
    return;
  }
  std::string encoded;
  if (!value->is_string()) {
    reader_.Fail(Joined(key, ": text outside the pack's code page"));
    return;
  }
  if (!ToPackCodePage(reader_, key, value->get_ref<const std::string&>(), encoded)) return;
  if (encoded.size() + 1 > width) {
    reader_.Fail(Joined(key, ": text of ") + std::to_string(encoded.size()) + " bytes");
    return;
  }
  std::memcpy(bytes, encoded.data(), encoded.size());
  bytes[encoded.size()] = 0;
}

void FieldReader::Text(std::string_view key, std::u16string& text, std::size_t limit) {
  const json* value = reader_.Find(key);
  text.clear();
  if (value == nullptr) return;
  if (!value->is_string()) {
    reader_.Fail(Joined(key, ": not a text"));
    return;
  }
  std::u16string units = code_page::Utf8ToUtf16(value->get_ref<const std::string&>());
  // The game keeps texts zero-terminated: a zero inside an object's text
  // would cut it without a word, so such a record is refused. A section's
  // text (the player's name) reads as the text before it.
  if (const std::size_t end = units.find(u'\0'); end != std::u16string::npos) {
    if (rules_ == ReadRules::kObject) {
      reader_.Fail(Joined(key, ": text with a terminator inside"));
      return;
    }
    units.resize(end);
  }
  if (units.size() > limit) {
    if (rules_ != ReadRules::kRecord) {
      // A guest's name is counted in characters, as the guest panel shows it.
      reader_.Fail(key == "guest.name" ? Joined(key, ": name of ") + std::to_string(units.size()) + " characters"
                                       : Joined(key, ": text of ") + std::to_string(units.size()) + " units");
      return;
    }
    units.resize(limit);
  }
  text = std::move(units);
}

void FieldReader::Counter(std::string_view key, std::int32_t& value) {
  bool found = false;
  value = IntegerAt(key, found);
}

void FieldReader::JobFlag(std::string_view, std::int32_t, bool) {}

void FieldReader::Ints(std::string_view key, std::int32_t* values, std::size_t count) {
  if (pairs_ && count == 2) {
    const json* value = reader_.Find(key);
    values[0] = values[1] = 0;
    if (value == nullptr) return;
    if (!value->is_array() || value->size() != 2) return reader_.Fail(Joined(key, ": not a pair"));
    for (std::size_t i = 0; i < 2; ++i) values[i] = reader_.ReadInt(key, (*value)[i]);
    return;
  }
  if (rules_ != ReadRules::kObject) return ReadIntArray(reader_, key, count, values);
  const json* value = reader_.Find(key);
  // A list that does not fit leaves the values as they were.
  if (value == nullptr || value->is_null()) return std::fill(values, values + count, 0);
  if (!value->is_array() || value->size() != count) {
    return reader_.Fail(Joined(key, ": not a list of ") + std::to_string(count));
  }
  const json::array_t& elements = value->get_ref<const json::array_t&>();
  for (std::size_t i = 0; i < count; ++i) values[i] = IntegerOf(key, elements[i]);
}

void FieldReader::Unsigneds(std::string_view key, std::uint32_t* values, std::size_t count) {
  if (rules_ != ReadRules::kRecord) return Ints(key, reinterpret_cast<std::int32_t*>(values), count);
  const json* value = reader_.Find(key);
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = 0;
    if (value == nullptr) continue;
    if (!value->is_array() || value->size() <= i) {
      reader_.Fail(Joined(key, ": no element ") + std::to_string(i));
      continue;
    }
    values[i] = static_cast<std::uint32_t>(reader_.ReadInt(key, (*value)[i]));
  }
}

void FieldReader::Bytes(std::string_view key, std::uint8_t* values, std::size_t count) {
  std::vector<std::int32_t> ints(count);
  for (std::size_t i = 0; i < count; ++i) ints[i] = values[i];
  Ints(key, ints.data(), count);
  for (std::size_t i = 0; i < count; ++i) {
    if (rules_ == ReadRules::kObject && static_cast<std::uint32_t>(ints[i]) > 255)
      reader_.Fail(Joined(key, ": not a byte"));
    values[i] = static_cast<std::uint8_t>(ints[i]);
  }
}

void FieldReader::Floats(std::string_view key, float* values, std::size_t count) {
  if (pairs_ && count == 2) {
    const json* value = reader_.Find(key);
    values[0] = values[1] = 0.0f;
    if (value == nullptr) return;
    if (!value->is_array() || value->size() != 2) return reader_.Fail(Joined(key, ": not a pair"));
    for (std::size_t i = 0; i < 2; ++i) values[i] = ReadFloatField(reader_, key, &(*value)[i]);
    return;
  }
  if (rules_ != ReadRules::kObject) return ReadFloatArray(reader_, key, count, values);
  const json* value = reader_.Find(key);
  // A list that does not fit leaves the values as they were.
  if (value == nullptr || value->is_null()) return std::fill(values, values + count, 0.0f);
  if (!value->is_array() || value->size() != count) {
    return reader_.Fail(Joined(key, ": not a list of ") + std::to_string(count));
  }
  const json::array_t& elements = value->get_ref<const json::array_t&>();
  for (std::size_t i = 0; i < count; ++i) {
    if (!elements[i].is_null()) values[i] = ReadFloatField(reader_, key, &elements[i]);
  }
}

void FieldReader::Point(std::string_view key, float* values, std::size_t count) {
  // The axis keys are made in place: a key of a record is short.
  char buffer[64];
  const bool fits = key.size() + 2 <= sizeof buffer;
  if (fits) std::memcpy(buffer, key.data(), key.size());
  for (std::size_t i = 0; i < count && i < 3; ++i) {
    if (!fits) {
      Float(Joined(key, kAxes[i]), values[i]);
      continue;
    }
    std::memcpy(buffer + key.size(), kAxes[i], 2);
    Float(std::string_view(buffer, key.size() + 2), values[i]);
  }
}

void FieldReader::PointNamed(std::string_view key, std::string_view message_key, float* values, std::size_t count) {
  for (std::size_t i = 0; i < count && i < 3; ++i) {
    const json* found = reader_.Find(Joined(key, kAxes[i]));
    if (rules_ == ReadRules::kObject && found != nullptr && found->is_null()) found = nullptr;
    values[i] = ReadFloatField(reader_, message_key, found);
  }
}

void FieldReader::Rect(std::string_view key, std::int32_t* values) {
  const json* value = reader_.Find(key);
  if (value == nullptr || value->is_null()) {
    std::fill(values, values + 4, 0);
    return;
  }
  if (!value->is_object()) return reader_.Fail(Joined(key, ": not a rectangle"));
  for (int i = 0; i < 4; ++i) {
    const json* side = SectionReader::Member(*value, kSides[i]);
    values[i] = side != nullptr ? reader_.ReadInt(key, *side) : 0;
  }
}

namespace {

// The members a sprite record is read from, in name order (the order of an
// object's members), and where each goes: the time, the numbers, the bytes.
constexpr std::array<std::string_view, 10> kSpriteMembers = {
    "anim", "anim_type", "dir", "fps", "frame", "keyline", "lit", "palette", "start_time", "triggered_sound"};
constexpr std::size_t kSpriteTime = 8;
constexpr std::array<std::size_t, 6> kSpriteNumbers = {1, 3, 0, 4, 2, 7};  // anim_type, fps, anim, frame, dir, palette
constexpr std::array<std::size_t, 3> kSpriteBytes = {6, 5, 9};            // lit, keyline, triggered_sound
static_assert(std::is_sorted(kSpriteMembers.begin(), kSpriteMembers.end()));

// The members of `object` named in `names` (in name order), or null, found
// in one walk of both lists rather than a search each.
template <std::size_t N>
void MembersNamed(const json& object, const std::array<std::string_view, N>& names, std::array<const json*, N>& found) {
  found.fill(nullptr);
  if (!object.is_object()) return;
  const json::object_t& members = object.get_ref<const json::object_t&>();
  auto member = members.begin();
  for (std::size_t i = 0; i < N && member != members.end();) {
    const int order = name_order::Compare(member->first, names[i]);
    if (order < 0) {
      ++member;
      continue;
    }
    if (order == 0) found[i] = &member->second;
    ++i;
  }
}

}  // namespace

void FieldReader::ReadSpriteMembers(const json& record, SavedSprite& s) {
  std::array<const json*, kSpriteMembers.size()> found;
  MembersNamed(record, kSpriteMembers, found);
  s.start_time = ReadFloatField(reader_, "sprite.start_time", found[kSpriteTime]);
  std::uint32_t* const numbers[6] = {&s.anim_type, &s.fps, &s.anim, &s.frame, &s.dir, &s.palette};
  for (std::size_t i = 0; i < kSpriteNumbers.size(); ++i) {
    const json* member = found[kSpriteNumbers[i]];
    *numbers[i] = member != nullptr ? static_cast<std::uint32_t>(reader_.ReadInt(kSpriteMembers[kSpriteNumbers[i]], *member)) : 0;
  }
  std::uint8_t* const bytes[3] = {&s.lit, &s.keyline, &s.triggered_sound};
  for (std::size_t i = 0; i < kSpriteBytes.size(); ++i) {
    const json* member = found[kSpriteBytes[i]];
    *bytes[i] = member != nullptr ? static_cast<std::uint8_t>(reader_.ReadInt(kSpriteMembers[kSpriteBytes[i]], *member)) : 0;
  }
}

void FieldReader::Sprite(std::string_view key, SavedSprite& sprite) {
  const json* value = reader_.Find(key);
  if (value == nullptr) {
    sprite = SavedSprite{sprite.name};
    return;
  }
  if (!value->is_object()) return reader_.Fail(Joined(key, ": not an object"));
  ReadSpriteMembers(*value, sprite);
}

bool FieldReader::Attached(std::string_view key, SavedSprite& sprite, bool) {
  const json* value = reader_.Find(key);
  if (value == nullptr || value->is_null()) return false;
  if (!value->is_object()) {
    reader_.Fail(Joined(key, ": not an object"));
    return false;
  }
  const json* name = SectionReader::Member(*value, "sprite");
  sprite.name.clear();
  if (name != nullptr) {
    if (!name->is_string()) {
      reader_.Fail(Joined(key, ": text outside the pack's code page"));
    } else if (ToPackCodePage(reader_, key, name->get_ref<const std::string&>(), sprite.name) &&
               sprite.name.size() >= 128) {
      reader_.Fail(Joined(key, ": text of ") + std::to_string(sprite.name.size()) + " bytes");
    }
  }
  ReadSpriteMembers(*value, sprite);
  return true;
}

void FieldReader::CatalogKeyList(std::string_view key, std::string_view, std::int32_t& count, std::int32_t* table,
                                 std::size_t capacity, CatalogTable catalog) {
  const json* value = reader_.Find(key);
  // Elements of an object are its members' values; any other single value is one element.
  std::vector<const json*> elements;
  if (value != nullptr && !value->is_null()) {
    if (value->is_array() || value->is_object()) {
      for (const json& element : *value) elements.push_back(&element);
    } else {
      elements.push_back(value);
    }
  }
  if (elements.size() > capacity) {
    reader_.Fail(std::string(key) + ": " + std::to_string(elements.size()) + " over " + std::to_string(capacity));
    return;
  }
  count = static_cast<std::int32_t>(elements.size());
  const ReadContext* context = reader_.context();
  const std::function<int(std::string_view)>* lookup = nullptr;
  if (context != nullptr) {
    lookup = catalog == CatalogTable::kBuildings ? &context->building_index
             : catalog == CatalogTable::kBeers   ? &context->beer_index
                                                 : &context->event_index;
  }
  for (std::size_t i = 0; i < capacity; ++i) {
    if (i >= elements.size()) {
      table[i] = 0;
      continue;
    }
    const json& element = *elements[i];
    int index = -1;
    if (element.is_string() && lookup != nullptr && *lookup) index = (*lookup)(element.get_ref<const std::string&>());
    if (index < 0) reader_.Fail(std::string(key) + ": building " + element.dump() + " not in the catalog");
    table[i] = index;
  }
}

void FieldReader::IntList(std::string_view key, std::vector<std::int32_t>& values) {
  values.clear();
  const json* value = reader_.Find(key);
  if (rules_ == ReadRules::kSection) return reader_.ReadList(key, value, values, Joined(key, "[]"));
  if (value == nullptr || value->is_null()) return;
  if (!value->is_array()) return reader_.Fail(Joined(key, ": not a list"));
  for (const json& element : *value) values.push_back(reader_.ReadInt(key, element));
}

std::size_t FieldReader::BeginList(std::string_view key, std::size_t) {
  const json* value = reader_.Find(key);
  lists_.push_back(ListFrame{nullptr, 0, SectionReader::Position{}});
  if (value == nullptr) return 0;
  if (!value->is_array()) {
    reader_.Fail(Joined(key, ": not a list"));
    return 0;
  }
  lists_.back().list = value;
  lists_.back().saved = reader_.Enter(*value);
  return value->size();
}

bool FieldReader::NextElement() {
  if (lists_.empty() || reader_.Failed()) return false;
  ListFrame& frame = lists_.back();
  if (frame.list == nullptr || frame.next >= frame.list->size()) return false;
  reader_.Enter((*frame.list)[frame.next++]);
  return true;
}

void FieldReader::EndList() {
  if (lists_.empty()) return;
  if (lists_.back().list != nullptr) reader_.Restore(std::move(lists_.back().saved));
  lists_.pop_back();
}

bool FieldReader::Present(std::string_view key, bool) {
  const json* value = reader_.Find(key);
  return value != nullptr && !value->is_null();
}

}  // namespace vux::world_save
