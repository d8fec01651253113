/*
 * Checks loading a whole catalog pack into a WorldParams record: capacities, converted values,
 * exact error messages, the mod layer and repeated loads. The tests write the fixture catalog to a
 * temporary pack, change single documents through EditJson or WriteMod, and go through LoadPack.
 * Two rules run through them: a failed load must not touch the caller's record, and a new load
 * must reflect the files as they are now. The last test calls the number and text readers
 * directly.
 */
#include "content/catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "catalog_readers.h"
#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace {

using nlohmann::ordered_json;
using vux::tables::WorldParams;
using namespace vux::testsupport;

// The values are the fixture's kind numbers, given to CatalogPath and CatalogDocument and used as
// indices into CatalogFixture::counts. The order therefore has to follow the fixture's: kSlots is
// 4 and kBuildings is 12.
enum {
  kFamilies = 0, kCommodities, kHours, kDesires, kSlots, kStaff, kEvents,
  kBeers, kFines, kVehicles, kTables, kScenery, kBuildings
};

struct Loaded {
  bool ok = false;
  std::string error;
  std::unique_ptr<WorldParams> params = std::make_unique<WorldParams>();
};

// Starts from a fresh record, so nothing from an earlier load can fill a gap in this one.
Loaded Load(const FixturePack& pack) {
  Loaded l;
  l.ok = vux::catalog::LoadPack(pack.dir(), *l.params, l.error);
  return l;
}

// An error found in the index starts with this path, one found in a definition with DocPath; a key
// mismatch names both.
std::string IndexPath(const FixturePack& pack) { return (pack.dir() / "catalog/index.json").string(); }
std::string DocPath(const FixturePack& pack, int kind, int index) {
  return (pack.dir() / CatalogPath(kind, index)).string();
}

class CatalogLoad : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, and pack_ needs the directory's path,
  // so tmp_ must stay first.
  TempDir tmp_;
  FixturePack pack_{tmp_.path()};
};

// Fills the families to the fixture's full counts, among them 59 buildings and 26 desire slots.
// One more of either is refused in the failure cases below.
TEST_F(CatalogLoad, FullCapacityCatalogLoads) {
  WriteCatalog(pack_, CatalogFixture::Full());
  Loaded l = Load(pack_);
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_TRUE(l.error.empty());
  const WorldParams& p = *l.params;
  EXPECT_EQ(p.commodity_family_count, 24u);
  EXPECT_EQ(p.commodity_count, 41u);
  EXPECT_EQ(p.opening_hours_count, 5u);
  EXPECT_EQ(p.desire_count, 14u);
  EXPECT_EQ(p.desire_slots.size(), 26u);
  EXPECT_EQ(p.staff_count, 21u);
  EXPECT_EQ(p.event_count, 20u);
  EXPECT_EQ(p.beer_count, 5u);
  EXPECT_EQ(p.fine_count, 2u);
  EXPECT_EQ(p.vehicle_count, 6u);
  EXPECT_EQ(p.table_count, 19u);
  EXPECT_EQ(p.scenery_count, 94u);
  EXPECT_EQ(p.building_count, 59u);
  EXPECT_EQ(p.buildings.size(), 59u);
  EXPECT_EQ(p.scenery.size(), 94u);
  // Ids are positions; references are ids of the referenced definitions.
  for (std::size_t i = 0; i < p.buildings.size(); ++i) {
    EXPECT_EQ(p.buildings[i].id, static_cast<int>(i));
    EXPECT_EQ(p.buildings[i].key, CatalogKey(kBuildings, static_cast<int>(i)));
    // The fixture hands out the 21 staff entries in turn, so building 25 must refer to staff 25 %
    // 21 = 4. This catches references resolved to the wrong position.
    EXPECT_EQ(p.buildings[i].staff_types[0], static_cast<int>(i % 21));
    EXPECT_EQ(p.buildings[i].default_beer, 0);
  }
  EXPECT_EQ(p.commodities[30].family, 30 % 24);
  // The guest set comes later.
  EXPECT_EQ(p.guest_type_count, 0u);
  EXPECT_EQ(p.male_name_count + p.female_name_count + p.surname_count, 0u);
  // Events begin unavailable and beers available.
  for (const auto& e : p.events) EXPECT_FALSE(e.available);
  for (const auto& b : p.beers) EXPECT_TRUE(b.available);
}

