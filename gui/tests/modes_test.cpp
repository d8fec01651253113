/*
 * Drives the gui modes one at a time and checks the commands, cursor shapes, sounds and mode
 * requests that come out. The fixture fills the service and hook tables with callbacks that read
 * keys and the World from g_log and write the results back into it, so a test sets its input,
 * calls OnMouse or Update and compares the lists. Commands are recorded and not carried out, apart
 * from the grass mark that paint_on_submit asks for. Modes from Make belong to the test and are
 * not installed in the manager, so a mode change they ask for shows up only in RequestedMode.
 */
#include "gui/modes.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/rand.h"
#include "gui/control_values.h"
#include "gui/placement.h"
#include "manager_fixture.h"
#include "render/sprite_instance.h"
#include "render/sprite_bank.h"
#include "world/path_tiles.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace vux::gui::testing {
namespace {

namespace cell = map::cell;

// Holds both sides of a test: the World, the keys and paint_on_submit go in, and the commands,
// cursors and sounds come out. It is global because the service callbacks capture nothing.
struct ModeLog {
  world::World* world = nullptr;
  // Reading a key does not use it up. A key put in either set stays down for every later call
  // until the test takes it out.
  std::set<int> pressed, held;
  std::vector<command::Command> commands;
  std::vector<int> cursors;
  std::vector<std::string> sounds;
  // When set, a submitted PaintSurface marks its cell as grass at once, so the next mouse call
  // meets a changed map.
  bool paint_on_submit = false;
};
ModeLog g_log;

// One tile per 10 x 10 pixels; the world point is the screen point.
bool ScreenToTile(int x, int y, map::Tile& tile, float point[3]) {
  // The division drops the remainder, so 200 to 209 all fall in column 20 and a click at 205,205
  // means tile 20,20. Coordinates must not be negative, as the result is unsigned.
  tile = map::Tile{static_cast<std::uint32_t>(x / 10), static_cast<std::uint32_t>(y / 10)};
  point[0] = static_cast<float>(x);
  point[1] = static_cast<float>(y);
  point[2] = 0.0f;
  return true;
}

class GuiModesTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // Clearing comes first, because it also wipes the World pointer that the next line sets. It
    // removes keys and records left by the test before.
    g_log = {};
    world = g_log.world = testsupport::CreateJobsWorld();
    GuiModeServices services;
    services.world = [] { return g_log.world; };
    services.screen_to_tile = &ScreenToTile;
    // The way back from ScreenToTile's point: x and y return unchanged and the height is ignored.
    services.world_to_screen = [](const float p[3], int& x, int& y) {
      x = static_cast<int>(p[0]);
      y = static_cast<int>(p[1]);
      return true;
    };
    services.key_pressed = [](int code) { return g_log.pressed.count(code) != 0; };
    services.key_held = [](int code) { return g_log.held.count(code) != 0; };
    services.set_cursor_shape = [](int shape) { g_log.cursors.push_back(shape); };
    services.play_sound = [](const char* name) { g_log.sounds.emplace_back(name); };
    // A fixed count that takes the place of the preview's own. The test on turning previews sets
    // this service to null to get the sprite's count.
    services.direction_count = [] { return 4; };
    // The name alone decides: an object called "bench" can be cleaned, and an id that is not found
    // counts as not cleanable.
    services.scenery_cleanable = [](std::int32_t id) {
      auto* o = testsupport::Fakes(*g_log.world).Find(id);
      return o != nullptr && o->name == "bench";
    };
    SetGuiModeServices(services);
    ControlHooks hooks;
    hooks.submit_command = [](const command::Command& c) {
      g_log.commands.push_back(c);
      // get_if gives null for any other kind of command, so only surface painting touches the
      // grid. The grass flag is set whatever surface the command names.
      if (const auto* paint = std::get_if<command::PaintSurface>(&c); paint != nullptr && g_log.paint_on_submit)
        g_log.world->map_grid->CellAt(static_cast<std::uint32_t>(paint->x), static_cast<std::uint32_t>(paint->y))
            .flags |= cell::kGrass;
    };
    SetControlHooks(hooks);
    // Escape is tested against these dialogs: A and B are stacked by the test, and InGameOptions
    // is the one the mode itself opens.
    Load("MainItem {\r\n}\r\n"
         "DialogItem A(0,0,20,20,none,1,1) {\r\n}\r\n"
         "DialogItem B(0,0,20,20,none,2,1) {\r\n}\r\n"
         "DialogItem InGameOptions(0,0,20,20,none,3,1) {\r\n}\r\n");
    gui->SetMode(ui::kModeDefault);
    gui->Update(0.0f);
    gui->SetMode(ui::kModeNone);  // nothing pending: the tests read their own requests
    // RequestedMode therefore starts out as kModeDefault. A test that wants to see a mode ask for
    // it sets kModeNone first, or the request could not be told from this one.
    gui->SetMode(ui::kModeDefault);
  }
  // The callbacks are removed before the gui and the World go, as they reach the World through
  // g_log. The gui goes before the World as well.
  void TearDown() override {
    SetControlHooks({});
    SetGuiModeServices({});
    gui.reset();
    world::Destroy(world);
    world::SetHostLinks({});
    world::SetObjectLinks({});
    ManagerTest::TearDown();
  }
  // Returns a mode already entered, ready for input. The number must be one ConstructMode knows,
  // since the result is used unchecked; Exit is left to the tests that need it.
  std::unique_ptr<ui::GuiMode> Make(int id) {
    std::unique_ptr<ui::GuiMode> mode(ConstructMode(id, gui.get()));
    mode->Enter();
    return mode;
  }
  // Returns the index of the new definition, which is what SetContext takes in slot 0 for the
  // building mode.
  std::int32_t AddBuildingDef(int width, int height, int cost) {
    tables::BuildingDef def;
    def.key = "bar";
    def.width = width;
    def.height = height;
    def.build_cost = cost;
    def.footprint = std::make_shared<tables::BuildingFootprint>();
    def.footprint->width = width;
    def.footprint->height = height;
    // The footprint table has a border one cell wide around the building, so a 2 x 2 building
    // fills 4 x 4 cells. All of them ask for land, which makes it fit on plain ground.
    for (int r = 0; r < height + 2; ++r)
      for (int c = 0; c < width + 2; ++c) def.footprint->cells[0][r][c] = cell::kLand;
    world->world_params->buildings.push_back(def);
    return static_cast<std::int32_t>(world->world_params->buildings.size() - 1);
  }
  world::World* world = nullptr;
};

