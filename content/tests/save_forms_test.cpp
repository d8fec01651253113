/*
 * Checks the conversion between a save's engine form, where values stand in fixed-length slot
 * lists, and its file form, where they become named members, shortened lists or rows.
 * SlotsToRecords runs on an ordered_json so that the order of written members can be compared, and
 * RecordsToSlots runs on the plain json that the loader works with. One table of JSON texts drives
 * both directions, and a second feeds repeated keys and unexpected shapes to the way out. The
 * remaining tests cover the map's cell words, which turn into run-length lists per field and back.
 */
#include "content/save_forms.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vux::formats {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Leaves no trailing comma, so the result can be spliced between brackets in a JSON literal:
// Repeat("0.0", 3) gives 0.0, 0.0, 0.0. With n of 0 the text is empty.
std::string Repeat(const std::string& item, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? ", " : "") + item;
  return text;
}

// The two directions are tested separately: engine must convert to file, then the text of file, or
// of loaded, is read back. The read does not start from the result of the write, so a fault in one
// direction cannot mask one in the other.
struct FormCase {
  const char* name;
  std::string engine;  // engine form as written
  std::string file;    // the file form it becomes (member order matters)
  // Members that no pointer names go unchecked, and the empty pointer compares the whole document.
  // The values can differ from engine: a person of 15 values is cut to 13, and one of 10 comes
  // back filled to 13 with 0.0.
  std::string back;    // read back from `file`: an object of JSON pointer -> expected value
  // Allows file text that SlotsToRecords would not produce, such as 350 passengers where the
  // writer stops at 300. In the case with named values, safety 7 lands in the last of seven
  // opinion slots although it is written first, while prices and crowding_ are ignored because
  // names must match exactly.
  std::string loaded = {};  // a file form to read back instead of `file` (empty: `file`)
};

