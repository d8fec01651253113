// The demo resort played for three game days at the fastest speed without a
// player: the imported demo installation, entered through the game's API,
// with fixed 40 ms frames and a fixed seed. One building is bought at the
// start through the placement operations the game's commands apply. The
// world hash is taken every 500 frames up to frame 3000 and at the end.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "command_fixture.h"
#include "commands/command.h"
#include "base/pack_path.h"
#include "base/sha256.h"
#include "commands/section_digest.h"
#include "commands/world_snapshot.h"
#include "content/world_params.h"
#include "content_testsupport/fixture_pack.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "game/rand.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "gui/placement.h"
#include "host/building_links.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/sprite_links.h"
#include "host/startup_tables.h"
#include "host/weather_steps.h"
#include "world/construction.h"
#include "host/world_steps.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/scenery.h"
#include "objects/world_snapshot.h"
#include "render/sprite_bank.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/feedback_vocabulary.h"
#include "world/map.h"
#include "world/placement.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_params.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;
namespace ts = vux::testsupport;
namespace command = vux::command;
namespace object = vux::object;
namespace tables = vux::tables;
namespace cmd = vux::game::testing;

constexpr std::int32_t kFrameMs = 40;
constexpr unsigned kSeed = 20261215u;

void Trap(const char* message) { throw std::runtime_error(message); }

// Every frame lasts kFrameMs of game time, whatever the machine's speed.
ClockTickFn g_tick = nullptr;
void FixedTick(GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  g_tick(clock, clock->start_ms + elapsed + kFrameMs);
}

class DemoPlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pack_dir_ = new vux::testsupport::TempDir;
    ASSERT_TRUE(cmd::ImportInstallation(ts::DemoResortInstall(), pack_dir_->path()));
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
    ASSERT_TRUE(vux::feedback::LoadFeedbackVocabulary(game_dir));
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
    controls_ = vux::gui::GetControlHooks();
    vux::gui::InstallGuiActions();  // the buttons' actions, as the program links them
    SetFatalErrorTrap(Trap);
    ASSERT_TRUE(WrapGameClockUpdate(FixedTick, &g_tick));
  }
  void TearDown() override {
    game_parameters::Destruct(&parameters_);
    ClearGameHookSlots();
    vux::ui::SetGuiManagerHost({});
    vux::gui::SetControlHooks(controls_);
    SetFatalErrorTrap(nullptr);
    SetServices(nullptr);
    vux::gui::gui_layouts::Reset();
    fs::current_path(previous_);
  }

  static vux::testsupport::TempDir* pack_dir_;
  fs::path previous_;
  GameParameters parameters_;
  vux::gui::ControlHooks controls_;
};
vux::testsupport::TempDir* DemoPlayTest::pack_dir_ = nullptr;

// What three days of the resort showed.
struct Play {
  int frames = 0;
  int arrivals = 0;
  int departures = 0;                        // guests who left by boat
  int landed = 0;                            // guests seen ashore, visible and out of state 0
  std::map<std::string, int> sales;          // building key: sales seen
  std::set<std::string> working_kinds;       // building keys open at some frame
  float max_power = 0.0f;                    // the generators' output
  bool storm = false;                        // the thunderstorm weather
  int strikes = 0;                           // lightning strikes
  int bins_emptied = 0;                      // a bin holding litter seen empty afterwards
  int shifts_ended = 0;                      // staff seen resting out of sight after their hours
  int shifts_started = 0;                    // ... and back at work afterwards
  bool builder_beside = false;               // a builder worked on a free tile next to the site's building tiles
  bool builder_inside = false;               // ... or on one of them
  bool placed = false;                       // the bought building stood, under construction
  bool built = false;                        // ... and was finished by a builder
  double takings = 0.0;                      // what the buildings took from guests
  double spent = 0.0;                        // what the guests' cash fell by
  std::vector<std::string> checkpoints;     // "<frame> <world hash> <section digests>"
  std::string hash;                          // the world hash at the end
};

constexpr int kFramesPerDay = 600 * 1000 / (kFrameMs * 8);  // 600 game seconds a day at 8 times speed
// The bought building and where it goes: an ice cream stall on the free
// land at the north edge of the square.
constexpr char kPlacedKey[] = "ICESTALL";
constexpr std::uint32_t kPlacedTile[2] = {66, 53};
constexpr int kBuyFrame = 10;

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

