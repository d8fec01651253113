// The demo resort saved and loaded back into the running game: the staged
// load's phase two as the game runs it, and play going on from the save as if
// it had never been saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "automation/families.h"
#include "commands/section_digest.h"
#include "gui/manager.h"
#include "automation/game_links.h"
#include "demo_game_fixture.h"
#include "game/rand.h"
#include "host/harness_steps.h"
#include "host/pending_load.h"
#include "host/save_load.h"
#include "host/weather_steps.h"
#include "objects/world_snapshot.h"
#include "render/map_view.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "testsupport/log_capture.h"
#include "command_fixture.h"
#include "content/world_params.h"
#include "gui/placement.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "world/events.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/world_script.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

constexpr unsigned kSeed = 20261215u;
constexpr std::uint32_t kSavedAt = 1790841600u;

class SaveLoadTest : public DemoGameTest {
 protected:
  // The harness reaches the game through its links.
  void SetUp() override {
    DemoGameTest::SetUp();
    host::InstallHarnessSteps();
  }
  void TearDown() override {
    test::SetGameLinks({});
    DemoGameTest::TearDown();
  }
  void StartResort() {
    SeedGameRand(kSeed);
    seeded_ = RandCalls();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    world::SetGameSpeedLevel(*GetContext().world, 2);
  }
  void Play(int updates) {
    for (int i = 0; i < updates; ++i) game_api::Update(game_);
  }
  std::string SnapshotText() const { return SnapshotText(RandCalls() - seeded_); }
  std::string SnapshotText(std::uint64_t draws) const {
    return world_snapshot::CaptureWorld(*GetContext().world, draws).Text();
  }
  // Saves the resort, stages the file and lets the game run the load: it
  // leaves for the main menu and rebuilds the resort in one frame.
  void SaveAndLoad(const std::filesystem::path& path) {
    std::string error;
    ASSERT_TRUE(WriteVuxSave(path, kSavedAt, error)) << error;
    ASSERT_TRUE(QueueVuxSave(path, error)) << error;
    ASSERT_TRUE(ui::LoadPendingFor(*game_));
    // The load's frame advances no game time (its state switch ticks the
    // clock twice): a run that never saved sees the same clock next frame.
    const GameClock clock = game_->clock;
    game_api::SetNextState(kMainMenu);
    game_api::Update(game_);
    game_->clock = clock;
  }

  std::uint64_t seeded_ = 0;
};

// The lines of `a` and `b` that differ, at most `limit` of each.
std::string Differences(const std::string& a, const std::string& b, int limit = 12) {
  std::istringstream sa(a), sb(b);
  std::string la, lb, out;
  int shown = 0;
  while (shown < limit) {
    const bool ha = static_cast<bool>(std::getline(sa, la));
    const bool hb = static_cast<bool>(std::getline(sb, lb));
    if (!ha && !hb) break;
    if (ha && hb && la == lb) continue;
    out += "- " + (ha ? la : "(end)") + "\n+ " + (hb ? lb : "(end)") + "\n";
    ++shown;
  }
  return out;
}

TEST_F(SaveLoadTest, TheLoadedResortIsTheSavedOne) {
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Play(1000);
  const std::string saved = SnapshotText();
  const std::uint64_t draws = RandCalls();
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad(dir_.path() / "savegames" / "save1.vux.save"));
  EXPECT_TRUE(InState(kInWorld));
  EXPECT_FALSE(ui::LoadPendingFor(*game_));
  EXPECT_FALSE(vux_load::ReadsSection("World"));
  EXPECT_EQ(RandCalls(), draws);
  const std::string loaded = SnapshotText();
  EXPECT_EQ(WorldSnapshot::HashOf(loaded), WorldSnapshot::HashOf(saved)) << Differences(saved, loaded);
}

// Every word (colour and depth) of the baked island.
std::vector<std::uint32_t> IslandWords() {
  ui::MapView& view = *GetContext().map_view;
  std::vector<std::uint32_t> words;
  words.reserve(static_cast<std::size_t>(view.map_width) * static_cast<std::size_t>(view.map_height));
  for (std::int32_t y = 0; y < view.map_height; ++y)
    for (std::int32_t x = 0; x < view.map_width; ++x) {
      const std::uint32_t* word = view.WordAt(x, y);
      words.push_back(word != nullptr ? *word : 0u);
    }
  return words;
}