// The table is built on first use and lives until the program ends, so the reference stays valid.
// Its last case shows that wrong shapes are not all handled alike: thoughts given as an object is
// removed, while person given as 3 stays in place.
const std::vector<FormCase>& Cases() {
  // Trailing defaults are dropped, but defaults before the last other value stay. Staff ids 4, 9,
  // 0... with busy flags 1, 0, 0... give two rows, the second still spelling out busy 0. The
  // default depends on the list: work point owners use -1, so -1, 8, -1... shortens to -1, 8. The
  // prices 0.0, 0, 0.0, -0.0, 0.0 keep four rows, because -0.0 counts as a value.
  static const std::vector<FormCase> cases = {
      {"person of 13, 15 and 10 values",
       R"({"objects": [{"guest": {"person": [1,2,3,4,5,6,7,8,9,10,11,12,13], "x": 1}},
                       {"guest": {"person": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]}},
                       {"guest": {"person": [1,2,3,4,5,6,7,8,9,10]}}]})",
       R"({"objects": [{"guest": {"person": {"alcohol":1,"amusement":2,"meals":3,"party_fun":4,"snacks":5,
           "soft_drinks":6,"souvenirs":7,"sports_fun":8,"sunbathe":9,"swimming":10,"water_fun":11,"stroll":12,
           "sleep":13}, "x": 1}},
         {"guest": {"person": {"alcohol":1,"amusement":2,"meals":3,"party_fun":4,"snacks":5,"soft_drinks":6,
           "souvenirs":7,"sports_fun":8,"sunbathe":9,"swimming":10,"water_fun":11,"stroll":12,"sleep":13}}},
         {"guest": {"person": {"alcohol":1,"amusement":2,"meals":3,"party_fun":4,"snacks":5,"soft_drinks":6,
           "souvenirs":7,"sports_fun":8,"sunbathe":9,"swimming":10}}}]})",
       R"({"/objects/0/guest/person": [1,2,3,4,5,6,7,8,9,10,11,12,13], "/objects/0/guest/x": 1,
           "/objects/1/guest/person": [1,2,3,4,5,6,7,8,9,10,11,12,13],
           "/objects/2/guest/person": [1,2,3,4,5,6,7,8,9,10,0.0,0.0,0.0]})"},
      {"a guest without records reads zeros",
       R"({"objects": [{"guest": {}}]})", R"({"objects": [{"guest": {}}]})",
       R"({"/objects/0/guest/opinion": [)" + Repeat("0.0", 7) + R"(], "/objects/0/guest/desires": [)" +
           Repeat("0.0", 26) + R"(], "/objects/0/guest/inventory": [0,0,0,0,0],
           "/objects/0/guest/thoughts": [-1,-1,-1]})"},
      {"building staff with busy flags become rows at the end",
       R"({"objects": [{"building": {"staff": [4,9,0,0,0,0,0,0,0,0], "male_staff": 1,
                                     "staff_busy": [1,0,0,0,0,0,0,0,0,0], "tables": [0,7,0,0,0,0,0,0,0,0]}}]})",
       R"({"objects": [{"building": {"male_staff": 1, "staff": [{"id": 4, "busy": 1}, {"id": 9, "busy": 0}],
                                     "tables": [0, 7]}}]})",
       R"({"/objects/0/building/staff": [4,9,0,0,0,0,0,0,0,0],
           "/objects/0/building/staff_busy": [1,0,0,0,0,0,0,0,0,0],
           "/objects/0/building/tables": [0,7,0,0,0,0,0,0,0,0],
           "/objects/0/building/vehicle_in_use": [0,0,0,0,0,0],
           "/objects/0/building/commodity_cost": [0.0,0.0,0.0,0.0,0.0],
           "/objects/0/building/profit_history": [)" + Repeat("0.0", 64) + R"(]})"},
      {"an integer 0 and -0.0 are values in a float column",
       R"({"objects": [{"building": {"commodity_price": [0.0, 0, 0.0, -0.0, 0.0], "profit_history": [)" +
           Repeat("0.0", 64) + R"(]}}]})",
       R"({"objects": [{"building": {"commodities": [{"price": 0.0}, {"price": 0}, {"price": 0.0},
           {"price": -0.0}], "profit_history": []}}]})",
       R"({"/objects/0/building/commodity_price": [0.0, 0, 0.0, -0.0, 0.0]})"},
      {"thoughts keep values up to the last non-default one",
       R"({"objects": [{"guest": {"thoughts": [-1,-1,-1]}}, {"guest": {"thoughts": [5,-1,-1]}},
                       {"staff": {"thoughts": ["", "x", ""]}}, {"scenery": {"attached_guests": [-1, 3]}}]})",
       R"({"objects": [{"guest": {"thoughts": []}}, {"guest": {"thoughts": [5]}},
                       {"staff": {"thoughts": ["", "x"]}}, {"scenery": {"attached_guests": [-1, 3]}}]})",
       R"({"/objects/0/guest/thoughts": [-1,-1,-1], "/objects/1/guest/thoughts": [5,-1,-1],
           "/objects/2/staff/thoughts": ["", "x", ""], "/objects/3/scenery/attached_guests": [-1, 3]})"},
      {"a vehicle keeps 300 passengers",
       R"({"objects": [{"vehicle": {"guests": [)" + Repeat("7", 350) + R"(]}}]})",
       R"({"objects": [{"vehicle": {"guests": [)" + Repeat("7", 300) + R"(]}}]})",
       R"({"/objects/0/vehicle/guests": [)" + Repeat("7", 300) + R"(]})"},
      {"a file list of 350 passengers reads back as 300",
       R"({"objects": [{"vehicle": {}}]})", R"({"objects": [{"vehicle": {}}]})",
       R"({"/objects/0/vehicle/guests": [)" + Repeat("7", 300) + R"(]})",
       R"({"objects": [{"vehicle": {"guests": [)" + Repeat("7", 350) + R"(]}}]})"},
      {"named values found wherever they stand among others, lists cut or filled",
       R"({"objects": [{"guest": {}}]})", R"({"objects": [{"guest": {}}]})",
       R"({"/objects/0/guest/opinion": [1, 0.0, 0.0, 4, 0.0, 0.0, 7],
           "/objects/0/guest/tolerance": [0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 14],
           "/objects/0/guest/desires": [1, )" + Repeat("0.0", 24) + R"(, 26],
           "/objects/0/guest/inventory": [0, 0, 0, 0, 0], "/objects/0/guest/thoughts": [1, [2], 3]})",
       R"({"objects": [{"guest": {"opinion": {"safety": 7, "a": 0, "beauty": 1, "price": 4, "prices": 5,
           "crowding_": 6, "zz": 8}, "tolerance": {"safety_high": 14, "safety_low_": 13},
           "desires": {"accommodation": 1, "scared": 26, "sleepy": 2}, "inventory": {"a": 1},
           "thoughts": [1, [2], 3, [4, [5]], {"6": 6}]}}]})"},
      {"ferry rows, departures, feedback and complaints",
       R"({"managers": {"ferry": {"boats": [{"guest_keywords": ["a", "", "b"], "guest_counts": [1, 0, 2],
                                               "guest_random": [0, 0, 1], "day": 3}],
                                  "departures": {"average_happiness": [0.5], "happy": 1}},
                        "commodities": {"complaints": [0, 0, 4]}, "feedback": {"suppressed": 7}}})",
       R"({"managers": {"ferry": {"boats": [{"day": 3, "guests_by_type": [{"keyword": "a", "count": 1, "random": 0},
           {"keyword": "", "count": 0, "random": 0}, {"keyword": "b", "count": 2, "random": 1}]}],
           "departures": {"happy": 1, "average_happiness": [0.5]}}, "commodities": {"complaints": [0, 0, 4]},
           "feedback": {}}})",
       R"({"/managers/ferry/boats/0/guest_keywords": ["a", "", "b", )" + Repeat("\"\"", 17) + R"(],
           "/managers/ferry/boats/0/guest_counts": [1, 0, 2, )" + Repeat("0", 17) + R"(],
           "/managers/ferry/boats/0/guest_random": [0, 0, 1, )" + Repeat("0", 17) + R"(],
           "/managers/ferry/boats/0/day": 3,
           "/managers/ferry/departures/average_happiness": [0.5, )" + Repeat("0.0", 19) + R"(],
           "/managers/commodities/complaints": [0, 0, 4, )" + Repeat("0", 23) + R"(],
           "/managers/feedback/suppressed": [)" + Repeat("0", 100) + R"(]})"},
      {"rows without a column read its default",
       R"({"managers": {"ferry": {"performances": [{"guest_counts": [1, 2]}]}}})",
       R"({"managers": {"ferry": {"performances": [{"guests_by_type": [{"count": 1}, {"count": 2}]}]}}})",
       R"({"/managers/ferry/performances/0/guest_random": [)" + Repeat("0", 20) + R"(]})"},
      {"construction work point owners and weather desires",
       R"({"managers": {"construction": {"jobs": [{"work_point_owners": [-1, 8, -1, -1, -1, -1, -1, -1, -1, -1]}]},
                        "weather": {"desire_modifiers": [1, 2]}}})",
       R"({"managers": {"construction": {"jobs": [{"work_point_owners": [-1, 8]}]},
                        "weather": {"desire_modifiers": {"accommodation": 1, "alcohol": 2}}}})",
       R"({"/managers/construction/jobs/0/work_point_owners": [-1, 8, -1, -1, -1, -1, -1, -1, -1, -1],
           "/managers/weather/desire_modifiers": [1, 2, )" + Repeat("0.0", 24) + R"(]})"},
      {"the view's records",
       R"({"view": {"camera": [1, 2], "position": [1.5, 2.5]}})",
       R"({"view": {"camera": [1, 2], "position": {"x": 1.5, "y": 2.5}}})",
       R"({"/view": {"camera": [1, 2], "position": [1.5, 2.5], "velocity": [0.0, 0.0]}})"},
      {"no view stays without one", R"({"format": "vux.save"})", R"({"format": "vux.save"})",
       R"({"": {"format": "vux.save"}})"},
      {"members of another shape are left alone",
       R"({"objects": [{"guest": {"person": 3, "thoughts": {"a": 1}}}, 5], "view": {"position": "x"}})",
       R"({"objects": [{"guest": {"person": 3}}, 5], "view": {"position": "x"}})",
       R"({"/objects/0/guest/person": 3, "/objects/1": 5, "/view/position": "x"})"},
  };
  return cases;
}

