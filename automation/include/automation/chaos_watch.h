#pragma once
// How a chaos run judges the world besides its reload comparison.
//
// Invariants: at every sample the run checks the World's counters, the
// object lists, the map grid and the player's cash; each broken invariant is
// one finding text (soft: written and counted, never failing the run). The
// texts are exact:
//   "negative-counter <name>=<v>"           world.guests, world.buildings and
//                                           building[<id>].guests, .male-staff,
//                                           .female-staff, .nonserve-staff,
//                                           .lilos, .boards, .snorkels, .capacity
//   "invalid-count <name>=<n>"              objects.buildings (above 500),
//                                           objects.guests (1500), objects.others (16500)
//   "unlisted-grid-object references=<n>"   grid ids that name no object
//   "building-without-tiles building[<id>]."
//   "invalid-rotation building[<id>].rotation=<r>"  building rotation outside 0..3
//                                           (its footprint is not walked)
//   "missing-footprint building[<id>].tiles=<n>"    footprint tiles without bit 0x10
//   "orphan-footprint tiles=<n>"            bit-0x10 tiles no footprint covers
//   "cash-ledger-reset day=<d>"
//   "cash-ledger cash=%f income=%f refunds=%f costs=%f construction-costs=%f
//    scenery-costs=%f residual=%f tolerance=%f"
//
// The watch: the command loop's listener during a chaos run. It records every
// command applied or rejected into the run's recorder and measures, for at
// most `budget` rejections per command name, that a rejected command left
// the world hash unchanged; one that changed it is counted and logged as
// "vux-sim: FAILED @<tick> rejected command changed the world: <command>
// (sections=<names>)". Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/game_links.h"
#include "automation/world_hash.h"

namespace vux::world {
struct World;
}
namespace vux::command {
class Recorder;
}

namespace vux::test {

using Findings = std::vector<std::string>;

// The cash ledger between two samples; starts invalid.
struct LedgerSample {
  bool valid = false;
  std::int32_t day = 0;
  double cash = 0;
  double income = 0;
  double refunds = 0;
  double costs = 0;
  double construction_costs = 0;
  double scenery_costs = 0;
};

// The counters, lists, grid references and building footprints, in that order.
Findings CheckListsAndFootprints(const world::World& world);
// Compares the cash change with the ledger's changes since `sample` and makes
// the World's figures the new sample; the first sample, and a World without a
// player, give nothing.
Findings CheckCashLedger(LedgerSample& sample, const world::World& world);
void AddNegativeCounter(Findings& findings, std::string_view name, std::int64_t value);
void AddInvalidCount(Findings& findings, std::string_view name, std::size_t count, std::size_t limit);

// HashWorld, counted and timed into the process-wide statistics.
std::optional<WorldHash> TimedHashWorld();
// The same hash without its text (WorldHashText writes it when needed): the
// watch's, which compares hashes and needs the texts only when they differ.
std::optional<WorldHash> TimedHashWorldWithoutText();
struct HashStatistics {
  std::uint32_t hashes = 0;
  double ms = 0;
};
HashStatistics GetHashStatistics();

class ChaosWatch final : public SessionListener {
 public:
  using Hasher = std::function<std::optional<WorldHash>()>;

  // `recorder` may be null (the reload phase); `hasher` defaults to TimedHashWorldWithoutText.
  ChaosWatch(command::Recorder* recorder, std::uint32_t budget, Hasher hasher = TimedHashWorldWithoutText);

  void OnSessionStart() override {}
  void OnSessionEnd(std::uint32_t) override {}
  void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) override;
  void OnApplied(std::uint32_t tick, const command::Command& command, bool applied) override;

  std::uint32_t examined() const { return examined_; }
  std::uint32_t changed() const { return changed_; }
  // Adds another watch's counts (the reload phase's to the main run's).
  void Add(const ChaosWatch& other) {
    examined_ += other.examined_;
    changed_ += other.changed_;
  }

 private:
  bool MayMeasureFrom(std::size_t index) const;
  void MeasureRejected(std::uint32_t tick, const command::Command& command);

  command::Recorder* recorder_;
  std::uint32_t budget_;
  Hasher hasher_;
  std::uint32_t examined_ = 0;
  std::uint32_t changed_ = 0;
  std::vector<std::string> names_;
  std::size_t index_ = 0;
  std::map<std::string, std::uint32_t, std::less<>> measured_;
  std::optional<WorldHash> before_;
};

}  // namespace vux::test
