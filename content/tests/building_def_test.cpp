/*
 * Checks how a building document turns into a BuildingDef, mostly through a whole catalog load.
 * LoadEdited writes the fixture catalog to a temporary directory, applies one edit to building_0
 * and loads the pack; the tests then look at the resulting record or at the exact error text. The
 * accepted limits and the refusals are two case tables that belong together, often one step apart.
 * The last test calls the reader directly, without a pack.
 */
#include "building_def.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "content/catalog.h"
#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using vux::tables::BuildingDef;
using vux::tables::WorldParams;
using namespace vux::testsupport;

// The number by which CatalogPath and CatalogDocument know the building kind; it has to agree with
// the fixture's own numbering.
constexpr int kBuildings = 12;

// Makes a footprint whose layers have a margin of one cell on each side, so w x h needs h + 2 rows
// of w + 2 cells. The numeric layers hold row * 100 + column, which lets a test tell from a value
// which cell it came from. A depth_rows of 0 or more cuts only the depth layer to that many rows.
ordered_json Footprint(int w, int h, int depth_rows = -1) {
  ordered_json rows = ordered_json::array(), numbers = ordered_json::array();
  for (int r = 0; r < h + 2; ++r) {
    ordered_json row = ordered_json::array(), nrow = ordered_json::array();
    for (int c = 0; c < w + 2; ++c) {
      row.push_back(ordered_json::object());
      nrow.push_back(r * 100 + c);
    }
    rows.push_back(row);
    numbers.push_back(nrow);
  }
  ordered_json depth = numbers;
  if (depth_rows >= 0) depth.erase(depth.begin() + depth_rows, depth.end());
  return {{"size", {w, h}}, {"layers", {{"placement", rows}, {"work", rows}, {"depth", depth}, {"body", numbers}}}};
}

// Loads the fixture catalog with building_0 edited.
struct Result {
  bool ok = false;
  std::string error;
  std::unique_ptr<WorldParams> params = std::make_unique<WorldParams>();
  std::string path;
};

// The edit has to come between writing the catalog and loading it. The path is kept as text
// because error messages begin with it.
Result LoadEdited(const std::function<void(ordered_json&)>& edit) {
  TempDir tmp;
  FixturePack pack(tmp.path());
  WriteCatalog(pack);
  pack.EditJson(CatalogPath(kBuildings, 0), edit);
  Result r;
  r.path = (pack.dir() / CatalogPath(kBuildings, 0)).string();
  r.ok = vux::catalog::LoadPack(pack.dir(), *r.params, r.error);
  return r;
}

