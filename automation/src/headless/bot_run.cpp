// The bot run loop.
#include "automation/bot_run.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "automation/determinism.h"
#include "automation/families.h"
#include "automation/flow.h"
#include "automation/game_links.h"
#include "automation/headless.h"
#include "automation/world_hash.h"
#include "bot_tables.h"
#include "base/os.h"
#include "commands/command_text.h"
#include "content/world_params.h"
#include "commands/replay_file.h"
#include "game/context.h"
#include "harness/game_access.h"
#include "run_steps.h"
#include "world/world.h"

namespace vux::test {
namespace {

using namespace run_steps;

// Plays one game with a bot and checks how it ends. RunBot reads the run file, seeds the random
// numbers, boots the scenario and then alternates the bot's thinking with game ticks until an
// outcome is noted or the tick limit is reached. For each think the bot gets a fresh view of the
// world and fills a command list, which is logged and submitted through Links(). Sample, progress
// and end lines record the course of the game, and the final outcome is compared with the expected
// one.
constexpr std::uint32_t kProgressEvery = 5000;

// Code 1 is won, 2 is lost and anything else is running. Without the link the game counts as
// running, so only the tick limit or a failed tick ends the loop.
bot::Outcome NotedOutcome() {
  const int outcome = Links().scenario_outcome != nullptr ? Links().scenario_outcome() : 0;
  return outcome == 1 ? bot::Outcome::kWon : outcome == 2 ? bot::Outcome::kLost : bot::Outcome::kRunning;
}

// Gives "none" where the world cannot be hashed, so the end line is still printed; the reason is
// dropped.
std::string CurrentWorldHash() {
  WorldHash hash;
  const char* reason = "";
  return HashWorld(hash, reason) ? hash.hash : "none";
}

int Sum(const std::array<std::int32_t, 2>& pair) { return pair[0] + pair[1]; }

// Once per new game hour (and at tick 0): the sample line.
void SampleReporter(std::uint32_t tick, std::int32_t& day, std::int32_t& hour) {
  const world::World* world = game::GetWorld();
  // Returns before `day` and `hour` are updated, so the sample is tried again on the next tick.
  if (world == nullptr || world->player == nullptr) return;
  const int now = world->Hour();
  // Both are compared, since the same hour comes round again on the next day.
  if (world->game_day == day && now == hour) return;
  day = world->game_day;
  hour = now;
  SimLog(
      "sample tick=%u day=%d hour=%d cash=%.0f guests=%d rating=%d income=%.0f safety=%.2f accom=%.0f retail=%.0f "
      "attract=%.0f costs=%.0f construct=%.0f scenery=%.0f wages=%.0f stock=%.0f unhappy-leavers=%u",
      tick, day, hour, static_cast<double>(world->player->cash), world->guests, world->ResortRating(),
      static_cast<double>(world->income_today), static_cast<double>(world->average_safety),
      static_cast<double>(world->accommodation_income_today), static_cast<double>(world->retail_income_today),
      static_cast<double>(world->attraction_income_today), static_cast<double>(world->costs_today),
      static_cast<double>(world->construction_cost_today), static_cast<double>(world->scenery_cost_today),
      static_cast<double>(world->wages_cost_today), static_cast<double>(world->stock_cost_today),
      static_cast<unsigned>(Sum(world->total_unhappy_departures)));
  if (os::GetEnv("VUX_BOT_OPINIONS")) bot_tables::PrintModelTables(*world);
}

void PrintTypeTables() {
  for (const bot::BuildingType& type : CaptureWorldView(0).types) {
    SimLog("type %s cost=%d size=%dx%d buildon=%u category=%d max=%d tree=%s allowed=%d", type.key.c_str(), type.cost,
           type.width, type.height, type.build_on, type.category, type.max_instances, type.requires_key.c_str(),
           type.allowed ? 1 : 0);
  }
  const world::World* world = game::GetWorld();
  if (world == nullptr || world->world_params == nullptr) return;
  const tables::WorldParams& params = *world->world_params;
  for (const tables::BuildingDef& def : params.buildings) {
    std::string commodities;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // number of slots.
    const auto slots = static_cast<std::size_t>(std::max(def.commodity_slot_count, 0));
    for (std::size_t slot = 0; slot < slots && slot < def.slot_commodities.size(); ++slot) {
      // An id outside the table, a negative one included since the cast makes it huge, gives no
      // commodity and is printed as "?".
      const auto id = static_cast<std::size_t>(def.slot_commodities[slot]);
      const tables::CommodityDef* commodity = id < params.commodities.size() ? &params.commodities[id] : nullptr;
      // Without a commodity the family is set to the table's size, one past the last index, so the
      // range test below prints "?" for it as well.
      const auto family = commodity != nullptr ? static_cast<std::size_t>(commodity->family) : params.commodity_families.size();
      commodities += " " + (commodity != nullptr ? commodity->key : std::string("?")) + "/" +
                     (family < params.commodity_families.size() ? params.commodity_families[family].key : std::string("?"));
    }
    SimLog("capacity %s guests=%d queue=%d commodities:%s", def.key.c_str(), def.guest_capacity, def.max_queue,
           commodities.c_str());
  }
  for (const tables::SceneryDef& def : params.scenery) {
    SimLog("scenery %s cat=%d size=%dx%d cost=%d buildon=%u rating=%.2f clean=%d repair=%d water=%d", def.key.c_str(),
           def.category, def.width, def.height, def.cost, static_cast<unsigned>(def.build_on),
           static_cast<double>(def.rating), def.clean ? 1 : 0, def.repair ? 1 : 0, def.water ? 1 : 0);
  }
}

// The plan beside the run file; an empty plan when there is none, nothing
// (with a FAILED line) when it cannot be read.
std::optional<bot::BotPlan> ReadPlan() {
  std::filesystem::path path = RunPath();
  // A run file "easy.txt" has its plan in "easy.plan" in the same folder.
  path.replace_extension(".plan");
  std::error_code missing;
  // symlink_status does not follow a link, so a link to a missing file counts as present and fails
  // at the read instead of passing as "no plan".
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing))) return bot::BotPlan{};
  std::string refused;
  const std::optional<std::string> text = ReadRawFile(path, &refused);
  if (!text) {
    SimLog("FAILED bot plan %s", refused.c_str());  // the reason names the file
    return std::nullopt;
  }
  std::string error;
  // A plan that does not parse gives nothing, and the FAILED line is logged here, so RunBot only
  // has to return.
  std::optional<bot::BotPlan> plan = bot::BotPlan::Parse(*text, &error);
  if (!plan) SimLog("FAILED bot plan %s: %s", path.string().c_str(), error.c_str());
  return plan;
}