// The path tiles overlap where the island slopes (the quay by the sea): the
// loaded island is redrawn so that the same tile owns each shared pixel. The
// buildings are baked on the first frames after the load.
TEST_F(SaveLoadTest, TheIslandIsDrawnAsBeforeTheSave) {
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Frames(300);
  const std::vector<std::uint32_t> saved = IslandWords();
  ASSERT_FALSE(saved.empty());
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad(dir_.path() / "savegames" / "save1.vux.save"));
  ASSERT_TRUE(InState(kInWorld));
  Frames(2);
  const std::vector<std::uint32_t> loaded = IslandWords();
  ASSERT_EQ(loaded.size(), saved.size());
  const auto width = static_cast<std::size_t>(GetContext().map_view->map_width);
  std::size_t differing = 0;
  std::string first;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] == loaded[i]) continue;
    if (differing++ == 0) first = std::to_string(i % width) + ", " + std::to_string(i / width);
  }
  EXPECT_EQ(differing, 0u) << "map pixels differ, the first at " << first;
}

// What a building's turn decides, as one line: its rotation and the facing
// its sprite reports, its entrance, serve point and queue direction.
std::string BuildingTurnLine(const object::Building& b) {
  std::ostringstream out;
  out << b.def->key << "#" << b.id << " rot=" << b.rotation << " dir=" << b.sprite->Direction() << " entrance="
      << b.entrance_point[0] << "," << b.entrance_point[1] << " serve=" << b.serve_point[0] << ","
      << b.serve_point[1] << " queue=" << b.queue_direction[0] << "," << b.queue_direction[1]
      << " state=" << b.state;
  return out.str();
}
std::vector<std::string> BuildingTurnLines() {
  std::vector<std::string> turns;
  for (const object::Base* o : GetContext().object_manager->active_buildings)
    if (const auto* b = dynamic_cast<const object::Building*>(o)) turns.push_back(BuildingTurnLine(*b));
  return turns;
}
// Every cell's flags and depth offset (the objects standing on a cell are
// put back as they are loaded, in another order).
std::vector<std::uint64_t> GridCellWords() {
  std::vector<std::uint64_t> words;
  for (const map::GridCell& cell : GetContext().world->map_grid->cells)
    words.push_back(std::uint64_t{cell.flags.value()} << 16 | cell.height);
  return words;
}
// The first `limit` positions where two lists differ, and how many do.
template <class T>
std::string DifferingAt(const std::vector<T>& a, const std::vector<T>& b, int limit = 8) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (count++ < static_cast<std::size_t>(limit)) out += " " + std::to_string(i);
  }
  return count == 0 ? std::string() : std::to_string(count) + " differ, at" + out;
}

