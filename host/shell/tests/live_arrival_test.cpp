// Boats landing guests in the running game: the created game on a fixture
// pack whose scenario sails a boat at once, entered through the game API.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <cstdlib>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "base/pack_path.h"
#include "base/sha256.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "demo_game_fixture.h"
#include "game/game_parameters.h"
#include "gui/music_player.h"
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/world_steps.h"
#include "host/world_test_state.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/vehicle.h"
#include "render/cursor.h"
#include "render/sprite_bank.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;
namespace ts = vux::testsupport;

// Writes a small resort pack into a temporary folder and checks what one boat event does to the
// guests, vehicles and GUI of the World. The fixture tests create the game in this process: SetUp
// fills the process-wide records that Create works with, SetNextState asks for a state, and a few
// frames carry the change out. The results are then read from the World that GetContext() gives.
// The DemoRun test uses the same pack but starts the demo program through the shell, so it can
// judge only the exit code and the printed text.
void Trap(const char* message) { throw std::runtime_error(message); }
using vux::game::testing::ImportInstallation;
using vux::game::testing::WriteDemoSettings;

// The demo with what creating the game loads, and a first scenario that
// lays a boat route and sails a boat of five at once.
bool WriteDemoGame(const fs::path& game_dir) {
  if (!ImportInstallation(ts::DemoResortInstall(), game_dir)) return false;
  const ts::FixturePack fixture(game_dir);
  ts::WriteGameCreationAssets(fixture);
  // The test's expectations come from this script: two boat points give a way point count of 2,
  // the Unload mark on the second gives unload point 1 (counted from 0), and "Now 5" gives five
  // guests.
  fixture.Write("scenarios/s1/world.wsc",
                "#vux-script 1 world\nState STATE_WORLD_STARTUP\n\tOnEntry\n\t\tBoatPoint 700 700 ;\n"
                "\t\tBoatPoint 900 700 Unload ;\n\t\tBoatEvent Now 5 ;\n\tEnd\nEnd\n");
  // The sandbox scenario's start-up entry is empty, so this script sails no boat.
  fixture.Write("scenarios/sandbox1/world.wsc",
                "#vux-script 1 world\nState STATE_WORLD_STARTUP\n\tOnEntry\n\tEnd\nEnd\n");
  WriteDemoSettings(game_dir);
  return true;
}

class LiveArrivalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old folder is kept before the change, so that TearDown can leave the temporary one
    // before dir_ is destroyed.
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    // Removed before the pack path is asked for, so that a value in the developer's environment
    // has no say in the test.
    unsetenv("VUX_PACK");
    ASSERT_TRUE(WriteDemoGame(dir_.path()));
    const fs::path pack = dir_.path() / vux::pack_path::Selected();
    const std::u16string game_dir = dir_.path().u16string() + u"/";
    vux::map::SetPackDirectory(game_dir);
    ASSERT_TRUE(vux::world::LoadWorldScriptVocabulary(game_dir));
    ASSERT_TRUE(vux::object::LoadScriptProgramVocabulary(game_dir));
    ASSERT_TRUE(vux::ui::ConfigureSpriteAnimations(pack / "sprites"));
    ASSERT_TRUE(vux::ui::ConfigureSpriteBank(pack / "sprites"));
    vux::audio::ConfigureSamples(dir_.path().u16string());
    // The layouts are shared by the whole process, so they start empty here whatever ran before.
    vux::gui::gui_layouts::Reset();
    ASSERT_TRUE(vux::gui::gui_layouts::LoadPack(pack));
    vux::host::InstallWorldSteps();
    vux::game::game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
    // The services, the GUI host and the trap are in place before Create. The trap turns a fatal
    // error into an exception, which the test framework reports as a failure of this test.
    SetServices(&LiveServices());
    InstallGuiManagerHost();
    SetFatalErrorTrap(Trap);
    game_ = api::Create(nullptr, nullptr);
    ASSERT_NE(game_, nullptr);
  }
  // The game goes first, while the services, hooks and layouts it was created with are still
  // installed; only then are those records emptied for the next test.
  void TearDown() override {
    api::Destroy();
    vux::game::game_parameters::Destruct(&parameters_);
    ClearGameHookSlots();
    vux::ui::SetGuiManagerHost({});
    SetFatalErrorTrap(nullptr);
    SetServices(nullptr);
    vux::gui::gui_layouts::Reset();
    fs::current_path(previous_);
  }
  // One frame is an update followed by a render, in that order. State changes asked for with
  // SetNextState need frames to take place.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      api::Update(game_);
      api::Render(game_);
    }
  }

  vux::testsupport::TempDir dir_;
  fs::path previous_;
  Game* game_ = nullptr;
  GameParameters parameters_;
};