TEST(BuildingDef, FixtureBuildingFillsEveryField) {
  Result r = LoadEdited([](ordered_json&) {});
  ASSERT_TRUE(r.ok) << r.error;
  const BuildingDef& b = r.params->buildings[0];
  EXPECT_EQ(b.name, "Building 0");
  EXPECT_EQ(b.prerequisite, "root");
  EXPECT_EQ(b.menu, "BuildMenu");
  EXPECT_TRUE(b.has_construction_animation);
  EXPECT_EQ(b.construction_animation, "crane");
  EXPECT_EQ(b.male_staff_file, "staff_m");
  EXPECT_EQ(b.category, 1);
  EXPECT_EQ(b.behavior, 22);  // "bar"
  EXPECT_EQ(b.build_cost, 1000);
  EXPECT_EQ(b.refund, 500);
  EXPECT_FLOAT_EQ(b.max_builders, 3.0f);
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.build_on, 3);
  EXPECT_EQ(b.serve_point.x, 1);
  EXPECT_EQ(b.entrance_point.y, 6);
  EXPECT_EQ(b.walk_point_count, 2);
  EXPECT_FLOAT_EQ(b.walk_points[1].y, 3.5f);
  EXPECT_EQ(b.baseplates, (std::vector<int>{1, 2}));
  // Two commodities: the slot vectors keep five entries, the last three zero.
  EXPECT_EQ(b.commodity_slot_count, 2);
  // Asserted, not just expected, since the lines below index up to the fifth element.
  ASSERT_EQ(b.slot_commodities.size(), 5u);
  ASSERT_EQ(b.slot_prices.size(), 5u);
  EXPECT_EQ(b.slot_commodities[1], 1);
  EXPECT_FLOAT_EQ(b.slot_prices[1], 3.5f);
  EXPECT_FLOAT_EQ(b.slot_intensities[0].high, 0.25f);
  for (std::size_t k = 2; k < 5; ++k) {
    EXPECT_EQ(b.slot_commodities[k], 0);
    EXPECT_EQ(b.slot_prices[k], 0.0f);
    EXPECT_EQ(b.slot_costs[k], 0.0f);
  }
  EXPECT_EQ(b.staff_type_count, 1);
  EXPECT_EQ(b.vehicle_count, 1);
  EXPECT_EQ(b.event_count, 1);
  EXPECT_EQ(b.vehicle_place_count, 1);
  EXPECT_EQ(b.vehicle_place_offsets[0].y, -1);
  EXPECT_EQ(b.table_count, 1);
  EXPECT_FLOAT_EQ(b.table_positions[0].y, 2.0f);
  EXPECT_EQ(b.failure_percent, 10);
  ASSERT_EQ(b.animation_count, 1);
  EXPECT_EQ(b.animations[0].x, (std::array<int, 4>{1, 3, 5, 7}));
  EXPECT_EQ(b.animations[0].y, (std::array<int, 4>{2, 4, 6, 8}));
  EXPECT_TRUE(b.animations[0].flag);
  ASSERT_NE(b.footprint, nullptr);
  EXPECT_EQ(b.footprint->width, 2);
  EXPECT_EQ(b.footprint->height, 1);
  EXPECT_EQ(b.footprint->cells[0][0][0], 0x200u);           // margin
  EXPECT_EQ(b.footprint->cells[0][1][1], 0x8010u);          // building, blocked
  EXPECT_EQ(b.footprint->cells[1][1][2], 0x80000800u);      // built, free_land
  EXPECT_EQ(b.footprint->cells[2][2][3], 23u);              // depth: a plain number
  // The indices are layer, row, column. A 2 x 1 building with its margin covers 4 columns and 3
  // rows, so row 3 is the first one outside.
  EXPECT_EQ(b.footprint->cells[2][3][0], 0u);               // outside the 4 x 3 area
  EXPECT_EQ(b.default_beer, 0);
}