void PrintProgress(std::uint32_t tick) {
  const bot::WorldView view = CaptureWorldView(tick);
  SimLog(
      "progress ticks=%u day=%d hour=%.2f cash=%.0f guests=%d rating=%d beauty=%.2f scenic=%.1f drunk=%d "
      "objectives=%d,%d,%d income=%.0f safety=%.2f",
      view.tick, view.day, static_cast<double>(view.hour), static_cast<double>(view.cash), view.guests, view.rating,
      static_cast<double>(view.beauty), static_cast<double>(view.scenic), view.drunk, view.objectives[0],
      view.objectives[1], view.objectives[2], static_cast<double>(view.income), static_cast<double>(view.safety));
}

}  // namespace

// Returns kSetUpFailed when the game could not be prepared or a tick could not be advanced, and
// otherwise kPassed or kCheckFailed by the outcome.
int RunBot(game::Game& game) {
  const Clock::time_point start = Clock::now();
  const std::optional<bot::BotRun> run = ReadRunFile("bot run", "bot run", bot::ReadBotRun);
  if (!run) return kSetUpFailed;
  const bot::BotInfo* info = bot::FindBot(run->bot);
  const std::optional<command::StartScenario> scenario = command::ParseStartScenario(run->start);
  if (info == nullptr || !scenario) {
    SimLog("FAILED bot %s or start %s unrecognized", run->bot.c_str(), run->start.c_str());
    return kSetUpFailed;
  }
  SimLog("bot %s start %s seed=%u fixed-dt=%g max-ticks=%u expect=%s", run->bot.c_str(), run->start.c_str(), run->seed,
         static_cast<double>(run->fixed_dt), run->max_ticks, std::string(bot::OutcomeName(run->expect)).c_str());
  // Seeding comes before the boot, so that random draws made while booting already follow the
  // run's seed. Going on after a refusal would play a game that the logged seed does not describe.
  if (!SeedGameRand(run->seed)) {
    SimLog("FAILED seed (RNG tape active)");
    return kSetUpFailed;
  }
  SetFixedDt(run->fixed_dt);
  BootNewGame(game, scenario->sandbox, scenario->number);
  int frames = 0;
  if (!Settle(game, frames)) return kSetUpFailed;
  // An outcome noted before this point would end the loop below before its first tick.
  if (Links().reset_scenario_outcome != nullptr) Links().reset_scenario_outcome();
  // The end line's time and tick rate count from here, so the boot is left out of them.
  const Clock::time_point booted = Clock::now();
  SimLog("boot frames=%d ms=%.0f", frames, MsSince(start));
  if (os::GetEnv("VUX_BOT_TYPES")) PrintTypeTables();
  const std::optional<bot::BotPlan> plan = ReadPlan();
  if (!plan) return kSetUpFailed;

  const std::unique_ptr<bot::Bot> bot = info->factory(*plan);
  // Used as a divisor below, so a bot that answers 0 or less thinks on every tick.
  const int interval = std::max(bot->ThinkInterval(), 1);
  // The counters may already stand above zero; the end line subtracts these values to report only
  // what was applied and rejected since.
  const LoopStats base = game_access::CommandLoopStats();
  // No real day or hour equals -1, so the call for tick 0 prints a sample.
  std::int32_t sample_day = -1;
  std::int32_t sample_hour = -1;
  SampleReporter(0, sample_day, sample_hour);
  std::vector<command::Command> commands;
  std::uint32_t tick = 0;
  std::uint32_t submitted = 0;
  while (NotedOutcome() == bot::Outcome::kRunning) {
    // Comes before the tick is advanced: the lines appear at ticks 0, 5000, 10000 and so on.
    if (tick % kProgressEvery == 0) PrintProgress(tick);
    if (tick % static_cast<std::uint32_t>(interval) == 0) {
      // The vector is reused between thinks; without the clear, the earlier commands would be
      // submitted again.
      commands.clear();
      const bot::WorldView view = CaptureWorldView(tick);
      bot->Think(view, LiveQueries(), commands);
      for (const command::Command& command : commands) {
        SimLog("@%u %s", tick, command::Format(command).c_str());
        if (Links().submit_command != nullptr) Links().submit_command(command);
        // Counts what the bot asked for; the applied and rejected counts come from the command
        // loop and need not add up to it.
        ++submitted;
      }
    }
    // Nothing else in the loop changes `tick`, so the lines after this call see the new tick and
    // the new state of the world.
    if (!AdvanceTick(game, tick)) return kSetUpFailed;
    if (bot_tables::OpinionsWanted()) {
      if (const world::World* world = game::GetWorld(); world != nullptr && world->object_manager != nullptr) {
        bot_tables::TrackOpinions(*world);
      }
    }
    SampleReporter(tick, sample_day, sample_hour);
    // Tested after the tick, so a game still running at the start plays at least one tick even
    // with a limit of 0. Reaching the limit is no failure in itself: the outcome stays "running",
    // which the run file may expect.
    if (tick >= run->max_ticks) break;
  }

  // Read again after the loop, because the break skips the loop's own test and the last tick may
  // have decided the game.
  const bot::Outcome outcome = NotedOutcome();
  const bot::WorldView view = CaptureWorldView(tick);
  const LoopStats loop = game_access::CommandLoopStats();
  const double ms = MsSince(booted);
  // The rate is ticks times 1000 over milliseconds: 12000 ticks in 4000 ms give 3000. A measured
  // time of zero prints 0 instead of dividing by it.
  SimLog(
      "end ticks=%u outcome=%s day=%d hour=%.2f cash=%.0f guests=%d rating=%d commands=%u applied=%u rejected=%u "
      "hash=%s ms=%.0f ticks-per-s=%.0f",
      tick, std::string(bot::OutcomeName(outcome)).c_str(), view.day, static_cast<double>(view.hour),
      static_cast<double>(view.cash), view.guests, view.rating, submitted, loop.applied - base.applied,
      loop.rejected - base.rejected, CurrentWorldHash().c_str(), ms, ms > 0 ? tick * 1000.0 / ms : 0.0);
  if (const world::World* world = game::GetWorld()) {
    SimLog("leavers unhappy=%d departed=%d", Sum(world->total_unhappy_departures), Sum(world->total_guest_departures));
  }
  const bool passed = outcome == run->expect;
  SimLog(passed ? "PASS" : "FAILED");
  return passed ? kPassed : kCheckFailed;
}

}  // namespace vux::test
