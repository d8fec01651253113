#include "content/save_forms.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_release.h"
#include "base/name_order.h"
#include "content/cell_words.h"
#include "save_conversions.h"

namespace vux::formats {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// ---- Named records: a positional array <-> an object of named values ----

constexpr std::array<std::string_view, 13> kPerson = {
    "alcohol", "amusement", "meals",    "party_fun", "snacks", "soft_drinks", "souvenirs",
    "sports_fun", "sunbathe", "swimming", "water_fun", "stroll", "sleep"};
constexpr std::array<std::string_view, 7> kOpinion = {"beauty", "crowding", "attractiveness", "price",
                                                      "variety", "cleanliness", "safety"};
constexpr std::array<std::string_view, 14> kTolerance = {
    "beauty_low",  "beauty_high",  "crowding_low",    "crowding_high",    "attractiveness_low",
    "attractiveness_high", "price_low", "price_high", "variety_low", "variety_high",
    "cleanliness_low", "cleanliness_high", "safety_low", "safety_high"};
constexpr std::array<std::string_view, 26> kDesires = {
    "accommodation", "alcohol", "amusement", "first_aid", "headache", "meals", "party_fun",
    "shower", "snacks", "soft_drinks", "souvenirs", "sports_fun", "sunbathe", "swim_fun",
    "toilet", "water_sports_fun", "stroll", "leave", "vandalise", "fight", "flirt", "umbrellas",
    "suntan", "intimacy", "sleep", "scared"};
constexpr std::array<std::string_view, 2> kXY = {"x", "y"};

struct NamedRecord {
  std::string_view location;
  std::string_view member;
  std::span<const std::string_view> names;
};

constexpr std::array<NamedRecord, 7> kNamedRecords = {{
    {"objects[].guest", "person", kPerson},
    {"objects[].guest", "opinion", kOpinion},
    {"objects[].guest", "tolerance", kTolerance},
    {"objects[].guest", "desires", kDesires},
    {"managers.weather", "desire_modifiers", kDesires},
    {"view", "position", kXY},
    {"view", "velocity", kXY},
}};

// ---- Column tables: parallel fixed-length arrays <-> one array of rows ----

enum class Default { kZero, kFloatZero, kMinusOne, kEmptyText };

struct Column {
  std::string_view member;  // engine array; empty for a plain list (the table's member)
  std::string_view key;     // member of a row; empty for a plain list
  Default fallback;
};

struct ColumnTable {
  std::string_view location;
  std::string_view file_member;
  std::size_t rows;
  std::span<const Column> columns;
  bool Plain() const { return columns.size() == 1 && columns[0].key.empty(); }
};

constexpr std::array<Column, 2> kStaff = {{{"staff", "id", Default::kZero}, {"staff_busy", "busy", Default::kZero}}};
constexpr std::array<Column, 2> kVehicles = {
    {{"vehicles", "id", Default::kZero}, {"vehicle_in_use", "in_use", Default::kZero}}};
constexpr std::array<Column, 5> kCommodities = {{
    {"commodity_intensity_male", "intensity_male", Default::kFloatZero},
    {"commodity_intensity_female", "intensity_female", Default::kFloatZero},
    {"commodity_price", "price", Default::kFloatZero},
    {"commodity_price_factor", "price_factor", Default::kFloatZero},
    {"commodity_cost", "cost", Default::kFloatZero},
}};
constexpr std::array<Column, 3> kGuestsByType = {{{"guest_keywords", "keyword", Default::kEmptyText},
                                                  {"guest_counts", "count", Default::kZero},
                                                  {"guest_random", "random", Default::kZero}}};
constexpr std::array<Column, 1> kPlainZero = {{{"", "", Default::kZero}}};
constexpr std::array<Column, 1> kPlainFloat = {{{"", "", Default::kFloatZero}}};
constexpr std::array<Column, 1> kPlainMinusOne = {{{"", "", Default::kMinusOne}}};
constexpr std::array<Column, 1> kPlainText = {{{"", "", Default::kEmptyText}}};

constexpr std::array<ColumnTable, 18> kColumnTables = {{
    {"objects[].building", "staff", 10, kStaff},
    {"objects[].building", "vehicles", 6, kVehicles},
    {"objects[].building", "commodities", 5, kCommodities},
    {"objects[].building", "non_serve_staff", 10, kPlainZero},
    {"objects[].building", "tables", 10, kPlainZero},
    {"objects[].building", "loungers", 20, kPlainZero},
    {"objects[].building", "profit_history", 64, kPlainFloat},
    {"objects[].vehicle", "guests", 300, kPlainZero},
    {"objects[].guest", "inventory", 5, kPlainZero},
    {"objects[].guest", "thoughts", 3, kPlainMinusOne},
    {"objects[].scenery", "attached_guests", 2, kPlainMinusOne},
    {"objects[].staff", "thoughts", 3, kPlainText},
    {"managers.construction.jobs[]", "work_point_owners", 10, kPlainMinusOne},
    {"managers.ferry.boats[]", "guests_by_type", 20, kGuestsByType},
    {"managers.ferry.performances[]", "guests_by_type", 20, kGuestsByType},
    {"managers.ferry.departures", "average_happiness", 20, kPlainFloat},
    {"managers.feedback", "suppressed", 100, kPlainZero},
    {"managers.commodities", "complaints", 26, kPlainZero},
}};

template <typename Json>
Json DefaultValue(Default fallback) {
  switch (fallback) {
    case Default::kZero: return Json(0);
    case Default::kFloatZero: return Json(0.0);
    case Default::kMinusOne: return Json(-1);
    case Default::kEmptyText: return Json("");
  }
  return Json();
}

// Whether a value is written exactly like the default (compact JSON text):
// the integer 0 is not the float default 0.0, and -0.0 is a value of its own.
bool EqualsDefaultText(const ordered_json& value, Default fallback) {
  // Read through pointers: the library's get<> goes through a conversion per value.
  using Signed = ordered_json::number_integer_t;
  using Unsigned = ordered_json::number_unsigned_t;
  switch (fallback) {
    case Default::kZero:
      return value.is_number_unsigned() ? *value.get_ptr<const Unsigned*>() == 0
                                        : value.is_number_integer() && *value.get_ptr<const Signed*>() == 0;
    case Default::kFloatZero: {
      const double* number = value.get_ptr<const double*>();
      return number != nullptr && *number == 0.0 && !std::signbit(*number);
    }
    case Default::kMinusOne:
      return value.is_number_integer() && !value.is_number_unsigned() && *value.get_ptr<const Signed*>() == -1;
    case Default::kEmptyText: return value.is_string() && value.get_ref<const std::string&>().empty();
  }
  return false;
}

// ---- Many members of one object, looked up in one pass ----

// A few member names (at most 64), looked up among those of the key's length.
class NameSet {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The index of `name`, added when new.
  std::size_t Add(std::string_view name) {
    const std::size_t known = Find(name);
    if (known != kNone) return known;
    if (names_.size() == 64) throw std::logic_error("more than 64 names at one location");
    by_length_[LengthSlot(name)] |= std::uint64_t{1} << names_.size();
    names_.push_back(name);
    return names_.size() - 1;
  }
  // The index of `key`, or kNone.
  std::size_t Find(std::string_view key) const {
    for (std::uint64_t candidates = by_length_[LengthSlot(key)]; candidates != 0; candidates &= candidates - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(candidates));
      if (names_[i] == key) return i;
    }
    return kNone;
  }
  std::size_t size() const { return names_.size(); }