TEST_F(GuiModesTest, AnchorsStepBackByHalfTheFootprint) {
  struct Case {
    int s0, s1, direction, steps4, steps2;
  };
  // Each size is halved and rounded down. In direction 1 the first size gives the steps toward 4
  // and the second those toward 2, so 4 x 2 takes two and one. Direction 0 swaps them, giving one
  // and two, and a 1 x 1 item stays put.
  const Case cases[] = {{3, 2, 0, 1, 1}, {3, 2, 1, 1, 1}, {4, 2, 1, 2, 1}, {4, 2, 0, 1, 2}, {1, 1, 0, 0, 0}};
  const map::Grid& grid = *world->map_grid;
  for (const Case& c : cases) {
    map::Tile expected{40, 40};
    for (int i = 0; i < c.steps4; ++i) expected = grid.GetNeighbour(expected.column, expected.row, 4);
    for (int i = 0; i < c.steps2; ++i) expected = grid.GetNeighbour(expected.column, expected.row, 2);
    EXPECT_EQ(SceneryAnchorTile(grid, {40, 40}, c.s0, c.s1, c.direction), expected)
        << c.s0 << "x" << c.s1 << " dir " << c.direction;
  }
}

TEST_F(GuiModesTest, ModeNumbersMakeTheirModes) {
  for (int id : {0, 1, 4, 5, 6, 7, 8, 9, 10}) EXPECT_NE(std::unique_ptr<ui::GuiMode>(ConstructMode(id, gui.get())), nullptr) << id;
  // Numbers below the range, in its gap at 3 and past its end give null instead of some default
  // mode. No owner is needed, as nothing is made.
  for (int id : {-1, 3, 11}) EXPECT_EQ(ConstructMode(id, gui.get()), nullptr) << id;
}

