#pragma once
// Bots play the game through player commands only. Once per think interval a
// bot run captures a read-only picture of the world (WorldView) and hands it
// to the bot with the few questions only the live world can answer
// (Queries); the commands the bot appends are printed and submitted.
//
// A bot run is described by a run file ("VUX-bot 1", then one "key value"
// line each of bot, start, seed, fixed-dt, max-ticks, expect) and an optional
// plan file beside it (".plan": lines "name: word word ..."). The readers
// never throw; they stop at the first bad line and report "line N: ..."
// (or "empty bot run file", "bot, start and max-ticks are required").
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace vux::bot {

enum class Outcome : std::uint8_t { kRunning = 0, kWon = 1, kLost = 2 };

// "won", "lost", anything else "running".
std::string_view OutcomeName(Outcome outcome);
// "running", "won" or "lost" exactly.
std::optional<Outcome> ParseOutcome(std::string_view text);
// "GameWon" and "ScenarioWon" won, "ScenarioLost" lost, any other name running.
Outcome OutcomeOfDialog(std::string_view name);

// One building type the player may currently build.
struct BuildingType {
  std::string key;
  std::int32_t category = 0;
  std::int32_t cost = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t build_on = 0;
  std::int32_t power = 0;
  std::int32_t max_instances = 0;
  std::string requires_key;  // "none" when there is no prerequisite
  bool allowed = false;
  bool locked = false;
  std::int32_t finished = 0;  // without a build or demolish job
  std::int32_t count = 0;
  std::int32_t max_staff = 0;
};

// The picture of one tick. Without a world only the tick is set.
struct WorldView {
  struct Object {
    std::int32_t id = 0;
    std::string key;  // the definition's key, else the object's own name
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool building = false;  // a build job is in progress
    bool demolishing = false;
    bool user_built = false;
    std::int32_t repair_state = 0;
    std::int32_t influence_area = 0;
    std::int32_t guests = 0;
    bool closed = false;
    std::vector<float> slot_factors;  // one per commodity slot, at most 5
    std::vector<float> reference_prices;
    float male_intensity = 0;
    float female_intensity = 0;
  };

  std::uint32_t tick = 0;
  std::int32_t day = 0;
  float hour = 0;
  float cash = 0;
  float income = 0;
  float max_power = 0;
  float current_power = 0;
  float power_demand = 0;
  float scenic = 0;
  float safety = 0;
  std::int32_t guests = 0;
  // Mean guest happiness x 100, truncated; 0..95 stay, anything else reads 100; 0 without guests.
  std::int32_t rating = 0;
  std::int32_t male_guests = 0;
  std::int32_t female_guests = 0;
  float beauty = 0;
  std::int32_t drunk = 0;
  bool paused = false;
  std::int32_t speed_level = 0;
  std::int32_t map_width = 0;
  std::int32_t map_height = 0;
  std::int32_t objective_count = 0;  // 0..4
  std::array<std::int32_t, 4> objectives{};
  Outcome outcome = Outcome::kRunning;
  std::vector<BuildingType> types;
  std::vector<Object> buildings;
  std::int32_t cleaners = 0;
  std::int32_t builders = 0;
  std::int32_t mechanics = 0;
  std::int32_t reps = 0;
  std::int32_t lifeguards = 0;
  std::int32_t security_guards = 0;
  std::int32_t beach_areas = 0;
  // Ids of cleaners, builders, mechanics, reps, lifeguards, security guards.
  std::array<std::vector<std::int32_t>, 6> staff;
  std::vector<std::string> scenery;  // not paths, among the first 94 definitions
  std::vector<std::string> paths;
  std::vector<std::string> beers;   // the first 5
  std::vector<std::string> events;  // the first 20

  // The first type whose key equals `key` exactly, or null.
  const BuildingType* FindType(std::string_view key) const;
};

// What only the live world can answer.
class Queries {
 public:
  virtual ~Queries() = default;
  virtual bool CanPlaceBuilding(std::string_view key, int x, int y, int dir) const = 0;
  virtual bool CanPlaceScenery(std::string_view key, int x, int y, int dir) const = 0;
  // -1 outside the map or without a map.
  virtual int BeachAreaOf(int x, int y) const = 0;
};

class Bot {
 public:
  virtual ~Bot() = default;
  // Appends the commands to submit at this tick (the caller empties the vector).
  virtual void Think(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) = 0;
  // Ticks between two thinks; 0 means every tick.
  virtual int ThinkInterval() const = 0;
};

// ---- run and plan files ----

struct BotRun {
  std::string bot;
  std::string start;  // after the word "scenario": s1, sandbox3, 2
  std::uint32_t seed = 1;
  float fixed_dt = 0.02f;
  std::uint32_t max_ticks = 0;
  Outcome expect = Outcome::kWon;
};

std::optional<BotRun> ReadBotRun(std::string_view text, std::string* error);

struct Want {
  std::string key;
  std::int32_t count = 0;
  bool save = false;
};

class BotPlan {
 public:
  struct Entry {
    std::string name;
    std::vector<std::string> words;
  };
  std::vector<Entry> entries;

  static std::optional<BotPlan> Parse(std::string_view text, std::string* error);
  // The words of the first entry named `name`, or an empty list.
  const std::vector<std::string>& Words(std::string_view name) const;
  // Each word read as a decimal integer from its start ("12x" is 12); 0 when it
  // does not start with a number or does not fit.
  std::vector<std::int32_t> Ints(std::string_view name) const;
  // Each word split at every ':' (empty fields kept).
  std::vector<std::vector<std::string>> Rows(std::string_view name) const;
  // "key:count:save" rows; a key "-" is the empty key.
  std::vector<Want> Wants(std::string_view name) const;
};

// ---- the registry ----

struct BotInfo {
  std::string_view name;
  std::string_view start;  // empty for any start
  std::string_view description;
  std::unique_ptr<Bot> (*factory)(const BotPlan& plan);
};

std::span<const BotInfo> Bots();
// The entry named exactly `name`, or null.
const BotInfo* FindBot(std::string_view name);
std::unique_ptr<Bot> MakeBuildTreeBot(const BotPlan& plan);

}  // namespace vux::bot
