#pragma once
// The map conversion's plan and its execution: one Writer per ConvertMaps
// call collects, scenario by scenario, image units (made on worker threads)
// and steps (run on the calling thread), then runs them in plan order on the
// ordered executor and writes every file through WriteOutput.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "convert/map_convert.h"
#include "convert/ordered_executor.h"
#include "convert/pis.h"

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;

namespace map_conversion {

inline constexpr std::uint64_t kPisCap = 1048576;
inline constexpr std::string_view kScenarioDir = "Data/Scenario";
inline constexpr std::string_view kBuildingListPath = "Data/Script/BuildingList.mvx";

// '\' to '/' and A-Z lowered.
std::string NormalizeSourcePath(std::string_view path);
// The normalised text of the last entry named `key` (without case) when that
// entry is a quoted string; empty otherwise.
std::string FindPisPath(const std::vector<pis::Entry>& entries, std::string_view key);
// The number of the last entry named `key` when that entry is a number.
std::optional<float> FindPisNumber(const std::vector<pis::Entry>& entries, std::string_view key);
// Whether a directory entry's name ends in ".pis" (any case) after at least one byte.
bool IsPisName(std::string_view name);
// The world script named by "WORLD_SCRIPT", its last four bytes made ".mvx";
// empty when the path is shorter than four bytes.
std::string WorldScriptPath(const std::vector<pis::Entry>& entries);
// A prop key: A-Z lowered, runs of other bytes than a-z, 0-9 and '_' made one
// '_' between kept bytes ("Palm Tree #2" gives "palm_tree_2").
std::string PropKey(std::string_view name);

class Writer {
 public:
  using Outputs = UnitOutputs;

  struct Unit {
    std::uint64_t cost = 0;
    std::int32_t number = -1;
    std::function<Outputs()> produce;  // image units
    std::function<bool()> step;        // steps
  };

  Writer(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& written,
         std::string& error, const MapProgress& progress, int jobs, const UnitExchange* exchange)
      : source(source), sink(sink), registry(registry), written(written), error(error), progress(progress),
        jobs(jobs), exchange(exchange) {}

  // Prepare, then Execute (or ExecuteShard for a shard, whose result is true).
  bool Run();
  // Reads the building list's scenery, finds the scenarios and plans them;
  // false only for the failures that end the call before anything is planned.
  bool Prepare();
  void Plan(const std::map<std::string, std::string>& scenarios);
  void AddUnit(std::uint64_t cost, std::function<Outputs()> produce);
  void AddStep(std::function<bool()> step);
  void AddFailure(std::string message);
  bool AddPropKey(std::string_view name, std::string_view scenery);
  bool WriteDocument(const std::string& path, const nlohmann::ordered_json& document);
  bool WriteOutput(const std::string& path, const std::vector<std::uint8_t>& bytes);
  bool Execute();
  bool ExecuteShard(const UnitExchange& exchange);

  const ByteSource& source;
  PackSink& sink;
  const json_schema::Registry& registry;
  int& written;
  std::string& error;
  const MapProgress& progress;
  int jobs = 1;
  const UnitExchange* exchange = nullptr;
  std::int32_t image_count = 0;
  std::vector<Unit> units;
  std::map<std::string, std::string> map_signatures;
  std::set<std::string> water_keys;
  std::set<std::string> scenery_keys;
  std::set<std::string> outputs;
  std::map<std::string, std::vector<std::string>> prop_keys;

 private:
  bool FindScenarios(std::map<std::string, std::string>& scenarios);
  // One scenario's entries of the plan; false (with a failure step added) ends the planning.
  bool PlanScenario(const std::string& stem, const std::string& pis_path);
  bool PlanMap(const std::string& stem, const std::vector<pis::Entry>& entries);
  bool PlanScriptProps(const std::string& stem, const std::vector<pis::Entry>& entries);
  nlohmann::ordered_json PropsDocument() const;
};

}  // namespace map_conversion
}  // namespace vux::convert