TEST(SaveFormsTest, EngineAndFileForms) {
  for (const FormCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ordered_json document = ordered_json::parse(c.engine);
    SlotsToRecords(document);
    // Comparing dumped texts makes member order count and keeps 0, 0.0 and -0.0 apart, which
    // operator== would treat as equal. The expected text is parsed and dumped as well, so its line
    // breaks and spacing do not matter.
    EXPECT_EQ(document.dump(), ordered_json::parse(c.file).dump());

    json loaded = json::parse(c.loaded.empty() ? c.file : c.loaded);
    RecordsToSlots(loaded);
    const json checks = json::parse(c.back);
    for (const auto& [pointer, expected] : checks.items()) {
      // at() throws when the pointer leads nowhere, so a slot list that was not filled in fails
      // the test. Numbers are compared by value here: an expected 0.0 also accepts an integer 0.
      EXPECT_EQ(loaded.at(json::json_pointer(pointer)), expected) << pointer;
    }
  }
}

// Parses JSON text in which one object may hold a key twice, as a document
// built in code can: a key's "#<n>" suffix is dropped after parsing.
ordered_json WithRepeatedKeys(const ordered_json& value) {
  if (value.is_array()) {
    ordered_json out = ordered_json::array();
    for (const ordered_json& item : value) out.push_back(WithRepeatedKeys(item));
    return out;
  }
  if (!value.is_object()) return value;
  ordered_json out = ordered_json::object();
  // The object type of ordered_json is a vector of pairs whose own emplace refuses a key it
  // already holds. Going through the base container appends without that lookup, which lets two
  // equal keys stand in one object.
  auto& members = static_cast<ordered_json::object_t::Container&>(out.get_ref<ordered_json::object_t&>());
  // inventory#1 and inventory#2 both become inventory. A key without the mark is kept whole, since
  // find then returns npos and substr takes everything.
  for (const auto& [key, item] : value.items()) members.emplace_back(key.substr(0, key.find('#')), WithRepeatedKeys(item));
  return out;
}

