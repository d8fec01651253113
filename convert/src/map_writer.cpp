// The map writer: scenario discovery, prop keys, writing files and documents,
// and the plan's execution on the ordered executor.
#include "map_writer.h"

#include <utility>

#include "base/ascii.h"
#include "content/embedded_schemas.h"
#include "convert/building_list.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "document_text.h"

namespace vux::convert::map_conversion {

std::string NormalizeSourcePath(std::string_view path) {
  std::string out = ascii::ToLower(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

namespace {

// Searches from the back, so a later entry overrides an earlier one of the same name. The pointer
// is into `entries` and is valid only while that vector is unchanged.
const pis::Entry* LastEntry(const std::vector<pis::Entry>& entries, std::string_view key) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (ascii::EqualsNoCase(it->key, key)) return &*it;
  }
  return nullptr;
}

// Capitals are not listed because PropKey lowers each byte before asking.
bool IsKeyByte(char c) { return (c >= 'a' && c <= 'z') || ascii::IsDigit(c) || c == '_'; }

}  // namespace

std::string FindPisPath(const std::vector<pis::Entry>& entries, std::string_view key) {
  const pis::Entry* entry = LastEntry(entries, key);
  // A last entry of the wrong type gives an empty path; the search does not fall back to an
  // earlier entry that would fit.
  if (entry == nullptr || entry->type != pis::kString) return {};
  return NormalizeSourcePath(entry->text);
}

std::optional<float> FindPisNumber(const std::vector<pis::Entry>& entries, std::string_view key) {
  const pis::Entry* entry = LastEntry(entries, key);
  if (entry == nullptr || entry->type != pis::kNumber || !entry->has_number) return std::nullopt;
  return entry->number;
}

bool IsPisName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // The dot must not be the first byte, so ".pis" alone is refused while "a.b.PIS" is accepted.
  return dot != std::string_view::npos && dot >= 1 && ascii::EqualsNoCase(name.substr(dot), ".pis");
}

std::string WorldScriptPath(const std::vector<pis::Entry>& entries) {
  std::string path = FindPisPath(entries, "WORLD_SCRIPT");
  if (path.size() < 4) return {};
  // The last four bytes are replaced whatever they are: "script/isle.txt" becomes
  // "script/isle.mvx".
  path.replace(path.size() - 4, 4, ".mvx");
  return path;
}

std::string PropKey(std::string_view name) {
  std::string key;
  bool gap = false;
  for (char c : name) {
    c = ascii::ToLower(c);
    if (!IsKeyByte(c)) {
      gap = true;
      continue;
    }
    // The '_' is written only when another kept byte follows, and not at the start, so "#Palm
    // Tree!" gives "palm_tree" with no '_' at either end.
    if (gap && !key.empty()) key += '_';
    gap = false;
    key += c;
  }
  return key;
}

bool Writer::Run() {
  if (!Prepare()) return false;
  if (exchange != nullptr && exchange->shard != nullptr) return ExecuteShard(*exchange);
  return Execute();
}

// The building list must be read before Plan, which checks script scenery against scenery_keys.
// Failures inside Plan become steps, so this still returns true for them and Execute reports them.
bool Writer::Prepare() {
  BuildingList list;
  if (!ReadBuildingList(source, list, error)) return false;
  for (const SceneryRecord& scenery : list.scenery) {
    scenery_keys.insert(ascii::ToLower(scenery.key));
    if (!AddPropKey(scenery.name, scenery.key)) return false;
  }
  std::map<std::string, std::string> scenarios;
  if (!FindScenarios(scenarios)) return false;
  Plan(scenarios);
  return true;
}

bool Writer::FindScenarios(std::map<std::string, std::string>& scenarios) {
  const std::optional<std::string> dir = FindFile(source, kScenarioDir);
  const std::optional<std::vector<DirEntry>> entries = dir ? source.List(*dir) : std::nullopt;
  if (!entries) {
    error = "missing Data/Scenario";
    return false;
  }
  for (const DirEntry& entry : *entries) {
    // Only files one level down count: loose files in the scenario directory and deeper folders
    // are passed over.
    if (!entry.is_directory) continue;
    const std::string folder = *dir + "/" + entry.name;
    const std::optional<std::vector<DirEntry>> files = source.List(folder);
    if (!files) {
      error = "cannot list " + source.Describe(folder);
      return false;
    }
    for (const DirEntry& file : *files) {
      if (file.is_directory || !IsPisName(file.name)) continue;
      std::string stem = ascii::ToLower(std::string_view(file.name).substr(0, file.name.rfind('.')));
      // Stems are compared in lower case across all folders, so "A/Isle.pis" and "B/ISLE.PIS"
      // collide and end the search with an error.
      if (!scenarios.emplace(stem, folder + "/" + file.name).second) {
        error = "duplicate scenario file: " + stem;
        return false;
      }
    }
  }
  if (scenarios.empty()) {
    error = "no scenario PIS files found";
    return false;
  }
  return true;
}

void Writer::AddUnit(std::uint64_t cost, std::function<Outputs()> produce) {
  // Numbers count image units alone, from 0. Coordinator and workers name a unit by this number,
  // so both must plan the same units in the same order.
  units.push_back({cost, image_count++, std::move(produce), {}});
}

// A step is known by its empty `produce`; it has no cost and no image number.
void Writer::AddStep(std::function<bool()> step) { units.push_back({0, -1, {}, std::move(step)}); }