// Every kind of building the demo sells, placed at each of the four turns,
// half of them finished (as a scenario's buildings are, at start-up) and half
// still under construction, comes back from a save turned as it was: the
// world, every map cell and every island pixel are the ones before the save.
TEST_F(SaveLoadTest, TurnedBuildingsComeBackTurned) {
  ASSERT_NO_FATAL_FAILURE(StartResort());
  world::World& world = *GetContext().world;
  world.player->cash = 1.0e9f;
  // A path tile whose corner lies above or left of the camera is not drawn,
  // and a load lays the path tiles with the camera at the scenario's start
  // view: the buildings go down with the camera there too, where the opening
  // glide began, not wherever the glide has got to.
  ui::MapView& view = *GetContext().map_view;
  ASSERT_NE(view.tween_active, 0) << "the opening glide";
  view.camera_locked = view.tween_active = 0;
  view.SetCameraPos(view.tween_from_x, view.tween_from_y);
  int placed = 0, turned = 0;
  const auto& defs = world.world_params->buildings;
  for (std::size_t index = 0; index < defs.size(); ++index) {
    const tables::BuildingDef& def = defs[index];
    // The kinds the scenario sells; a beach hut by the beach would set out
    // loungers, which the demo's scenery does not have.
    if (def.footprint == nullptr || !world.BuildingAllowed(static_cast<int>(index)) || def.behavior == 3) continue;
    for (int turn = 0; turn < 4; ++turn) {
      std::int32_t x = 0, y = 0;
      const bool fits = FirstTile([&](std::uint32_t column, std::uint32_t row) {
        return gui::BuildingFits(world, def, column, row, turn);
      }, x, y);
      if (!fits) continue;
      // Placed while the World starts up, a building is finished at once.
      const bool finished = (placed % 2) == 0;
      world.startup = finished ? 1 : 0;
      const bool bought = gui::BuyBuilding(world, def, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), turn);
      world.startup = 0;
      ASSERT_TRUE(bought) << def.key;
      ++placed;
      turned += turn != 0 ? 1 : 0;
    }
  }
  ASSERT_GE(turned, 12) << "placed " << placed;
  Frames(3);
  int finished = 0, going_up = 0;
  for (const object::Base* o : GetContext().object_manager->active_buildings) {
    finished += o->state == 0 || o->state == 4 ? 1 : 0;
    going_up += o->state == 1 ? 1 : 0;
  }
  ASSERT_GT(going_up, 8);
  ASSERT_GT(finished, 8 + 16) << "the scenario's own buildings and half of the placed ones";
  // The rebuild queue bakes each building as its own bake does: turned, on
  // its turned footprint (the sprite instance is shared by every building
  // of that sprite).
  const auto& live = GetContext().object_manager->active_buildings;
  int baked_turned = 0;
  for (std::size_t index = 0; index < live.size(); ++index) {
    const auto* b = dynamic_cast<const object::Building*>(live[index]);
    ui::BuildingBake bake;
    if (b == nullptr || !ui::GetMapViewServices().building_bake(static_cast<std::int32_t>(index), &bake)) continue;
    ASSERT_NE(bake.sprite, nullptr) << b->def->key;
    const std::int32_t directions = bake.sprite->sprite->anims[0].directions;
    EXPECT_EQ(bake.sprite->dir, b->rotation % directions) << b->def->key;
    const bool odd = (b->rotation & 1) != 0;
    EXPECT_EQ(bake.width, odd ? b->def->height : b->def->width) << b->def->key;
    EXPECT_EQ(bake.length, odd ? b->def->width : b->def->height) << b->def->key;
    baked_turned += b->rotation != 0 ? 1 : 0;
  }
  EXPECT_GE(baked_turned, 12);
  const std::vector<std::string> turns = BuildingTurnLines();
  const std::vector<std::uint64_t> cells = GridCellWords();
  const std::string saved = SnapshotText();
  const std::vector<std::uint32_t> island = IslandWords();
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad(dir_.path() / "savegames" / "save1.vux.save"));
  ASSERT_TRUE(InState(kInWorld));
  EXPECT_EQ(BuildingTurnLines(), turns);
  const std::string loaded = SnapshotText();
  EXPECT_EQ(WorldSnapshot::HashOf(loaded), WorldSnapshot::HashOf(saved)) << Differences(saved, loaded);
  EXPECT_EQ(DifferingAt(cells, GridCellWords()), "") << "map cells";
  Frames(2);
  EXPECT_EQ(DifferingAt(island, IslandWords()), "") << "island pixels";
}

// The harness's load: phase one at once, phase two on the next frame, as
// replays and headless runs starting from a save use it.
TEST_F(SaveLoadTest, TheHarnessLoadsASaveOnTheNextFrame) {
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Play(200);
  const std::filesystem::path path = dir_.path() / "harness.vux.save";
  ASSERT_TRUE(test::SaveVux(path));
  // The generator goes on from where the later play left it.
  const std::string saved = SnapshotText(0);
  Play(50);
  testsupport::LogCapture log;
  ASSERT_TRUE(test::LoadVuxSave(path));
  EXPECT_TRUE(log.Holds("autotest: load-vux-save " + path.string()));
  game_api::Update(game_);
  EXPECT_TRUE(InState(kInWorld));
  EXPECT_FALSE(ui::LoadPendingFor(*game_));
  EXPECT_EQ(WorldSnapshot::HashOf(SnapshotText(0)), WorldSnapshot::HashOf(saved));
}

// The generator's state after `draws` draws from `seed`.
std::uint32_t RandStateAfter(std::uint32_t seed, std::uint64_t draws) {
  std::uint32_t state = seed;
  for (std::uint64_t i = 0; i < draws; ++i) state = state * 214013u + 2531011u;
  return state;
}