ordered_json WithRepeatedKeys(const std::string& text) { return WithRepeatedKeys(ordered_json::parse(text)); }

// Runs SlotsToRecords alone. Rows take the place of a member that already has the file's name and
// otherwise go to the end. With two inventory columns, the first supplies the value 1 and is
// removed, and the result stands where the second was, after x.
TEST(SaveFormsTest, OddShapesKeepTheMembersInOrder) {
  struct OddCase {
    const char* name;
    std::string engine;
    std::string file;
  };
  // The vehicle flags 1, 0, 0, 0, 0, 0, 0, 1 give one row: the last 1 lies past the column's six
  // slots and is dropped with the zeros. In the case with k1 to k3, new members follow the
  // converter's order, commodities, tables, loungers, profit_history, although loungers came first
  // in the input.
  const OddCase cases[] = {
      {"a file member that exists takes the rows in its place",
       R"({"objects": [{"building": {"commodities": "old", "x": 1, "commodity_price": [0.0, 1.5]}}]})",
       R"({"objects": [{"building": {"commodities": [{"price": 0.0}, {"price": 1.5}], "x": 1}}]})"},
      {"of a repeated column the first is read and the second takes the rows",
       R"({"objects": [{"guest": {"inventory#1": [1], "x": 1, "inventory#2": [2]}}]})",
       R"({"objects": [{"guest": {"x": 1, "inventory": [1]}}]})"},
      {"of a repeated record member the first is converted",
       R"({"view": {"position#1": [1, 2], "position#2": [3, 4]}})",
       R"({"view": {"position": {"x": 1, "y": 2}, "position#2": [3, 4]}})"},
      {"of a repeated location the first is walked",
       R"({"view#1": {"velocity": [1]}, "view#2": {"velocity": [2]}})",
       R"({"view#1": {"velocity": {"x": 1}}, "view#2": {"velocity": [2]}})"},
      {"columns that are not lists leave; lists of any length give rows",
       R"({"objects": [{"building": {"staff": 5, "vehicle_in_use": [1, 0, 0, 0, 0, 0, 0, 1], "a": 1,
                                     "vehicles": "v", "staff_busy": [0, 1]}}]})",
       R"({"objects": [{"building": {"a": 1, "staff": [{"busy": 0}, {"busy": 1}], "vehicles": [{"in_use": 1}]}}]})"},
      {"erased columns leave from between kept members, in table order at the end",
       R"({"objects": [{"building": {"loungers": [0, 2], "k1": 1, "commodity_cost": [0.5], "k2": 2, "tables": [3],
                                     "k3": 3, "profit_history": [0.0], "staff_busy": "x"}}]})",
       R"({"objects": [{"building": {"k1": 1, "k2": 2, "k3": 3, "commodities": [{"cost": 0.5}], "tables": [3],
                                     "loungers": [0, 2], "profit_history": []}}]})"},
      {"locations of another shape are passed by",
       R"({"objects": {"guest": {"person": [1]}}, "managers": [{"feedback": {"suppressed": [1]}}],
           "view": [{"position": [1]}]})",
       R"({"objects": {"guest": {"person": [1]}}, "managers": [{"feedback": {"suppressed": [1]}}],
           "view": [{"position": [1]}]})"},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.name);
    ordered_json document = WithRepeatedKeys(c.engine);
    SlotsToRecords(document);
    // The expected text needs the same suffix removal. Texts are compared because a lookup by key
    // would not reach the second of two equal members.
    EXPECT_EQ(document.dump(), WithRepeatedKeys(c.file).dump());
  }
}

