// Checking and loading the largest save the game can hold: 500 buildings, 1500 guests,
// 16500 other objects on the 128 x 128 map, each record with every member the
// section writers produce.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "base/json_text.h"
#include "content/cell_words.h"
#include "content/save_check.h"
#include "content/save_codec.h"
#include "content/save_forms.h"
#include "content/save_load.h"
#include "content_testsupport/fixture_save.h"
#include "content_testsupport/save_schemas.h"

namespace {

using nlohmann::json;
using vux::testsupport::BasePackOrigin;
using vux::testsupport::EmbeddedSchemas;
using vux::testsupport::kSavePackHash;

// One record of each of the three groups, in the file's form, from the full
// save; the building's references are cut, as their ids belong to other
// objects here.
struct Records {
  json building, guest, scenery;
};

Records GroupRecords() {
  nlohmann::ordered_json full = vux::testsupport::FullSaveDocument();
  vux::formats::SlotsToRecords(full);
  const json objects(full["objects"]);
  Records records{objects[0], objects[1], objects[2]};
  json& building = records.building["building"];
  for (json& slot : building["events"]["slots"]) {
    for (json& id : slot["actors"]) id = -1;
    for (json& id : slot["guests"]) id = -1;
  }
  for (json& thought : building["thoughts"]) thought["object"] = -1;
  for (json& id : building["queue"]["guests"]) id = -1;
  return records;
}

const json& MaximalSave() {
  static const json document = [] {
    json runs = json::object();
    for (const vux::formats::CellField& field : vux::formats::CellFields()) {
      // A varied map: a run change every 7 cells.
      json list = json::array();
      for (int cell = 0; cell < 16384; cell += 7) list.push_back({std::min(7, 16384 - cell), (cell / 7) % 2});
      runs[field.name] = std::move(list);
    }
    json doc = {{"format", "vux.save"},
                {"version", 2},
                {"header", {{"packs", {{{"id", "base"}, {"content_version", "1.2.0"}, {"pack_hash", kSavePackHash}}}}}},
                {"world", {{"game_time", 0.0}, {"game_day", 1}, {"script_state", 0}}},
                {"map", {{"cells", {128, 128}}, {"areas_open", {true, false}}, {"cell_state", runs},
                         {"heights", std::vector<int>(16384, 9)}}},
                {"objects", json::array()},
                {"managers", {{"objects", {{"next_id", 18500}, {"keyline", false}}}}}};
    const Records records = GroupRecords();
    json& objects = doc["objects"];
    int id = 0;
    for (int i = 0; i < 500; ++i, ++id) {
      objects.push_back(records.building);
      objects.back()["id"] = id;
      objects.back()["building"]["queue"]["owner"] = id;
      objects.back()["building"]["events"]["owner"] = id;
    }
    for (int i = 0; i < 1500; ++i, ++id) {
      objects.push_back(records.guest);
      objects.back()["id"] = id;
    }
    for (int i = 0; i < 16500; ++i, ++id) {
      objects.push_back(records.scenery);
      objects.back()["id"] = id;
    }
    std::vector<std::string> warnings;
    std::string error;
    if (!vux::formats::ValidateVuxSaveDocument(doc, BasePackOrigin(), EmbeddedSchemas(), warnings, error, 128)) {
      std::fprintf(stderr, "the benchmark save is not valid: %s\n", error.c_str());
      std::abort();
    }
    return doc;
  }();
  return document;
}

// The semantic checks alone.
void BM_CheckMaximalSave(benchmark::State& state) {
  const json& doc = MaximalSave();
  const vux::formats::SaveOrigin origin = BasePackOrigin();
  for (auto _ : state) {
    vux::formats::SaveCheckResult result = vux::formats::CheckVuxSaveDocument(doc, origin, 128);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_CheckMaximalSave)->Unit(benchmark::kMillisecond);

// What a load checks before anything else: the schema, then the semantic checks.
void BM_ValidateMaximalSave(benchmark::State& state) {
  const json& doc = MaximalSave();
  const vux::formats::SaveOrigin origin = BasePackOrigin();
  for (auto _ : state) {
    std::vector<std::string> warnings;
    std::string error;
    benchmark::DoNotOptimize(vux::formats::ValidateVuxSaveDocument(doc, origin, EmbeddedSchemas(), warnings, error, 128));
  }
}
BENCHMARK(BM_ValidateMaximalSave)->Unit(benchmark::kMillisecond);

// A whole load of the parsed document: the checks, the defaults, then the engine's form.
void BM_LoadMaximalSave(benchmark::State& state) {
  const json& doc = MaximalSave();
  const vux::formats::SaveOrigin origin = BasePackOrigin();
  json copy;
  for (auto _ : state) {
    state.PauseTiming();
    copy = doc;  // copying, and freeing the last copy, are not timed
    state.ResumeTiming();
    std::vector<std::string> warnings;
    std::string error;
    if (!vux::formats::LoadVuxSaveDocument(copy, origin, 128, warnings, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_LoadMaximalSave)->Unit(benchmark::kMillisecond);

// A scratch directory for the written saves, removed when the program ends.
const std::filesystem::path& ScratchDir() {
  static const struct Dir {
    std::filesystem::path path;
    Dir() : path(std::filesystem::temp_directory_path() / ("vux_bench_save_" + std::to_string(::getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } dir;
  return dir.path;
}

// The maximal save in the file's member order, as the game hands it to the writer.
const nlohmann::ordered_json& MaximalSaveToWrite() {
  static const nlohmann::ordered_json document(MaximalSave());
  return document;
}

// Writing the maximal save: the schema check, the text, the atomic replace.
void BM_WriteMaximalSave(benchmark::State& state) {
  const nlohmann::ordered_json& doc = MaximalSaveToWrite();
  const std::filesystem::path file = ScratchDir() / "write.vux.save";
  for (auto _ : state) {
    std::string error;
    if (!vux::formats::WriteVuxSaveDocument(doc, file, EmbeddedSchemas(), error)) state.SkipWithError(error.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_WriteMaximalSave)->Unit(benchmark::kMillisecond);

// The text of the maximal save as the writer writes it.
const std::string& MaximalSaveText() {
  static const std::string text = MaximalSaveToWrite().dump(1, ' ', false, json::error_handler_t::strict) + "\n";
  return text;
}

// Parsing the text alone: our reader against the JSON library's parse, side by side.
template <bool kLibrary>
void BM_ParseMaximalSaveText(benchmark::State& state) {
  const std::string& text = MaximalSaveText();
  for (auto _ : state) {
    json document;
    if (kLibrary) {
      document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    } else {
      vux::json_text::Parse(text, document);
    }
    if (!document.is_object()) state.SkipWithError("the text did not parse");
    state.PauseTiming();
    document = json();  // freeing the document is not timed
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_TEMPLATE(BM_ParseMaximalSaveText, false)->Name("BM_ParseMaximalSaveText/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseMaximalSaveText, true)->Name("BM_ParseMaximalSaveText/library")->Unit(benchmark::kMillisecond);

// Loading the maximal save from its file, end to end: read, parse, validate,
// check, defaults and the engine's form.
void BM_LoadMaximalSaveFile(benchmark::State& state) {
  const std::filesystem::path file = ScratchDir() / "load.vux.save";
  std::string error;
  if (!vux::formats::WriteVuxSaveDocument(MaximalSaveToWrite(), file, EmbeddedSchemas(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const vux::formats::SaveOrigin origin = BasePackOrigin();
  for (auto _ : state) {
    json engine;
    std::vector<std::string> warnings;
    if (!vux::formats::LoadVuxSaveFile(file, origin, 128, engine, warnings, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(engine);
    state.PauseTiming();
    engine = json();  // freeing the loaded document is not timed
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadMaximalSaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