// Staff of the professions that keep hours (builders work round the clock):
// whether each was last seen resting at home after its hours (the demo's
// scripts' rest state of each profession).
bool Resting(const vux::object::Base& staff) {
  static const std::map<int, std::uint32_t> kRest = {{vux::object::kLifeguard, 81}, {vux::object::kMechanic, 91},
                                                     {vux::object::kRep, 9}, {vux::object::kCleaner, 107},
                                                     {vux::object::kSecurityGuard, 121}};
  const auto it = kRest.find(staff.type);
  return it != kRest.end() && staff.state == it->second;
}
void ObserveShifts(const vux::object::Manager& manager, Play& play, std::map<std::uint32_t, bool>& resting) {
  for (vux::object::Base* object : manager.active_others) {
    if (object->type < vux::object::kLifeguard || object->type > vux::object::kSecurityGuard ||
        object->type == vux::object::kBuilder) {
      continue;
    }
    const bool now = Resting(*object);
    const auto [it, first] = resting.emplace(object->id, now);
    if (!first && it->second != now) (now ? play.shifts_ended : play.shifts_started) += 1;
    it->second = now;
  }
}

// Where the builders stand while the bought building goes up: working (state
// 97) on a free tile next to the site's building tiles, never on them.
void ObserveBuilders(const vux::world::World& world, Play& play) {
  vux::map::Grid& grid = *world.map_grid;
  for (vux::object::Base* object : world.object_manager->active_others) {
    if (object->type != vux::object::kBuilder || object->state != 97) continue;
    const vux::map::Tile tile = grid.WorldPointToTile(object->position[0], object->position[1]);
    if ((grid.CellAt(tile.column, tile.row).flags & vux::map::cell::kBuilding) != 0) {
      play.builder_inside = true;
      continue;
    }
    std::array<vux::map::GridCell*, 8> around{};
    grid.GetNeighbourCells(tile.column, tile.row, around);
    for (const vux::map::GridCell* cell : around) {
      if (cell != nullptr && (cell->flags & vux::map::cell::kBuilding) != 0) play.builder_beside = true;
    }
  }
}