TEST_F(LiveArrivalTest, ABoatLandsItsGuestsInTheRunningWorld) {
  api::SetNextState(kInWorld);
  Frames(3);
  vux::world::World* world = GetContext().world;
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(game_->current_state, game_->states.states[kInWorld]);
  EXPECT_EQ(world->guests, 5);
  // Arrivals are counted in two slots. The sum is checked, so the test does not depend on how the
  // five guests divide between them.
  EXPECT_EQ(world->total_guest_arrivals[0] + world->total_guest_arrivals[1], 5);
  EXPECT_EQ(world->today_guest_arrivals[0] + world->today_guest_arrivals[1], 5);

  const vux::object::Manager& manager = *world->object_manager;
  ASSERT_EQ(manager.active_guests.size(), 5u);
  vux::object::Vehicle* bus = nullptr;
  // The list mixes kinds of objects, so the cast picks out the vehicles; with more than one, the
  // last would be kept.
  for (vux::object::Base* object : manager.active_others) {
    if (auto* vehicle = dynamic_cast<vux::object::Vehicle*>(object)) bus = vehicle;
  }
  ASSERT_NE(bus, nullptr) << "no wharf: a bus";
  EXPECT_EQ(std::string(bus->name), "BUS");
  EXPECT_EQ(bus->way_point_count, 2u);
  EXPECT_EQ(bus->unload_point, 1u);
  // A coach belongs to the World: its start-up report makes it no building's vehicle.
  EXPECT_EQ(bus->owner, vux::world::kWorldObject);
  for (const vux::object::Base* object : manager.active_buildings) {
    if (const auto* building = dynamic_cast<const vux::object::Building*>(object)) {
      EXPECT_EQ(building->vehicle_count, 0) << building->name;
    }
  }
  // This must hold before the loop below, which reads the first five places of the bus's guest
  // list.
  ASSERT_EQ(bus->current_capacity, 5);
  for (int i = 0; i < 5; ++i) {
    // The bus stores guest ids, not pointers, so each is looked up through the manager. The guest
    // in turn holds the id of the bus, and both directions are checked.
    auto* guest = dynamic_cast<vux::object::Guest*>(
        vux::object::object_manager::ObjectById(world->object_manager, bus->guests[i]));
    ASSERT_NE(guest, nullptr) << i;
    EXPECT_EQ(guest->vehicle, static_cast<std::int32_t>(bus->id));
    EXPECT_EQ(guest->position[0], 700.0f) << "at the first boat point";
    EXPECT_EQ(guest->visible, 0) << "hidden until it leaves the vehicle";
  }
}

// A boat of `guests` due at once.
void SailNow(vux::world::World& world, int guests) {
  vux::ferry::Boat boat;
  boat.guest_info = 1;
  boat.guests = guests;
  boat.time_flags = 3;
  vux::ferry::ferry_facade::AddBoatEvent(world.ferry, &boat);
}

// The vehicles keep the order of the manager's list, which the full-list test relies on when it
// matches them one by one with its expected loads.
std::vector<const vux::object::Vehicle*> Vehicles(const vux::object::Manager& manager) {
  std::vector<const vux::object::Vehicle*> vehicles;
  for (const vux::object::Base* object : manager.active_others) {
    if (const auto* vehicle = dynamic_cast<const vux::object::Vehicle*>(object)) vehicles.push_back(vehicle);
  }
  return vehicles;
}

// The guest list holds 1,500: the boat that fills it lands only those that
// fit, all of them aboard, and a later boat still comes, empty.
TEST_F(LiveArrivalTest, AFullGuestListEndsTheLandingAtTheFirstRefusal) {
  api::SetNextState(kInWorld);
  Frames(3);
  vux::world::World& world = *GetContext().world;
  ASSERT_EQ(world.guests, 5);
  // With 5 guests present, four boats of 300 bring the total to 1,205. The fifth has room for 295
  // of its 300, and the sixth for none.
  for (int boat = 0; boat < 6; ++boat) {
    SailNow(world, 300);
    // One update of the state for each boat, so that a boat is dealt with before the next is
    // queued. Nothing is rendered.
    game_->current_state->Update();
  }
  EXPECT_EQ(world.guests, 1500);
  EXPECT_EQ(world.object_manager->active_guests.size(), 1500u);
  const std::vector<const vux::object::Vehicle*> vehicles = Vehicles(*world.object_manager);
  // The scripted boat and the six sailed here make seven. The check also keeps the index into the
  // table below in range.
  ASSERT_EQ(vehicles.size(), 7u);
  const int aboard[7] = {5, 300, 300, 300, 300, 295, 0};
  for (std::size_t i = 0; i < vehicles.size(); ++i) EXPECT_EQ(vehicles[i]->current_capacity, aboard[i]) << i;
}