// Play after a load is the play of the game that never saved. The resort is
// saved on a frame whose message line is free (a load drops the line),
// played on, then the save is loaded with the generator and the clock put
// back where the save left them and played as long again: every frame gives
// the same sections.
TEST_F(SaveLoadTest, PlayAfterALoadIsThePlayWithoutIt) {
  constexpr int kSaveAfter = 1000;
  constexpr int kPlayOn = 760;
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Play(kSaveAfter);
  for (int wait = 0; wait < 500 && !gui_->CanShowMessage(); ++wait) Play(1);
  ASSERT_TRUE(gui_->CanShowMessage());
  const std::filesystem::path path = dir_.path() / "savegames" / "save2.vux.save";
  std::string error;
  ASSERT_TRUE(WriteVuxSave(path, kSavedAt, error)) << error;
  const GameClock clock = game_->clock;
  const std::uint64_t saved_draws = RandCalls();
  const std::uint32_t saved_state = RandStateAfter(kSeed, saved_draws - seeded_);
  std::vector<SectionDigests> unsaved;
  for (int frame = 0; frame < kPlayOn; ++frame) {
    Play(1);
    unsaved.push_back(DigestSections(SnapshotText(RandCalls() - saved_draws)));
  }

  SeedGameRand(saved_state);
  ASSERT_TRUE(QueueVuxSave(path, error)) << error;
  game_api::SetNextState(kMainMenu);
  game_api::Update(game_);
  game_->clock = clock;
  ASSERT_TRUE(InState(kInWorld));
  const std::uint64_t loaded_draws = RandCalls();
  for (int frame = 0; frame < kPlayOn; ++frame) {
    Play(1);
    const auto differences = DiffSections(unsaved[static_cast<std::size_t>(frame)],
                                          DigestSections(SnapshotText(RandCalls() - loaded_draws)));
    ASSERT_TRUE(differences.empty()) << "frame " << frame + 1 << " after the load: " << SectionNames(differences);
  }
}

// The buildings the startup state's entry list places and the sizes of the
// lists it builds.
std::vector<std::size_t> IslandLists() {
  const world::World& w = *GetContext().world;
  if (!w.object_manager || !w.map_grid || !w.ferry || !w.weather || !w.events) return {};
  return {w.object_manager->active_buildings.size(),
          w.map_grid->beach_areas.size(),
          w.map_grid->sea_areas.size(),
          w.map_grid->boat_point_count,
          w.ferry->timetable.size(),
          w.weather->schedule.size(),
          w.events->events.size()};
}

// The world script sent back to its startup state runs that state's entry
// list again: the island keeps the lists the start built, and a save made
// afterwards loads back as the resort it was.
TEST_F(SaveLoadTest, ASaveAfterTheStartupStateIsEnteredAgainLoadsBack) {
  host::InstallWeatherSteps();  // the weather and event schedules, as the program has them
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Play(100);
  const std::vector<std::size_t> started = IslandLists();
  ASSERT_EQ(started.size(), 7u) << "a service of the island is missing";
  ASSERT_EQ(world::ChangeWorldScriptState(*GetContext().world, "STATE_WORLD_STARTUP"), 0);
  Play(100);
  EXPECT_EQ(IslandLists(), started);
  const std::string saved = SnapshotText();
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad(dir_.path() / "savegames" / "again.vux.save"));
  ASSERT_TRUE(InState(kInWorld));
  EXPECT_EQ(IslandLists(), started);
  const std::string loaded = SnapshotText();
  EXPECT_EQ(WorldSnapshot::HashOf(loaded), WorldSnapshot::HashOf(saved)) << Differences(saved, loaded);
}

TEST_F(SaveLoadTest, ARefusedSaveLeavesTheGameAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Play(20);
  const std::filesystem::path path = dir_.path() / "broken.vux.save";
  testsupport::WriteFile(path, "{\"format\": \"vux.save\", ");
  const world::World* before = GetContext().world;
  testsupport::LogCapture log;
  EXPECT_FALSE(test::LoadVuxSave(path));
  EXPECT_TRUE(log.Holds("autotest: FAILED load-vux-save " + path.string() + ": invalid JSON in " + path.string()));
  EXPECT_FALSE(ui::LoadPendingFor(*game_));
  game_api::Update(game_);
  EXPECT_TRUE(InState(kInWorld));
  EXPECT_EQ(GetContext().world, before);
}

}  // namespace
}  // namespace vux::game::testing
