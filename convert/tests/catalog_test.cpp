/*
 * Checks the conversion of an installation's building list and executable footprints into a pack
 * of JSON documents, one per entry plus an index. The full path runs from a fixture install in
 * memory through ConvertCatalog into a memory sink, then to disk, where the game's own loader must
 * accept it. Other tests enter halfway: CatalogDocuments is called for the documents alone,
 * WriteCatalog for schema validation and writing. The failure tests start from good fixture data,
 * break one thing and compare the error text and usually the written count. Expected values depend
 * on the fixture's list order, so reordering the fixture breaks many of them.
 */
#include "convert/catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/catalog.h"
#include "content/embedded_schemas.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/building_list.h"
#include "convert/byte_source.h"
#include "convert/footprints.h"
#include "convert/pack_sink.h"
#include "convert/pe_file.h"
#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_exe.h"
#include "testsupport/temp_dir.h"

namespace {

using namespace vux::convert;
using namespace vux::testsupport;
using nlohmann::ordered_json;

// Parses the fixture's plain text without going through an install. ASSERT_ macros need a void
// function, so a parse error is recorded with ADD_FAILURE and the list is returned as it stands.
BuildingList FixtureList() {
  BuildingList list;
  std::string error;
  if (!ParseBuildingList(BuildingListFixtureText(), list, error)) ADD_FAILURE() << error;
  return list;
}

// Finds the grids in the fixture executable, using the list's building keys to recognize them. The
// list must therefore still hold its original keys when this is called.
std::vector<ExeFootprint> FixtureFootprints(const BuildingList& list) {
  std::string error;
  std::optional<PeFile> pe = PeFile::Parse(FixtureExecutable(), error);
  std::set<std::string> keys;
  for (const BuildingRecord& b : list.buildings) keys.insert(b.key);
  std::vector<ExeFootprint> out;
  // The order matters: `!pe` short-circuits, so a failed parse is reported instead of being
  // dereferenced.
  if (!pe || !FindFootprints(*pe, keys, out, error)) ADD_FAILURE() << error;
  return out;
}

// Puts the install's files in a memory source under their own paths, so a test can edit the
// install first and convert it without touching the disk.
MemorySource SourceOf(const FixtureInstall& install) {
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

// The index, the 26 desire slots, then the twelve lists from commodity families (3) to buildings
// (49), in the order of the counts array in the first test. The lists add up to 72, the whole to
// 99.
constexpr int kFixtureFiles = 1 + 26 + 3 + 3 + 2 + 2 + 2 + 2 + 2 + 1 + 2 + 2 + 2 + 49;

TEST(Catalog, ConvertedFixtureLoadsInTheGame) {
  // These two checks tie the sum above to kFixtureListCounts. An entry added to the fixture must
  // be added in both places, or the test stops here and not at some less obvious count.
  static_assert(kFixtureFiles == 1 + 26 + 72);
  ASSERT_EQ(std::accumulate(std::begin(kFixtureListCounts), std::end(kFixtureListCounts), 0), 72);
  const MemorySource source = SourceOf(DefaultFixtureInstall());
  MemorySink sink;
  // Starts at a value no conversion can report, so a count that was not set shows up.
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertCatalog(source, sink, EmbeddedSchemas(), count, error)) << error;
  EXPECT_EQ(count, kFixtureFiles);
  ASSERT_EQ(sink.Files().size(), static_cast<std::size_t>(kFixtureFiles));

  TempDir tmp;
  FixturePack pack(tmp.path());
  for (const std::string& path : sink.Files()) {
    const std::vector<std::uint8_t> bytes = *sink.Read(path);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_EQ(text.back(), '\n') << path;
    const ordered_json document = ordered_json::parse(text);
    std::string message;
    // The document names its own schema through "format". `at` throws if that member is absent,
    // which fails the test as well.
    EXPECT_TRUE(vux::formats::ValidateDocument(EmbeddedSchemas(), document.at("format"), document, message))
        << path << ": " << message;
    // The loader reads a pack directory, so the exact text from the sink is put on disk under its
    // pack path.
    WriteFile(pack / path, text);
  }
  auto params = std::make_unique<vux::tables::WorldParams>();
  ASSERT_TRUE(vux::catalog::LoadPack(pack.dir(), *params, error)) << error;
  // Compared by position with kFixtureListCounts, so both must keep the same order of kinds.
  const std::uint32_t counts[12] = {params->commodity_family_count, params->commodity_count,
                                    params->opening_hours_count,    params->desire_count,
                                    params->staff_count,            params->event_count,
                                    params->beer_count,             params->fine_count,
                                    params->vehicle_count,          params->table_count,
                                    params->scenery_count,          params->building_count};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(counts[i], static_cast<std::uint32_t>(kFixtureListCounts[i])) << i;
  EXPECT_EQ(params->desire_slots.size(), 26u);
  const vux::tables::BuildingDef& hotel = params->buildings[0];
  ASSERT_NE(hotel.footprint, nullptr);
  // Indexed by layer, row and column. The hotel's footprint is 1 x 1 with a margin around it, so
  // [1][1] is its one inner cell and [0][0] a margin corner. The 0x11 in layer 3 is the 17 that
  // the next test finds in the middle of the "body" layer.
  EXPECT_EQ(hotel.footprint->cells[0][1][1], 1u);
  EXPECT_EQ(hotel.footprint->cells[0][0][0], 0x200u);
  EXPECT_EQ(hotel.footprint->cells[1][1][1], 0x00040801u);
  EXPECT_EQ(hotel.footprint->cells[3][1][1], 0x11u);
  EXPECT_EQ(hotel.behavior, 1);
  // The hotel lists show, show and disco: a repeated event counts twice.
  EXPECT_EQ(hotel.event_count, 3);
  EXPECT_EQ(params->buildings[48].footprint, nullptr);  // SHOWER has none
  // Back in one byte per accented letter, although the JSON document holds the name as UTF-8.
  EXPECT_EQ(params->commodities[2].name, "Caf\xE9 cr\xE8me");
}

// Finds a document by its pack path. The result refers into `files`, which must outlive it and not
// grow meanwhile.
const ordered_json& Document(const std::vector<CatalogFile>& files, const std::string& path) {
  for (const CatalogFile& f : files) {
    if (f.path == path) return f.document;
  }
  // Static because it is returned by reference. A missing path yields this null value after the
  // failure is recorded, and reading a named member of it then throws and ends the test.
  static const ordered_json kNone;
  ADD_FAILURE() << "no " << path;
  return kNone;
}

TEST(Catalog, DocumentsFollowTheList) {
  const BuildingList list = FixtureList();
  std::vector<CatalogFile> files;
  std::string error;
  // Builds the documents in memory, with no schema check and no sink, so the checks below see
  // exactly what was derived from the list.
  ASSERT_TRUE(CatalogDocuments(list, FixtureFootprints(list), files, error)) << error;
  ASSERT_EQ(files.size(), static_cast<std::size_t>(kFixtureFiles));
  EXPECT_EQ(files[0].path, "catalog/index.json");
  const ordered_json& index = files[0].document;
  EXPECT_EQ(index["buildings"][0], "hotel");
  EXPECT_EQ(index["buildings"][48], "shower");  // list order, not sorted
  EXPECT_EQ(index["commodities"], ordered_json({"chips", "cola", "coffee"}));
  EXPECT_EQ(files[1].path, "catalog/commodity_families/food.json");
  EXPECT_EQ(files.back().path, "catalog/buildings/shower.json");

  // Comparing the dumped text also fixes the order of the members and shows that no others are
  // present.
  EXPECT_EQ(Document(files, "catalog/commodities/coffee.json").dump(),
            R"({"format":"vux.commodity","version":2,"key":"coffee","name":"Café crème","family":"drink"})");
  EXPECT_EQ(Document(files, "catalog/desire_slots/accommodation.json").dump(),
            R"({"format":"vux.desire_slot","version":2,"key":"accommodation"})");
  EXPECT_EQ(Document(files, "catalog/desire_slots/intimacy.json")["script_name"], "HardSex");
  // Duplicates stay: a desire may name the same family twice.
  EXPECT_EQ(Document(files, "catalog/desires/thirst.json")["families"], ordered_json({"drink", "drink"}));
  // Compared as text, because a float widened to double without care would print as
  // 0.10000000149011612.
  EXPECT_EQ(Document(files, "catalog/scenery/palm.json")["rating"].dump(), "0.1");
  EXPECT_EQ(Document(files, "catalog/scenery/palm.json")["build_on"], ordered_json({"land", "beach"}));
  EXPECT_EQ(Document(files, "catalog/beers/lager.json")["effect"], "vandalise");
  // An option that does not apply is left out, not written as null or false. The same holds below
  // for the bus's staff and the stool's waiter.
  EXPECT_FALSE(Document(files, "catalog/beers/lager.json").contains("cocktail"));
  EXPECT_EQ(Document(files, "catalog/staff/cook.json")["sprite"], "cook_sprite");
  EXPECT_EQ(Document(files, "catalog/staff/waitress.json")["gender"], "f");
  const ordered_json& boat = Document(files, "catalog/vehicles/boat.json");
  EXPECT_EQ(boat["staff"], ordered_json({"cook", "waitress"}));
  // Whole coordinates keep their ".0", so they remain floating-point numbers in the JSON.
  EXPECT_EQ(boat["creation_point"].dump(), "[10.0,-2.25]");
  EXPECT_EQ(Document(files, "catalog/vehicles/bus.json")["move_type"], "boundary");
  EXPECT_FALSE(Document(files, "catalog/vehicles/bus.json").contains("staff"));
  const ordered_json& picnic = Document(files, "catalog/tables/picnic.json");
  // The second chair has no "serve_point", so that member is optional for each chair and not for
  // the table as a whole.
  EXPECT_EQ(picnic["chairs"].dump(),
            R"([{"pos":[0.0,0.5],"dir":"e","walk_points":[0],"serve_point":[1.0,2.0]},)"
            R"({"pos":[2.0,0.5],"dir":"nw","walk_points":[0,1]}])");
  EXPECT_EQ(picnic["waiter"].dump(),
            R"({"sprite":"waiter","walk_anim":"walk","serve_anim":"serve","call_anim":"call","wait_anim":"wait"})");
  EXPECT_FALSE(Document(files, "catalog/tables/stool.json").contains("waiter"));

  const ordered_json& hotel = Document(files, "catalog/buildings/hotel.json");
  std::vector<std::string> members;
  for (const auto& [name, value] : hotel.items()) members.push_back(name);
  // Fixes the full set of members and their order, which ordered_json keeps as inserted.
  EXPECT_EQ(members, (std::vector<std::string>{"format", "version", "key", "name", "category", "behavior", "sprite",
                                               "icon", "menu", "requires", "cost", "construction", "size",
                                               "build_on", "baseplates", "points", "operation", "commodities",
                                               "failure", "vehicles", "vehicle_places", "tables", "events", "anims",
                                               "staff_files", "footprint"}));
  EXPECT_EQ(hotel["construction"]["anim"], "hotelbuild");
  EXPECT_EQ(hotel["events"], ordered_json({"show", "show", "disco"}));
  EXPECT_EQ(hotel["staff_files"].dump(), R"({"female":"hotel_f.txt","male":"hotel_m.txt"})");
  // The coordinate wraps to 16 bits: 70000 does not fit, and 70000 - 65536 leaves 4464.
  EXPECT_EQ(hotel["points"]["entrance"], ordered_json({0, 70000 - 65536}));
  EXPECT_EQ(hotel["operation"]["staff"].dump(), R"({"types":["cook","waitress"],"max":4})");
  const ordered_json& layers = hotel["footprint"]["layers"];
  EXPECT_EQ(layers["placement"].size(), 3u);  // a 1 x 1 footprint and its margin
  EXPECT_EQ(layers["placement"][1].dump(), R"([{"margin":1},{"terrain":1},{"margin":1}])");
  EXPECT_EQ(layers["body"][1].dump(), "[0,17,0]");

  // A 3 x 2 footprint has layers of 4 rows of 5 cells.
  const ordered_json& club = Document(files, "catalog/buildings/club1.json");
  EXPECT_EQ(club["size"], ordered_json({2, 2}));
  const ordered_json& beachhut = Document(files, "catalog/buildings/accomblk.json");
  // A margin cell on either side, as for the hotel: 1 + 2 = 3 rows, and 2 + 2 = 4 cells in a row.
  EXPECT_EQ(beachhut["footprint"]["layers"]["depth"].size(), 3u);
  EXPECT_EQ(beachhut["footprint"]["layers"]["depth"][0].size(), 4u);

  // Different buildings can share a behavior, as bar1 and poolbar do, and a building without one
  // gets an explicit "none".
  struct Behavior {
    const char* path;
    const char* behavior;
  } behaviors[] = {{"bar1", "bar"},          {"poolbar", "bar"},   {"jetty_2", "jetty"},  {"kiosk3", "none"},
                   {"security_post", "security_post"}, {"club2", "dj_club_offset"}, {"shower", "none"}};
  for (const Behavior& b : behaviors) {
    EXPECT_EQ(Document(files, std::string("catalog/buildings/") + b.path + ".json")["behavior"], b.behavior) << b.path;
  }
  // The shower is the sparse case: footprint and commodities are absent, yet the staff types are
  // still written, as an empty array.
  const ordered_json& shower = Document(files, "catalog/buildings/shower.json");
  EXPECT_FALSE(shower.contains("footprint"));
  EXPECT_FALSE(shower.contains("commodities"));
  EXPECT_EQ(shower["operation"]["staff"]["types"], ordered_json::array());
  EXPECT_EQ(shower["construction"].size(), 3u);
}

// Each case makes one edit to good data, and CatalogDocuments must refuse it with exactly the
// given message. The message names the list or the entry at fault, so the expected keys depend on
// the positions edited.
TEST(Catalog, RefusedLists) {
  struct Case {
    const char* name;
    std::function<void(BuildingList&, std::vector<ExeFootprint>&)> edit;
    std::string error;
  };
  // Keys of one kind may not differ only in case, while a footprint must match its building's key
  // exactly, case included. In the last case grids are 25 x 25, so index 625 + 25 + 3 is layer 1,
  // row 1, column 3. The hotel is 1 wide and uses columns 0 to 2, which makes column 3 the first
  // one outside.
  const std::vector<Case> cases = {
      {"keys differing in case", [](auto& l, auto&) { l.families[0].key = "Bar"; l.families[1].key = "BAR"; },
       "catalog: commodity_families keys differ only in case: BAR"},
      {"a hyphen in a key", [](auto& l, auto&) { l.buildings[48].key = "Ice-Stall"; },
       "catalog: buildings key is not a content key: \"Ice-Stall\""},
      {"an empty key", [](auto& l, auto&) { l.fines[0].key.clear(); }, "catalog: fines key is empty"},
      {"no staff sprite", [](auto& l, auto&) { l.staff[0].sprite.clear(); }, "catalog: COOK sprite is empty"},
      {"no vehicle sprite", [](auto& l, auto&) { l.vehicles[1].sprite.clear(); }, "catalog: BUS sprite is empty"},
      {"no chair sprite", [](auto& l, auto&) { l.tables[1].chair_sprite.clear(); },
       "catalog: STOOL chair_sprite is empty"},
      {"an empty sat-down animation", [](auto& l, auto&) { l.tables[0].sat_down_anims[1].clear(); },
       "catalog: PICNIC sat_down_anims is empty"},
      {"a bad key member", [](auto& l, auto&) { l.buildings[3].sprite = "Main Pool"; },
       "catalog: MAINPOOL sprite is not a content key: \"Main Pool\""},
      {"a bad waiter animation", [](auto& l, auto&) { l.tables[0].wait_waiter_anim = "wait!"; },
       "catalog: PICNIC wait_anim is not a content key: \"wait!\""},
      {"an empty animation sprite", [](auto& l, auto&) { l.buildings[0].anims[0].sprite.clear(); },
       "catalog: HOTEL anims sprite is empty"},
      {"no move type", [](auto& l, auto&) { l.vehicles[1].move_type = kMoveNotGiven; },
       "catalog: vehicle without MOVETYPE: BUS"},
      {"an infinite float", [](auto& l, auto&) { l.beers[0].price = std::numeric_limits<float>::infinity(); },
       "catalog: LAGER holds a number that is not finite"},
      {"a footprint of no building", [](auto&, auto& f) { f[5].key = "NOPE"; },
       "catalog: footprint of an unrecognized building: NOPE"},
      {"a footprint matched by case only", [](auto&, auto& f) { f[0].key = "Hotel"; },
       "catalog: footprint of an unrecognized building: Hotel"},
      {"two footprints of one building", [](auto&, auto& f) { f.push_back(f[7]); },
       "catalog: second footprint of CLEANERSHACK"},
      {"no opening hours", [](auto& l, auto&) { l.opening_hours.clear(); },
       "catalog: no opening hours or commodity family for HOTEL"},
      {"a footprint wider than the building", [](auto& l, auto&) { l.buildings[2].width = 4; },
       "catalog: footprint size differs from the building: BEACHHUT"},
      {"a footprint of too few cells", [](auto&, auto& f) { f[2].cells.pop_back(); },
       "catalog: footprint size differs from the building: BEACHHUT"},
      {"a cell in column width+2", [](auto&, auto& f) { f[0].cells[625 + 25 + 3] = 1; },
       "catalog: footprint cell outside the area the engine reads: HOTEL"},
  };
  for (const Case& c : cases) {
    // Rebuilt for every case, since the edit changes both in place. The footprints are found
    // before the edit, so a changed key reaches CatalogDocuments and does not upset the search.
    BuildingList list = FixtureList();
    std::vector<ExeFootprint> footprints = FixtureFootprints(list);
    c.edit(list, footprints);
    std::vector<CatalogFile> files;
    std::string error;
    EXPECT_FALSE(CatalogDocuments(list, footprints, files, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// Keys need to be unique only within their kind, so a family and a scenery item may both be BAR.
// Opening hours are missed only when a building needs them, so a list with neither passes.
TEST(Catalog, TheSameKeyInTwoKindsAndNoBuildingsNeedNoHours) {
  BuildingList list;
  list.families.push_back({"BAR", "Bar"});
  list.scenery.push_back({});
  list.scenery[0].key = "BAR";
  std::vector<CatalogFile> files;
  std::string error;
  EXPECT_TRUE(CatalogDocuments(list, {}, files, error)) << error;
}

TEST(Catalog, AnEmptyListWritesTheIndexAndTheDesireSlots) {
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(WriteCatalog(BuildingList{}, {}, sink, EmbeddedSchemas(), count, error)) << error;
  // The index and the 26 desire slots, which do not come from the building list.
  EXPECT_EQ(count, 27);
  const std::vector<std::uint8_t> bytes = *sink.Read("catalog/index.json");
  const ordered_json index = ordered_json::parse(bytes);
  EXPECT_EQ(index["desire_slots"].size(), 26u);
  // An empty kind is still listed in the index, as an empty array.
  EXPECT_EQ(index["buildings"], ordered_json::array());
  // The first 14 bytes show that the file is indented by two spaces and begins with "format".
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 14), "{\n  \"format\": ");
}

// A sink that refuses every write after the first `accept`.
class FullSink : public MemorySink {
 public:
  explicit FullSink(int accept) : accept_(accept) {}
  bool Write(std::string_view path, std::span<const std::uint8_t> bytes, std::string& error) override {
    // With accept 5 the test sees 5, 4, 3, 2, 1 and lets those writes through; the sixth sees 0
    // and fails. The counter keeps falling, so later writes fail too.
    if (accept_-- <= 0) {
      error = "disk full: " + std::string(path);
      return false;
    }
    // Accepted files really are stored, so Files() shows what was written before the failure.
    return MemorySink::Write(path, bytes, error);
  }

 private:
  int accept_;
};

TEST(Catalog, WriteFailures) {
  BuildingList list = FixtureList();
  const std::vector<ExeFootprint> footprints = FixtureFootprints(list);
  std::string error;
  int count = -1;
  {
    // An invalid document stops the run before anything is written.
    BuildingList broken = list;
    // An empty name still yields a document, and it is the schema that rejects it. The index and
    // the families come before chips, so an empty sink proves that validation is finished before
    // the first write.
    broken.commodities[0].name.clear();
    MemorySink sink;
    EXPECT_FALSE(WriteCatalog(broken, footprints, sink, EmbeddedSchemas(), count, error));
    // Only the start is compared, as the rest is the schema validator's own wording.
    EXPECT_TRUE(error.starts_with("catalog/commodities/chips.json: vux.commodity schema:")) << error;
    EXPECT_TRUE(sink.Files().empty());
    EXPECT_EQ(count, 0);
  }
  {
    FullSink sink(5);
    EXPECT_FALSE(WriteCatalog(list, footprints, sink, EmbeddedSchemas(), count, error));
    EXPECT_EQ(error, "disk full: catalog/commodities/cola.json");  // after the index, 3 families, chips
    // The count is set on failure too and gives the files written so far. Those files stay in the
    // sink; nothing is rolled back.
    EXPECT_EQ(count, 5);
    EXPECT_EQ(sink.Files().size(), 5u);
  }
}

// Holds the executable like any other file but fails when its bytes are read, which separates
// "cannot read" from "not found".
class UnreadableSource : public MemorySource {
 public:
  bool Read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    return path != "MIRTAVALE.EXE" && MemorySource::Read(path, offset, out);
  }
};

// Breaks the install itself, so the errors come from finding, reading and parsing the two input
// files, before any document exists.
TEST(Catalog, ConversionFailures) {
  struct Case {
    const char* name;
    std::function<void(FixtureInstall&)> edit;
    std::string error;
  };
  // The case without footprints is a well-formed executable with one byte of code, so it parses
  // and only the search for grids fails. The expected 48 grids fit the 49 buildings, of which the
  // shower has none.
  const std::vector<Case> cases = {
      {"no building list", [](auto& i) { i.files.erase("Data/Script/BuildingList.mvx"); },
       "Data/Script/BuildingList.mvx not found in "},
      {"a broken building list", [](auto& i) { i.Set("Data/Script/BuildingList.mvx", ComplementText("\"")); },
       "BuildingList.mvx: odd number of quotes"},
      {"no executable", [](auto& i) { i.files.erase("Mirtavale.exe"); }, "Mirtavale.exe not found in "},
      {"not an executable", [](auto& i) { i.Set("Mirtavale.exe", "MZ"); }, "Mirtavale.exe: not an MZ executable"},
      {"no footprints", [](auto& i) { i.Set("Mirtavale.exe", BuildPeFixture({{".text", 0x1000, {0xC3}, 0}})); },
       "Mirtavale.exe: found a run of 0 footprint grids, expected 48"},
      // The walk back passes the unknown key's call and reaches the previous building's.
      {"a building the executable names is missing",
       [](auto& i) {
         std::string text = BuildingListFixtureText();
         // The replacement has the same length and does not contain the search text, so each pass
         // removes one match and the loop ends.
         for (std::size_t at; (at = text.find("KIOSK3")) != std::string::npos;) text.replace(at, 6, "KIOSKX");
         // The list lies encoded in the install, so the edited plain text must be encoded again
         // before it is put back.
         i.Set("Data/Script/BuildingList.mvx", ComplementText(text));
       },
       "Mirtavale.exe: KIOSK2: building key assigned twice"},
  };
  for (const Case& c : cases) {
    FixtureInstall install = DefaultFixtureInstall();
    c.edit(install);
    const MemorySource source = SourceOf(install);
    MemorySink sink;
    int count = -1;
    std::string error;
    EXPECT_FALSE(ConvertCatalog(source, sink, EmbeddedSchemas(), count, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(count, -1) << c.name;  // untouched before the writing starts
  }
  FixtureInstall install = DefaultFixtureInstall();
  // The file is stored under an upper-case name. It must still be found, and the error must give
  // the name as the source spells it, not as the converter asks for it.
  install.files["MIRTAVALE.EXE"] = install.files["Mirtavale.exe"];
  install.files.erase("Mirtavale.exe");
  UnreadableSource unreadable;
  for (const auto& [path, bytes] : install.files) unreadable.Add(path, bytes);
  MemorySink sink;
  int count = -1;
  std::string error;
  EXPECT_FALSE(ConvertCatalog(unreadable, sink, EmbeddedSchemas(), count, error));
  EXPECT_EQ(error, "cannot read MIRTAVALE.EXE");
}

}  // namespace