TEST_F(GuiModesTest, ShiftKeepsPlacingBuildings) {
  gui->SetContext(0, AddBuildingDef(2, 2, 100));
  world->player->cash = 1000.0f;
  auto mode = Make(ui::kModeBuilding);
  g_log.held = {kKeyLeftShift};
  for (int i = 0; i < 2; ++i) {
    // The third argument is the left button: 1 on the press, 2 while it stays down, 0 when it is
    // up. The two clicks fall on tiles 20,20 and 24,20.
    mode->OnMouse(200 + 40 * i, 200, 1, 0);
    mode->Update(0.0f);
  }
  mode->Update(0.0f);  // a press counts once
  EXPECT_EQ(g_log.commands.size(), 2u);
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);  // unchanged by the mode
  EXPECT_EQ(g_log.sounds, (std::vector<std::string>{"Cash", "Cash"}));
  // Clears the request, so that the one made after the next placement, without Shift, can be seen.
  gui->SetMode(ui::kModeNone);
  g_log.held.clear();
  mode->OnMouse(300, 300, 1, 0);
  mode->Update(0.0f);
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);
  // A misfit keeps the mode and still submits.
  gui->SetMode(ui::kModeNone);
  // A click at 400,400 falls on this very cell, so the last building cannot fit.
  world->map_grid->CellAt(40, 40).flags |= cell::kBlocked;
  mode->OnMouse(400, 400, 1, 0);
  mode->Update(0.0f);
  EXPECT_FALSE(static_cast<ui::GuiModePlaceBuilding&>(*mode).LastFit());
  EXPECT_EQ(gui->RequestedMode(), ui::kModeNone);
  // Two placements with Shift, one without and the misfit make four: the command goes out even
  // when the check here says it does not fit.
  EXPECT_EQ(g_log.commands.size(), 4u);
  EXPECT_EQ(g_log.sounds.back(), "click_bad_01");
}

TEST_F(GuiModesTest, HoldingOnAGrassTileSubmitsOnce) {
  tables::SceneryDef grass;
  grass.key = "grass";
  grass.path_flag = 1;
  grass.cost = 1;
  world->world_params->scenery.push_back(grass);
  // Slot 5 holds the index of the chosen scenery item. The surface modes and the scenery mode both
  // read it.
  gui->SetContext(5, static_cast<int>(world->world_params->scenery.size() - 1));
  world->player->cash = 100.0f;
  // The first press has to change the tile at once, so that the held calls after it find grass
  // already there and have nothing more to submit.
  g_log.paint_on_submit = true;
  auto mode = Make(ui::kModeGrass);
  mode->OnMouse(205, 205, 1, 0);
  // 206,205 and 207,206 are both still in tile 20,20, where the press was. 215,205 further down is
  // tile 21,20, and the held button paints that one too.
  mode->OnMouse(206, 205, 2, 0);
  mode->OnMouse(207, 206, 2, 0);
  EXPECT_EQ(g_log.commands.size(), 1u);
  EXPECT_EQ(g_log.cursors.back(), kCursorArrow);  // the just-painted tile
  mode->OnMouse(215, 205, 2, 0);  // the next tile fits
  EXPECT_EQ(g_log.commands.size(), 2u);
}

TEST_F(GuiModesTest, ASelectionRectangleNeedsSixPixelsAcross) {
  auto mode = Make(ui::kModeDefault);
  auto& def = static_cast<ui::GuiModeDefault&>(*mode);
  // Measured from this point, 103,105 is 3 across and 5 down, too small either way. 106,105
  // reaches 6 across and 103,106 reaches 6 down; one side of six is enough, and the two are not
  // added up.
  mode->OnMouse(100, 100, 1, 0);
  mode->OnMouse(103, 105, 2, 0);
  ASSERT_TRUE(def.RectangleActive());
  mode->DrawScreen();
  EXPECT_FALSE(def.RectangleLarge());
  mode->OnMouse(106, 105, 2, 0);
  mode->DrawScreen();
  EXPECT_TRUE(def.RectangleLarge());
  mode->OnMouse(103, 106, 2, 0);
  mode->DrawScreen();
  EXPECT_TRUE(def.RectangleLarge());
}