// The message reaches `error` when the step runs, and its false result stops the plan at that
// place.
void Writer::AddFailure(std::string message) {
  AddStep([this, message = std::move(message)] {
    error = message;
    return false;
  });
}

bool Writer::AddPropKey(std::string_view name, std::string_view scenery) {
  const std::string key = PropKey(name);
  const std::string scenery_key = ascii::ToLower(scenery);
  if (key.empty() || scenery_key.empty()) {
    error = "empty prop key";
    return false;
  }
  // One key may stand for several scenery entries, kept in the order first added. Adding a known
  // pair again succeeds and changes nothing.
  std::vector<std::string>& list = prop_keys[key];
  for (const std::string& known : list) {
    if (known == scenery_key) return true;
  }
  list.push_back(scenery_key);
  return true;
}

nlohmann::ordered_json Writer::PropsDocument() const {
  nlohmann::ordered_json props = nlohmann::ordered_json::object();
  for (const auto& [key, scenery] : prop_keys) props[key] = scenery;
  nlohmann::ordered_json document;
  document["format"] = "vux.map_props";
  document["version"] = 1;
  document["props"] = std::move(props);
  return document;
}

bool Writer::WriteDocument(const std::string& path, const nlohmann::ordered_json& document) {
  // The document's own "format" field selects the schema, and nothing is written unless validation
  // passes.
  if (!formats::ValidateDocument(registry, document.at("format").get<std::string>(), document, error)) return false;
  const std::string text = DocumentText(document);
  return WriteOutput(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

bool Writer::WriteOutput(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) {
    error = "empty map output: " + path;
    return false;
  }
  if (!sink.Write(path, bytes, error)) return false;
  // The count and the set of outputs change only after the sink has accepted the file.
  ++written;
  outputs.insert(path);
  return true;
}

// Splits each entry into produce, which makes the image data, and commit, which writes it or runs
// the step. With a `fetch` function this process is the coordinator and takes images from the
// workers instead of making them.
bool Writer::Execute() {
  const bool coordinator = exchange != nullptr && static_cast<bool>(exchange->fetch);
  const std::function<std::uint64_t(std::uint64_t)> cost = [this](std::uint64_t i) { return units[i].cost; };
  const std::function<Outputs(std::uint64_t)> produce = [this, coordinator](std::uint64_t i) {
    const Unit& unit = units[i];
    Outputs outputs;
    // Steps give empty outputs here; their work waits for commit, where plan order holds.
    if (!unit.produce) return outputs;
    if (!coordinator) return unit.produce();
    if (!exchange->fetch("maps", static_cast<std::uint64_t>(unit.number), outputs)) {
      // Clears anything a failed fetch left behind, so that no partial files are committed.
      outputs = {};
      outputs.error = "no result from the worker that converted map image " + std::to_string(unit.number);
    }
    return outputs;
  };
  const std::function<bool(std::uint64_t, Outputs&)> commit = [this](std::uint64_t i, Outputs& outputs) {
    const Unit& unit = units[i];
    if (!unit.produce) return unit.step();
    // Files come before the error, so those a unit finished before failing are still written.
    for (const UnitOutputs::File& file : outputs.files) {
      if (!WriteOutput(file.path, file.bytes)) return false;
    }
    if (!outputs.error.empty()) {
      error = outputs.error;
      return false;
    }
    return true;
  };
  return ExecuteOrdered<Outputs>(units.size(), jobs, kMapBudget, cost, produce, commit);
}

// Runs this shard's share of the image units. Steps are left out, so a shard writes no documents
// and reports no planning failures; its results leave through `publish`.
bool Writer::ExecuteShard(const UnitExchange& shard_exchange) {
  std::vector<const Unit*> images;
  std::vector<std::uint64_t> costs;
  for (const Unit& unit : units) {
    if (!unit.produce) continue;
    images.push_back(&unit);
    costs.push_back(unit.cost);
  }
  const std::vector<std::int32_t> shards = AssignShards(costs, images.size(), shard_exchange.shard->count);
  std::vector<std::uint64_t> mine;
  for (std::uint64_t i = 0; i < images.size(); ++i) {
    // An index into `images` equals that unit's number, since AddUnit numbers images in the same
    // order. It is the number the coordinator fetches by.
    if (shards[i] == shard_exchange.shard->index) mine.push_back(i);
  }
  const int total = static_cast<int>(mine.size());
  if (progress) progress(0, total);
  int done = 0;
  const std::function<std::uint64_t(std::uint64_t)> cost = [&](std::uint64_t i) { return images[mine[i]]->cost; };
  const std::function<Outputs(std::uint64_t)> produce = [&](std::uint64_t i) { return images[mine[i]]->produce(); };
  const std::function<bool(std::uint64_t, Outputs&)> commit = [&](std::uint64_t i, Outputs& produced) {
    Outputs outputs = std::move(produced);
    const bool ok = outputs.error.empty();
    // Published even when the unit failed, so the error text travels with the outputs. A failure
    // then ends the run through `ok`, while the method still returns true.
    if (shard_exchange.publish) shard_exchange.publish("maps", mine[i], outputs);
    if (ok && progress) progress(++done, total);
    return ok;
  };
  ExecuteOrdered<Outputs>(mine.size(), jobs, kMapBudget, cost, produce, commit);
  return true;
}

}  // namespace vux::convert::map_conversion