TEST_F(CatalogLoad, RecordsCarryTheDocumentsValues) {
  WriteCatalog(pack_);
  pack_.EditJson(CatalogPath(kScenery, 1), [](ordered_json& d) { d["build_on"] = {"beach", "path"}; });
  // The same family twice: the list is kept as written, and the record below has two entries and a
  // count of 2.
  pack_.EditJson(CatalogPath(kDesires, 0), [](ordered_json& d) { d["families"] = {"family_1", "family_1"}; });
  pack_.EditJson(CatalogPath(kCommodities, 0), [](ordered_json& d) { d["name"] = "Caf\xC3\xA9"; });
  pack_.EditJson(CatalogPath(kBeers, 0), [](ordered_json& d) {
    // Without a brand the fixed character array must read as an empty string, which the check of
    // its first character shows.
    d.erase("brand");
    d["cocktail"] = std::string(63, 'c');
  });
  pack_.EditJson(CatalogPath(kStaff, 0), [](ordered_json& d) { d["wage"] = 2147483647; });
  Loaded l = Load(pack_);
  ASSERT_TRUE(l.ok) << l.error;
  const WorldParams& p = *l.params;

  EXPECT_EQ(p.scenery[0].build_on, 3);
  // 130 is 128 + 2, one bit for each of the two terrain names.
  EXPECT_EQ(p.scenery[1].build_on, 130);
  EXPECT_EQ(p.desires[0].family_count, 2u);
  EXPECT_EQ(p.desires[0].families, (std::vector<int>{1, 1}));
  EXPECT_EQ(p.commodities[0].name, "Caf\xE9");  // one Windows-1252 byte
  EXPECT_EQ(p.commodities[2].family, 0);
  EXPECT_EQ(p.beers[0].brand[0], '\0');
  EXPECT_EQ(std::string(p.beers[0].cocktail.data()), std::string(63, 'c'));
  EXPECT_EQ(std::string(p.beers[1].brand.data()), "Brand 1");
  EXPECT_EQ(p.beers[1].effect, 3);
  EXPECT_EQ(p.staff[0].wage, 2147483647);
  EXPECT_EQ(p.staff[1].gender, 1);
  EXPECT_EQ(p.staff[0].shift_end_hour, 18);
  EXPECT_EQ(p.vehicles[0].move_type, 1);
  EXPECT_EQ(p.vehicles[0].staff, (std::vector<int>{0}));
  EXPECT_EQ(p.vehicles[0].staff_count, 1);
  EXPECT_FLOAT_EQ(p.opening_hours[0].close, 20.5f);
  EXPECT_EQ(p.desire_slots[0].script_name, "SLOT0");
  // The second slot has no script name but is still present, so an empty name does not mean a
  // missing slot.
  EXPECT_EQ(p.desire_slots[1].script_name, "");

  const auto& t = p.tables[0];
  // The record holds the number of chairs four times, and all four must agree.
  EXPECT_EQ(t.chair_count, 2u);
  EXPECT_EQ(t.chair_count_2, 2u);
  EXPECT_EQ(t.chair_count_3, 2u);
  EXPECT_EQ(t.chair_count_4, 2u);
  EXPECT_EQ(t.serve_point_count, 1);
  // The vector has two elements though only one serve point is counted, so serve_point_count is
  // what limits its use.
  ASSERT_EQ(t.serve_points.size(), 2u);
  EXPECT_FLOAT_EQ(t.serve_points[0].x, 0.25f);
  // A list begins with its own length: 2 is followed by walk points 0 and 1, and in the next list
  // 1 is followed by walk point 2.
  EXPECT_EQ(t.chair_walk_lists[0], (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(t.chair_walk_lists[1], (std::vector<int>{1, 2}));
  // The length of the last chair's list, its count included: {1, 2} has two elements.
  EXPECT_EQ(t.walk_list_stride, 2);
  EXPECT_EQ(t.chair_directions, (std::vector<int>{0, 3}));
  EXPECT_EQ(t.sat_down_anims, (std::vector<std::string>{"sat_a", "sat_b"}));
  EXPECT_EQ(t.waiter_call_anim, "call");
  EXPECT_EQ(t.table_offset.y, -1);
}

TEST_F(CatalogLoad, TableWithThreeChairsHasThreeInEveryChairCount) {
  WriteCatalog(pack_);
  pack_.EditJson(CatalogPath(kTables, 0), [](ordered_json& d) {
    // The new chair comes last and has no walk points, so its list is just the count 0 and the
    // stride drops from 2 to 1.
    d["chairs"].push_back({{"pos", {2.0, 2.0}}, {"dir", "nw"}, {"walk_points", ordered_json::array()}});
  });
  Loaded l = Load(pack_);
  ASSERT_TRUE(l.ok) << l.error;
  const auto& t = l.params->tables[0];
  // Four counts of three chairs each.
  EXPECT_EQ(t.chair_count + t.chair_count_2 + t.chair_count_3 + t.chair_count_4, 12u);
  EXPECT_EQ(t.chair_directions[2], 7);
  EXPECT_EQ(t.walk_list_stride, 1);  // the last chair: its count alone
}

TEST_F(CatalogLoad, VehicleMoveTypeBoundaryIsTwo) {
  CatalogFixture c;
  // The test reads vehicles[1], so the index has to list two vehicles.
  c.counts[kVehicles] = 2;
  WriteCatalog(pack_, c);
  Loaded l = Load(pack_);
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_EQ(l.params->vehicles[1].move_type, 2);
}

// Every failure names where it happened, and leaves the caller's record as it was.
TEST_F(CatalogLoad, FailuresLeaveTheRecordUnchanged) {
  struct Case {
    const char* name;
    std::function<void(const FixturePack&)> setup;
    std::function<std::string(const FixturePack&)> expected;  // the whole message
  };
  // Writes a catalog with one family's count changed. The slots fail in both directions, 27 being
  // over the capacity and 25 leaving one out, while other families may be shorter than their
  // capacity.
  auto with_counts = [](int kind, int count) {
    return [=](const FixturePack& p) {
      CatalogFixture c;
      c.counts[static_cast<std::size_t>(kind)] = count;
      WriteCatalog(p, c);
    };
  };
  // Writes the default catalog and then changes one document. The function is captured by value,
  // as the case table calls it long after this lambda has returned.
  auto edit = [](int kind, int index, std::function<void(ordered_json&)> f) {
    return [=](const FixturePack& p) {
      WriteCatalog(p);
      p.EditJson(CatalogPath(kind, index), f);
    };
  };
  const Case cases[] = {
      {"60 buildings", with_counts(kBuildings, 60),
       [](const FixturePack& p) { return IndexPath(p) + ": buildings: engine capacity exceeded"; }},
      {"27 desire slots", with_counts(kSlots, 27),
       [](const FixturePack& p) { return IndexPath(p) + ": desire_slots: engine capacity exceeded"; }},
      {"25 desire slots", with_counts(kSlots, 25),
       [](const FixturePack& p) {
         // The index itself is accepted here; the complaint comes with the path of the second
         // desire.
         return DocPath(p, kDesires, 1) + ": desire_slots: every guest desire slot must be listed";
       }},
      {"key differs", edit(kBeers, 1, [](ordered_json& d) { d["key"] = "beer_0"; }),
       [](const FixturePack& p) { return IndexPath(p) + ": " + DocPath(p, kBeers, 1) + ": key differs from index"; }},
      {"missing reference", edit(kCommodities, 1, [](ordered_json& d) { d["family"] = "nope"; }),
       [](const FixturePack& p) {
         return DocPath(p, kCommodities, 1) + ": missing commodity_families reference \"nope\"";
       }},
      {"reference compared exactly", edit(kVehicles, 0, [](ordered_json& d) { d["staff"] = {"staff_00"}; }),
       [](const FixturePack& p) { return DocPath(p, kVehicles, 0) + ": missing staff reference \"staff_00\""; }},
      {"brand of 64 bytes", edit(kBeers, 0, [](ordered_json& d) { d["brand"] = std::string(64, 'b'); }),
       [](const FixturePack& p) { return DocPath(p, kBeers, 0) + ": /brand: engine string capacity exceeded"; }},
      {"brand of 62 bytes and a two-byte character",
       edit(kBeers, 0, [](ordered_json& d) { d["brand"] = std::string(62, 'b') + "\xC3\xA9\xC3\xA9"; }),
       [](const FixturePack& p) { return DocPath(p, kBeers, 0) + ": /brand: engine string capacity exceeded"; }},
      {"text outside Windows-1252", edit(kFamilies, 0, [](ordered_json& d) { d["name"] = "\xE4\xB8\xAD"; }),
       [](const FixturePack& p) {
         return DocPath(p, kFamilies, 0) + ": /name: text is not representable in the engine code page";
       }},
      {"float beyond range", edit(kFines, 0, [](ordered_json& d) { d["cost"] = 1e39; }),
       [](const FixturePack& p) { return DocPath(p, kFines, 0) + ": number outside engine range: 1e+39"; }},
      {"int32 beyond range", edit(kStaff, 0, [](ordered_json& d) { d["wage"] = 2147483648LL; }),
       [](const FixturePack& p) { return DocPath(p, kStaff, 0) + ": number outside engine range: 2147483648"; }},
      {"int32 below range", edit(kScenery, 0, [](ordered_json& d) { d["cost"] = -2147483649LL; }),
       [](const FixturePack& p) { return DocPath(p, kScenery, 0) + ": number outside engine range: -2147483649"; }},
      {"serve points not a prefix", edit(kTables, 0, [](ordered_json& d) {
         // Moves the serve point from the first chair to the second. Chairs with serve points must
         // come before those without, since the record keeps only how many there are.
         d["chairs"][0].erase("serve_point");
         d["chairs"][1]["serve_point"] = {1.0, 1.0};
       }),
       [](const FixturePack& p) { return DocPath(p, kTables, 0) + ": chair serve points must form a prefix"; }},
      {"chair walk point past the walk points",
       edit(kTables, 0, [](ordered_json& d) { d["chairs"][0]["walk_points"] = {0, 99}; }),
       [](const FixturePack& p) {
         return DocPath(p, kTables, 0) + ": chair walk point 99 is past the table's walk points";
       }},
      {"missing index", [](const FixturePack& p) { p.Write("catalog/other.json", "{}"); },
       [](const FixturePack& p) { return IndexPath(p) + ": cannot open (No such file or directory)"; }},
      {"definition is not JSON", [](const FixturePack& p) {
         WriteCatalog(p);
         // The text {"format": with its trailing space is 11 characters long, so the parser meets
         // the end at column 12.
         p.Write(CatalogPath(kEvents, 1), "{\"format\": ");
       },
       [](const FixturePack& p) {
         return DocPath(p, kEvents, 1) + ": invalid JSON (line 1, column 12: unexpected end of text)";
       }},
      {"definition file missing", [](const FixturePack& p) {
         WriteCatalog(p);
         // The index still lists the scenery, so the load gets as far as opening the file.
         p.Remove(CatalogPath(kScenery, 1));
       },
       [](const FixturePack& p) { return DocPath(p, kScenery, 1) + ": cannot open (No such file or directory)"; }},
      {"wrong version", edit(kHours, 0, [](ordered_json& d) { d["version"] = 3; }),
       [](const FixturePack& p) { return DocPath(p, kHours, 0) + ": /version: expected 2, got 3"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    FixturePack pack(tmp.path());
    WriteCatalog(pack);
    // A good load comes first, so that the record has contents a failed load could damage.
    Loaded before = Load(pack);
    ASSERT_TRUE(before.ok) << before.error;
    // Clears the good catalog so that the case's own files are all there is; otherwise "missing
    // index" would still find the first index.
    std::filesystem::remove_all(pack.dir() / "catalog");
    c.setup(pack);

    // Text left from before must be replaced: the comparison below is with the whole message, so
    // an appended one would fail too.
    std::string error = "stale";
    // Loads into the record that is already filled, not into a new one.
    ASSERT_FALSE(vux::catalog::LoadPack(pack.dir(), *before.params, error));
    EXPECT_EQ(error, c.expected(pack));
    // The record still holds the first load.
    const WorldParams& p = *before.params;
    EXPECT_EQ(p.building_count, 2u);
    ASSERT_EQ(p.buildings.size(), 2u);
    EXPECT_EQ(p.buildings[1].name, "Building 1");
    EXPECT_EQ(p.desire_slots.size(), 26u);
    EXPECT_EQ(p.beer_count, 2u);
    EXPECT_EQ(std::string(p.beers[0].brand.data()), "Brand 0");
  }
}

// The loader looks the member up through the JSON library, whose own message follows the document
// path. Only the part with the member's name is compared.
TEST_F(CatalogLoad, MissingLoaderMemberGivesTheLibrarysMessage) {
  WriteCatalog(pack_);
  pack_.EditJson(CatalogPath(kBeers, 0), [](ordered_json& d) { d.erase("strength_cost"); });
  Loaded l = Load(pack_);
  ASSERT_FALSE(l.ok);
  EXPECT_EQ(l.error.rfind(DocPath(pack_, kBeers, 0) + ": ", 0), 0u) << l.error;
  EXPECT_NE(l.error.find("key 'strength_cost' not found"), std::string::npos) << l.error;
}

TEST_F(CatalogLoad, ModLayerDocumentWins) {
  WriteCatalog(pack_);
  ordered_json beer = CatalogDocument(CatalogFixture{}, kBeers, 1);
  beer["brand"] = "Modded";
  // The pack's own beer_1 stays in place with "Brand 1", so the value below can only come from the
  // mod layer.
  pack_.WriteMod(CatalogPath(kBeers, 1), beer.dump());
  Loaded l = Load(pack_);
  ASSERT_TRUE(l.ok) << l.error;
  EXPECT_EQ(std::string(l.params->beers[1].brand.data()), "Modded");
}

// A pack loaded again after a change to any file the catalog is made from
// gives the changed record, and a load after none gives the same one, whole,
// whatever the caller did to the record it was given before.
TEST_F(CatalogLoad, LoadingAgainFollowsEveryChangeOfItsFiles) {
  struct Case {
    const char* name;
    std::function<void(const FixturePack&)> change;
    std::string brand_1;  // beers[1].brand after the change
    std::uint32_t buildings;
  };
  // "Brand 9" is as long as "Brand 1", so the file's size does not give the change away and only
  // its contents differ.
  const Case cases[] = {
      {"nothing", [](const FixturePack&) {}, "Brand 1", 2},
      {"a value of the same length",
       [](const FixturePack& p) { p.EditJson(CatalogPath(kBeers, 1), [](ordered_json& d) { d["brand"] = "Brand 9"; }); },
       "Brand 9", 2},
      {"a mod layer copy comes",
       [](const FixturePack& p) {
         ordered_json beer = CatalogDocument(CatalogFixture{}, kBeers, 1);
         beer["brand"] = "Modded";
         p.WriteMod(CatalogPath(kBeers, 1), beer.dump());
       },
       "Modded", 2},
      {"the index lists one more",
       [](const FixturePack& p) {
         // Rewrites the whole catalog with three buildings, which changes the index and adds a
         // document.
         CatalogFixture c;
         c.counts[kBuildings] = 3;
         WriteCatalog(p, c);
       },
       "Brand 1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    FixturePack pack(tmp.path());
    WriteCatalog(pack);
    Loaded first = Load(pack);
    ASSERT_TRUE(first.ok) << first.error;
    // Spoils the first record on purpose. If a later load shared data with what it had handed out,
    // the X or the emptied list would show up in it.
    first.params->beers[1].brand[0] = 'X';
    first.params->buildings.clear();
    c.change(pack);
    Loaded again = Load(pack);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(std::string(again.params->beers[1].brand.data()), c.brand_1);
    EXPECT_EQ(again.params->building_count, c.buildings);
    // Asserted because the next line reads the second building.
    ASSERT_EQ(again.params->buildings.size(), c.buildings);
    EXPECT_EQ(again.params->buildings[1].name, "Building 1");
    EXPECT_EQ(again.params->desire_slots.size(), 26u);
  }
  // A mod layer copy that goes is no longer read.
  TempDir tmp;
  FixturePack pack(tmp.path());
  WriteCatalog(pack);
  ordered_json beer = CatalogDocument(CatalogFixture{}, kBeers, 1);
  beer["brand"] = "Modded";
  pack.WriteMod(CatalogPath(kBeers, 1), beer.dump());
  // The mod copy has to be loaded once before it is removed; otherwise a result kept from that
  // load could not be noticed.
  ASSERT_EQ(std::string(Load(pack).params->beers[1].brand.data()), "Modded");
  std::filesystem::remove(pack.ModLayer() / CatalogPath(kBeers, 1));
  EXPECT_EQ(std::string(Load(pack).params->beers[1].brand.data()), "Brand 1");
}

TEST(CatalogReaders, NumbersAndTexts) {
  using nlohmann::json;
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value has no
  // plain int literal.
  EXPECT_EQ(vux::catalog::ReadInt32(json(-2147483648LL)), -2147483647 - 1);
  EXPECT_EQ(vux::catalog::ReadInt32(json(-7.9)), -7);  // cut toward zero
  EXPECT_EQ(vux::catalog::ReadInt16(json(32767)), 32767);
  // One below the 16-bit minimum of -32768: the reader throws and does not wrap around.
  EXPECT_THROW(vux::catalog::ReadInt16(json(-32769)), vux::catalog::ReadError);
  EXPECT_THROW(vux::catalog::ReadInt32(json(3e9)), vux::catalog::ReadError);
  EXPECT_EQ(vux::catalog::ReadUint32(json(4294967295u)), 4294967295u);
  // Fractions are dropped, not rounded: 7.9 becomes 7.
  EXPECT_EQ(vux::catalog::ReadUint32(json(7.9)), 7u);
  // A plain cast would turn -1 into 4294967295, and the 4294967296 below into 0; both must be
  // refused.
  EXPECT_THROW(vux::catalog::ReadUint32(json(-1)), vux::catalog::ReadError);
  EXPECT_THROW(vux::catalog::ReadUint32(json(4294967296u)), vux::catalog::ReadError);
  EXPECT_FLOAT_EQ(vux::catalog::ReadFloat(json(-3.4e38)), -3.4e38f);
  // A number inside a string is not converted. The error is the library's type_error, not the
  // catalog's own ReadError.
  EXPECT_THROW(vux::catalog::ReadFloat(json("1")), json::type_error);
  EXPECT_EQ(vux::catalog::ReadTerrainSet(json::array()), 0);
  // 13 is 8 + 4 + 1, three bits for three names; the empty list above gives 0.
  EXPECT_EQ(vux::catalog::ReadTerrainSet(json{"land", "shallow_water", "deep_sea"}), 13);
  try {
    vux::catalog::ReadTerrainSet(json{"lava"});
    FAIL();
  } catch (const vux::catalog::ReadError& e) {
    EXPECT_STREQ(e.what(), "unrecognized enum value \"lava\"");
  }
  const json doc = json::parse(R"({"a": {"b": "\u20ac"}})");
  EXPECT_EQ(vux::catalog::ReadText(doc, "/a/b"), "\x80");  // the euro sign's Windows-1252 byte
  // A missing member reads as empty text, and so does a path whose parent is missing; neither
  // throws.
  EXPECT_EQ(vux::catalog::ReadText(doc, "/a/c"), "");
  EXPECT_EQ(vux::catalog::ReadText(doc, "/x/y"), "");
}

}  // namespace