// Each case edits one thing and checks what the record makes of it. Several sit exactly on a limit
// whose next step is refused in the Failures test: 127 and 128 bytes of name, 31 and 32 of menu,
// 23 and 24 cells of size.
TEST(BuildingDef, OptionalMembersAndBounds) {
  struct Case {
    const char* name;
    std::function<void(ordered_json&)> edit;
    std::function<void(const BuildingDef&)> check;
  };
  const Case cases[] = {
      {"name of 127 bytes", [](ordered_json& d) { d["name"] = std::string(127, 'n'); },
       [](const BuildingDef& b) { EXPECT_EQ(b.name.size(), 127u); }},
      {"menu of 31 bytes", [](ordered_json& d) { d["menu"] = std::string(31, 'm'); },
       [](const BuildingDef& b) { EXPECT_EQ(b.menu.size(), 31u); }},
      {"five commodities", [](ordered_json& d) { while (d["commodities"].size() < 5) d["commodities"].push_back(d["commodities"][0]); },
       [](const BuildingDef& b) { EXPECT_EQ(b.commodity_slot_count, 5); }},
      {"serve point 32767", [](ordered_json& d) { d["points"]["serve"] = {32767, -32768}; },
       [](const BuildingDef& b) {
         EXPECT_EQ(b.serve_point.x, 32767);
         EXPECT_EQ(b.serve_point.y, -32768);
       }},
      {"size 23 x 23", [](ordered_json& d) { d["size"] = {23, 23}; },
       [](const BuildingDef& b) { EXPECT_EQ(b.width, 23); }},
      {"footprint 23 x 23", [](ordered_json& d) { d["footprint"] = Footprint(23, 23); },
       [](const BuildingDef& b) {
         ASSERT_NE(b.footprint, nullptr);
         // Layer 3 is "body", the fourth one; its last cell is row 24, column 24, so 24 * 100 + 24
         // = 2424. This shows that the far corner of the margin is stored too.
         EXPECT_EQ(b.footprint->cells[3][24][24], 2424u);
       }},
      {"no footprint, no walk points, no lists",
       [](ordered_json& d) {
         d.erase("footprint");
         d["points"].erase("walk");
         for (const char* list : {"baseplates", "commodities", "vehicles", "events", "vehicle_places", "tables", "anims"})
           d.erase(list);
       },
       [](const BuildingDef& b) {
         EXPECT_EQ(b.footprint, nullptr);
         EXPECT_TRUE(b.walk_points.empty());
         EXPECT_EQ(b.walk_point_count, 0);
         EXPECT_EQ(b.commodity_slot_count + b.vehicle_count + b.event_count + b.table_count, 0);
         // The slot vectors have five elements even with no commodities, so the count, not the
         // vector's size, tells how many are in use.
         EXPECT_EQ(b.slot_commodities.size(), 5u);
         EXPECT_TRUE(b.animations.empty());
       }},
      {"construction without anim", [](ordered_json& d) { d["construction"].erase("anim"); },
       [](const BuildingDef& b) {
         EXPECT_FALSE(b.has_construction_animation);
         EXPECT_EQ(b.construction_animation, "");
       }},
      {"duplicate event slots", [](ordered_json& d) { d["events"] = {"event_1", "event_1", "event_0"}; },
       [](const BuildingDef& b) {
         EXPECT_EQ(b.event_count, 3);
         // Repeats and order are kept. The first 0 is the id of event_0 and the last two are
         // filler, which only event_count = 3 can tell apart.
         EXPECT_EQ(b.events, (std::vector<int>{1, 1, 0, 0, 0}));
       }},
  };
  // An ASSERT that fails leaves the whole test, so the cases after it do not run; the trace names
  // the one that stopped it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = LoadEdited(c.edit);
    ASSERT_TRUE(r.ok) << r.error;
    c.check(r.params->buildings[0]);
  }
}

