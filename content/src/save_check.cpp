/*
 * Checks what a save's schema cannot express: that its packs match the installed one, that its map
 * lists cover the grid, and that object ids and references agree. ValidateVuxSaveDocument runs the
 * schema first and stops at its errors; CheckVuxSaveDocument can be called without it, so the
 * lookups tolerate missing and mistyped members. The first pass over the objects fills the id map
 * that the second pass and the manager check search, so the order in Run matters. Problems are
 * collected instead of ending the run, and only errors, not warnings, refuse the save.
 */
#include "content/save_check.h"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/json_schema.h"
#include "content/cell_words.h"

namespace vux::formats {

namespace {

using nlohmann::json;

// Null stands for a missing member and for a value that is no object. The pointer leads into the
// document, so it is valid only as long as that is unchanged.
const json* Member(const json& value, std::string_view name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it == value.end() ? nullptr : &*it;
}

// The first step that fails ends the walk, so callers test one pointer for the whole path.
const json* MemberPath(const json& value, std::initializer_list<std::string_view> names) {
  const json* node = &value;
  for (std::string_view name : names) {
    node = Member(*node, name);
    if (node == nullptr) return nullptr;
  }
  return node;
}

std::string Text(const json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

// A member read as a signed 64-bit integer; nothing for values that are not
// integers (the schema admits only integers where these are read).
std::optional<std::int64_t> AsInt64(const json* value) {
  if (value == nullptr) return std::nullopt;
  // Unsigned comes first because is_number_integer also holds for unsigned values, and reading
  // 2^63 as signed would give a negative number.
  if (value->is_number_unsigned()) {
    const std::uint64_t u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

// a + b, stopping at the largest value instead of wrapping around: a run
// total that wrapped could otherwise pass for the map's cell count.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  // The subtraction cannot wrap, while a + b could: with a = max - 1 and b = 3, a exceeds max - 3,
  // so the result is max.
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The list must not be empty, as front() is read unconditionally. Three messages give the first
// one followed by " (and 2 more)".
std::string AndMore(const std::vector<std::string>& list) {
  std::string text = list.front();
  if (list.size() > 1) text += " (and " + std::to_string(list.size() - 1) + " more)";
  return text;
}

enum class Needs { kAny, kGuest, kBuilding, kBuilder };

struct Group {
  const char* name;
  std::size_t capacity;
};
// Indexed by GroupOf; the position is also the order in which the groups must appear in the save.
constexpr std::array<Group, 3> kGroups = {{{"buildings", 500}, {"guests", 1500}, {"other objects", 16500}}};

class Checker {
 public:
  // Document and origin are kept by reference and must outlive the checker. A grid of 0 means the
  // island's size is not compared.
  Checker(const json& document, const SaveOrigin& origin, std::uint32_t grid)
      : document_(document), origin_(origin), grid_(grid) {}

  SaveCheckResult Run() {
    CheckPacks();
    CheckMap();
    CheckObjectsFirstPass();
    CheckObjectsSecondPass();
    CheckManagers();
    // The result is moved out, so a checker is good for one run.
    return std::move(result_);
  }

 private:
  void Error(std::string text) { result_.errors.push_back(std::move(text)); }
  void Warning(std::string text) { result_.warnings.push_back(std::move(text)); }

  // An entry for another pack is an error, while a different version or hash of the installed pack
  // is only a warning. The hashes are compared only when the versions agree.
  void CheckPacks() {
    bool matched = false;
    const json* packs = MemberPath(document_, {"header", "packs"});
    if (packs != nullptr && packs->is_array()) {
      for (const json& entry : *packs) {
        const std::string id = Text(Member(entry, "id"));
        const std::string version = Text(Member(entry, "content_version"));
        const std::string hash = Text(Member(entry, "pack_hash"));
        if (id != origin_.id) {
          Error("header.packs: the save needs pack " + id + ", which is not installed");
          continue;
        }
        // Set before the version is compared, so the error after the loop means that no entry
        // names the installed pack.
        matched = true;
        if (version != origin_.content_version) {
          Warning("header.packs: saved with " + id + " " + version + ", the installed pack is " +
                  origin_.content_version);
        } else if (hash != origin_.pack_hash) {
          Warning("header.packs: " + id + " was saved with another pack.json (" + hash + ")");
        }
      }
    }
    if (!matched) Error("header.packs: does not name the installed pack " + origin_.id);
  }

  void CheckMap() {
    const json* map = Member(document_, "map");
    const json* cells = map != nullptr ? Member(*map, "cells") : nullptr;
    std::int64_t w = 0;
    std::int64_t h = 0;
    if (cells != nullptr && cells->is_array() && cells->size() >= 2) {
      w = AsInt64(&(*cells)[0]).value_or(0);
      h = AsInt64(&(*cells)[1]).value_or(0);
    }
    const std::string dims = std::to_string(w) + " x " + std::to_string(h);
    // Unreadable dimensions were left at 0 and end here. Passing this test also proves that `map`
    // is not null, as w can only be positive if its cells were found; the code below relies on
    // that.
    if (w < 1 || w != h) {
      Error("map.cells: " + dims + " is not a square grid");
      return;
    }
    if (grid_ != 0 && w != static_cast<std::int64_t>(grid_)) {
      Error("map.cells: " + dims + ", the island's grid is " + std::to_string(grid_) + " x " + std::to_string(grid_));
      return;
    }
    // w fits 32 bits in a valid document, so w * w fits 64; anything larger
    // can never match a list that is held in memory.
    const std::uint64_t side = static_cast<std::uint64_t>(w);
    // The largest side squared here, 2^32 - 1, still fits, whereas 2^32 squared would wrap to 0.
    const std::uint64_t count = side <= 0xFFFFFFFFu ? side * side : std::numeric_limits<std::uint64_t>::max();

    const json* heights = Member(*map, "heights");
    const std::uint64_t n = heights != nullptr && heights->is_array() ? heights->size() : 0;
    if (n != count) Error("map.heights: " + std::to_string(n) + " entries for " + dims + " cells");

    const json* cell_state = Member(*map, "cell_state");
    for (const CellField& field : CellFields()) {
      // Each field is stored as runs whose first element is a length. On a 2 x 2 map, runs of 3
      // and 1 add up to the 4 cells needed; a missing field totals 0 and is reported, as count is
      // at least 1.
      std::uint64_t total = 0;
      const json* runs = cell_state != nullptr ? Member(*cell_state, field.name) : nullptr;
      if (runs != nullptr && runs->is_array()) {
        for (const json& run : *runs) {
          if (!run.is_array() || run.empty()) continue;
          const json& length = run[0];
          // A negative or non-integer length adds nothing to the total. The sign is tested before
          // the unsigned read, which would turn -1 into a huge length.
          if (length.is_number_unsigned() || (length.is_number_integer() && length.get<std::int64_t>() >= 0)) {
            total = SaturatingAdd(total, length.get<std::uint64_t>());
          }
        }
      }
      if (total != count) {
        Error("map.cell_state." + std::string(field.name) + ": " + std::to_string(total) + " cells for " + dims +
              " cells");
      }
    }
    if (Member(*map, "areas_open") == nullptr) {
      Error("map.areas_open: missing (one open flag per area of the island)");
    }
  }

  // A missing or unknown kind counts among the other objects.
  static std::size_t GroupOf(const std::string& kind) {
    if (kind == "building") return 0;
    if (kind == "guest") return 1;
    return 2;
  }

  // Checks order, capacity and ids, and records every readable id before any reference is
  // followed.
  void CheckObjectsFirstPass() {
    const json* objects = Member(document_, "objects");
    if (objects == nullptr || !objects->is_array()) return;
    const std::optional<std::int64_t> next_id = AsInt64(MemberPath(document_, {"managers", "objects", "next_id"}));
    // Ids at or above 2^31 would turn negative in the engine, whatever next_id says.
    std::int64_t limit = kSaveObjectIdLimit;
    std::string limit_text = "2^31";
    // A next_id within the engine's limit tightens the bound: with next_id 40, id 39 passes and 40
    // is refused. A missing or larger one leaves the bound at the engine's limit.
    if (next_id && *next_id <= kSaveObjectIdLimit) {
      limit = *next_id;
      limit_text = std::to_string(*next_id);
    }
    std::array<std::size_t, 3> counts{};
    std::size_t highest = 0;
    ids_.reserve(objects->size());
    for (const json& o : *objects) {
      const std::string kind = Text(Member(o, "kind"));
      const std::optional<std::int64_t> id = AsInt64(Member(o, "id"));
      // Called only when an error is reported, so a sound object builds no label.
      const auto label = [&] { return "objects: " + kind + " " + (id ? std::to_string(*id) : std::string("?")); };
      const std::size_t group = GroupOf(kind);
      // `highest` is the furthest group reached so far. In building, guest, building, the last has
      // group 0 against 1 and is out of order.
      if (group < highest) {
        Error(label() + " after the " + kGroups[highest].name + " (buildings, guests, then the rest)");
      }
      highest = std::max(highest, group);
      // Compares the count before this object, and with equality, so the group is reported once:
      // the 501st building finds 500, the 502nd finds 501 and stays silent.
      if (counts[group]++ == kGroups[group].capacity) {
        Error("objects: more than " + std::to_string(kGroups[group].capacity) + " " + kGroups[group].name);
      }
      if (!id) continue;
      if (*id < 0 || *id >= limit) Error(label() + ": id outside 0.." + limit_text);
      // An id out of range is still recorded, so references to it do not raise further errors.
      // With a duplicate, emplace keeps the earlier object, and references are judged by that one.
      if (!ids_.emplace(*id, &o).second) Error("objects: duplicate id " + std::to_string(*id));
    }
  }

  // A value of -1 refers to nothing, and a value that is not an integer is skipped.
  // `missing_allowed` excuses only an id that no object has; an object that is found must still be
  // of the needed kind.
  void Reference(const std::string& label, const json& value, Needs needs, bool missing_allowed) {
    const std::optional<std::int64_t> ref = AsInt64(&value);
    if (!ref || *ref == -1) return;
    const auto it = ids_.find(*ref);
    if (it == ids_.end()) {
      if (!missing_allowed) Error(label + ": no object " + std::to_string(*ref));
      return;
    }
    const std::string kind = Text(Member(*it->second, "kind"));
    const char* wanted = nullptr;
    switch (needs) {
      case Needs::kAny: return;
      case Needs::kGuest:
        if (kind != "guest") wanted = "guest";
        break;
      case Needs::kBuilding:
        if (kind != "building") wanted = "building";
        break;
      case Needs::kBuilder:
        if (kind != "staff" || Text(Member(*it->second, "class")) != "builder") wanted = "builder";
        break;
    }
    if (wanted != nullptr) {
      Error(label + ": object " + std::to_string(*ref) + " is a " + kind + ", not a " + wanted);
    }
  }

  void References(const std::string& label, const json* list, Needs needs, bool missing_allowed) {
    if (list == nullptr || !list->is_array()) return;
    for (const json& value : *list) Reference(label, value, needs, missing_allowed);
  }

  // Runs once all ids are known, so an object may refer to one that comes later in the list.
  void CheckObjectsSecondPass() {
    const json* objects = Member(document_, "objects");
    if (objects == nullptr || !objects->is_array()) return;
    for (const json& o : *objects) {
      const std::optional<std::int64_t> id = AsInt64(Member(o, "id"));
      if (!id) continue;
      const std::string prefix = "objects[id " + std::to_string(*id) + "].";
      if (const json* building = Member(o, "building")) {
        for (const char* part : {"queue", "events"}) {
          const json* owner = MemberPath(*building, {part, "owner"});
          // JSON integers compare by value, so an owner parsed as unsigned equals the signed id
          // made here.
          if (owner != nullptr && *owner != json(*id)) {
            Error(prefix + "building." + part + ".owner: " + owner->dump() + " is not the building's own id");
          }
        }
        References(prefix + "building.queue.guests", MemberPath(*building, {"queue", "guests"}), Needs::kGuest, false);
        const json* slots = MemberPath(*building, {"events", "slots"});
        if (slots != nullptr && slots->is_array()) {
          for (const json& slot : *slots) {
            for (const char* list : {"actors", "guests"}) {
              References(prefix + "building.events.slots[]." + list, Member(slot, list), Needs::kAny, false);
            }
          }
        }
      }
      if (const json* owner = MemberPath(o, {"table", "owner"})) {
        Reference(prefix + "table.owner", *owner, Needs::kBuilding, true);
      }
    }
  }

  void CheckManagers() {
    struct ManagerList {
      const char* manager;
      const char* list;
      const char* member;
      Needs needs;
      bool missing_allowed;
    };
    // Each row names managers.<manager>.<list> and the member of its elements that holds an object
    // id. The repair and cleaning rows tolerate an id without an object; the construction rows do
    // not, and also demand the right kind.
    static constexpr std::array<ManagerList, 7> kLists = {{
        {"repair", "building_jobs", "object", Needs::kAny, true},
        {"repair", "scenery_jobs", "object", Needs::kAny, true},
        {"repair", "active_jobs", "object", Needs::kAny, true},
        {"cleaning", "jobs", "object", Needs::kAny, true},
        {"cleaning", "active_jobs", "object", Needs::kAny, true},
        {"construction", "jobs", "building", Needs::kBuilding, false},
        {"construction", "builders", "staff", Needs::kBuilder, false},
    }};
    for (const ManagerList& entry : kLists) {
      const json* list = MemberPath(document_, {"managers", entry.manager, entry.list});
      if (list == nullptr || !list->is_array()) continue;
      const std::string label =
          std::string("managers.") + entry.manager + "." + entry.list + "[]." + entry.member;
      for (const json& element : *list) {
        if (const json* value = Member(element, entry.member)) {
          Reference(label, *value, entry.needs, entry.missing_allowed);
        }
      }
    }
  }

  const json& document_;
  const SaveOrigin& origin_;
  const std::uint32_t grid_;
  SaveCheckResult result_;
  std::unordered_map<std::int64_t, const json*> ids_;  // first object of each id
};

}  // namespace

SaveCheckResult CheckVuxSaveDocument(const nlohmann::json& document, const SaveOrigin& origin, std::uint32_t grid) {
  return Checker(document, origin, grid).Run();
}

// A schema failure returns before the other checks and adds no warnings. After that, warnings are
// appended to the caller's list even when the save is refused, and `error` is set only on failure.
bool ValidateVuxSaveDocument(const nlohmann::json& document, const SaveOrigin& origin,
                             const json_schema::Registry& registry, std::vector<std::string>& warnings,
                             std::string& error, std::uint32_t grid) {
  const std::vector<std::string> schema_errors = registry.Validate("vux.save", document);
  if (!schema_errors.empty()) {
    error = "vux.save schema: " + AndMore(schema_errors);
    return false;
  }
  SaveCheckResult result = CheckVuxSaveDocument(document, origin, grid);
  warnings.insert(warnings.end(), result.warnings.begin(), result.warnings.end());
  if (result.errors.empty()) return true;
  error = AndMore(result.errors);
  return false;
}

}  // namespace vux::formats
