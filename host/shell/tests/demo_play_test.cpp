// The demo resort played for three game days at the fastest speed without a
// player: the imported demo installation, entered through the game's API,
// with fixed 40 ms frames and a fixed seed. One building is bought at the
// start through the placement operations the game's commands apply.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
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
#include "gui/placement.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/sprite_links.h"
#include "host/startup_tables.h"
#include "host/weather_steps.h"
#include "host/world_digest.h"
#include "host/world_steps.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/scenery.h"
#include "render/sprite_bank.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_params.h"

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
  static void SetUpTestSuite() {
    pack_dir_ = new vux::testsupport::TempDir;
    ASSERT_TRUE(ImportDemoResort(pack_dir_->path()));
    ts::WriteGameCreationAssets(ts::FixturePack(pack_dir_->path()));
  }
  static void TearDownTestSuite() {
    delete pack_dir_;
    pack_dir_ = nullptr;
  }
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(pack_dir_->path());
    unsetenv("VUX_PACK");
    const fs::path pack = pack_dir_->path() / vux::pack_path::Selected();
    const std::u16string game_dir = pack_dir_->path().u16string() + u"/";
    vux::map::SetPackDirectory(game_dir);
    ASSERT_TRUE(vux::world::LoadWorldScriptVocabulary(game_dir));
    ASSERT_TRUE(vux::object::LoadScriptProgramVocabulary(game_dir));
    ASSERT_TRUE(vux::ui::ConfigureSpriteAnimations(pack / "sprites"));
    ASSERT_TRUE(vux::ui::ConfigureSpriteBank(pack / "sprites"));
    vux::audio::ConfigureSamples(pack_dir_->path().u16string());
    vux::gui::gui_layouts::Reset();
    ASSERT_TRUE(vux::gui::gui_layouts::LoadPack(pack));
    InitStartupTables();  // the game's speed table
    vux::host::InstallWorldSteps();
    vux::host::InstallWeatherSteps();
    vux::host::InstallGuestLinks();
    vux::host::InstallSpriteLinks();
    vux::host::InstallBuildingLinks();
    game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
    SetServices(&LiveServices());
    InstallGuiManagerHost();
    SetFatalErrorTrap(Trap);
    ASSERT_TRUE(WrapGameClockUpdate(FixedTick, &g_tick));
  }
  void TearDown() override {
    game_parameters::Destruct(&parameters_);
    ClearGameHookSlots();
    vux::ui::SetGuiManagerHost({});
    SetFatalErrorTrap(nullptr);
    SetServices(nullptr);
    vux::gui::gui_layouts::Reset();
    fs::current_path(previous_);
  }

  static vux::testsupport::TempDir* pack_dir_;
  fs::path previous_;
  GameParameters parameters_;
};
vux::testsupport::TempDir* DemoPlayTest::pack_dir_ = nullptr;

// What three days of the resort showed.
struct Play {
  int frames = 0;
  int arrivals = 0;
  int landed = 0;                            // guests seen ashore, visible and out of state 0
  std::map<std::string, int> sales;          // building key: sales seen
  std::set<std::string> working_kinds;       // building keys open at some frame
  float max_power = 0.0f;                    // the generators' output
  bool storm = false;                        // the thunderstorm weather
  int strikes = 0;                           // lightning strikes
  int bins_emptied = 0;                      // a bin holding litter seen empty afterwards
  bool placed = false;                       // the bought building stood, under construction
  bool built = false;                        // ... and was finished by a builder
  std::uint64_t digest = 0;
};

constexpr int kFramesPerDay = 600 * 1000 / (kFrameMs * 8);  // 600 game seconds a day at 8 times speed
// The bought building and where it goes: an ice cream stall on the free
// land at the north edge of the square.
constexpr char kPlacedKey[] = "ICESTALL";
constexpr std::uint32_t kPlacedTile[2] = {66, 53};

std::string KeyOf(const vux::object::Building& b) { return b.def != nullptr ? b.def->key : b.name; }

// Buys kPlacedKey at kPlacedTile as the building command does: the fit
// test, then the purchase, which asks the World for the building.
bool BuyPlacedBuilding(vux::world::World& world) {
  const std::int32_t id = vux::world_params_queries::FindBuildingId(world.world_params, kPlacedKey);
  if (id < 0) return false;
  const vux::tables::BuildingDef& def = vux::world::world_params::GetBuildingDef(world.world_params, id);
  return vux::gui::BuildingFits(world, def, kPlacedTile[0], kPlacedTile[1], 0) &&
         vux::gui::BuyBuilding(world, def, kPlacedTile[0], kPlacedTile[1], 0);
}