 private:
  static std::size_t LengthSlot(std::string_view name) { return std::min<std::size_t>(name.size(), 63); }
  std::vector<std::string_view> names_;
  std::array<std::uint64_t, 64> by_length_ = {};  // by length (63: 63 or more), the names as bits
};

// The members of one object that its conversions look up, by the index of
// their name in a NameSet, under the ordered map's own rules: a look-up finds
// the first member of that name (an object may hold a name twice), an erase
// removes that member, a set replaces it in place or else appends a member.
// Erased members leave and appended ones join in one pass at the end, rather
// than each erase moving every later member.
class MemberSlots {
 public:
  void Index(ordered_json::object_t& members, const NameSet& names) {
    members_ = &members;
    found_.clear();
    erased_.clear();
    added_.clear();
    first_.assign(names.size(), kNone);
    last_.assign(names.size(), kNone);
    added_at_.assign(names.size(), kNone);
    const Container& list = members;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::size_t name = names.Find(list[i].first);
      if (name == NameSet::kNone) continue;
      found_.push_back({i, kNone});
      (last_[name] == kNone ? first_[name] : found_[last_[name]].next) = found_.size() - 1;
      last_[name] = found_.size() - 1;
    }
  }

  ordered_json* Find(std::size_t name) {
    if (first_[name] != kNone) return &static_cast<Container&>(*members_)[found_[first_[name]].position].second;
    if (added_at_[name] != kNone) return &added_[added_at_[name]].value;
    return nullptr;
  }

  void Erase(std::size_t name) {
    if (first_[name] != kNone) {
      erased_.push_back(found_[first_[name]].position);
      first_[name] = found_[first_[name]].next;
    } else if (added_at_[name] != kNone) {
      added_[added_at_[name]].erased = true;
      added_at_[name] = kNone;
    }
  }

  void Set(std::size_t name, std::string_view key, ordered_json value) {
    if (ordered_json* member = Find(name)) {
      *member = std::move(value);
      return;
    }
    added_at_[name] = added_.size();
    added_.push_back({key, std::move(value)});
  }

  // Applies the erases and appends to the object.
  void Finish() {
    Container& list = *members_;
    if (!erased_.empty()) {
      std::sort(erased_.begin(), erased_.end());
      std::size_t out = erased_.front();
      std::size_t next_erased = 0;
      for (std::size_t in = out; in < list.size(); ++in) {
        if (next_erased < erased_.size() && erased_[next_erased] == in) {
          ++next_erased;
          continue;
        }
        // A key is const: the member is made anew in its new place.
        std::destroy_at(&list[out]);
        std::construct_at(&list[out], std::move(list[in]));
        ++out;
      }
      while (list.size() > out) list.pop_back();
    }
    for (Added& added : added_) {
      if (!added.erased) list.emplace_back(std::string(added.key), std::move(added.value));
    }
    added_.clear();
  }

 private:
  using Container = ordered_json::object_t::Container;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Found {
    std::size_t position;  // in the object as it was indexed
    std::size_t next;      // the next member of the same name, in found_
  };
  struct Added {
    std::string_view key;
    ordered_json value;
    bool erased = false;
  };
  ordered_json::object_t* members_ = nullptr;
  std::vector<Found> found_;
  std::vector<std::size_t> first_;     // by name: the first member not erased, in found_
  std::vector<std::size_t> last_;      // by name, while indexing
  std::vector<std::size_t> added_at_;  // by name: its appended member, in added_
  std::vector<std::size_t> erased_;    // positions
  std::vector<Added> added_;
};