// Entering sets up the resort's GUI on the game's manager (the progress
// panel only outside sandbox mode); leaving puts the panel away and ends
// the World.
TEST_F(LiveArrivalTest, TheResortsGuiComesWithTheWorldAndGoesWithIt) {
  vux::ui::GuiManager& gui = *game_->gui_manager.get();
  // Both rounds run on the same game, so the second also shows that a World can be entered again
  // after one has ended.
  for (const bool sandbox : {false, true}) {
    SCOPED_TRACE(sandbox ? "sandbox" : "campaign");
    api::SetSandboxMode(sandbox);
    vux::audio::MusicPlayer* music = vux::audio::GetMusicPlayer();
    ASSERT_NE(music, nullptr) << "the manager owns the game's music player";
    // A marker value: if entering the World did not set the mode on this very player, 77 would
    // still be there afterwards.
    music->GetPlaylist().mode = 77;
    api::SetNextState(kInWorld);
    Frames(2);
    ASSERT_NE(GetContext().world, nullptr);
    EXPECT_EQ(gui.CurrentMode(), kInWorldGuiMode);
    EXPECT_NE(music->GetPlaylist().mode, 77) << "entering sets the music mode on the game's own player";
    EXPECT_EQ(gui.ProgressShown(), !sandbox);
    EXPECT_TRUE(game_->cursor.get()->system_hidden) << "the drawn cursor is in use";

    api::SetNextState(kMainMenu);
    Frames(2);
    EXPECT_EQ(GetContext().world, nullptr);
    EXPECT_FALSE(gui.ProgressShown());
  }
}

}  // namespace

namespace {

// Runs the demo program to its end and returns only its standard output; error output goes to a
// separate file that a failing test can print. The paths are in single quotes for the shell, and
// the env options keep the caller's own settings out of the run.
std::string RunDemo(const fs::path& game_dir, int frames, int* code) {
  const fs::path out = game_dir / "demo_out.txt";
  // SDL's hidden (offscreen) video driver loads system graphics libraries
  // that keep what they allocate until exit; the leak check of a sanitizer
  // build would report those as the program's.
  const std::string command = "env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS ASAN_OPTIONS=detect_leaks=0 '" +
                              std::string(VUX_DEMO_RUN_PROGRAM) +
                              "' '" + game_dir.string() + "' --frames " + std::to_string(frames) + " >'" +
                              out.string() + "' 2>'" + (game_dir / "demo_err.txt").string() + "'";
  // The status from system() is packed and must be decoded. A shell that did not exit normally
  // gives -1, which no real exit code (0 to 255) can equal.
  const int status = std::system(command.c_str());
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return vux::testsupport::ReadFile(out);
}

// The hidden demo run clicks through the intro, enters the first scenario,
// lands the boat and reports one line; a second run repeats its digest.
TEST(DemoRun, AHiddenRunReachesTheResortWithItsGuestsAndRepeatsItsDigest) {
  vux::testsupport::TempDir dir;
  ASSERT_TRUE(WriteDemoGame(dir.path()));
  int code = -1;
  const std::string first = RunDemo(dir.path(), 80, &code);
  EXPECT_EQ(code, 0) << vux::testsupport::ReadFile(dir.path() / "demo_err.txt")
                     << vux::testsupport::ReadFile(dir.path() / "zandrovia.log")
                     << vux::testsupport::ReadFile(dir.path() / "Mirtavale.ini");
  // The match covers the whole output, so an extra line would fail it. The digest may be any 16
  // hex digits here; its value matters only in the comparison with the second run.
  const std::regex line(R"(demo: WorldTest, 80 frames, 5 guests arrived, 0 guests left, digest [0-9a-f]{16}\n)");
  EXPECT_TRUE(std::regex_match(first, line)) << first;
  // The second run uses the same folder, with whatever the first left in it, and must print
  // exactly the same text.
  EXPECT_EQ(RunDemo(dir.path(), 80, &code), first);

  EXPECT_EQ(RunDemo(dir.path(), 0, &code), "");
  EXPECT_EQ(code, 2) << "a frame count below 1 is refused";
}

}  // namespace