TEST_F(GuiModesTest, EscapeClosesOnlyTheFrontDialog) {
  auto mode = Make(ui::kModeDefault);
  gui->ShowDialog("A", nullptr, false);
  // B is shown last and so lies in front, which makes it the one Escape has to close while A
  // stays.
  gui->ShowDialog("B", nullptr, false);
  gui->UpdateDialogs(0.0f);
  g_log.pressed = {kKeyEscape};
  mode->Update(0.0f);
  gui->UpdateDialogs(0.0f);
  EXPECT_TRUE(gui->IsDialogOpen("A"));
  EXPECT_FALSE(gui->IsDialogOpen("B"));
  gui->CloseAllDialogs();
  gui->UpdateDialogs(0.0f);
  // Escape is still in the pressed set. With no dialog left to close, the same key opens the
  // options instead.
  mode->Update(0.0f);
  EXPECT_TRUE(gui->IsDialogOpen("InGameOptions"));
}

TEST_F(GuiModesTest, ACleanerIsSentToCleanableSceneryOrFreeLand) {
  testsupport::FakeObjects& fakes = testsupport::Fakes(*world);
  const std::int32_t cleaner = fakes.Add(7, "Cleaner").id;
  // Slot 9 holds the id of the staff member to send.
  gui->SetContext(9, cleaner);
  auto mode = Make(ui::kModeSendStaff);
  // Tile 20,20 is where the click at 205,205 lands, and the name is the one scenery_cleanable
  // accepts. The command therefore names the bench and not a point on the ground.
  const std::int32_t bench = testsupport::AddSceneryAt(*world, "bench", 20, 20).id;
  mode->OnMouse(205, 205, 1, 0);
  ASSERT_EQ(g_log.commands.size(), 1u);
  EXPECT_EQ(g_log.commands[0], command::Command{(command::SendStaffTo{static_cast<std::uint32_t>(cleaner),
                                                                      static_cast<std::uint32_t>(bench)})});
  EXPECT_EQ(g_log.cursors.back(), kCursorTarget);
  // Tile 30,30 has no scenery, so the command carries the ground point instead, which in this
  // setup equals the screen point with height 0.
  mode->OnMouse(305, 305, 1, 0);
  EXPECT_EQ(g_log.commands[1],
            command::Command{(command::SendStaff{static_cast<std::uint32_t>(cleaner), 305.0f, 305.0f, 0.0f})});
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);
  // The successful send has asked for kModeDefault. Resetting the request lets the refused click
  // below show that it asks for nothing.
  gui->SetMode(ui::kModeNone);
  world->map_grid->CellAt(50, 50).flags |= cell::kBuilding;
  // 505,505 is tile 50,50, which now carries a building. Merely hovering already shows the
  // refusal, and pressing there leaves the mode as it is.
  mode->OnMouse(505, 505, 0, 0);
  EXPECT_EQ(g_log.cursors.back(), kCursorRefused);
  mode->OnMouse(505, 505, 1, 0);
  EXPECT_EQ(gui->RequestedMode(), ui::kModeNone);
  // Dismissed meanwhile: no staff named, and only free land counts.
  fakes.objects.erase(cleaner);
  mode->OnMouse(305, 305, 1, 0);
  // With the staff member gone from the World, the id becomes all ones, which stands for no one in
  // particular, and the ground point is sent as before.
  EXPECT_EQ(g_log.commands.back(), command::Command{(command::SendStaff{0xFFFFFFFFu, 305.0f, 305.0f, 0.0f})});
  mode->OnMouse(205, 205, 0, 0);
  // The bench is still on this tile, but with no one to clean it the pointer shows the plain land
  // shape and not the target.
  EXPECT_EQ(g_log.cursors.back(), kCursorCanSend);
}

TEST_F(GuiModesTest, TheDozerOverTheGuiSubmitsNothing) {
  // Gives the dozer something to remove at tile 20,20. The second click falls on tile 30,30, where
  // nothing was put, and gets the refusal sound.
  world->map_grid->CellAt(20, 20).flags |= cell::kGrass;
  auto mode = Make(ui::kModeDozer);
  mode->OnMouse(205, 205, 1, 0);
  EXPECT_EQ(g_log.commands.size(), 1u);
  EXPECT_EQ(g_log.sounds, (std::vector<std::string>{"Cash"}));
  mode->OnMouse(305, 305, 1, 0);
  EXPECT_EQ(g_log.sounds.back(), "click_bad_01");
  g_log.pressed = {kKeyEscape};
  mode->OnMouse(305, 305, 0, 0);
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);
}

