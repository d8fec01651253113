#pragma once
// Phase two of a JSON save around the World's rebuild: the install step
// makes the staged load the one the section readers read, the finish step
// lets it go and writes back what no section reader restores (a few guest
// and staff values, building queue points, construction work-point owners,
// the served-beer counter and the commodity complaints).
//
// The finish step never fails: an id that names no fitting object, a
// building without a queue, more owner entries than jobs, and members that
// are absent or of the wrong kind are skipped.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace vux::world { struct World; }

namespace vux::game {

struct QueuedLoad;

// What phase one collects from a validated document for the finish step.
struct StagedExtras {
  // Object id to the members of its "guest" / "staff" member that the
  // finish step writes back; a later record of the same id replaces an
  // earlier one. Applied in ascending id order.
  std::map<std::uint32_t, nlohmann::json> guests;
  std::map<std::uint32_t, nlohmann::json> staff;
  // "managers"."commodities"."complaints", one counter per desire slot.
  std::optional<std::array<std::uint32_t, 26>> complaints;
  // One entry per job of "managers"."construction"."jobs", in order: the
  // job's ten "work_point_owners" (a shorter list padded with -1, a free
  // point), absent when the job has none.
  std::vector<std::optional<std::array<std::int32_t, 10>>> work_point_owners;
  // "managers"."beer"."served".
  std::optional<std::int32_t> served;
  // Building id to a copy of its "building"."queue".
  std::map<std::uint32_t, nlohmann::json> queues;
};

// The extras of a document that passed phase one (any other document reads
// what it can; this never fails).
StagedExtras ReadLoadExtras(const nlohmann::json& document);

// Writes the extras into the rebuilt `world`'s objects, construction jobs
// and commodity providers, and `served` into `serving_counter`.
void ApplyLoadExtras(const StagedExtras& extras, world::World& world, std::int32_t& serving_counter);

// The two steps of a staged load; each holds the load (shared, not copied).
struct LoadSteps {
  std::function<void()> install;  // makes `load` the current load
  std::function<void()> finish;   // empties the current load, then ApplyLoadExtras on the context's World
};
LoadSteps MakeLoadSteps(std::shared_ptr<QueuedLoad> load);

}  // namespace vux::game
