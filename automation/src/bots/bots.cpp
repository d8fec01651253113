// Outcomes, the registry and the plain bots: "wait" and "build-tree-s1".
#include <algorithm>
#include <array>
#include <map>

#include "automation/bot.h"

namespace vux::bot {
namespace {

// Supplies the bot registry, the outcome words and two bots that act by appending commands to the
// list given to Think. The building bot walks the view's types in order, filters them through
// Candidate, looks for a tile with FindTile and queues at most one placement per call. Between
// calls it remembers the speed request and each type's last placement tick; whether a building
// exists is read from the view.
constexpr int kFastestSpeed = 2;
constexpr int kPlainThinkInterval = 25;
// A type is placed again only this many ticks after its last placement.
constexpr std::uint32_t kRetryTicks = 99;

// Sets the fastest speed once, at the start, and then lets the scenario run.
class WaitBot final : public Bot {
 public:
  void Think(const WorldView& view, const Queries&, std::vector<command::Command>& commands) override {
    if (view.tick == 0 && view.speed_level != kFastestSpeed) commands.emplace_back(command::SetGameSpeed{kFastestSpeed});
  }
  int ThinkInterval() const override { return kPlainThinkInterval; }
};

// Places one building of every type the player may build, one at a time, as
// near the middle of the resort as it fits.
class BuildTreeBot final : public Bot {
 public:
  void Think(const WorldView& view, const Queries& queries, std::vector<command::Command>& commands) override {
    // The flag is set with the first request, so a speed that changes after it is left alone.
    if (view.speed_level != kFastestSpeed && !speed_set_) {
      commands.emplace_back(command::SetGameSpeed{kFastestSpeed});
      speed_set_ = true;
    }
    for (const BuildingType& type : view.types) {
      if (!Candidate(view, type)) continue;
      int x = 0;
      int y = 0;
      // A type without a fitting tile gets no entry in last_try_, so it is searched again at the
      // next call, and the types after it still get their turn.
      if (!FindTile(view, queries, type.key, x, y)) continue;
      commands.emplace_back(command::PlaceBuilding{type.key, x, y, 0});
      last_try_[type.key] = view.tick;
      // The view does not reflect the command just queued, so a second placement now would be
      // judged by the old cash.
      return;
    }
  }
  int ThinkInterval() const override { return kPlainThinkInterval; }

 private:
  bool Candidate(const WorldView& view, const BuildingType& type) const {
    if (type.count != 0 || !type.allowed || type.locked) return false;
    const auto tried = last_try_.find(type.key);
    // A type placed at tick 25 is skipped through tick 124 and considered again from 125.
    if (tried != last_try_.end() && view.tick - tried->second <= kRetryTicks) return false;
    return static_cast<float>(type.cost) < view.cash;
  }

  // Searches growing square rings around the buildings' average position, or the map's middle when
  // there are none, so the first hit lies on the nearest ring that has one. False leaves the
  // outputs untouched.
  static bool FindTile(const WorldView& view, const Queries& queries, const std::string& key, int& out_x, int& out_y) {
    std::int64_t cx = view.map_width / 2;
    std::int64_t cy = view.map_height / 2;
    if (!view.buildings.empty()) {
      std::int64_t sx = 0;
      std::int64_t sy = 0;
      for (const WorldView::Object& object : view.buildings) {
        sx += object.x;
        sy += object.y;
      }
      const auto n = static_cast<std::int64_t>(view.buildings.size());
      cx = sx / n;
      cy = sy / n;
    }
    const std::int64_t radius = std::max(view.map_width, view.map_height);
    for (std::int64_t r = 0; r < radius; ++r) {
      for (std::int64_t y = cy - r; y <= cy + r; ++y) {
        const bool edge = y == cy - r || y == cy + r;
        // Top and bottom rows are walked tile by tile, the rows between only at their two ends: r
        // = 2 visits 5 + 5 + 3 * 2 = 16 tiles, none twice. At r = 0 a step of 2 * r would never
        // advance.
        for (std::int64_t x = cx - r; x <= cx + r; x += edge || r == 0 ? 1 : 2 * r) {
          if (x < 0 || y < 0 || x >= view.map_width || y >= view.map_height) continue;
          if (queries.CanPlaceBuilding(key, static_cast<int>(x), static_cast<int>(y), 0)) {
            out_x = static_cast<int>(x);
            out_y = static_cast<int>(y);
            return true;
          }
        }
      }
    }
    return false;
  }

  bool speed_set_ = false;
  std::map<std::string, std::uint32_t> last_try_;
};

std::unique_ptr<Bot> MakeWaitBot(const BotPlan&) { return std::make_unique<WaitBot>(); }

constexpr std::array<BotInfo, 2> kBots = {{
    {"wait", "", "sets the fastest speed and waits (any start)", MakeWaitBot},
    {"build-tree-s1", "s1", "scenario 1: one finished building of every type before day 2, 17:00", MakeBuildTreeBot},
}};

}  // namespace

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWon:
      return "won";
    case Outcome::kLost:
      return "lost";
    default:
      return "running";
  }
}

std::optional<Outcome> ParseOutcome(std::string_view text) {
  if (text == "running") return Outcome::kRunning;
  if (text == "won") return Outcome::kWon;
  if (text == "lost") return Outcome::kLost;
  return std::nullopt;
}

Outcome OutcomeOfDialog(std::string_view name) {
  if (name == "GameWon" || name == "ScenarioWon") return Outcome::kWon;
  if (name == "ScenarioLost") return Outcome::kLost;
  return Outcome::kRunning;
}

const BuildingType* WorldView::FindType(std::string_view key) const {
  for (const BuildingType& type : types) {
    if (type.key == key) return &type;
  }
  return nullptr;
}

std::span<const BotInfo> Bots() { return kBots; }

// The pointer refers to the static table, so it stays valid while the program runs; an unknown
// name gives null, which ReadKey reports.
const BotInfo* FindBot(std::string_view name) {
  for (const BotInfo& info : kBots) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

std::unique_ptr<Bot> MakeBuildTreeBot(const BotPlan&) { return std::make_unique<BuildTreeBot>(); }

}  // namespace vux::bot
