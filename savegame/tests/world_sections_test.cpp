/*
 * Checks the world, map, player and view sections of a save: what the writers put into JSON, what
 * the readers restore from it, and the error text either side gives. Round trips write a filled
 * state, read it into a second object and, for world, player and view, write that again to compare
 * the two documents. Refusals start from a good section and spoil one member, or set a bad value
 * in memory before writing. Buildings pass through the shared catalog, which turns their indexes
 * into ids and back.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "render/map_view.h"
#include "save_test_support.h"
#include "savegame/world_save.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::save_test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

class WorldSection : public ::testing::Test {
 protected:
  std::unique_ptr<world::World> world = std::make_unique<world::World>();
  std::string error;

  // Returns what was written even when the writer fails, so a test can look at the partial
  // section. Success has to be read from `error`, which a good write leaves empty.
  ordered_json Write(std::uint32_t script_state = 3) {
    ordered_json out;
    world_save::WriteWorldJson(*world, script_state, WriteContext(), out, error);
    return out;
  }
  // Overwrites `error` too: after a good read it is empty, even if the write before it had failed.
  bool Read(const json& section, world::World& into, std::uint32_t& state) {
    return world_save::ReadWorldJson(section, ReadContext(), into, state, error);
  }
};

TEST_F(WorldSection, WritesReadsAndWritesTheSame) {
  std::strcpy(world->map_id, "isle_a");
  world->game_time = 1234.5f;
  // A NaN with a marked bit. JSON has no number for it, so it travels as "f32:" text, and as a NaN
  // is unequal to itself it is compared by bits further down.
  world->day_time = std::bit_cast<float>(0x7FC00001u);
  world->speed_level = 2;
  world->available_building_count = 2;
  // Catalog positions, counted from 0: bar, stage, hirehut, shop. 2 and 0 are therefore written as
  // "hirehut" and "bar".
  world->available_buildings[0] = 2;
  world->available_buildings[1] = 0;
  world->script_variables[31] = -9;
  world->objective_status[0] = -1;
  world->profit_history[127] = 0.1f;
  world->today_unhappy_departures = {3, 4};
  world->paused = 1;
  const ordered_json out = Write(7);
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(out["available_buildings"].dump(), R"(["hirehut","bar"])");
  // The status goes out as 32 unsigned bits, so -1 becomes 4294967295, and the reader must turn it
  // back into -1.
  EXPECT_EQ(out["objective_status"][0], 4294967295u);
  EXPECT_EQ(out["day_time"], "f32:7fc00001");
  EXPECT_EQ(out["script_state"], 7);
  // These members have no key in the section. The building count comes back as the length of the
  // list, and the boat members are zeroed by the read.
  for (const char* kept : {"boat_list", "boat_count", "available_building_count"}) {
    EXPECT_FALSE(out.contains(kept)) << kept;
    EXPECT_EQ(world_save::WorldJsonKey(kept), nullptr);
  }
  EXPECT_STREQ(world_save::WorldJsonKey("game_time"), "game_time");
  auto back = std::make_unique<world::World>();
  // Filled in first, so the zeros expected after the read prove that it clears what the section
  // does not carry.
  back->boat_count = 3;
  back->boat_list[4] = 9;
  std::uint32_t state = 0;
  ASSERT_TRUE(Read(json(out), *back, state)) << error;
  EXPECT_EQ(state, 7u);
  EXPECT_EQ(back->objective_status[0], -1);
  EXPECT_EQ(back->available_building_count, 2);
  EXPECT_EQ(back->available_buildings[0], 2);
  EXPECT_EQ(back->boat_count, 0);
  EXPECT_EQ(back->boat_list[4], 0);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(back->day_time), 0x7FC00001u);
  ordered_json again;
  ASSERT_TRUE(world_save::WriteWorldJson(*back, state, WriteContext(), again, error)) << error;
  // Comparing the documents works despite the NaN, because it is held there as text.
  EXPECT_EQ(again, out);
}

TEST_F(WorldSection, AvailableBuildings) {
  world->available_building_count = 0;
  ordered_json out = Write();
  EXPECT_EQ(out["available_buildings"], ordered_json::array());
  auto back = std::make_unique<world::World>();
  // Leftovers in the whole array: reading an empty list must clear the entries and not merely set
  // the count to 0.
  back->available_buildings.fill(5);
  std::uint32_t state = 0;
  ASSERT_TRUE(Read(json(out), *back, state)) << error;
  EXPECT_EQ(back->available_building_count, 0);
  for (const std::int32_t entry : back->available_buildings) EXPECT_EQ(entry, 0);

  // One more than the array holds. The list is then left out altogether, and not cut to 128.
  world->available_building_count = 129;
  out = Write();
  EXPECT_EQ(error, "World.available_building_count: 129 of 128");
  EXPECT_FALSE(out.contains("available_buildings"));
  world->available_building_count = 2;
  // The catalog has four buildings, so index 9 has no id to write.
  world->available_buildings[0] = 9;
  Write();
  EXPECT_EQ(error, "World.available_buildings[0]: no catalog building 9");
  // Index 1 is "stage". Both entries are valid by themselves, and it is the repeat that is
  // refused.
  world->available_buildings[0] = 1;
  world->available_buildings[1] = 1;
  Write();
  EXPECT_EQ(error, "World.available_buildings: building stage listed twice");

  struct Case {
    const char* list;
    const char* error;
    // What the first entry must hold after the read: -1 where the id is not in the catalog,
    // otherwise its position, 3 for "shop".
    std::int32_t entry0;
  } cases[] = {
      {R"([7])", "World.available_buildings: building 7 not in the catalog", -1},
      {R"(["inn"])", "World.available_buildings: building \"inn\" not in the catalog", -1},
      {R"(["shop"])", "", 3},
  };
  for (const Case& c : cases) {
    // Write still fails here because "stage" is listed twice, but the list is replaced before the
    // read, and the error compared is the read's own.
    json section = json(Write());
    section["available_buildings"] = json::parse(c.list);
    Read(section, *back, state);
    EXPECT_EQ(error, c.error) << c.list;
    EXPECT_EQ(back->available_buildings[0], c.entry0) << c.list;
  }
  json section = json(Write());
  section["available_buildings"] = json::array();
  // The length is refused at one past the 128 entries, although "bar" itself is a known id.
  for (int i = 0; i < 129; ++i) section["available_buildings"].push_back("bar");
  EXPECT_FALSE(Read(section, *back, state));
  EXPECT_EQ(error, "World.available_buildings: 129 over 128");
}

TEST_F(WorldSection, FlagsTextsAndLists) {
  world->paused = 2;
  // A flag other than 0 or 1 is still written as true, and the odd value is reported through
  // `error`.
  EXPECT_EQ(Write()["paused"], true);
  EXPECT_EQ(error, "World.paused: bool value 2");
  world->paused = 0;
  // A map id that fills its field is cut to what reads back.
  std::memset(world->map_id, 'm', sizeof world->map_id);
  // The memset leaves no terminating zero in the field. The writer gives 255 bytes, the longest
  // text the reader takes; the first case below is refused at 256.
  ordered_json out = Write();
  ASSERT_TRUE(error.empty()) << error;
  EXPECT_EQ(out["map_id"], std::string(255, 'm'));

  auto back = std::make_unique<world::World>();
  std::uint32_t state = 0;
  // Expected text per spoiled member, empty where the value is accepted. Types are strict: true is
  // no float and "7" is no integer. The two lists follow different rules: objective_status fails
  // at the first element it misses and accepts five, while script_variables names its full length
  // of 32. The three bytes are one valid UTF-8 character, refused because the pack's code page
  // lacks it.
  struct Case {
    const char* key;
    json value;
    const char* error;
  } cases[] = {
      {"map_id", std::string(256, 'm'), "World.map_id: text of 256 bytes"},
      {"map_id", std::string(255, 'm'), ""},
      {"map_id", 5, "World.map_id: text outside the pack's code page"},
      {"map_id", "\xE4\xB8\x80", "World.map_id: text outside the pack's code page"},
      {"objective_status", {1, 2, 3}, "World.objective_status: no element 3"},
      {"objective_status", {1, 2, 3, 4, 5}, ""},
      {"script_variables", json::array(), "World.script_variables: not a list of 32"},
      {"income_today", true, "World.income_today: not a float"},
      {"game_day", "7", "World.game_day: not an integer"},
      {"script_state", 10, "World.script_state: 10 outside 0 to 9"},
      {"script_state", -1, "World.script_state: -1 outside 0 to 9"},
      {"speed_level", 3, "World.speed_level: 3 outside 0 to 2"},
      {"speed_level", 2, ""},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so one spoiled member cannot cause the error of the next.
    json section = json(out);
    section[c.key] = c.value;
    Read(section, *back, state);
    EXPECT_EQ(error, c.error) << c.key << " " << c.value.dump();
  }
  json without = json(out);
  without.erase("income_today");
  // A missing member reads as 0 and does not keep the World's old value; the 5 makes the
  // difference visible.
  back->income_today = 5.0f;
  ASSERT_TRUE(Read(without, *back, state)) << error;
  EXPECT_EQ(back->income_today, 0.0f);
  EXPECT_FALSE(Read(json::array(), *back, state));
  EXPECT_EQ(error, "World: not an object");
}

// ---- map, player and view ----

std::unique_ptr<map::Grid> Grid(std::uint32_t side, std::size_t beaches, std::size_t seas) {
  auto grid = std::make_unique<map::Grid>();
  grid->width = grid->height = side;
  grid->cells.resize(std::size_t{side} * side);
  for (std::size_t i = 0; i < grid->cells.size(); ++i) {
    // The product is cut to 32 bits. As the factor is odd, no two cells get the same flags, so a
    // cell read into the wrong place would show.
    grid->cells[i].flags = static_cast<std::uint32_t>(i * 2654435761u);
    grid->cells[i].height = static_cast<std::uint16_t>(i % 65536);
  }
  grid->beach_areas.resize(beaches);
  grid->sea_areas.resize(seas);
  grid->island_size = 77;
  return grid;
}

TEST(MapSection, WritesEveryCellAndReadsBack) {
  auto grid = Grid(128, 3, 2);
  // Beaches come before seas in areas_open, and the list holds the opposite of `closed`. With 3
  // beaches and 2 seas, the second sea is the fifth entry and the one that is false.
  grid->sea_areas[1].closed = 1;
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteMapJson(*grid, out, error)) << error;
  EXPECT_EQ(out["cells"].dump(), "[128,128]");
  EXPECT_EQ(out["flags"].size(), 16384u);
  EXPECT_EQ(out["heights"].size(), 16384u);
  EXPECT_EQ(out["areas_open"].dump(), "[true,true,true,true,false]");
  auto back = Grid(128, 3, 2);
  // Grid fills both grids alike, so without this wipe a read that copied nothing would pass the
  // cell checks.
  for (auto& cell : back->cells) cell = {};
  ASSERT_TRUE(world_save::CheckMapJson(json(out), 5, error)) << error;
  ASSERT_TRUE(world_save::ReadMapJson(json(out), *back, error)) << error;
  // The last of the 128 * 128 = 16384 cells.
  EXPECT_EQ(back->cells[16383].flags, grid->cells[16383].flags);
  EXPECT_EQ(back->cells[16383].height, grid->cells[16383].height);
  EXPECT_EQ(back->sea_areas[1].closed, 1);
  EXPECT_EQ(back->island_size, 77);
  grid->width = 127;
  EXPECT_FALSE(world_save::WriteMapJson(*grid, out, error));
  EXPECT_EQ(error, "WorldMap: 127 x 128 cells are not a square grid");
}

TEST(MapSection, TheParserRefusesWhatTheGridCannotTake) {
  ordered_json good;
  std::string error;
  ASSERT_TRUE(world_save::WriteMapJson(*Grid(128, 3, 2), good, error));
  // 128.0 is refused although it equals 128, because the sides must be integers. The large sides
  // guard the arithmetic: 65536 * 65536 is 2^32, which is 0 in 32 bits, and 4294967296 itself
  // would be cut to 0, so the sides must be compared at full width before they are multiplied or
  // narrowed.
  struct Case {
    const char* key;
    json value;
    const char* error;
  } cases[] = {
      {"cells", {128, 127}, "map.cells: 128 x 127 is not a square grid"},
      {"cells", {0, 0}, "map.cells: 0 x 0 is not a square grid"},
      {"cells", {-1, -1}, "map.cells: not a [width, height] pair"},
      {"cells", {128.0, 128}, "map.cells: not a [width, height] pair"},
      {"cells", {65536, 65536}, "map.cells: 65536 x 65536, the island's grid is 128 x 128"},
      {"cells", {4294967296u, 4294967296u}, "map.cells: 4294967296 x 4294967296, the island's grid is 128 x 128"},
      {"island_size", true, "map.island_size: not an integer"},
      {"areas_open", 1, "map.areas_open: not a list"},
      {"areas_open", {true, 0}, "map.areas_open: 0 is not true or false"},
      {"flags", json::array(), "map.flags: not a list of 16384 cells"},
  };
  for (const Case& c : cases) {
    json section = json(good);
    section[c.key] = c.value;
    // Without an area count there is no island to compare the flags with, so the list is checked
    // for its form alone.
    EXPECT_FALSE(world_save::CheckMapJson(section, std::nullopt, error)) << c.key;
    EXPECT_EQ(error, c.error) << c.key;
  }
  json high = json(good);
  // 65536 is one past the largest 16-bit height. The flags beside it hold the largest 32-bit
  // value, and the error names the height.
  high["heights"][5] = 65536;
  high["flags"][5] = 4294967295u;
  EXPECT_FALSE(world_save::CheckMapJson(high, std::nullopt, error));
  EXPECT_EQ(error, "map.heights: 65536 is not a word");
  json no_island = json(good);
  no_island.erase("island_size");
  auto grid = Grid(128, 3, 2);
  ASSERT_TRUE(world_save::ReadMapJson(no_island, *grid, error)) << error;
  // Grid sets 77, so this 0 comes from the missing member.
  EXPECT_EQ(grid->island_size, 0);
}

TEST(MapSection, AreaFlagsMustMatchTheIsland) {
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteMapJson(*Grid(128, 2, 2), out, error));
  // The dry run compares with the scenario's island, the load with the grid.
  EXPECT_FALSE(world_save::CheckMapJson(json(out), 5, error));
  EXPECT_EQ(error, "map.areas_open: 4 flags for the island's 5 areas");
  auto grid = Grid(128, 3, 2);
  const std::uint32_t before = grid->cells[3].flags;
  // The section holds `before` for this cell, as Grid fills its cells the same way each time. If
  // the reader copied cells before it compared the areas, the value would fall back to `before`,
  // so this pins the order: check first, then write.
  grid->cells[3].flags = before + 1;
  EXPECT_FALSE(world_save::ReadMapJson(json(out), *grid, error));
  EXPECT_EQ(error, "map.areas_open: 4 flags for the island's 5 areas");
  EXPECT_EQ(grid->cells[3].flags, before + 1);  // unchanged
}

TEST(PlayerSection, NameAndCash) {
  player::Player player;
  // Longer than the 64 characters that are written, so the name comes back shortened and the
  // second write equals the first.
  player.name = std::u16string(70, u'p');
  // The bits of negative infinity, which JSON cannot hold as a number. Unlike a NaN it equals
  // itself, so a plain comparison will do after the read.
  player.cash = std::bit_cast<float>(0xFF800000u);
  ordered_json out;
  world_save::WritePlayerJson(player, out);
  EXPECT_EQ(out["cash"], "f32:ff800000");
  player::Player back;
  std::string error;
  ASSERT_TRUE(world_save::ReadPlayerJson(json(out), back, error)) << error;
  EXPECT_EQ(back.name, std::u16string(64, u'p'));
  EXPECT_EQ(back.cash, player.cash);
  ordered_json again;
  world_save::WritePlayerJson(back, again);
  EXPECT_EQ(again, out);
  EXPECT_FALSE(world_save::ReadPlayerJson(json{{"name", 5}, {"cash", 1}}, back, error));
  EXPECT_EQ(error, "Player.name: not a text");
  // A refused name also clears the old one, which held 64 characters before this call.
  EXPECT_TRUE(back.name.empty());
  // The length of 5 keeps the zero byte inside the string; without it the literal would end at
  // "ab" before the reader saw it. The name is cut at that zero, and the missing cash is no error.
  EXPECT_TRUE(world_save::ReadPlayerJson(json{{"name", std::string("ab\0cd", 5)}}, back, error));
  EXPECT_EQ(back.name, u"ab");
}

class ViewSection : public ::testing::Test {
 protected:
  ui::MapView view;
  std::string error;
  void SetUp() override {
    // 32 x 32 blocks, so the queue may hold the block numbers 0 to 1023.
    view.across = view.down = 32;
    view.camera_x = 10;
    view.camera_y = -20;
    view.camera_pos_x = 10.5f;
    view.tween_to_y = -4;
    view.visible_guests = 12;
  }
};

TEST_F(ViewSection, TheQueueGoesAfterTheVelocityOrLastWhenEmpty) {
  ordered_json out;
  ASSERT_TRUE(world_save::WriteViewJson(view, out, error)) << error;
  std::vector<std::string> names;
  // The order of the keys matters here, and ordered_json keeps the order in which they were
  // written.
  for (const auto& [name, value] : out.items()) names.push_back(name);
  EXPECT_EQ(names.back(), "burn_queue");
  EXPECT_EQ(out["burn_queue"], ordered_json::array());
  view.rebuild_queue = {3, 4};
  // The same `out` is written again. Had the writer kept the old keys, burn_queue would stay at
  // the end, so it must start from an empty object.
  ASSERT_TRUE(world_save::WriteViewJson(view, out, error)) << error;
  names.clear();
  for (const auto& [name, value] : out.items()) names.push_back(name);
  EXPECT_EQ(names[3], "burn_queue");
  EXPECT_EQ(out["burn_queue"].dump(), "[3,4]");

  ui::MapView back;
  // The size is set by hand because the reader checks the queued blocks against it.
  back.across = back.down = 32;
  std::vector<std::int32_t> queue;
  ASSERT_TRUE(world_save::ReadViewJson(json(out), back, queue, error)) << error;
  EXPECT_EQ(queue, (std::vector<std::int32_t>{3, 4}));
  EXPECT_EQ(back.camera_y, -20);
  EXPECT_EQ(back.tween_to_y, -4);
  ordered_json again;
  // The reader hands the queue back apart from the view, so it has to be put in before the second
  // write can match.
  back.rebuild_queue.assign(queue.begin(), queue.end());
  ASSERT_TRUE(world_save::WriteViewJson(back, again, error));
  EXPECT_EQ(again, out);
}

TEST_F(ViewSection, ABadFlagStopsTheWriter) {
  // Flags may be 0 or 1. The writer stops at this one, leaving its key last in the section and
  // without a value.
  view.camera_locked = 2;
  ordered_json out;
  EXPECT_FALSE(world_save::WriteViewJson(view, out, error));
  EXPECT_EQ(error, "Quorbix.locked: bool value 2");
  std::vector<std::string> names;
  for (const auto& [name, value] : out.items()) names.push_back(name);
  EXPECT_EQ(names.back(), "locked");
  EXPECT_TRUE(out["locked"].is_null());
}

TEST_F(ViewSection, ReadingRefusesBlocksOutsideTheIslandAndBadPairs) {
  ui::MapView back;
  back.across = back.down = 32;
  std::vector<std::int32_t> queue;
  // 1024 = 32 * 32 is the first number past the last block. The valid 5 before it does not save
  // the list.
  EXPECT_FALSE(world_save::ReadViewJson(json{{"burn_queue", {5, 1024}}}, back, queue, error));
  EXPECT_EQ(error, "Quorbix.burn_queue: 1024 is no block of the island");
  EXPECT_FALSE(world_save::ReadViewJson(json{{"burn_queue", {-1}}}, back, queue, error));
  EXPECT_EQ(error, "Quorbix.burn_queue: -1 is no block of the island");
  // The refused pair must not leave the old position behind: the 9 turns into 0.
  back.camera_x = 9;
  EXPECT_FALSE(world_save::ReadViewJson(json{{"camera", {1, 2, 3}}}, back, queue, error));
  EXPECT_EQ(error, "Quorbix.camera: not a pair");
  EXPECT_EQ(back.camera_x, 0);
  back.visible_guests = 5;
  // A null section counts as one without members: it is accepted, and the values fall back to 0
  // and an empty queue.
  EXPECT_TRUE(world_save::ReadViewJson(json(), back, queue, error)) << error;
  EXPECT_EQ(back.visible_guests, 0);
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(world_save::ReadViewJson(json{{"burn_queue", 3}}, back, queue, error));
  EXPECT_EQ(error, "Quorbix.burn_queue: not a list");
}

}  // namespace
}  // namespace vux::save_test
