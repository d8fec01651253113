// The demo resort played for three game days at the fastest speed without a
// player: the imported demo installation, entered through the game's API,
// with fixed 40 ms frames and a fixed seed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "audio/sound_bank.h"
#include "base/pack_path.h"
#include "base/sha256.h"
#include "content/world_params.h"
#include "content_testsupport/fixture_pack.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "game/rand.h"
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/sprite_links.h"
#include "host/startup_tables.h"
#include "host/weather_steps.h"
#include "host/world_steps.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/guest.h"
#include "objects/vehicle.h"
#include "render/sprite_bank.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/messages.h"
#include "content/world_params.h"
#include "world/weather.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;
namespace ts = vux::testsupport;

constexpr std::int32_t kFrameMs = 40;
constexpr unsigned kSeed = 20261215u;

void Trap(const char* message) { throw std::runtime_error(message); }

// Every frame lasts kFrameMs of game time, whatever the machine's speed.
ClockTickFn g_tick = nullptr;
void FixedTick(GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  g_tick(clock, clock->start_ms + elapsed + kFrameMs);
}

// The demo installation imported into <dir>/packs/base.
bool ImportDemoResort(const fs::path& game_dir) {
  vux::convert::MemorySource source;
  for (const auto& [path, bytes] : ts::DemoResortInstall().files) source.Add(path, bytes);
  const std::string digest = vux::sha256::Hex(ts::FixtureExecutable());
  const vux::convert::KnownExe known[] = {{digest, vux::convert::ExeBuild::kDigital2002_10}};
  vux::convert::ImportOptions options;
  options.known_exes = known;
  std::unique_ptr<vux::convert::PackSink> sink = vux::convert::OpenDirectorySink(game_dir / vux::pack_path::Selected());
  std::string error;
  const bool ok = vux::convert::ImportPack(source, *sink, ts::EmbeddedSchemas(), options, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

class DemoPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    unsetenv("VUX_PACK");
    ASSERT_TRUE(ImportDemoResort(dir_.path()));
    const ts::FixturePack fixture(dir_.path());
    ts::WriteGameCreationAssets(fixture);
    const fs::path pack = dir_.path() / vux::pack_path::Selected();
    const std::u16string game_dir = dir_.path().u16string() + u"/";
    vux::map::SetPackDirectory(game_dir);
    ASSERT_TRUE(vux::world::LoadWorldScriptVocabulary(game_dir));
    ASSERT_TRUE(vux::object::LoadScriptProgramVocabulary(game_dir));
    ASSERT_TRUE(vux::ui::ConfigureSpriteAnimations(pack / "sprites"));
    ASSERT_TRUE(vux::ui::ConfigureSpriteBank(pack / "sprites"));
    vux::audio::ConfigureSamples(dir_.path().u16string());
    vux::gui::gui_layouts::Reset();
    ASSERT_TRUE(vux::gui::gui_layouts::LoadPack(pack));
    RunStartup(nullptr);  // the game's speed table
    vux::host::InstallWorldSteps();
    vux::host::InstallWeatherSteps();
    vux::host::InstallGuestLinks();
    vux::host::InstallSpriteLinks();
    vux::host::InstallBuildingLinks();
    vux::game::game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
    SetServices(&LiveServices());
    InstallGuiManagerHost();
    SetFatalErrorTrap(Trap);
    ASSERT_TRUE(WrapGameClockUpdate(FixedTick, &g_tick));
    game_ = api::Create(nullptr, nullptr);
    ASSERT_NE(game_, nullptr);
  }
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

  vux::testsupport::TempDir dir_;
  fs::path previous_;
  Game* game_ = nullptr;
  GameParameters parameters_;
};