// Empties an array whose values were moved out. The JSON library frees a
// nested value through a list of all its elements, built even when they are
// plain numbers; an array of moved-from values needs none of that.
void DropArray(ordered_json& value) {
  if (value.is_array()) value.get_ref<ordered_json::array_t&>().clear();
}

// The indexes in a node's NameSet of the names one conversion looks up.
struct ActionNames {
  std::size_t member = NameSet::kNone;  // a record's member, a table's file member
  std::array<std::size_t, 5> columns = {};  // a table's column members (no table has more)
};

void RecordFromArray(MemberSlots& slots, const NamedRecord& entry, const ActionNames& names) {
  ordered_json* member = slots.Find(names.member);
  if (member == nullptr || !member->is_array()) return;
  auto& values = member->get_ref<ordered_json::array_t&>();
  ordered_json record = ordered_json::object();
  const std::size_t n = std::min(entry.names.size(), values.size());
  // The names of a record differ from each other, so each goes in at the end.
  auto& members = record.get_ref<ordered_json::object_t&>();
  members.reserve(n);
  for (std::size_t i = 0; i < n; ++i) members.emplace_back(std::string(entry.names[i]), std::move(values[i]));
  DropArray(*member);
  *member = std::move(record);  // keeps its place among the node's members
}

constexpr std::size_t kMostNames = kDesires.size();
static_assert(std::all_of(kNamedRecords.begin(), kNamedRecords.end(),
                          [](const NamedRecord& r) { return r.names.size() <= kMostNames; }));

