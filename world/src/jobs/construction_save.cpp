// The "construction" manager section of a save: jobs and builder roster.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "construction_internal.h"
#include "content/section_codec.h"
#include "world/save_fields.h"

namespace vux::construction {
namespace {

using nlohmann::json;

// Restores the construction manager from the JSON of a save and then rebuilds what follows from
// it. LoadJson reads the fields through ReadJson, sets has_footprint again from the building
// definitions and clears the work points of jobs without one. It then refreshes one shared fence
// record, which LastLoadedFences returns by reference. These later steps also run after a failed
// read, on whatever jobs the manager then holds.
LoadedFences& Fences() {
  static LoadedFences fences;
  return fences;
}

void RebuildFences(const Manager& m) {
  LoadedFences& f = Fences();
  f = LoadedFences{};
  for (const auto& job : m.jobs) {
    if (job->hoardings.empty()) continue;
    // Each job with fences replaces the record, so the last one wins. Its count is the full
    // number, while the copy stops at kLoadedFenceCount entries.
    f = LoadedFences{};
    f.building = job->building;
    f.count = static_cast<std::int32_t>(job->hoardings.size());
    for (std::size_t i = 0; i < job->hoardings.size() && i < kLoadedFenceCount; ++i) f.hoardings[i] = job->hoardings[i];
  }
}

}  // namespace

namespace runtime {

bool ReadJson(Manager& m, const json& section, std::string& error) {
  world_save::SectionReader reader("ConstructionManager", nullptr, section, error);
  if (reader.Failed()) return false;
  world_save::FieldReader fields(reader, world_save::ReadRules::kSection);
  ConstructionSaveFields(m, fields);
  // A negative count would make a job look fully staffed for ever.
  for (const auto& job : m.jobs) job->builders = std::max(0, job->builders);
  return !reader.Failed();
}

bool LoadJson(Manager* m, const json& section, std::string& error) {
  error.clear();
  if (m == nullptr) {
    error = "ConstructionManager.no manager";
    return false;
  }
  const bool read = ReadJson(*m, section, error);
  for (const auto& job : m->jobs) {
    const tables::BuildingDef* def = jobs::BuildingDefinition(job->building);
    job->has_footprint = def != nullptr && def->footprint != nullptr;
    if (!job->has_footprint) std::fill(std::begin(job->work_points), std::end(job->work_points), WorkPoint{});
  }
  RebuildFences(*m);
  return read;
}

const LoadedFences& LastLoadedFences() { return Fences(); }

}  // namespace runtime
}  // namespace vux::construction