TEST_F(DemoPlayTest, Probe) {
  SeedGameRand(kSeed);
  api::SetNextState(kInWorld);
  for (int frame = 0; frame < 3; ++frame) api::Update(game_);
  vux::world::World* world = GetContext().world;
  ASSERT_NE(world, nullptr);
  vux::world::SetGameSpeedLevel(*world, 2);
  {
    vux::map::Grid* grid = world->map_grid;
    std::printf("grid %u x %u tile %u\n", grid->width, grid->height, grid->tile_size);
    std::string rows;
    for (unsigned r = 55; r < 72; ++r) {
      for (unsigned c = 30; c < 105; ++c) {
        const auto f = grid->CellAt(c, r).flags;
        rows += (f & vux::map::cell::kPath) ? '#' : (f & vux::map::cell::kBuilding) ? 'B' : (f & 0x40000004u) == 0x40000004u ? '~' : '.';
      }
      rows += "\n";
    }
    std::printf("%s", rows.c_str());
    for (unsigned i = 0; i < grid->boat_point_count; ++i)
      std::printf("boat point %.0f %.0f\n", grid->boat_points[i].x, grid->boat_points[i].y);
    for (auto [c, r] : {std::pair{127u, 64u}, {101u, 64u}, {98u, 63u}, {64u, 64u}, {127u, 40u}, {0u, 0u}, {127u, 127u}}) {
      const auto p = grid->TileToWorldCenter(c, r);
      const auto t = grid->WorldPointToTile(static_cast<float>(c), static_cast<float>(r));
      std::printf("tile %u %u -> %.0f %.0f; point as world -> tile %u %u flags %x\n", c, r, p.x, p.y, t.column, t.row,
                  grid->CellAt(c, r).flags);
    }
  }
  for (vux::object::Base* g : world->object_manager->active_guests) {
    auto* guest = dynamic_cast<vux::object::Guest*>(g);
    std::printf("guest logic %p vehicle %d\n", static_cast<void*>(guest->logic), guest->vehicle);
    break;
  }
  for (vux::object::Base* o : world->object_manager->active_others)
    if (auto* v = dynamic_cast<vux::object::Vehicle*>(o)) std::printf("vehicle type %d\n", static_cast<int>(v->vehicle_type));
  for (const auto& f : world->world_params->commodity_families) std::printf("family %s\n", f.key.c_str());
  std::map<std::string, int> bought;
  std::map<std::string, float> last;
  vux::messages::message_facade::g_postProbe = [](vux::messages::Handler*, const vux::messages::Message& m) {
    static int shown = 0;
    const int t = m.type;
    if ((t == 9 || t == 22 || t == 35 || t == 49 || t == 70 || t == 71 || t == 30 || t == 48 || t == 50 || t == 17 ||
         t == 7 || t == 74) && shown < 120 && (m.sender == 69 || m.receiver == 69)) {
      ++shown;
      std::printf("MSG t%d %d->%d data %d flags %d f %.2f extra %d\n", t, m.sender, m.receiver, m.data, m.flags,
                  m.float_data, m.extra);
    }
    return false;
  };
  vux::messages::message_facade::g_postDelayedProbe = [](vux::messages::Handler*, const vux::messages::Message& m, float d) {
    static int shown = 0;
    if ((m.sender == 69 || m.receiver == 69) && m.type != 3 && shown++ < 60)
      std::printf("DMSG t%d %d->%d data %d flags %d delay %.2f\n", m.type, m.sender, m.receiver, m.data, m.flags, d);
    return false;
  };
  std::map<unsigned, std::string> seen;
  int gone_shown = 0;
  for (int frame = 0; frame < 5700; ++frame) {
    api::Update(game_);
    {
      std::map<unsigned, std::string> now;
      for (vux::object::Base* g : world->object_manager->active_guests) {
        char buf[160];
        auto* guest = dynamic_cast<vux::object::Guest*>(g);
        std::snprintf(buf, sizeof buf, "s%u pos %.0f,%.0f vis %d oxy %d moving %d", g->state, g->position[0],
                      g->position[1], g->visible, static_cast<int>(guest->oxygen), guest->moving);
        now[g->id] = buf;
      }
      for (auto& [id, text] : seen)
        if (!now.count(id) && gone_shown++ < 10) std::printf("gone %u at frame %d: %s\n", id, frame, text.c_str());
      seen = now;
    }
    for (vux::object::Base* object : world->object_manager->active_buildings) {
      auto* b = dynamic_cast<vux::object::Building*>(object);
      if (b == nullptr) continue;
      float& l = last[b->name];
      if (b->income_today > l) ++bought[b->name];
      l = b->income_today;
    }
    if (frame % 500 == 0) {
      std::map<int, int> states;
      for (vux::object::Base* g : world->object_manager->active_guests) ++states[static_cast<int>(g->state)];
      std::printf("frame %d day %d time %.2f guests %d arrivals %d weather %u litter %d:", frame, world->game_day,
                  world->day_time, world->guests, world->total_guest_arrivals[0] + world->total_guest_arrivals[1],
                  world->weather ? world->weather->state : 99u, world->litter);
      for (auto [k, v] : states) std::printf(" s%d=%d", k, v);
      int shown = 0;
      for (vux::object::Base* g : world->object_manager->active_guests) {
        auto* guest = dynamic_cast<vux::object::Guest*>(g);
        if (guest->state == 0 || shown++ >= 4) continue;
        std::printf("\n  d:");
        for (int d = 0; d < 26; ++d) std::printf(" %.2f", guest->desires[d]);
        std::printf("\n  guest %u s%u happy %.2f nights %d at %d leave %.1f due %d early %d pos %.0f,%.0f", guest->id,
                    guest->state, guest->happiness, guest->nights_to_stay, guest->staying_at, guest->time_to_leave,
                    guest->leave_due, guest->leaving_early, guest->position[0], guest->position[1]);
      }
      for (vux::object::Base* o : world->object_manager->active_others)
        if (auto* v = dynamic_cast<vux::object::Vehicle*>(o))
          std::printf(" [%s %d %.0f,%.0f cap %d wp %u/%u]", o->name, static_cast<int>(o->state), o->position[0],
                      o->position[1], v->current_capacity, static_cast<unsigned>(v->current_way_point),
                      static_cast<unsigned>(v->way_point_count));
      std::printf("\n");
    }
  }
  for (auto [k, v] : bought) std::printf("%s bought %d\n", k.c_str(), v);
  for (vux::object::Base* object : world->object_manager->active_buildings) {
    auto* b = dynamic_cast<vux::object::Building*>(object);
    if (b == nullptr) continue;
    std::printf("B %u %s state %u staff m%d f%d cap %d/%d veh %d open %d visits %d\n", b->id, b->name, b->state,
                b->male_staff, b->female_staff, b->current_capacity, b->def->guest_capacity, b->vehicle_count,
                b->open_status, b->visits_today);
  }
}

}  // namespace