// The places of a named record's names in name order (the order of an
// object's members), by record.
const std::array<std::array<std::uint8_t, kMostNames>, kNamedRecords.size()>& NamesInOrder() {
  static const auto orders = [] {
    std::array<std::array<std::uint8_t, kMostNames>, kNamedRecords.size()> made{};
    for (std::size_t r = 0; r < kNamedRecords.size(); ++r) {
      const auto names = kNamedRecords[r].names;
      std::iota(made[r].begin(), made[r].begin() + static_cast<std::ptrdiff_t>(names.size()), std::uint8_t{0});
      std::sort(made[r].begin(), made[r].begin() + static_cast<std::ptrdiff_t>(names.size()),
                [&](std::uint8_t a, std::uint8_t b) { return names[a] < names[b]; });
    }
    return made;
  }();
  return orders;
}

void ArrayFromRecord(json& node, const NamedRecord& entry) {
  const std::string member(entry.member);
  const auto it = node.find(member);
  if (it != node.end() && !it->is_object()) return;
  // The record's value of each name, found in one walk of its members
  // beside the names in name order.
  std::array<json*, kMostNames> found{};
  if (it != node.end()) {
    const auto& order = NamesInOrder()[static_cast<std::size_t>(&entry - kNamedRecords.data())];
    json::object_t& members = it->get_ref<json::object_t&>();
    auto at = members.begin();
    for (std::size_t i = 0; i < entry.names.size() && at != members.end();) {
      const std::size_t name = order[i];
      const int compared = name_order::Compare(at->first, entry.names[name]);
      if (compared < 0) {
        ++at;
        continue;
      }
      if (compared == 0) found[name] = &at->second;
      ++i;
    }
  }
  json values = json::array();
  values.get_ref<json::array_t&>().reserve(entry.names.size());
  for (std::size_t i = 0; i < entry.names.size(); ++i) {
    // The record is replaced below, so its values can be taken.
    values.push_back(found[i] != nullptr ? std::move(*found[i]) : json(0.0));
  }
  if (it == node.end()) {
    node[member] = std::move(values);
    return;
  }
  // The emptied record is freed without the library's stack of its values.
  json_release::Release(*it);
  *it = std::move(values);
}

void RowsFromColumns(MemberSlots& slots, const ColumnTable& table, const ActionNames& names) {
  std::array<ordered_json, 5> lists;  // no table has more columns
  bool any_list = false;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    ordered_json* member = slots.Find(names.columns[c]);
    if (member == nullptr) continue;
    if (member->is_array()) {
      lists[c] = std::move(*member);
      any_list = true;
    }
    slots.Erase(names.columns[c]);
  }
  if (!any_list) return;

  // Trailing rows that hold only defaults are left out: find where they begin,
  // each column read from its end, before building any row.
  const auto present = [&](std::size_t c, std::size_t j) { return lists[c].is_array() && lists[c].size() > j; };
  std::size_t kept = 0;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (!lists[c].is_array()) continue;
    const auto& values = lists[c].get_ref<const ordered_json::array_t&>();
    for (std::size_t j = std::min(values.size(), table.rows); j > kept; --j) {
      if (!EqualsDefaultText(values[j - 1], table.columns[c].fallback)) {
        kept = j;
        break;
      }
    }
  }
  ordered_json rows = ordered_json::array();
  rows.get_ref<ordered_json::array_t&>().reserve(kept);
  for (std::size_t j = 0; j < kept; ++j) {
    ordered_json row = table.Plain() ? ordered_json() : ordered_json::object();
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      if (!present(c, j)) continue;
      ordered_json& value = lists[c][j];
      if (table.Plain()) {
        row = std::move(value);
      } else {
        // The keys of a table's columns differ from each other.
        row.get_ref<ordered_json::object_t&>().emplace_back(std::string(table.columns[c].key), std::move(value));
      }
    }
    rows.push_back(std::move(row));
  }
  for (ordered_json& list : lists) DropArray(list);
  slots.Set(names.member, table.file_member, std::move(rows));
}

