// Phase one of loading the largest save the game can hold, on one core: 500
// buildings, 1,500 guests and 16,500 other objects on the 128 x 128 map, each
// record with every member the section writers produce. Timed: the file read
// and parsed, validated and checked, given its defaults and the engine's
// form, and every object record dry-run (the few manager sections are left
// out: the fixture's hold extreme values that only the codec's tests want).
// The document is freed outside the timing (that belongs to the load's end).
// Run it on one core: `taskset -c 2 build/bench/bench_savegame_phase_one`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/json_release.h"
#include "base/os.h"
#include "content/save_forms.h"
#include "content/save_load.h"
#include "content_testsupport/fixture_save.h"
#include "content_testsupport/save_schemas.h"
#include "objects_testsupport/performer_fixtures.h"
#include "objects_testsupport/things_fixtures.h"
#include "savegame/object_reader.h"
#include "savegame/vux_load.h"
#include "savegame/world_save.h"
#include "savegame/vux_save.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// The catalog of the object fixtures' buildings, beers and events, and the
// events the fixture save's buildings hold.
json Catalog() {
  return {{"buildings", {"bar", "stage", "hirehut", "shop"}},
          {"beers", {"lager", "stout"}},
          {"events", {"catwalk", "cabaret", "poetry", "party", "show"}}};
}

// The fixture's records test the codec's limits with numbers no game holds
// (counts past their tables, 2^32 - 1); the dry run refuses those, so they
// read 0 here.
void ZeroExtremes(ordered_json& value) {
  if (value.is_structured()) {
    for (ordered_json& element : value) ZeroExtremes(element);
  } else if ((value.is_number_unsigned() && value.get<std::uint64_t>() > 0xFFFF) ||
             (value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() < -1)) {
    value = 0;
  }
}

// The fullest fixture save (file form) with its building, guest and scenery
// records repeated up to the game's capacities. References between objects
// are cut, as the ids belong to other objects here, and the managers name
// none of them.
ordered_json MaximalSave() {
  ordered_json full = vux::testsupport::FullSaveDocument();
  full["managers"]["construction"] = {
      {"jobs", ordered_json::array()}, {"constructions", 0}, {"builders", ordered_json::array()}};
  vux::formats::SlotsToRecords(full);
  ordered_json records = full["objects"];
  ZeroExtremes(records);
  ordered_json building = records[0];
  building["type"] = "bar";
  ordered_json& section = building["building"];
  for (ordered_json& slot : section["events"]["slots"]) {
    for (ordered_json& id : slot["actors"]) id = -1;
    for (ordered_json& id : slot["guests"]) id = -1;
  }
  for (ordered_json& thought : section["thoughts"]) thought["object"] = -1;
  for (ordered_json& id : section["queue"]["guests"]) id = -1;
  ordered_json objects = ordered_json::array();
  int id = 0;
  const auto add = [&](const ordered_json& record, int count) {
    for (int i = 0; i < count; ++i, ++id) {
      objects.push_back(record);
      objects.back()["id"] = id;
    }
  };
  for (int i = 0; i < 500; ++i, ++id) {
    objects.push_back(building);
    objects.back()["id"] = id;
    objects.back()["building"]["queue"]["owner"] = id;
    objects.back()["building"]["events"]["owner"] = id;
  }
  add(records[1], 1500);
  add(records[2], 16500);
  full["objects"] = std::move(objects);
  full["managers"]["objects"]["next_id"] = id;
  return full;
}

// A scratch directory for the save, removed when the program ends.
const fs::path& SaveFile() {
  static const struct File {
    fs::path dir;
    fs::path path;
    File() : dir(fs::temp_directory_path() / ("vux_bench_phase_one_" + std::to_string(::getpid()))) {
      fs::create_directories(dir);
      path = dir / "maximal.vux.save";
      std::ofstream(path, std::ios::binary) << MaximalSave().dump(1) << "\n";
    }
    ~File() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } file;
  return file.path;
}

void BM_MaximalSavePhaseOne(benchmark::State& state) {
  vux::os::PrepareHeap();  // as the game runs
  vux::object_test::PerformerWorld world;
  // The scenery the records make (the dry run refuses a kind the data lacks).
  vux::object_test::AddSceneryDef(*vux::object_test::Day().params, "palm_tall", "palm");
  const fs::path& file = SaveFile();
  const json catalog = Catalog();
  vux::formats::SaveOrigin origin = vux::testsupport::BasePackOrigin();
  origin.states[1] = "STATE_WALK";  // the one object-script state the records name
  const vux::world_save::ReadContext context = vux::world_save::MakeReadContext(origin, catalog);
  const vux::world_save::ObjectLoadCallbacks dry_run = vux::world_save::DryRunCallbacks();
  for (auto _ : state) {
    std::string error;
    json document;
    std::vector<std::string> warnings;
    const bool passed =
        vux::game::ReadJsonFile(file, document, error) &&
        vux::formats::LoadVuxSaveDocument(document, origin, vux::world_save::kSavedGridSide, warnings, error) &&
        vux::world_save::CheckObjectList(document["objects"], context, dry_run, error);
    if (!passed) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.PauseTiming();
    vux::json_release::Release(document);
    state.ResumeTiming();
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_MaximalSavePhaseOne)->Unit(benchmark::kMillisecond);

}  // namespace
