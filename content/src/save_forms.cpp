#include "content/save_forms.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "content/cell_words.h"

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
  switch (fallback) {
    case Default::kZero:
      return value.is_number_unsigned() ? value.get<std::uint64_t>() == 0
                                        : value.is_number_integer() && value.get<std::int64_t>() == 0;
    case Default::kFloatZero:
      return value.is_number_float() && value.get<double>() == 0.0 && !std::signbit(value.get<double>());
    case Default::kMinusOne:
      return value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() == -1;
    case Default::kEmptyText: return value.is_string() && value.get_ref<const std::string&>().empty();
  }
  return false;
}

// Applies `convert` to every node that a location names ("a.b", "a[].b", ...).
template <typename Json, typename Convert>
void Visit(Json& node, std::string_view path, const Convert& convert) {
  if (!node.is_object()) return;
  if (path.empty()) {
    convert(node);
    return;
  }
  const std::size_t split = std::min(path.find('.'), path.find("[]"));
  const std::string_view name = path.substr(0, split);
  std::string_view rest = split == std::string_view::npos ? std::string_view() : path.substr(split);
  const auto it = node.find(name);
  if (it == node.end()) return;
  if (rest.empty() || rest == ".") {
    Visit(*it, {}, convert);
  } else if (rest.front() == '.') {
    Visit(*it, rest.substr(1), convert);
  } else {
    rest.remove_prefix(2);
    if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
    if (!it->is_array()) return;
    for (Json& element : *it) Visit(element, rest, convert);
  }
}

void RecordFromArray(ordered_json& node, const NamedRecord& entry) {
  const auto it = node.find(entry.member);
  if (it == node.end() || !it->is_array()) return;
  ordered_json record = ordered_json::object();
  const std::size_t n = std::min(entry.names.size(), it->size());
  // The names of a record differ from each other, so each goes in at the end.
  auto& members = record.get_ref<ordered_json::object_t&>();
  members.reserve(n);
  for (std::size_t i = 0; i < n; ++i) members.emplace_back(std::string(entry.names[i]), std::move((*it)[i]));
  *it = std::move(record);  // keeps its place among the node's members
}

void ArrayFromRecord(json& node, const NamedRecord& entry) {
  const std::string member(entry.member);
  const auto it = node.find(member);
  if (it != node.end() && !it->is_object()) return;
  json values = json::array();
  values.get_ref<json::array_t&>().reserve(entry.names.size());
  for (std::string_view name : entry.names) {
    json* value = nullptr;
    if (it != node.end()) {
      const auto found = it->find(name);
      if (found != it->end()) value = &*found;
    }
    // The record is replaced below, so its values can be taken.
    values.push_back(value != nullptr ? std::move(*value) : json(0.0));
  }
  node[member] = std::move(values);
}

void RowsFromColumns(ordered_json& node, const ColumnTable& table) {
  std::array<ordered_json, 5> lists;  // no table has more columns
  bool any_list = false;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const std::string_view member = table.Plain() ? table.file_member : table.columns[c].member;
    const auto it = node.find(member);
    if (it == node.end()) continue;
    if (it->is_array()) {
      lists[c] = std::move(*it);
      any_list = true;
    }
    node.erase(std::string(member));
  }
  if (!any_list) return;

  // Trailing rows that hold only defaults are left out: find where they begin
  // before building any row.
  const auto present = [&](std::size_t c, std::size_t j) { return lists[c].is_array() && lists[c].size() > j; };
  std::size_t kept = 0;
  for (std::size_t j = 0; j < table.rows; ++j) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      if (present(c, j) && !EqualsDefaultText(lists[c][j], table.columns[c].fallback)) kept = j + 1;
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
  node[std::string(table.file_member)] = std::move(rows);
}

void ColumnsFromRows(json& node, const ColumnTable& table) {
  json rows = json::array();
  const std::string file_member(table.file_member);
  const auto it = node.find(file_member);
  if (it != node.end()) {
    rows = std::move(*it);
    node.erase(it);
  }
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
    node[table.Plain() ? file_member : std::string(column.member)] = std::move(values);
  }
}

// Every location of the named records, then of the column tables, merged into
// one tree, so that a load walks the document once rather than once per
// location. The conversions of one node touch members no location passes
// through, so the order between nodes does not matter.
struct LocationTree {
  std::vector<std::size_t> actions;  // indexes into the named records, then the tables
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

// Splits a location as Visit reads it.
void AddLocation(LocationTree& root, std::string_view path, std::size_t action) {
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
  node->actions.push_back(action);
}

LocationTree BuildLocationTree() {
  LocationTree root;
  std::size_t action = 0;
  for (const NamedRecord& entry : kNamedRecords) AddLocation(root, entry.location, action++);
  for (const ColumnTable& table : kColumnTables) AddLocation(root, table.location, action++);
  return root;
}

template <typename Apply>
void VisitTree(json& node, const LocationTree& tree, const Apply& apply) {
  if (!node.is_object()) return;
  for (const std::size_t action : tree.actions) apply(node, action);
  for (const LocationTree::Edge& edge : tree.edges) {
    const auto it = node.find(edge.name);
    if (it == node.end()) continue;
    if (!edge.each) {
      VisitTree(*it, *edge.next, apply);
    } else if (it->is_array()) {
      for (json& element : *it) VisitTree(element, *edge.next, apply);
    }
  }
}

}  // namespace

void SlotsToRecords(ordered_json& document) {
  for (const NamedRecord& entry : kNamedRecords) {
    Visit(document, entry.location, [&](ordered_json& node) { RecordFromArray(node, entry); });
  }
  for (const ColumnTable& table : kColumnTables) {
    Visit(document, table.location, [&](ordered_json& node) { RowsFromColumns(node, table); });
  }
  if (!document.is_object()) return;
  const auto map = document.find("map");
  if (map == document.end() || !map->is_object()) return;
  const auto flags = map->find("flags");
  if (flags == map->end()) return;
  ordered_json runs = CellWordsToRuns(*flags);
  (*map)["cell_state"] = std::move(runs);
  map->erase("flags");
}

void RecordsToSlots(json& document) {
  static const LocationTree tree = BuildLocationTree();
  VisitTree(document, tree, [](json& node, std::size_t action) {
    if (action < kNamedRecords.size()) {
      ArrayFromRecord(node, kNamedRecords[action]);
    } else {
      ColumnsFromRows(node, kColumnTables[action - kNamedRecords.size()]);
    }
  });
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
  map->erase("cell_state");
}

}  // namespace vux::formats