void ColumnsFromRows(json& node, const ColumnTable& table) {
  json rows;
  const std::string file_member(table.file_member);
  const auto it = node.find(file_member);
  if (table.Plain() && it != node.end() && it->is_array()) {
    // A plain list is its column already, cut or filled up to its length.
    json::array_t& list = it->get_ref<json::array_t&>();
    if (list.size() > table.rows) {
      for (std::size_t j = table.rows; j < list.size(); ++j) json_release::Release(list[j]);
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(table.rows), list.end());
    } else {
      list.reserve(table.rows);
      while (list.size() < table.rows) list.push_back(DefaultValue<json>(table.columns[0].fallback));
    }
    return;
  }
  // The file's member stays in place when a column takes its name (every
  // plain list does), rather than leaving the object and coming back.
  bool erase_file_member = it != node.end();
  if (it != node.end()) rows = std::move(*it);
  const std::size_t present = rows.is_array() ? rows.size() : 0;
  for (const Column& column : table.columns) {
    json values = json::array();
    values.get_ref<json::array_t&>().reserve(table.rows);
    for (std::size_t j = 0; j < table.rows; ++j) {
      json* value = nullptr;
      if (j < present) {
        json& row = rows[j];
        if (table.Plain()) {
          value = &row;
        } else if (row.is_object()) {
          const auto found = row.find(column.key);
          if (found != row.end()) value = &*found;
        }
      }
      // Each value of the rows goes to one column, and the rows are dropped.
      values.push_back(value != nullptr ? std::move(*value) : DefaultValue<json>(column.fallback));
    }
    if (table.Plain() || column.member == table.file_member) {
      if (it != node.end()) {
        *it = std::move(values);
      } else {
        node[file_member] = std::move(values);
      }
      erase_file_member = false;
    } else {
      node[std::string(column.member)] = std::move(values);
    }
  }
  if (erase_file_member) node.erase(it);
  json_release::Release(rows);
}

// Every location of the named records, then of the column tables, merged into
// one tree, so that a conversion walks the document once rather than once per
// location. The conversions of one node touch members no location passes
// through, so the order between nodes does not matter; those of one node run
// in table order.
struct LocationTree {
  std::vector<std::size_t> actions;  // indexes into the named records, then the tables
  std::vector<ActionNames> action_names;  // by action: its names in `names`
  NameSet names;  // the members the actions look up
  struct Edge {
    std::string_view name;
    bool each = false;  // the member is an array whose elements go on
    std::unique_ptr<LocationTree> next;
  };
  std::vector<Edge> edges;

  LocationTree& Step(std::string_view name, bool each) {
    for (Edge& edge : edges) {
      if (edge.name == name && edge.each == each) return *edge.next;
    }
    edges.push_back({name, each, std::make_unique<LocationTree>()});
    return *edges.back().next;
  }
};

// The node a location names: "a.b" is member b of member a, "a[].b" member b
// of each element of the array a.
LocationTree& AddLocation(LocationTree& root, std::string_view path) {
  LocationTree* node = &root;
  while (!path.empty()) {
    const std::size_t split = std::min(path.find('.'), path.find("[]"));
    const std::string_view name = path.substr(0, split);
    std::string_view rest = split == std::string_view::npos ? std::string_view() : path.substr(split);
    if (rest.empty() || rest == ".") {
      node = &node->Step(name, false);
      path = {};
    } else if (rest.front() == '.') {
      node = &node->Step(name, false);
      path = rest.substr(1);
    } else {
      rest.remove_prefix(2);
      if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
      node = &node->Step(name, true);
      path = rest;
    }
  }
  return *node;
}

LocationTree BuildLocationTree() {
  LocationTree root;
  std::size_t action = 0;
  for (const NamedRecord& entry : kNamedRecords) {
    LocationTree& node = AddLocation(root, entry.location);
    node.actions.push_back(action++);
    node.action_names.push_back({node.names.Add(entry.member), {}});
  }
  for (const ColumnTable& table : kColumnTables) {
    LocationTree& node = AddLocation(root, table.location);
    node.actions.push_back(action++);
    ActionNames names;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      names.columns[c] = node.names.Add(table.Plain() ? table.file_member : table.columns[c].member);
    }
    names.member = node.names.Add(table.file_member);
    node.action_names.push_back(names);
  }
  return root;
}

const LocationTree& Locations() {
  static const LocationTree tree = BuildLocationTree();
  return tree;
}

