#pragma once
// Chaos play: a bot that feeds a scenario with random player commands, most of
// them plausible and a fixed share hostile (ids of nothing, tiles off the map,
// out-of-range directions and hours, keys that name nothing, absurd prices
// and wages), and the tricky probes, each of which sets up one awkward
// situation and writes what it sees as plain text lines.
//
// Everything the chaos bot does follows from one 64-bit SplitMix64 state, so
// a run seed and the same world views give the same commands. Every random
// decision takes exactly one draw, in a fixed order; the order is part of the
// contract. Neither the bot nor a probe touches the world: they read the
// world view and the live questions and append commands.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "automation/bot.h"
#include "commands/command.h"

namespace vux::chaos {

// SplitMix64: one unsigned 64-bit state.
class Rng {
 public:
  explicit Rng(std::uint64_t state = 0) : state_(state) {}
  // Adds the golden-ratio increment and returns the finalised state.
  std::uint64_t Next();
  // [0, n); 0 for n = 0 without a draw.
  std::uint32_t Below(std::uint32_t n);
  // [lo, hi]; lo without a draw when hi - lo + 1 is 0 in 32 bits (the full
  // range, or hi = lo - 1).
  std::int32_t Between(std::int32_t lo, std::int32_t hi);
  // Next() mod 100 < percent.
  bool Chance(std::uint32_t percent);
  std::uint64_t State() const { return state_; }

 private:
  std::uint64_t state_;
};

// The kinds of command the chaos bot draws, in weight-table order.
enum class Kind : std::uint8_t {
  kPlaceBuilding = 0,
  kPlaceScenery,
  kPaintSurface,
  kDozer,
  kDemolish,
  kHireStaff,
  kDismissStaff,
  kStaffWage,
  kStaffShift,
  kSendStaff,
  kBuildingOpen,
  kCallService,
  kPrice,
  kBeerOrShow,
  kObjectControl,
  kPause,
  kSpeed,
  kBreakObject,
  kNone = 18,  // no burst running
};

// "place-building" .. "break-object"; any value above 17 gives "none".
std::string_view KindName(Kind kind);

// Both the chaos bot and the probes think every this many ticks.
inline constexpr int kChaosThinkInterval = 10;
// The ASCII letters c, h, a, o, s in the five high bytes; a bot for seed s
// starts from this XOR s.
inline constexpr std::uint64_t kChaosStateBase = 0x6368616f73000000ull;

class ChaosBot final : public bot::Bot {
 public:
  explicit ChaosBot(std::uint32_t seed);

  // Notes every building and staff id of the view, may unpause first, then
  // appends one to three drawn commands (or those of a running burst).
  void Think(const bot::WorldView& view, const bot::Queries& queries, std::vector<command::Command>& commands) override;
  int ThinkInterval() const override { return kChaosThinkInterval; }

  // One command of the kind, its arguments drawn from the state.
  command::Command Draw(Kind kind, const bot::WorldView& view, const bot::Queries& queries);

  // The argument drawers.
  Kind DrawKind();
  std::uint32_t AnyObject(const bot::WorldView& view);
  std::uint32_t AnyStaff(const bot::WorldView& view);
  std::uint32_t AnyBuilding(const bot::WorldView& view);
  void Tile(const bot::WorldView& view, std::int32_t& x, std::int32_t& y);
  std::string Key(const std::vector<std::string>& list);
  std::int32_t Direction();
  float Price();

  std::uint64_t State() const { return rng_.State(); }
  Kind BurstKind() const { return burst_kind_; }
  std::int32_t BurstRemaining() const { return burst_remaining_; }

 private:
  std::uint32_t R(std::uint64_t n) { return static_cast<std::uint32_t>(rng_.Next() % n); }
  std::uint32_t R100() { return R(100); }
  std::uint32_t SeenAt(std::uint64_t draw) const;
  std::string KeyFrom(const std::vector<std::string>& list, std::uint32_t threshold);

  Rng rng_;
  // Every building and staff id any view has shown, kept after the object
  // went, so that removed objects are named again.
  std::set<std::uint32_t> seen_;
  Kind burst_kind_ = Kind::kNone;
  std::int32_t burst_remaining_ = 0;
};

// The game generator's state (state x 214013 + 2531011, modulo 2^32) after
// n steps from seed, by jump-ahead in O(log n).
std::uint32_t RandStateAfter(std::uint32_t seed, std::uint64_t n);

// A scripted probe of a tricky chaos run. The run reads `lines` after every
// think, turns each into a finding and empties the vector.
class TrickyProbe : public bot::Bot {
 public:
  int ThinkInterval() const override { return kChaosThinkInterval; }
  std::vector<std::string> lines;
};

// "accommodation-asleep", "accommodation-away", "construction" and
// "scenery-sale" exactly (case matters); false for anything else.
bool IsTrickyFamily(std::string_view name);
// A new probe of the family, or null for any other text.
std::unique_ptr<TrickyProbe> MakeTrickyProbe(std::string_view name);

}  // namespace vux::chaos