TEST(BuildingDef, Failures) {
  struct Case {
    const char* name;
    std::function<void(ordered_json&)> edit;
    const char* message;  // after "<document path>: "
  };
  // Copies the list's first element until there are n. The inner lambda captures by value because
  // it runs after this call has returned.
  auto repeat = [](const char* list, std::size_t n) {
    return [=](ordered_json& d) {
      while (d[list].size() < n) d[list].push_back(d[list][0]);
    };
  };
  // Most cases go one past a limit. The huge footprint sizes guard the margin arithmetic: in 32
  // bits 4294967295 + 2 is 1 and 4294967294 + 2 is 0, and both would look small enough.
  const Case cases[] = {
      {"name of 128 bytes", [](ordered_json& d) { d["name"] = std::string(128, 'n'); },
       "/name: engine string capacity exceeded"},
      {"menu of 32 bytes", [](ordered_json& d) { d["menu"] = std::string(32, 'm'); },
       "/menu: engine string capacity exceeded"},
      {"construction anim of 51 bytes", [](ordered_json& d) { d["construction"]["anim"] = std::string(51, 'a'); },
       "/construction/anim: engine string capacity exceeded"},
      {"six commodities", repeat("commodities", 6), "too many building commodities"},
      {"eleven staff types",
       [](ordered_json& d) {
         // The fixture building has one staff type, so ten more make eleven.
         for (int i = 0; i < 10; ++i) d["operation"]["staff"]["types"].push_back("staff_0");
       },
       "staff: engine slot capacity exceeded"},
      {"six vehicles", repeat("vehicles", 6), "vehicles: engine slot capacity exceeded"},
      {"six events", repeat("events", 6), "events: engine slot capacity exceeded"},
      {"six vehicle places", repeat("vehicle_places", 6), "too many vehicle places"},
      {"eleven tables", repeat("tables", 11), "too many building tables"},
      {"nine animations", repeat("anims", 9), "too many building animations"},
      {"serve point 40000", [](ordered_json& d) { d["points"]["serve"][0] = 40000; },
       "number outside engine range: 40000"},
      {"footprint 24 x 1", [](ordered_json& d) { d["footprint"] = Footprint(24, 1); }, "footprint size"},
      {"size 24 x 2", [](ordered_json& d) { d["size"] = {24, 2}; }, "/size: 24 x 2 over 23"},
      {"size 3 x 1000000 without a footprint",
       [](ordered_json& d) {
         // With the footprint gone, only the check of "size" itself can refuse the document.
         d.erase("footprint");
         d["size"] = {3, 1000000};
       },
       "/size: 3 x 1000000 over 23"},
      {"depth layer short of a row", [](ordered_json& d) { d["footprint"] = Footprint(2, 2, 3); }, "footprint rows"},
      {"row short of a column", [](ordered_json& d) { d["footprint"]["layers"]["work"][1].erase(0); },
       "footprint columns"},
      // Widths that wrap to a small number in 32-bit arithmetic.
      {"footprint width 4294967295", [](ordered_json& d) { d["footprint"]["size"][0] = 4294967295u; },
       "footprint size"},
      {"footprint width 4294967294", [](ordered_json& d) { d["footprint"]["size"][0] = 4294967294u; },
       "footprint size"},
      {"footprint height 2^64 - 1", [](ordered_json& d) { d["footprint"]["size"][1] = 18446744073709551615u; },
       "footprint size"},
      {"footprint width 1e20", [](ordered_json& d) { d["footprint"]["size"][0] = 1e20; }, "footprint size"},
      {"missing opening hours", [](ordered_json& d) { d["operation"]["opening_hours"] = "late"; },
       "missing opening_hours reference \"late\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result r = LoadEdited(c.edit);
    ASSERT_FALSE(r.ok);
    // Compares the whole message, so a changed wording or a second path prefix fails here.
    EXPECT_EQ(r.error, r.path + ": " + c.message);
  }
}

TEST(BuildingDef, MissingFailureBlockPassesTheSchemaButNotTheReader) {
  Result r = LoadEdited([](ordered_json& d) { d.erase("failure"); });
  ASSERT_FALSE(r.ok);
  // Searching backwards from position 0 can only match at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(r.error.rfind(r.path + ": ", 0), 0u) << r.error;
  // The rest of the text comes from the JSON library, so only the telling part is looked for.
  EXPECT_NE(r.error.find("key 'failure' not found"), std::string::npos) << r.error;
}

// The schema already restricts "behavior"; the reader keeps its own check for
// documents that reach it another way.
TEST(BuildingDef, ReaderRefusesAnUnknownBehavior) {
  vux::catalog::LoaderState state;
  // The fixture gives an ordered_json and the reader takes a plain json; going through text
  // converts one to the other.
  json doc = json::parse(CatalogDocument(CatalogFixture{}, kBuildings, 0).dump());
  // Differs from the accepted "bar" only in its capital, so the names are compared exactly.
  doc["behavior"] = "Bar";
  BuildingDef def;
  try {
    vux::catalog::ReadBuildingDef(state, def, doc);
    // Reached only when nothing was thrown. FAIL returns from the test and does not throw, so the
    // handler below cannot hide it.
    FAIL();
  } catch (const vux::catalog::ReadError& e) {
    EXPECT_STREQ(e.what(), "unrecognized behavior \"Bar\"");
  }
  // With 31 names the last index is 30; a name inserted before "jetty" breaks both checks.
  EXPECT_EQ(vux::catalog::BuildingBehaviors().size(), 31u);
  EXPECT_STREQ(vux::catalog::BuildingBehaviors()[30], "jetty");
}

}  // namespace