// A fixed pointer, button and key script through every mode: the same
// commands, cursor shapes and sounds in two runs.
TEST_F(GuiModesTest, AFixedScriptSubmitsTheSameCommandsTwice) {
  gui->SetContext(0, AddBuildingDef(3, 2, 10));
  tables::SceneryDef bench;
  bench.key = "bench";
  bench.width = 1;
  bench.height = 2;
  bench.build_on = static_cast<std::int32_t>(cell::kLand);
  world->world_params->scenery.push_back(bench);
  gui->SetContext(5, static_cast<int>(world->world_params->scenery.size() - 1));
  gui->SetContext(9, testsupport::Fakes(*world).Add(7, "mechanic").id);
  world->player->cash = 500.0f;
  const auto run = [&] {
    g_log.commands.clear();
    g_log.cursors.clear();
    g_log.sounds.clear();
    // Both runs draw the same numbers only because the generator is seeded again here. The lists
    // are emptied for the same reason, so that each run is compared on its own output.
    game::SeedGameRand(7);
    for (int id : {0, 1, 4, 5, 6, 7, 8, 9, 10}) {
      auto mode = Make(id);
      for (int step = 0; step < 40; ++step) {
        // One number feeds every input of the step. With r = 1000 the pointer is at 200,1, both
        // buttons read 1, the wheel turns by -2 and Space stays up, as 1000 % 13 is 12.
        const int r = game::Rand();
        g_log.pressed.clear();
        if (r % 13 == 0) g_log.pressed.insert(kKeySpace);
        mode->OnMouse(r % 800, (r / 800) % 600, r % 3, (r / 7) % 3);
        mode->OnMouseWheel(0, 0, r % 5 - 2);
        mode->Update(0.01f);
        mode->DrawWorld();
        mode->DrawScreen();
      }
      mode->Exit();
    }
    return std::make_tuple(g_log.commands, g_log.cursors, g_log.sounds);
  };
  const auto first = run();
  // Two runs that submitted nothing would also be equal, so the first must have produced commands
  // for the comparison to mean something.
  EXPECT_FALSE(std::get<0>(first).empty());
  EXPECT_EQ(run(), first);
}