void Observe(const vux::world::World& world, Play& play, std::map<std::uint32_t, float>& income,
             std::map<std::uint32_t, std::uint32_t>& bins, std::set<std::uint32_t>& ashore, float& flash,
             std::map<std::uint32_t, bool>& resting, std::map<std::uint32_t, float>& cash) {
  const vux::object::Manager& manager = *world.object_manager;
  ObserveShifts(manager, play, resting);
  for (vux::object::Base* object : manager.active_buildings) {
    const auto* b = dynamic_cast<const vux::object::Building*>(object);
    if (b == nullptr) continue;
    float& last = income[b->id];
    if (b->income_today > last) {
      ++play.sales[KeyOf(*b)];
      play.takings += static_cast<double>(b->income_today) - last;
    }
    last = b->income_today;
    if (b->state == 0 && b->open_status == 0) play.working_kinds.insert(KeyOf(*b));
    int tile[2] = {0, 0};
    b->GetTilePosition(tile);
    if (KeyOf(*b) == "icestall" && tile[0] == static_cast<int>(kPlacedTile[0]) &&
        tile[1] == static_cast<int>(kPlacedTile[1])) {
      play.placed = true;
      if (b->state == 0 && b->built_by_user) play.built = true;
      if (world.construction != nullptr && vux::construction::runtime::IsBuilding(world.construction, b->id)) {
        ObserveBuilders(world, play);
      }
    }
  }
  for (vux::object::Base* object : manager.active_guests) {
    if (object->state != 0 && object->visible != 0) ashore.insert(object->id);
    if (const auto* guest = dynamic_cast<const vux::object::Guest*>(object)) {
      const auto [seen, first] = cash.try_emplace(guest->id, guest->cash);
      if (!first && guest->cash < seen->second) play.spent += static_cast<double>(seen->second) - guest->cash;
      seen->second = guest->cash;
    }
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

constexpr int kCheckpointEvery = 500;
constexpr int kLastCheckpoint = 3000;

// The world hash of the resort as it stands, with its section digests.
struct Checkpoint {
  std::string hash;
  std::string digests;
  std::size_t entries = 0;
};
Checkpoint Capture(const vux::world::World& world, std::uint64_t draws, std::size_t hint) {
  const vux::WorldSnapshot snapshot = vux::world_snapshot::CaptureWorld(world, draws, hint);
  const std::string text = snapshot.Text();
  return {vux::WorldSnapshot::HashOf(text), vux::FormatSectionDigests(vux::DigestSections(text)),
          snapshot.Entries().size()};
}

// Enters the demo scenario with the fixed seed, buys the building once the
// island has started, plays three days at the fastest speed and leaves;
// `before_frame` runs
// before each frame's update.
Play PlayThreeDays(const std::function<void(int frame)>& before_frame = {}) {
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
    std::map<std::uint32_t, float> income;
    std::map<std::uint32_t, std::uint32_t> bins;
    std::set<std::uint32_t> ashore;
    float flash = -1.0f;
    std::map<std::uint32_t, bool> resting;
    std::map<std::uint32_t, float> cash;
    std::size_t hint = 0;
    for (; play.frames < 3 * kFramesPerDay; ++play.frames) {
      // Bought once the island has started: its builders put it up.
      if (play.frames == kBuyFrame) play.placed = BuyPlacedBuilding(*world);
      if (before_frame) before_frame(play.frames);
      api::Update(game);
      Observe(*world, play, income, bins, ashore, flash, resting, cash);
      const int frame = play.frames + 1;
      if (frame % kCheckpointEvery != 0 || frame > kLastCheckpoint) continue;
      const Checkpoint c = Capture(*world, RandCalls() - seeded, hint);
      hint = c.entries;
      play.checkpoints.push_back(std::to_string(frame) + " " + c.hash + " " + c.digests);
    }
    play.arrivals = world->total_guest_arrivals[0] + world->total_guest_arrivals[1];
    play.departures = world->total_guest_departures[0] + world->total_guest_departures[1];
    play.landed = static_cast<int>(ashore.size());
    play.hash = Capture(*world, RandCalls() - seeded, hint).hash;
  }
  api::Destroy();
  return play;
}

std::string Listed(const std::map<std::string, int>& sales) {
  std::string text;
  for (const auto& [key, count] : sales) text += key + "=" + std::to_string(count) + " ";
  return text;
}

// The world hashes every 500 frames up to frame 3000 and after the three
// days, the same in Debug and Release builds.
constexpr const char* kCheckpointHashes[] = {"c8a9df0ece9bc275", "6dd2a2d94746d08a", "3f6f7d67eff33af2",
                                             "864f9e1796a2c6ae", "831243c738552a08", "09a27ae9844eb677"};
constexpr const char* kThreeDayHash = "9e1b64594d1e2e06";

// Set for the second run, in a process of its own: the play prints its
// hashes and checks nothing. The first run may follow other games in its
// process; a new game carries nothing of theirs.
constexpr char kSecondRun[] = "VUX_DEMO_PLAY_SECOND_RUN";
constexpr char kReportPrefix[] = "demo play: ";

// The checkpoints and the final hash, one line each.
std::string Report(const Play& play) {
  std::string text;
  for (const std::string& line : play.checkpoints) text += "checkpoint " + line + "\n";
  return text + "hash " + play.hash + "\n";
}

// The report the same test prints when run again in a new process.
std::string SecondRunReport(const fs::path& dir, const std::string& test = "ThreeDaysOfTheDemoResortWithoutAPlayer") {
  const fs::path out = dir / "second_run.txt";
  const std::string command = std::string(kSecondRun) + "=1 '" + fs::canonical("/proc/self/exe").string() +
                              "' --gtest_filter=DemoPlayTest." + test + " >'" + out.string() + "' 2>&1";
  if (std::system(command.c_str()) != 0) return "the second run failed: " + ts::ReadFile(out);
  const std::string text = ts::ReadFile(out);
  std::string report;
  for (std::size_t at = text.find(kReportPrefix); at != std::string::npos; at = text.find(kReportPrefix, at)) {
    at += sizeof kReportPrefix - 1;
    const std::size_t end = text.find('\n', at);
    report += text.substr(at, end - at) + "\n";
    if (end == std::string::npos) break;
  }
  return report.empty() ? "no report in: " + text : report;
}

// The hash of each checkpoint line, in order.
std::vector<std::string> CheckpointHashes(const Play& play) {
  std::vector<std::string> hashes;
  for (const std::string& line : play.checkpoints) hashes.push_back(line.substr(line.find(' ') + 1, 16));
  return hashes;
}

// In the second run's process, prints the report for the first run to read
// and says so.
bool PrintedForTheFirstRun(const Play& play) {
  if (std::getenv(kSecondRun) == nullptr) return false;
  std::string report = Report(play);
  for (std::size_t at = 0; at < report.size(); at = report.find('\n', at) + 1) report.insert(at, kReportPrefix);
  std::fputs(report.c_str(), stdout);
  return true;
}

TEST_F(DemoPlayTest, ThreeDaysOfTheDemoResortWithoutAPlayer) {
  const Play play = PlayThreeDays();
  ASSERT_EQ(play.frames, 3 * kFramesPerDay) << "the game did not reach the resort";
  if (PrintedForTheFirstRun(play)) return;
  std::printf("three days: %d arrivals, %d left, %d ashore, sales %s, strikes %d, bins emptied %d, max power %.1f, "
              "shifts ended %d, started %d, builder beside %d inside %d\n%s",
              play.arrivals, play.departures, play.landed, Listed(play.sales).c_str(), play.strikes, play.bins_emptied,
              play.max_power, play.shifts_ended, play.shifts_started, play.builder_beside, play.builder_inside,
              Report(play).c_str());

  EXPECT_GT(play.arrivals, 40) << "the opening boat and the daily boats";
  EXPECT_GT(play.landed, 40) << "guests step ashore from the ferries";
  for (const char* key : {"beachbar", "fastfood", "loo", "hotel", "souvshop", "genstore", "stage", "beachhut"}) {
    EXPECT_GT(play.sales.count(key) ? play.sales.at(key) : 0, 0)
        << key << " sold nothing; sales: " << Listed(play.sales);
  }
  EXPECT_GT(play.max_power, 0.0f) << "the generator supplies power";
  EXPECT_TRUE(play.storm);
  EXPECT_GT(play.strikes, 0) << "lightning strikes in the storm";
  EXPECT_TRUE(play.placed) << "the bought building stands";
  EXPECT_TRUE(play.built) << "a builder finishes it";
  EXPECT_GT(play.bins_emptied, 0) << "a cleaner empties a full bin";
  EXPECT_GT(play.departures, 20) << "guests leave by the next boat at the end of their stay";
  EXPECT_GT(play.shifts_ended, 0) << "staff go home after their hours";
  EXPECT_GT(play.shifts_started, 0) << "... and come back for the next shift";
  EXPECT_TRUE(play.builder_beside) << "builders work beside the site";
  EXPECT_FALSE(play.builder_inside) << "... never on its building tiles";
  // Guests pay for what they buy: their cash falls by what the buildings take.
  EXPECT_GT(play.spent, 100.0) << "guests spend";
  EXPECT_NEAR(play.spent, play.takings, 0.01 * play.takings) << "the takings are the guests' money";

  EXPECT_EQ(SecondRunReport(pack_dir_->path()), Report(play)) << "a second run of the same game";
  EXPECT_EQ(CheckpointHashes(play),
            std::vector<std::string>(std::begin(kCheckpointHashes), std::end(kCheckpointHashes)));
  EXPECT_EQ(play.hash, kThreeDayHash);
}

// The player's part: one accepted command of every type, each submitted
// when what it needs stands, applied through the command loop. The demo's
// one builder finishes only the first building site in three days, so the
// reps' office and the security post bought here stay sites; a rep and a
// guard arrive the way a hire brings them, through the World's place
// request.
class EveryCommandOnce : public TickListener {
 public:
  void OnSessionStart() override {}
  void OnSessionEnd(std::uint32_t) override {}
  void OnBeforeApply(std::uint32_t, std::vector<command::Command>&) override {}
  void OnApplied(std::uint32_t, const command::Command& c, bool applied) override {
    if (applied) accepted.set(c.index());
  }

  void BeforeFrame(int frame) {
    if (GetContext().world == nullptr) return;
    switch (frame) {
      case 0: PlaceOnFreeTile("REP"); break;
      case 1: PlaceOnFreeTile("SECURITY_POST"); break;
      case 2: PaintAndPlant(); break;
      case 3: ClearATile(); break;
      case 4: Controls(); break;
      case 5:
        Arrive(object::kRep, "representative");
        Arrive(object::kSecurityGuard, "guard");
        break;
      default: break;
    }
    if (!rep_ && (rep_ = cmd::FindOfType(object::kRep)) != nullptr)
      SubmitCommand(command::SetRepGuestTime{rep_->id, 0.4f});
    if (!guard_ && (guard_ = cmd::FindOfType(object::kSecurityGuard)) != nullptr)
      SubmitCommand(command::SetSecurityHarshness{guard_->id, 0.8f});
  }

  std::bitset<command::kCommandTypeCount> accepted;

 private:
  static void PlaceOnFreeTile(const char* key) {
    int index = -1;
    std::int32_t x = 0, y = 0;
    if (cmd::FreeTile(cmd::Def(key, index), x, y)) SubmitCommand(command::PlaceBuilding{key, x, y, 0});
  }
  static void PaintAndPlant() {
    vux::world::World& world = *GetContext().world;
    const tables::SceneryDef& grass = cmd::Scenery("GRASS");
    const tables::SceneryDef& palm = cmd::Scenery("PALM");
    std::int32_t x = 0, y = 0;
    if (cmd::FirstTile([&](std::uint32_t c, std::uint32_t r) { return vux::gui::SurfaceFits(world, grass, c, r); }, x, y))
      SubmitCommand(command::PaintSurface{"GRASS", x, y});
    if (cmd::FirstTile([&](std::uint32_t c, std::uint32_t r) { return vux::gui::SceneryFits(world, palm, c, r, 3); }, x, y))
      SubmitCommand(command::PlaceScenery{"PALM", x, y, 3});
  }
  static void ClearATile() {
    std::int32_t x = 0, y = 0;
    if (cmd::FirstTile([](std::uint32_t c, std::uint32_t r) { return vux::gui::DozerCanRemoveAt(*GetContext().world, c, r); }, x, y))
      SubmitCommand(command::Dozer{x, y});
  }
  static void Arrive(std::uint8_t type, const char* key) {
    const object::Base* tower = cmd::FindBuilding("BAYWATCH");
    if (tower == nullptr) return;
    vux::world::PlacementPayload payload;
    std::snprintf(payload.key, sizeof payload.key, "%s", key);
    payload.w0 = vux::world::FloatWord(tower->position[0]);
    payload.w1 = vux::world::FloatWord(tower->position[1]);
    payload.w2 = vux::world::FloatWord(tower->position[2]);
    payload.w3 = vux::world::IntWord(-1);
    vux::messages::Message message;
    message.sender = message.receiver = -2;
    message.data = type;
    vux::world::PostPlaceCommand(message, &payload);
  }
  // Everything else at once, the hotel sold last (its dialog, named in its
  // catalog entry, offers the sell button); a show is made available as the
  // world script makes one.
  static void Controls() {
    GetContext().world->world_params->events[1].available = true;
    const object::Building* hotel_building = cmd::FindBuilding("HOTEL");
    const std::string dialog = hotel_building != nullptr ? hotel_building->def->menu : "";
    const std::string layout = "DialogItem " + dialog + "(100,100,300,300,none,30,1) {\r\n"
                               " Button(0,0,20,20,bar_b,TIP_A,SellButton,None)\r\n}\r\n";
    GetContext().game->gui_manager.get()->LoadScriptText(layout.c_str(), static_cast<unsigned>(layout.size()));
    const auto id = [](const object::Base* o) { return o != nullptr ? o->id : object::kNoObject; };
    const std::uint32_t hotel = id(cmd::FindBuilding("HOTEL")), bar = id(cmd::FindBuilding("BEACHBAR"));
    const std::uint32_t stage = id(cmd::FindBuilding("STAGE")), food = id(cmd::FindBuilding("FASTFOOD"));
    const std::uint32_t loo = id(cmd::FindBuilding("LOO")), store = id(cmd::FindBuilding("GENSTORE"));
    const std::uint32_t tower = id(cmd::FindBuilding("BAYWATCH"));
    const std::uint32_t cleaner = id(cmd::FindOfType(object::kCleaner));
    const std::uint32_t mechanic = id(cmd::FindOfType(object::kMechanic));
    const std::uint32_t second_mechanic = id(cmd::FindOfType(object::kMechanic, 1));
    const std::uint32_t builder = id(cmd::FindOfType(object::kBuilder));
    const std::uint32_t lifeguard = id(cmd::FindOfType(object::kLifeguard));
    const std::uint32_t guest = id(cmd::FindOfType(object::kGuest));
    const vux::map::Grid& grid = *GetContext().map_grid;
    std::int32_t x = 0, y = 0;
    cmd::FirstTile([&](std::uint32_t c, std::uint32_t r) {
      const std::uint32_t f = grid.CellAt(c, r).flags;
      return (f & vux::map::cell::kFreeLand) != 0 && (f & vux::map::cell::kBuilding) == 0;
    }, x, y);
    const vux::map::WorldPoint land = grid.TileToWorldCenter(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    for (const command::Command& c : std::vector<command::Command>{
             command::HireStaff{"Lifeguard"}, command::DismissStaff{second_mechanic},
             command::SetStaffWage{cleaner, 150}, command::CopyStaffWage{builder, 120},
             command::SetStaffShift{cleaner, 6, 20}, command::SendStaff{mechanic, land.x, land.y, 0.0f},
             command::SendStaffTo{lifeguard, tower}, command::SetBuildingOpen{food, true},
             command::CallRepair{stage}, command::CallCleaner{loo}, command::SetPrice{food, 1, 3.0f},
             command::SetEventPrice{stage, 2, 9.0f}, command::SetBeer{bar, "mojito"},
             command::SetShow{stage, 1, "disco"}, command::ResumeGame{}, command::BreakObject{guest},
             command::SetGameSpeed{2}, command::SetPaused{false}, command::SetRepairInterval{food, 4},
             command::SetBeerStrength{bar, 0.7f}, command::SetBeerPrice{bar, 3.5f},
             command::SetBuildingOpenPolicy{store, 0}, command::SetBeachOpenPolicy{tower, 1},
             command::SetCleanerToilets{cleaner, 1}, command::SetCleanerBins{cleaner, 1},
             command::SetCleanerLitter{cleaner, 0}, command::SetMechanicRepair{mechanic, 1},
             command::SetMechanicVandals{mechanic, 0}, command::SetMechanicWater{mechanic, 1},
             command::Demolish{hotel}})
      SubmitCommand(c);
  }

  const object::Base* rep_ = nullptr;
  const object::Base* guard_ = nullptr;
};

// The world hash after three days with one accepted command of each type,
// the same in Debug and Release builds.
constexpr const char* kEveryCommandHash = "dc4dc7b123f3727a";

TEST_F(DemoPlayTest, ThreeDaysWithOneAcceptedCommandOfEachType) {
  EveryCommandOnce player;
  SetTickListener(&player);
  const Play play = PlayThreeDays([&](int frame) { player.BeforeFrame(frame); });
  SetTickListener(nullptr);
  ASSERT_EQ(play.frames, 3 * kFramesPerDay) << "the game did not reach the resort";
  if (PrintedForTheFirstRun(play)) return;
  std::printf("three days with every command:\n%s", Report(play).c_str());
  for (std::size_t type = 0; type < command::kCommandTypeCount; ++type)
    EXPECT_TRUE(player.accepted.test(type)) << "no accepted command of type " << type;
  EXPECT_EQ(SecondRunReport(pack_dir_->path(), "ThreeDaysWithOneAcceptedCommandOfEachType"), Report(play))
      << "a second run of the same game";
  EXPECT_EQ(play.hash, kEveryCommandHash);
}

}  // namespace