// A map of 128 x 128 cells has 16384 words. They are all equal here, so a field gives a single run
// of count and value, [[16384, value]], whichever bits it covers.
TEST(SaveFormsTest, MapFlagsBecomeOneRunPerFieldAndReadBack) {
  ordered_json document = {{"map", {{"cells", {128, 128}}, {"flags", std::vector<std::uint32_t>(16384, 0x12345678u)},
                                    {"heights", std::vector<int>(16384, 3)}}}};
  SlotsToRecords(document);
  const ordered_json& map = document["map"];
  ASSERT_FALSE(map.contains("flags"));
  ASSERT_EQ(map["cell_state"].size(), 17u);
  for (const auto& [field, runs] : map["cell_state"].items()) {
    ASSERT_EQ(runs.size(), 1u) << field;
    EXPECT_EQ(runs[0][0], 16384) << field;
  }
  // 8 equals the lowest four bits of 0x12345678, and 0x34 equals its bits 16 to 23, (0x12345678 >>
  // 16) & 0xFF.
  EXPECT_EQ(map["cell_state"]["terrain"][0][1], 8);
  EXPECT_EQ(map["cell_state"]["neighbours"][0][1], 0x34);

  // Written text, parsed back into the loader's form, gives the same words.
  json loaded = json::parse(document.dump());
  RecordsToSlots(loaded);
  EXPECT_FALSE(loaded["map"].contains("cell_state"));
  // Comparing whole words shows that the fields together carry the bits set in this pattern; one
  // lost on the way would come back as zero.
  EXPECT_EQ(loaded["map"]["flags"], json(std::vector<std::uint32_t>(16384, 0x12345678u)));
}

// An existing cell_state, here the number 1, is overwritten where it stands and so still comes
// before cells, while flags disappears. Two equal zero words make one run of length 2, hence [[2,
// 0]] for terrain.
TEST(SaveFormsTest, CellRunsReplaceRunsAlreadyThereAndTheWordsLeave) {
  ordered_json document = {{"map", {{"cell_state", 1}, {"cells", {1, 2}}, {"flags", {0, 0}}, {"heights", {1, 1}}}}};
  SlotsToRecords(document);
  std::vector<std::string> members;
  for (const auto& [key, value] : document["map"].items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"cell_state", "cells", "heights"}));
  EXPECT_EQ(document["map"]["cell_state"]["terrain"], ordered_json::parse("[[2, 0]]"));
}

TEST(SaveFormsTest, RunsBeyondTheMapAreRefusedBeforeTheyAreExpanded) {
  // Ten heights, but a run of 2^40 cells: nothing that large may be allocated.
  json loaded = {{"map", {{"heights", std::vector<int>(10, 0)},
                          {"cell_state", {{"terrain", {{std::uint64_t{1} << 40, 1}}}}}}}};
  // The run length is read from the document, so it must be checked against the map's size before
  // memory is reserved. 2^40 words of four bytes would take 4 TiB, and a failed request for them
  // would be bad_alloc, so length_error shows that the check came first.
  EXPECT_THROW(RecordsToSlots(loaded), std::length_error);
}

}  // namespace
}  // namespace vux::formats