TEST_F(GuiModesTest, PreviewsFollowTheChosenDefinitionAndTurnWithinTheirDirections) {
  // The last number of each entry is the count of directions, and the turns below wrap at it: 8, 2
  // and 4.
  LoadBank({{"bar_sprite", 40, 30, 8}, {"palm", 10, 20, 2}, {"rock", 10, 10, 4}});
  GuiModeServices services = GetGuiModeServices();
  services.direction_count = nullptr;  // the preview's own count
  SetGuiModeServices(services);
  const std::int32_t bar = AddBuildingDef(2, 2, 10);
  world->world_params->buildings[static_cast<std::size_t>(bar)].sprite = "bar_sprite";
  gui->SetContext(0, bar);
  // Opened here because leaving the building mode is expected to close it.
  gui->ShowDialog("CancelBuildMode", nullptr, false);
  std::unique_ptr<ui::GuiMode> building = Make(ui::kModeBuilding);
  auto* place = static_cast<ui::GuiModePlaceBuilding*>(building.get());
  ASSERT_NE(place->Preview(), nullptr);
  EXPECT_EQ(place->Preview()->name, "bar_sprite");
  for (int i = 0; i < 9; ++i) building->OnMouseWheel(0, 0, 1);
  EXPECT_EQ(place->Direction(), 1);  // eight directions: nine turns are one
  building->OnMouseWheel(0, 0, -1);
  building->OnMouseWheel(0, 0, -1);
  // One step back from 1 gives 0, and the next wraps below zero to 7, the last of eight.
  EXPECT_EQ(place->Direction(), 7);
  building->OnMouse(55, 55, 0, 0);
  building->DrawWorld();  // outlines and the preview, no map view: nothing on screen
  building->Exit();
  EXPECT_EQ(place->Preview(), nullptr);
  gui->UpdateDialogs(0.0f);
  EXPECT_FALSE(gui->IsDialogOpen("CancelBuildMode"));

  for (const char* sprite : {"palm", "rock"}) {
    tables::SceneryDef def;
    def.key = sprite;
    def.sprite = sprite;
    def.width = def.height = 1;
    world->world_params->scenery.push_back(def);
  }
  // Palm and rock were appended in that order, so palm is second from the end and palm + 1 is
  // rock.
  const int palm = static_cast<int>(world->world_params->scenery.size()) - 2;
  gui->SetContext(5, palm);
  std::unique_ptr<ui::GuiMode> scenery = Make(ui::kModeScenery);
  auto* item = static_cast<ui::GuiModePlaceScenery*>(scenery.get());
  ASSERT_NE(item->Preview(), nullptr);
  EXPECT_EQ(item->Preview()->name, "palm");
  for (int i = 0; i < 3; ++i) scenery->OnMouseWheel(0, 0, 1);
  EXPECT_EQ(item->Direction(), 1);  // two directions
  gui->SetContext(5, palm + 1);  // another item chosen in the panel
  // The mode was entered with the palm. It has to notice the changed slot during an update and
  // rebuild its preview without being entered again.
  scenery->Update(0.0f);
  ASSERT_NE(item->Preview(), nullptr);
  EXPECT_EQ(item->Preview()->name, "rock");
  scenery->OnMouse(55, 55, 0, 0);
  scenery->DrawWorld();
  scenery->Exit();
  EXPECT_EQ(item->Preview(), nullptr);
}

TEST_F(GuiModesTest, TheBuildingPreviewLeavesItsSpritesDrawOffsetAsItFoundIt) {
  LoadBank({{"bar_sprite", 40, 30, 4}});
  const std::int32_t bar = AddBuildingDef(2, 2, 10);
  world->world_params->buildings[static_cast<std::size_t>(bar)].sprite = "bar_sprite";
  gui->SetContext(0, bar);
  // The animation belongs to the sprite bank, so an offset changed for the preview would shift
  // everything else drawn with that sprite.
  ui::SpriteAnim& shared = bank->sprites.front().anims.front();
  ASSERT_EQ(bank->sprites.front().name, "bar_sprite");
  // Set before the mode is entered, since the value found on entry is the one to be restored. Exit
  // must bring back -17 and not the 5 written in between.
  shared.hotspot_x = -17;
  auto mode = Make(ui::kModeBuilding);
  shared.hotspot_x = 5;  // moved while placing
  mode->Exit();
  EXPECT_EQ(shared.hotspot_x, -17);
}

// The path tiles' sprite names, borrowed by the World for one test.
struct BorrowedPathTiles {
  // The World only borrows the tiles, which are a local of the test. Declared after them, this
  // object is destroyed first, so the World's pointer is cleared while the tiles still exist, even
  // after a failed assertion.
  BorrowedPathTiles(world::World* world, path::PathTiles* tiles) : world(world) { world->path_tiles = tiles; }
  ~BorrowedPathTiles() { world->path_tiles = nullptr; }
  world::World* world;
};

