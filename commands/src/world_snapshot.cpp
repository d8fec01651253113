/*
 * Records a world as a flat list of class, field, type and value entries and turns that list into
 * text and a 64-bit hash. Class sets the class that later Add calls file their entries under;
 * names are interned, and value bytes go into one shared buffer that entries refer to by offset.
 * Normalize edits the recorded entries in place so that values without meaning do not affect a
 * comparison, and therefore has to run before Text or Hash if its result is to count. WriteLines
 * produces the lines for both text and hash, while HashValueOf computes the hash from finished
 * text.
 */
#include "commands/world_snapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/ascii.h"

namespace vux {
namespace {

// The only fields that entries of the class "ObjectManager" may carry.
constexpr std::array<std::string_view, 150> kObjectFields = {
    "class", "active_objects", "active_buildings", "active_guests", "active_others", "object_ids", "next_id",
    "object.type", "object.name", "base.waiting_for_death", "base.requires_attention", "base.name", "base.id",
    "base.type", "base.owner", "base.position.x", "base.position.y", "base.position.z", "base.state",
    "moving.moving", "moving.mass", "moving.position.x", "moving.position.y", "moving.velocity.x",
    "moving.velocity.y", "moving.steer_force.x", "moving.steer_force.y", "moving.max_force",
    "moving.max_velocity", "moving.target.x", "moving.target.y", "moving.destination.x", "moving.destination.y",
    "moving.destination.z", "moving.destination_object", "moving.leaving_building", "moving.behaviour",
    "moving.path", "moving.path.time_stamp", "moving.path.steps", "moving.path.steps[].x",
    "moving.path.steps[].y", "moving.path.start.x", "moving.path.start.y", "moving.path.stop.x",
    "moving.path.stop.y", "moving.path.type", "moving.path.valid", "moving.path.reverse",
    "moving.path.current_step", "guest.tolerance", "guest.person", "guest.desires", "guest.opinion",
    "guest.drunk", "guest.oxygen", "guest.cash", "guest.happiness", "staff.happiness", "guest.vehicle",
    "guest.activity", "guest.action_state", "builder.action_state", "cleaner.action_state",
    "lifeguard.action_state", "rep.action_state", "security.action_state", "guest.staying_at",
    "guest.wake_time", "guest.bed_time", "guest.nights_to_stay", "guest.day_arrived", "guest.time_arrived",
    "guest.time_to_leave", "guest.sunburn", "guest.food_ill", "guest.ill", "building.staff",
    "building.male_staff", "building.female_staff", "building.non_serve_staff",
    "building.non_serve_staff_count", "building.staff_busy", "building.current_capacity",
    "building.open_status", "building.guests", "building.satisfaction", "building.beer_strength",
    "building.beer", "building.income_today", "building.cost_today", "building.profit_today",
    "building.average_profit", "building.age", "building.last_fault_day_time", "building.last_fault_day",
    "building.faults", "building.user_repair_interval", "building.repair_interval", "building.repair_state",
    "scenery.repair_state", "building.was_broken", "building.last_repair_call", "building.last_repair_day_time",
    "building.last_repair_day", "building.visits_today", "building.visits_since_cleaned",
    "building.last_fail_time", "building.power_consumption", "building.cleaned_today",
    "building.closed_for_power", "building.user_closed", "building.called_for_inspection",
    "building.called_for_repair", "building.built_by_user", "building.table_count", "building.queue",
    "building.queue.owner", "shark.owner", "table.owner", "vehicle.owner", "building.queue.max_length",
    "building.queue.guests", "building.queue.guests[]", "building.queue.commodities",
    "building.queue.commodities[]", "building.lounger_count", "building.influence_area",
    "lifeguard.influence_area", "static.grid_w", "static.grid_h", "static.cleaner_claimed",
    "static.mechanic_claimed", "static.called_cleaning", "static.urgent_cleaning", "static.called_repairing",
    "static.urgent_repairing", "builder.job_type", "staff.home", "staff.wage", "staff.salary_expectation",
    "staff.start_time", "staff.end_time", "staff.hired_on", "staff.sacked", "staff.ended_shift",
    "vehicle.current_capacity", "vehicle.way_point_count", "vehicle.current_way_point",
    "vehicle.vehicle_type"};

const std::unordered_set<std::string_view>& ObjectFieldSet() {
  // Built once, on first use. The views point at string literals, so they stay valid for the whole
  // run.
  static const std::unordered_set<std::string_view> set(kObjectFields.begin(), kObjectFields.end());
  return set;
}

bool InObjectFieldList(std::string_view field) { return ObjectFieldSet().count(field) != 0; }

constexpr std::string_view kObjectManager = "ObjectManager";
constexpr std::string_view kObjectType = "object.type";

// Normalize applies this after its other passes, because some of those recognise entries by their
// neighbours and should see the list as it was recorded.
bool IsDropped(const SnapshotEntry& e) {
  const std::string_view c = e.class_name;
  const std::string_view f = e.field;
  if (c == "World") {
    return f == "profit_history" || f == "income_history" || f == "cost_history" || f == "boat_list";
  }
  // Entries of "ObjectManager" outside the object field list were never added.
  if (c == "RepairManager") return f == "distance";
  if (c == "Quorbix") return true;
  // "extra" goes only when its type code is 4; with another type code it stays.
  if (c == "MessageHandler") return (f == "extra" && e.type == 4) || f == "float_data";
  if (c == "ConstructionManager") return f == "last_colour";
  return false;
}

// Two hex characters per byte value, so a byte is written with one two-byte copy. Byte 0xA7 is
// 167, and its digits sit at 334 and 335.
struct HexPairs {
  std::array<char, 512> chars{};
  constexpr HexPairs() {
    for (unsigned i = 0; i < 256; ++i) {
      chars[2 * i] = ascii::HexDigit(i >> 4);
      chars[2 * i + 1] = ascii::HexDigit(i);
    }
  }
};
constexpr HexPairs kHexPairs;

}  // namespace

WorldSnapshot::WorldSnapshot() { names_.max_load_factor(1.0f); }

// Returns a view of the stored copy, so the caller's text may go away afterwards. Entries and
// field slots hold such views, which means names_ must keep its elements at fixed addresses and
// must not be emptied while they are in use.
std::string_view WorldSnapshot::Intern(std::string_view text) {
  auto it = names_.find(text);
  if (it == names_.end()) {
    it = names_.emplace(text).first;
    // Checked only when a name is first stored. The flag therefore has to last as long as names_,
    // and Clear resets neither.
    if (text.find_first_of("\t\n") != std::string_view::npos) odd_names_ = true;
  }
  return *it;
}

void WorldSnapshot::Class(const char* name) {
  std::string_view text(name);
  constexpr std::string_view kPrefix = "Class name : ";
  // The prefix is 13 characters long, so "Class name : World" is stored as "World". Text without
  // it is taken as it is.
  if (text.size() > 12 && text.substr(0, kPrefix.size()) == kPrefix) text.remove_prefix(kPrefix.size());
  current_class_ = Intern(text);
  // Worked out once per class so that Add need not compare names for each value. "class" is itself
  // in the object field list, so the entry added next passes the filter.
  in_object_manager_ = current_class_ == kObjectManager;
  // The current class is interned, so its bytes stay put while the value copies them.
  Add("class", snapshot_type::kClass, current_class_.data(), current_class_.size());
}

// The emitters pass the same literal field names again and again: a slot per
// name pointer remembers its interned name and whether the object field list
// holds it, checked against the name's bytes, so a pointer whose text has
// changed is looked up again.
const WorldSnapshot::FieldSlot& WorldSnapshot::FieldOf(const char* field) {
  // A null field name is treated as an empty one.
  const std::string_view text = field ? std::string_view(field) : std::string_view();
  // Sized once and never resized here afterwards, so a returned slot reference stays good until
  // another name lands in the same slot.
  if (field_slots_.empty()) field_slots_.resize(kFieldSlots);
  const auto address = reinterpret_cast<std::uintptr_t>(field);
  FieldSlot& slot = field_slots_[(address ^ (address >> 10)) % kFieldSlots];
  // Two pointers that share a slot simply replace each other. The cost is another lookup, not a
  // wrong name.
  if (slot.key != field || slot.name != text) {
    slot.key = field;
    slot.name = Intern(text);
    slot.listed = InObjectFieldList(text);
  }
  return slot;
}

// Copies the value's bytes, so the caller's buffer is needed only during the call. Inside
// "ObjectManager" a field that is not listed is skipped silently, before any byte is stored.
void WorldSnapshot::Add(const char* field, unsigned char type, const void* value, unsigned long length) {
  const FieldSlot& slot = FieldOf(field);
  if (in_object_manager_ && !slot.listed) return;
  const std::size_t offset = values_.size();
  // The length is tested first so that the subtraction cannot wrap, and the sum of offset and
  // length is never formed. With length 16 the largest offset accepted is 4294967295 - 16 =
  // 4294967279.
  if (length > std::numeric_limits<std::uint32_t>::max() ||
      offset > std::numeric_limits<std::uint32_t>::max() - length) {
    throw std::length_error("world snapshot values above 4 GiB");
  }
  // With length 0 the value pointer is not touched, and the entry is still recorded with an empty
  // value.
  if (length != 0) {
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    values_.insert(values_.end(), bytes, bytes + length);
  }
  // An offset is stored instead of a pointer because values_ may move its bytes when it grows.
  entries_.push_back({current_class_, slot.name, type, static_cast<std::uint32_t>(offset),
                      static_cast<std::uint32_t>(length)});
}

// Needs terminated text, as strlen looks for the end without a limit.
void WorldSnapshot::String(const char* field, const char* text) { String(field, text, std::strlen(text)); }

// Reads at most `width` bytes, so a fixed-size field that is full and has no terminator is fine.
// Text is lower-cased and blanks become underscores: "Red Hat" is stored as "red_hat".
void WorldSnapshot::String(const char* field, const char* text, std::size_t width) {
  const void* end = std::memchr(text, 0, width);
  const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : width;
  std::string copy = ascii::ToLower(std::string_view(text, length));
  std::replace(copy.begin(), copy.end(), ' ', '_');
  Add(field, snapshot_type::kText, copy.data(), copy.size());
}

void WorldSnapshot::String16(const char* field, const char16_t* text, std::size_t width) {
  std::size_t units = 0;
  while (units < width && text[units] != 0) ++units;
  std::string bytes(2 * units, '\0');
  // The low byte is written first whatever the host's byte order: unit 0x20AC becomes AC 20.
  // Unlike String, the characters are stored unchanged.
  for (std::size_t i = 0; i < units; ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  Add(field, snapshot_type::kText16, bytes.data(), bytes.size());
}

void WorldSnapshot::AddCount(const char* field, std::size_t count, unsigned char type) {
  // Keeps the low 32 bits. The four bytes go in host order, which is also how EntryValues::U32
  // reads them back.
  const auto value = static_cast<std::uint32_t>(count);
  Add(field, type, &value, 4);
}

// Leaves the interned names and the field slots alone, so the views in the slots stay valid, and
// the vectors keep their capacity for the next snapshot.
void WorldSnapshot::Clear() {
  current_class_ = {};
  in_object_manager_ = false;
  values_.clear();
  entries_.clear();
}

void WorldSnapshot::Reserve(std::size_t entries, std::size_t value_bytes) {
  entries_.reserve(entries);
  values_.reserve(value_bytes);
}

namespace {

// The value bytes of a snapshot, seen through its entries.
class EntryValues {
 public:
  // Holds a reference, so changes land in the snapshot's own bytes. Each entry's range was
  // appended by its own Add, so overwriting one value does not touch another.
  explicit EntryValues(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  // The caller must have checked that the value is four bytes long. memcpy is used because offsets
  // follow from earlier value lengths and need not be aligned.
  std::uint32_t U32(const SnapshotEntry& e) const {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes_.data() + e.value_offset, 4);
    return v;
  }
  // Needs a value of at least one byte; nothing is checked here.
  std::uint8_t First(const SnapshotEntry& e) const { return bytes_[e.value_offset]; }
  void Fill(const SnapshotEntry& e, std::size_t length, std::uint8_t byte) {
    std::fill_n(bytes_.begin() + e.value_offset, length, byte);
  }
  void Zero(const SnapshotEntry& e) { Fill(e, e.value_length, 0); }
  // An empty value counts as all zero.
  bool AllZero(const SnapshotEntry& e) const {
    const auto* p = bytes_.data() + e.value_offset;
    return std::all_of(p, p + e.value_length, [](std::uint8_t b) { return b == 0; });
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

bool IsObjectType(const SnapshotEntry& e) { return e.class_name == kObjectManager && e.field == kObjectType; }

// The end of the run of entries of class `class_name` that starts at `begin`,
// up to the next entry whose field is `first_field`.
std::size_t RunEnd(const std::vector<SnapshotEntry>& entries, std::size_t begin, std::string_view class_name,
                   std::string_view first_field) {
  // The entry at `begin` is accepted without a test, so the result is at least begin + 1 and
  // callers that continue from it move forward. The end is exclusive.
  std::size_t end = begin + 1;
  while (end < entries.size() && entries[end].class_name == class_name && entries[end].field != first_field) ++end;
  return end;
}

// The ids of the vehicle objects, sorted.
std::vector<std::uint32_t> VehicleIds(const std::vector<SnapshotEntry>& entries, const EntryValues& values) {
  std::vector<std::uint32_t> ids;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SnapshotEntry& e = entries[i];
    // Type 4 marks a vehicle, the same number that section_digest.cpp maps to the vehicles
    // section.
    if (!IsObjectType(e) || e.value_length != 1 || values.First(e) != 4) continue;
    const std::size_t end = RunEnd(entries, i, kObjectManager, kObjectType);
    for (std::size_t j = i + 1; j < end; ++j) {
      if (entries[j].field == "base.id" && entries[j].value_length == 4) ids.push_back(values.U32(entries[j]));
    }
  }
  // Sorted for the binary search in TrimObjectRun.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// One object's run: staff slots past the counts do not count; a guest's
// vehicle that is not in the snapshot reads as none.
void TrimObjectRun(std::vector<SnapshotEntry>& entries, std::size_t begin, std::size_t end, EntryValues& values,
                   const std::vector<std::uint32_t>& vehicle_ids) {
  // 64 bits wide so that the byte counts below cannot wrap: a count of 0x40000000 times 4 would be
  // 0 in 32 bits. A count that is absent from the run stays 0, which empties the matching list.
  std::uint64_t male = 0, female = 0, non_serve = 0;
  // A pass of its own, because the lists can be shortened only once the counts are known, wherever
  // in the run these stand.
  for (std::size_t j = begin; j < end; ++j) {
    const SnapshotEntry& e = entries[j];
    if (e.value_length != 4) continue;
    if (e.field == "building.male_staff") male = values.U32(e);
    else if (e.field == "building.female_staff") female = values.U32(e);
    else if (e.field == "building.non_serve_staff_count") non_serve = values.U32(e);
  }
  // Changes only the entry's length and never extends it; the bytes cut off remain in the buffer.
  auto shorten = [](SnapshotEntry& e, std::uint64_t length) {
    if (length < e.value_length) e.value_length = static_cast<std::uint32_t>(length);
  };
  for (std::size_t j = begin; j < end; ++j) {
    SnapshotEntry& e = entries[j];
    if (e.field == "building.staff") {
      // Staff slots take four bytes each and busy flags one: 2 male and 1 female leave 12 bytes
      // here and 3 in "building.staff_busy".
      shorten(e, (male + female) * 4);
    } else if (e.field == "building.staff_busy") {
      shorten(e, male + female);
    } else if (e.field == "building.non_serve_staff") {
      shorten(e, non_serve * 4);
    } else if (e.field == "guest.vehicle" && e.value_length == 4 &&
               !std::binary_search(vehicle_ids.begin(), vehicle_ids.end(), values.U32(e))) {
      values.Fill(e, 4, 0xFF);
    }
  }
}

void TrimObjectRuns(std::vector<SnapshotEntry>& entries, EntryValues& values) {
  // Gathered from the whole snapshot beforehand, since a guest's run may come before that of its
  // vehicle.
  const std::vector<std::uint32_t> vehicle_ids = VehicleIds(entries, values);
  for (std::size_t i = 0; i < entries.size();) {
    if (!IsObjectType(entries[i])) {
      ++i;
      continue;
    }
    const std::size_t end = RunEnd(entries, i, kObjectManager, kObjectType);
    TrimObjectRun(entries, i, end, values, vehicle_ids);
    i = end;
  }
}

// A boat that sails every day keeps no day.
void ClearEverydayFerryDays(const std::vector<SnapshotEntry>& entries, EntryValues& values) {
  // Starts at 1 because the day is looked for in the entry directly before the flags.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const SnapshotEntry& e = entries[i];
    // Bit 0 of the first stored byte decides: flags beginning with 0x03 clear the day, flags
    // beginning with 0x02 leave it.
    if (e.class_name == "FerryManager" && e.field == "time_flags" && e.value_length == 4 &&
        (values.First(e) & 1) != 0 && entries[i - 1].field == "day") {
      values.Zero(entries[i - 1]);
    }
  }
}

// One weather run: values that only matter while their control field is set;
// a strike's height never counts.
void ClearIdleWeather(const std::vector<SnapshotEntry>& entries, std::size_t begin, std::size_t end,
                      EntryValues& values) {
  // Looks at the first entry of that name in the run. If the control is missing the answer is
  // false, so the values that depend on it are kept.
  auto control_zero = [&](std::string_view name) {
    for (std::size_t j = begin; j < end; ++j) {
      if (entries[j].field == name) return values.AllZero(entries[j]);
    }
    return false;
  };
  const bool no_flash = control_zero("light_flash");
  const bool no_strike = control_zero("strike_time");
  const bool no_strikes = control_zero("strikes");
  const bool no_event = control_zero("next_event");
  for (std::size_t j = begin; j < end; ++j) {
    const std::string_view f = entries[j].field;
    // None of the four control fields is among those zeroed here, so clearing does not change what
    // the controls said.
    if ((f == "flash_time" && no_flash) || (f.starts_with("strike_point.") && no_strike) ||
        f == "strike_point.z" || (f.starts_with("strike_area.") && no_strikes) || (f == "time" && no_event)) {
      values.Zero(entries[j]);
    }
  }
}

// The weather block is written under "ConstructionManager", one run per "light_index".
void ClearIdleWeatherRuns(const std::vector<SnapshotEntry>& entries, EntryValues& values) {
  for (std::size_t i = 0; i < entries.size();) {
    const SnapshotEntry& start = entries[i];
    if (start.class_name != "ConstructionManager" || start.field != "light_index") {
      ++i;
      continue;
    }
    // The run starts at "light_index" itself and stops before the next one or at a change of
    // class, so each run is judged by its own controls.
    const std::size_t end = RunEnd(entries, i, "ConstructionManager", "light_index");
    ClearIdleWeather(entries, i, end, values);
    i = end;
  }
}

// Work points without a direction are unused; their position does not count.
void ClearUnusedWorkPoints(const std::vector<SnapshotEntry>& entries, EntryValues& values) {
  // Starts at 2 because a work point is recognised by three neighbouring entries in the order x,
  // y, dir. Another entry between them would keep the point from matching.
  for (std::size_t i = 2; i < entries.size(); ++i) {
    const SnapshotEntry& e = entries[i];
    if (e.class_name == "ConstructionManager" && e.field == "work_points[].dir" &&
        entries[i - 2].field == "work_points[].x" && entries[i - 1].field == "work_points[].y" && values.AllZero(e)) {
      values.Zero(entries[i - 2]);
      values.Zero(entries[i - 1]);
    }
  }
}

}  // namespace

// Edits entries and value bytes in place, so the recorded state cannot be recovered from this
// snapshot afterwards. Entries are removed last, because the passes before it depend on runs and
// neighbouring positions.
void WorldSnapshot::Normalize() {
  EntryValues values(values_);
  TrimObjectRuns(entries_, values);
  ClearEverydayFerryDays(entries_, values);
  ClearIdleWeatherRuns(entries_, values);
  ClearUnusedWorkPoints(entries_, values);
  // The value bytes of dropped entries stay where they are.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), IsDropped), entries_.end());
}

namespace {

// FNV-1a 64, the world hash's.
class Fnv64 {
 public:
  // State carries over between calls, so hashing a line in several pieces gives the same result as
  // hashing it at once. That lets WriteLines deliver it in chunks.
  void Add(const char* p, std::size_t n) {
    std::uint64_t h = h_;
    for (const char* const e = p + n; p != e; ++p) {
      // Taken as unsigned so that bytes from 0x80 up hash alike whether char is signed or not.
      h ^= static_cast<unsigned char>(*p);
      h *= 0x100000001b3ull;
    }
    h_ = h;
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
};

std::string HexOfHash(std::uint64_t h) {
  std::string out(16, '0');
  // Runs from the lowest digit to the highest and always fills 16 places, so leading zeros are
  // kept.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = ascii::HexDigit(static_cast<unsigned>(h));
  return out;
}

// Writes the snapshot text to `sink`, the one writer of its lines: the header
// line through sink.Hashed; per entry its names (class, tab, field, tab)
// through sink.Names and the rest of its line (type code, tab, value in hex,
// newline), the part the world hash counts, through sink.Hashed, in chunks.
template <class Sink>
void WriteLines(const WorldSnapshot& snapshot, Sink& sink) {
  sink.Hashed(kWorldSnapshotHeader.data(), kWorldSnapshotHeader.size());
  sink.Hashed("\n", 1);
  constexpr std::size_t kChunk = 1024;
  // The value digits stop at kChunk at the latest. The extra room takes the newline, which can
  // land at index 1024 when the digits fill the chunk exactly.
  char buffer[kChunk + 8];
  for (const SnapshotEntry& e : snapshot.Entries()) {
    sink.Names(e.class_name, e.field);
    std::size_t n = 0;
    const unsigned t = e.type;
    // Written without padding: type 7 gives "7" and type 104 gives "104", its middle digit coming
    // from 104 / 10 % 10 = 0.
    if (t >= 100) buffer[n++] = static_cast<char>('0' + t / 100);
    if (t >= 10) buffer[n++] = static_cast<char>('0' + t / 10 % 10);
    buffer[n++] = static_cast<char>('0' + t % 10);
    buffer[n++] = '\t';
    std::span<const std::uint8_t> value = snapshot.Value(e);
    while (!value.empty()) {
      // Flushing while fewer than two places are left guarantees that `take` below is at least 1,
      // so the loop always advances.
      if (n + 2 > kChunk) {
        sink.Hashed(buffer, n);
        n = 0;
      }
      // After a one-digit type code and its tab n is 2, so the first chunk holds (1024 - 2) / 2 =
      // 511 bytes.
      const std::size_t take = std::min(value.size(), (kChunk - n) / 2);
      char* out = buffer + n;
      for (std::size_t k = 0; k < take; ++k) std::memcpy(out + 2 * k, &kHexPairs.chars[2 * value[k]], 2);
      n += 2 * take;
      value = value.subspan(take);
    }
    buffer[n++] = '\n';
    sink.Hashed(buffer, n);
  }
}

// The text into a buffer sized for it, or its hash as HashOf counts it, or both.
struct TextSink {
  // The write position, which moves forward without a bounds check. TextAndHash has to supply a
  // buffer large enough for the whole text.
  char* text = nullptr;
  Fnv64* hash = nullptr;
  void Names(std::string_view class_name, std::string_view field) {
    // Names never reach the hash, so without a text buffer there is nothing to do.
    if (text == nullptr) return;
    // A name never set (the empty field, a value before any class) has no bytes at all.
    text = std::copy(class_name.begin(), class_name.end(), text);
    *text++ = '\t';
    text = std::copy(field.begin(), field.end(), text);
    *text++ = '\t';
  }
  void Hashed(const char* p, std::size_t n) {
    if (text != nullptr) {
      std::memcpy(text, p, n);
      text += n;
    }
    if (hash != nullptr) hash->Add(p, n);
  }
};

}  // namespace

std::string WorldSnapshot::Text() const {
  std::string out;
  Text(out);
  return out;
}

// Replaces what `out` held. Passing the same string again reuses its memory.
void WorldSnapshot::Text(std::string& out) const { TextAndHash(&out, nullptr); }

// Either pointer may be null. When both are given, one walk over the entries normally serves text
// and hash together.
void WorldSnapshot::TextAndHash(std::string* text, std::uint64_t* hash) const {
  // A tab or newline in a name moves the line's second tab, which HashOf
  // counts from: such snapshots are hashed from their text.
  const bool from_text = hash != nullptr && odd_names_;
  // Holds the text when only the hash was asked for but has to be computed from text.
  std::string scratch;
  if (from_text && text == nullptr) text = &scratch;
  Fnv64 fnv;
  TextSink sink{nullptr, hash != nullptr && !from_text ? &fnv : nullptr};
  if (text != nullptr) {
    // Class and field names, the type code of at most three digits and the
    // three tabs and the newline, at most.
    std::size_t size = kWorldSnapshotHeader.size() + 1;
    for (const SnapshotEntry& e : entries_) {
      // The length is widened before doubling, so a value above 2 GiB does not wrap. Class
      // "World", field "cost", a one-digit type and 4 value bytes reserve 5 + 4 + 8 + 7 = 24 bytes
      // and use 22.
      size += e.class_name.size() + e.field.size() + 2 * static_cast<std::size_t>(e.value_length) + 7;
    }
    text->resize(size);  // a reused buffer of the same size is not filled again
    sink.text = text->data();
  }
  WriteLines(*this, sink);
  // Cuts off the unused part of the estimate. This must come before the hash is taken from the
  // text, or the leftover bytes would be counted.
  if (text != nullptr) text->resize(static_cast<std::size_t>(sink.text - text->data()));
  if (hash != nullptr) *hash = from_text ? HashValueOf(*text) : fnv.value();
}

std::uint64_t WorldSnapshot::Hash() const {
  std::uint64_t hash = 0;
  TextAndHash(nullptr, &hash);
  return hash;
}

std::string WorldSnapshot::HashText(std::uint64_t hash) { return HexOfHash(hash); }

std::string WorldSnapshot::HashOf(std::string_view text) { return HexOfHash(HashValueOf(text)); }

// Gives the same value as Hash for a snapshot's text: the header line counts in full, later lines
// only from behind their second tab.
std::uint64_t WorldSnapshot::HashValueOf(std::string_view text) {
  Fnv64 fnv;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool first = true;
  while (p != end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    // The newline belongs to the line here, so unlike in DigestSections a last line without one
    // hashes differently from the same line with one.
    const char* line_end = nl ? nl + 1 : end;
    if (first) {
      fnv.Add(p, static_cast<std::size_t>(line_end - p));
      first = false;
    } else {
      const std::size_t len = static_cast<std::size_t>(line_end - p);
      const char* tab1 = static_cast<const char*>(std::memchr(p, '\t', len));
      const char* tab2 = tab1 ? static_cast<const char*>(std::memchr(tab1 + 1, '\t', static_cast<std::size_t>(line_end - tab1 - 1)))
                              : nullptr;
      // A line with fewer than two tabs is counted whole, newline included.
      if (!tab2) {
        fnv.Add(p, len);
      } else if (tab2 + 1 != line_end) {
        fnv.Add(tab2 + 1, static_cast<std::size_t>(line_end - tab2 - 1));
      }  // a line whose second tab is its last byte adds nothing
    }
    p = line_end;
  }
  return fnv.value();
}

std::string WorldSnapshot::FirstDifference(std::string_view left, std::string_view right,
                                           std::string_view left_name, std::string_view right_name) {
  if (left == right) return "";
  const std::size_t common = std::min(left.size(), right.size());
  std::size_t index = 0;
  while (index < common && left[index] == right[index]) ++index;
  std::size_t line = 1;
  std::size_t line_start = 0;
  // Counting in `left` alone is enough, because both texts are identical before `index`;
  // line_start therefore fits both.
  for (std::size_t i = 0; i < index; ++i) {
    if (left[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  auto excerpt = [&](std::string_view side) {
    // One side may stop before this line when it is a prefix of the other. An empty line is shown
    // as "<end>" as well.
    if (line_start >= side.size()) return std::string("<end>");
    std::string_view rest = side.substr(line_start);
    // At most 160 characters are shown, so two excerpts can look alike when the lines differ
    // further on.
    rest = rest.substr(0, std::min(rest.find('\n'), std::size_t{160}));
    return rest.empty() ? std::string("<end>") : std::string(rest);
  };
  return "line " + std::to_string(line) + " " + std::string(left_name) + "=[" + excerpt(left) + "] " +
         std::string(right_name) + "=[" + excerpt(right) + "]";
}

}  // namespace vux
