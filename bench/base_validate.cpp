// Validation speed: a save-like document of many object records against a
// schema that uses references, patterns, enums, numeric limits and branches.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "base/json_schema.h"

namespace {

using nlohmann::json;

// MakeDocument has to stay in step with this text. A "float" is either a number or "f32:" with
// eight hex digits, so 0.0 and "f32:7fc00000" both pass. Records refuse unlisted members, except
// names starting with "x_", which patternProperties lets through.
const char* const kSchema = R"({
  "$id": "bench.save",
  "$defs": {
    "float": {"anyOf": [{"type": "number"}, {"type": "string", "pattern": "^f32:[0-9a-fA-F]{8}$"}]},
    "key": {"type": "string", "pattern": "^[a-z][a-z0-9_]*$", "maxLength": 64},
    "point": {"type": "array", "prefixItems": [{"$ref": "#/$defs/float"}, {"$ref": "#/$defs/float"}],
              "items": false, "minItems": 2},
    "record": {
      "type": "object",
      "required": ["id", "kind", "position", "state"],
      "additionalProperties": false,
      "properties": {
        "id": {"type": "integer", "minimum": 0, "maximum": 1000000},
        "kind": {"$ref": "#/$defs/key"},
        "position": {"$ref": "#/$defs/point"},
        "velocity": {"$ref": "#/$defs/point"},
        "state": {"enum": ["idle", "walking", "swimming", "eating", "drinking", "sleeping", "leaving"]},
        "money": {"$ref": "#/$defs/float"},
        "needs": {"type": "array", "items": {"type": "integer", "minimum": 0, "maximum": 255}, "maxItems": 16},
        "target": {"oneOf": [{"type": "null"}, {"type": "integer", "minimum": 0}]},
        "name": {"type": "string", "minLength": 1}
      },
      "patternProperties": {"^x_": true}
    }
  },
  "type": "object",
  "required": ["format", "version", "records"],
  "properties": {
    "format": {"const": "vux.save"},
    "version": {"const": 2},
    "records": {"type": "array", "items": {"$ref": "#/$defs/record"}}
  }
})";

// Builds records meant to pass kSchema while taking its different branches. Ids run from 0 to
// records - 1, so the schema's id maximum of 1000000 limits how large the argument may be.
json MakeDocument(int records) {
  static const char* const kStates[] = {"idle", "walking", "swimming", "eating", "sleeping"};
  json list = json::array();
  for (int i = 0; i < records; ++i) {
    // The JSON library turns a braced list into an object when each element is a pair starting
    // with a string, and into an array otherwise. That makes the outer list an object and {0.0,
    // "f32:7fc00000"} an array. For i = 10 the record has kind "staff_member", position [2.5,
    // 90.5], state "idle", money 15.0 and a null target.
    json record = {{"id", i},
                   {"kind", i % 3 == 0 ? "guest" : "staff_member"},
                   {"position", {i * 0.25, 100.5 - i}},
                   {"velocity", {0.0, "f32:7fc00000"}},
                   {"state", kStates[i % 5]},
                   {"money", i * 1.5},
                   {"needs", {1, 2, 3, 4, 5, 6, 7, 8}},
                   {"target", i % 2 == 0 ? json(nullptr) : json(i)},
                   {"name", "Guest " + std::to_string(i)}};
    // One record in ten carries a member that "properties" does not list, so the "^x_" pattern is
    // exercised as well.
    if (i % 10 == 0) record["x_debug"] = true;
    list.push_back(std::move(record));
  }
  return {{"format", "vux.save"}, {"version", 2}, {"records", std::move(list)}};
}

void BM_ValidateSave(benchmark::State& state) {
  vux::json_schema::Registry registry;
  std::string error;
  if (!registry.Add(json::parse(kSchema), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const json document = MakeDocument(static_cast<int>(state.range(0)));
  // An empty result means the document is valid. This untimed check keeps the loop from measuring
  // rejection when the schema and MakeDocument drift apart.
  if (!registry.Validate("bench.save", document).empty()) {
    state.SkipWithError("document does not validate");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(registry.Validate("bench.save", document));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));  // documents
  // kIsRate divides the total by the elapsed time: 50 iterations of 10000 records in 2 seconds
  // show as 250000 records/s.
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ValidateSave)->Arg(10000)->Unit(benchmark::kMillisecond);

// A fresh registry per document, as the content loaders build one per call.
void BM_AddSchema(benchmark::State& state) {
  // Parsed once outside the loop, so the timing covers building, filling and destroying a registry
  // but not reading the JSON text.
  const json schema = json::parse(kSchema);
  for (auto _ : state) {
    vux::json_schema::Registry registry;
    std::string error;
    benchmark::DoNotOptimize(registry.Add(schema, error));
  }
}
BENCHMARK(BM_AddSchema)->Unit(benchmark::kMicrosecond);

}  // namespace