TEST_F(GuiModesTest, SurfacePreviewsShowThePathTilesSpritesOnlyWhereTheSurfaceFits) {
  LoadBank({{"PathTile_10", 40, 20, 1}, {"Grass08", 40, 20, 1}});
  ui::Sprite& grass_sprite = bank->sprites[1];
  ASSERT_EQ(grass_sprite.name, "Grass08");
  // A second animation equal to the first except for its name, so that only the name can tell
  // which one the preview picked.
  grass_sprite.anims.push_back(grass_sprite.anims.front());
  grass_sprite.anims.back().name = "lush";
  path::PathTiles tiles;
  tiles.pavement_name = "PathTile_10";
  tiles.grass_name = "Grass08";
  // The pavement preview is expected to take its frame from here and show 1, while the grass
  // preview stays at frame 0.
  tiles.full_frame = 1;
  const BorrowedPathTiles borrowed(world, &tiles);
  // The order fixes the indices used below: pavement, then grass at pavement + 1 and the lusher
  // grass at pavement + 2.
  for (const char* key : {"pavement", "grass", "lush_grass"}) {
    tables::SceneryDef def;
    def.key = key;
    def.path_flag = std::string(key) == "pavement" ? 0 : 1;
    def.anim = std::string(key) == "lush_grass" ? "lush" : "";
    def.cost = 1;
    world->world_params->scenery.push_back(def);
  }
  const int pavement = static_cast<int>(world->world_params->scenery.size()) - 3;
  world->player->cash = 100.0f;

  struct Case {
    int mode, chosen;
    const char* sprite;
    int frame;
  };
  for (const Case& c : {Case{ui::kModePavement, pavement, "PathTile_10", 1}, Case{ui::kModeGrass, pavement + 1, "Grass08", 0}}) {
    SCOPED_TRACE(c.sprite);
    gui->SetContext(5, c.chosen);
    auto mode = Make(c.mode);
    auto* surface = static_cast<ui::GuiModePlaceSurface*>(mode.get());
    ASSERT_NE(surface->Preview(), nullptr);
    EXPECT_EQ(surface->Preview()->name, c.sprite);
    EXPECT_EQ(surface->Preview()->frame, c.frame);
    EXPECT_EQ(surface->Preview()->anim_type, 3);  // held: the preview does not animate
    mode->OnMouse(205, 205, 0, 0);
    // Tile 20,20 is still bare, so both surfaces fit. The third argument was 0, so this was only
    // hovering and no command was submitted.
    EXPECT_TRUE(surface->FitsHere());
    mode->DrawWorld();  // no map view: nothing on screen, nothing read beyond
    mode->Exit();
    EXPECT_EQ(surface->Preview(), nullptr);
  }

  gui->SetContext(5, pavement + 1);
  auto grass = Make(ui::kModeGrass);
  auto* surface = static_cast<ui::GuiModePlaceSurface*>(grass.get());
  gui->SetContext(5, pavement + 2);  // a lusher grass chosen while placing
  grass->OnMouse(205, 205, 0, 0);
  ASSERT_NE(surface->Preview(), nullptr);
  EXPECT_EQ(surface->Preview()->CurrentAnim().name, "lush");
  world->map_grid->CellAt(20, 20).flags |= cell::kGrass;  // grass takes no grass
  grass->OnMouse(205, 205, 0, 0);
  EXPECT_FALSE(surface->FitsHere());

  world->path_tiles = nullptr;  // no path tiles: no preview, placing still works
  auto bare = Make(ui::kModePavement);
  EXPECT_EQ(static_cast<ui::GuiModePlaceSurface*>(bare.get())->Preview(), nullptr);
  bare->OnMouse(305, 305, 1, 0);
  bare->DrawWorld();
  // Every earlier mouse call in this test had the buttons up, so this press accounts for the only
  // command.
  EXPECT_EQ(g_log.commands.size(), 1u);
}

TEST_F(GuiModesTest, ThePointerOffTheMapNamesNoTile) {
  GuiModeServices services = GetGuiModeServices();
  // Reports success with a tile outside the grid, so the return value gives no warning. A mode
  // that used the tile to look up a cell without a range check would read past the grid.
  services.screen_to_tile = [](int, int, map::Tile& tile, float point[3]) {
    tile = map::Tile{200, 3};  // past the grid's 128 columns
    point[0] = point[1] = point[2] = 0.0f;
    return true;
  };
  SetGuiModeServices(services);
  gui->SetContext(9, testsupport::Fakes(*world).Add(7, "mechanic").id);
  for (const int id : {ui::kModeDozer, ui::kModeSendStaff, ui::kModePaint}) {
    auto mode = Make(id);
    // A press and not a mere hover, so each of the three modes is asked to act on the tile before
    // the command list is checked to be empty.
    mode->OnMouse(500, 30, 1, 0);
    mode->Update(0.0f);
    mode->DrawWorld();
  }
  EXPECT_TRUE(g_log.commands.empty());
}

}  // namespace
}  // namespace vux::gui::testing