// Applies `apply` to every object node that holds actions; `skip`, when
// given, is an edge not followed.
template <typename Json, typename Apply>
void VisitTree(Json& node, const LocationTree& tree, const Apply& apply,
               const LocationTree::Edge* skip = nullptr) {
  if (!node.is_object()) return;
  if (!tree.actions.empty()) apply(node, tree);
  for (const LocationTree::Edge& edge : tree.edges) {
    if (&edge == skip) continue;
    const auto it = node.find(edge.name);
    if (it == node.end()) continue;
    if (!edge.each) {
      VisitTree(*it, *edge.next, apply);
    } else if (it->is_array()) {
      for (Json& element : *it) VisitTree(element, *edge.next, apply);
    }
  }
}

// The edge from the document to the elements of its object list.
const LocationTree::Edge& ObjectsEdge() {
  static const LocationTree::Edge& edge = []() -> const LocationTree::Edge& {
    for (const LocationTree::Edge& e : Locations().edges) {
      if (e.name == "objects" && e.each) return e;
    }
    throw std::logic_error("no object records among the conversions");
  }();
  return edge;
}

void ColumnsOfNode(json& node, const LocationTree& tree) {
  for (const std::size_t action : tree.actions) {
    if (action < kNamedRecords.size()) {
      ArrayFromRecord(node, kNamedRecords[action]);
    } else {
      ColumnsFromRows(node, kColumnTables[action - kNamedRecords.size()]);
    }
  }
}

// SlotsToRecords from `tree`'s place in the document down.
void RecordsOfTree(ordered_json& node, const LocationTree& tree) {
  MemberSlots slots;  // reused by every node
  VisitTree(node, tree, [&](ordered_json& at, const LocationTree& below) {
    slots.Index(at.get_ref<ordered_json::object_t&>(), below.names);
    for (std::size_t i = 0; i < below.actions.size(); ++i) {
      const std::size_t action = below.actions[i];
      if (action < kNamedRecords.size()) {
        RecordFromArray(slots, kNamedRecords[action], below.action_names[i]);
      } else {
        RowsFromColumns(slots, kColumnTables[action - kNamedRecords.size()], below.action_names[i]);
      }
    }
    slots.Finish();
  });
}

}  // namespace

void SlotsToRecords(ordered_json& document) {
  RecordsOfTree(document, Locations());
  if (!document.is_object()) return;
  const auto map = document.find("map");
  if (map == document.end() || !map->is_object()) return;
  const auto flags = map->find("flags");
  if (flags == map->end()) return;
  ordered_json runs = CellWordsToRuns(*flags);
  // The words leave before the runs come in: a member list that grows copies
  // its members whole, words and heights included.
  map->erase(flags);
  (*map)["cell_state"] = std::move(runs);
}

namespace detail {

void ObjectRecordToSlots(json& object) { VisitTree(object, *ObjectsEdge().next, ColumnsOfNode); }

void ObjectSlotsToRecord(ordered_json& object) { RecordsOfTree(object, *ObjectsEdge().next); }

void RecordsToSlotsExceptObjects(json& document) {
  VisitTree(document, Locations(), ColumnsOfNode, &ObjectsEdge());
  if (!document.is_object()) return;
  const auto map = document.find("map");
  if (map == document.end() || !map->is_object()) return;
  const auto cell_state = map->find("cell_state");
  if (cell_state == map->end()) return;
  // The runs may not describe more cells than the map holds heights for, so a
  // run count cannot make the word array larger than the document itself.
  std::size_t max_cells = kMapGridCells;
  const auto heights = map->find("heights");
  if (heights != map->end() && heights->is_array()) max_cells = std::max(max_cells, heights->size());
  json words = CellRunsToWords(*cell_state, max_cells);
  (*map)["flags"] = std::move(words);
  // Freed from its leaves: the library's own freeing first moves the runs'
  // hundreds of thousands of values onto a stack of its own.
  json_release::Release(*cell_state);
  map->erase(cell_state);
}

}  // namespace detail

void RecordsToSlots(json& document) {
  if (document.is_object()) {
    const auto objects = document.find("objects");
    if (objects != document.end() && objects->is_array()) {
      for (json& object : *objects) detail::ObjectRecordToSlots(object);
    }
  }
  detail::RecordsToSlotsExceptObjects(document);
}

}  // namespace vux::formats