void Observe(const vux::world::World& world, Play& play, std::map<std::uint32_t, float>& income,
             std::map<std::uint32_t, std::uint32_t>& bins, std::set<std::uint32_t>& ashore, float& flash) {
  const vux::object::Manager& manager = *world.object_manager;
  for (vux::object::Base* object : manager.active_buildings) {
    const auto* b = dynamic_cast<const vux::object::Building*>(object);
    if (b == nullptr) continue;
    float& last = income[b->id];
    if (b->income_today > last) ++play.sales[KeyOf(*b)];
    last = b->income_today;
    if (b->state == 0 && b->open_status == 0) play.working_kinds.insert(KeyOf(*b));
    if (KeyOf(*b) == "icestall" && b->built_by_user) {
      play.placed = true;
      if (b->state == 0) play.built = true;
    }
  }
  for (vux::object::Base* object : manager.active_guests) {
    if (object->state != 0 && object->visible != 0) ashore.insert(object->id);
  }
  for (vux::object::Base* object : manager.active_others) {
    const auto* bin = dynamic_cast<const vux::object::Scenery*>(object);
    if (bin == nullptr || std::string(bin->definition_key).find("BIN") == std::string::npos) continue;
    std::uint32_t& held = bins[bin->id];
    if (held > 0 && bin->items == 0) ++play.bins_emptied;
    held = bin->items;
  }
  if (world.max_power > play.max_power) play.max_power = world.max_power;
  if (const vux::weather::Weather* weather = world.weather) {
    play.storm = play.storm || weather->state == vux::weather::kThunderStorm;
    if (weather->light_flash != 0 && weather->flash_time != flash) {
      flash = weather->flash_time;
      ++play.strikes;
    }
  }
}

// Enters the demo scenario with the fixed seed, buys the building at once,
// plays three days at the fastest speed and leaves.
Play PlayThreeDays() {
  Play play;
  Game* game = api::Create(nullptr, nullptr);
  if (game == nullptr) return play;
  SeedGameRand(kSeed);
  const std::uint64_t seeded = RandCalls();
  api::SetNextState(kInWorld);
  api::Update(game);
  vux::world::World* world = GetContext().world;
  if (world != nullptr) {
    vux::world::SetGameSpeedLevel(*world, 2);
    play.placed = BuyPlacedBuilding(*world);
    std::map<std::uint32_t, float> income;
    std::map<std::uint32_t, std::uint32_t> bins;
    std::set<std::uint32_t> ashore;
    float flash = -1.0f;
    for (; play.frames < 3 * kFramesPerDay; ++play.frames) {
      api::Update(game);
      Observe(*world, play, income, bins, ashore, flash);
    }
    play.arrivals = world->total_guest_arrivals[0] + world->total_guest_arrivals[1];
    play.landed = static_cast<int>(ashore.size());
    play.digest = vux::host::WorldDigest(*world, RandCalls() - seeded);
  }
  api::Destroy();
  return play;
}

std::string Listed(const std::map<std::string, int>& sales) {
  std::string text;
  for (const auto& [key, count] : sales) text += key + "=" + std::to_string(count) + " ";
  return text;
}

// The digest of the three days, the same in Debug and Release builds. (The
// ferry belongs to no building: its start-up no longer makes it the first
// building's vehicle with a stop added to its route.)
constexpr std::uint64_t kThreeDayDigest = 0xa6212482b0d48c5full;

// Set for the second run, in a process of its own: the play prints its digest
// and checks nothing. (Within one process a second game starts from the
// counters the first left, as the game's own do.)
constexpr char kSecondRun[] = "VUX_DEMO_PLAY_SECOND_RUN";

std::string Hex(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// The digest the same test prints when run again in a new process.
std::string SecondRunDigest(const fs::path& dir) {
  const fs::path out = dir / "second_run.txt";
  const std::string command = std::string(kSecondRun) + "=1 '" + fs::canonical("/proc/self/exe").string() +
                              "' --gtest_filter=DemoPlayTest.ThreeDaysOfTheDemoResortWithoutAPlayer >'" +
                              out.string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) return "the second run failed: " + ts::ReadFile(out);
  const std::string text = ts::ReadFile(out);
  const std::size_t at = text.find("demo play digest ");
  return at == std::string::npos ? "no digest in: " + text : text.substr(at + 17, 16);
}

TEST_F(DemoPlayTest, ThreeDaysOfTheDemoResortWithoutAPlayer) {
  const Play play = PlayThreeDays();
  ASSERT_EQ(play.frames, 3 * kFramesPerDay) << "the game did not reach the resort";
  if (std::getenv(kSecondRun) != nullptr) {
    std::printf("demo play digest %s\n", Hex(play.digest).c_str());
    return;
  }
  std::printf("three days: %d arrivals, %d ashore, sales %s, strikes %d, bins emptied %d, max power %.1f, digest %s\n",
              play.arrivals, play.landed, Listed(play.sales).c_str(), play.strikes, play.bins_emptied, play.max_power,
              Hex(play.digest).c_str());

  EXPECT_GT(play.arrivals, 40) << "the opening boat and the daily boats";
  EXPECT_GT(play.landed, 40) << "guests step ashore from the ferries";
  for (const char* key : {"beachbar", "fastfood", "loo", "hotel", "souvshop", "genstore", "stage", "beachhut"}) {
    EXPECT_GT(play.sales.count(key) ? play.sales.at(key) : 0, 0) << key << " sold nothing; sales: " << Listed(play.sales);
  }
  EXPECT_GT(play.max_power, 0.0f) << "the generator supplies power";
  EXPECT_TRUE(play.storm);
  EXPECT_GT(play.strikes, 0) << "lightning strikes in the storm";
  EXPECT_TRUE(play.placed) << "the bought building stands";
  EXPECT_TRUE(play.built) << "a builder finishes it";
  EXPECT_GT(play.bins_emptied, 0) << "a cleaner empties a full bin";

  EXPECT_EQ(SecondRunDigest(pack_dir_->path()), Hex(play.digest)) << "a second run of the same game";
  EXPECT_EQ(Hex(play.digest), Hex(kThreeDayDigest));
}

}  // namespace
