// The scenarios of an installation and the campaign that orders them.
#include <exception>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "content/embedded_schemas.h"
#include "convert/building_list.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/scenarios.h"
#include "document_text.h"
#include "scenario_entries.h"

namespace vux::convert {

namespace {

using nlohmann::ordered_json;

// Numbers run from 1 to this value for each kind, so a full run converts 24 scenarios.
// ParseScenario has its own limit of 12, so raising only this constant makes number 13 fail the
// whole conversion.
constexpr int kScenariosPerKind = 12;

// Throws the JSON library's message for a text that is not UTF-8.
void WriteJsonFile(PackSink& sink, const std::string& path, const ordered_json& document) {
  std::string error;
  if (!sink.WriteText(path, DocumentText(document), error)) throw ScenarioError(error);
}

// The document's own "format" member selects the schema, so it must be set before the call.
void Validate(const json_schema::Registry& registry, const ordered_json& document) {
  std::string error;
  if (!formats::ValidateDocument(registry, document["format"].get<std::string>(), document, error)) {
    throw ScenarioError(error);
  }
}

// Keys are lowered here and AvailableBuildings lowers the script's keys as well, which makes the
// exact set lookup in CheckBuildings independent of ASCII case.
std::set<std::string> KnownBuildings(const ByteSource& source) {
  BuildingList list;
  std::string error;
  if (!ReadBuildingList(source, list, error)) throw ScenarioError(error);
  std::set<std::string> keys;
  for (const BuildingRecord& building : list.buildings) keys.insert(ascii::ToLower(building.key));
  return keys;
}

// Both arrays start empty and ConvertScenarios fills them. ordered_json keeps insertion order, so
// the order of these assignments is the order of members in the written file.
ordered_json CampaignDocument() {
  ordered_json d = ordered_json::object();
  d["format"] = "vux.campaign";
  d["version"] = 1;
  d["campaign"] = ordered_json::array();
  d["unlock"] = "sequential";
  d["initially_available"] = {"s1", "s2", "s3"};
  d["always_available"] = {"s1", "s2"};
  d["sandbox_unlock"] = "campaign_completed_or_always";
  d["sandboxes"] = ordered_json::array();
  d["scenario_screen"] = "images/screens/scenarioscreen.png";
  return d;
}

// A referenced script as the installation stores it: its extension becomes ".mvx".
std::string StoredScript(std::string path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot counts as the start of an extension only after the last slash: "a/b.lgc" gives
  // "a/b.mvx", while "a.b/c" keeps its folder name and gives "a.b/c.mvx".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".mvx";
}

// The files the script names must be those the other converters read, so
// that the pack's world script, guest set, catalog and map belong to it.
void CheckReferences(const ByteSource& source, std::string_view text, const std::string& name) {
  // This is a separate instance from the one inside ParseScenario, so lookups made here do not
  // remove keys from the ignored list.
  ScenarioEntries e(text);
  // An absent WORLD_SCRIPT yields "" and fails the comparison below. Both sides are normalized, so
  // backslashes and letter case in the script do not matter.
  const std::string script = NormalizeSourcePath(e.String("WORLD_SCRIPT"));
  if (script != NormalizeSourcePath("Data/Scenario/" + name + "/" + name + ".lgc")) {
    throw ScenarioError("scenario script does not match the scripts converter: " + script);
  }
  for (const char* key : {"WORLD_SCRIPT", "WORLD_GUESTLIST", "WORLD_BUILDINGLIST"}) {
    const std::string path = StoredScript(NormalizeSourcePath(e.String(key)));
    if (!FindFile(source, path)) throw ScenarioError("missing scenario reference " + path);
  }
  // Unlike the three references above, the map is looked up under its own extension.
  if (!FindFile(source, NormalizeSourcePath(e.String("WORLD_MAPFILENAME")))) throw ScenarioError("missing scenario map");
}

void CheckBuildings(const ordered_json& document, const std::set<std::string>& known) {
  for (const ordered_json& key : document["available_buildings"]) {
    if (!known.contains(key.get<std::string>())) {
      throw ScenarioError("unrecognized available building: " + key.get<std::string>());
    }
  }
}

// Holds references to the arguments of ConvertScenarios and must not outlive that call. The
// building keys are read once and shared by all conversions.
struct ScenarioRun {
  const ByteSource& source;
  PackSink& sink;
  const json_schema::Registry& registry;
  const std::set<std::string> buildings;
  int& count;
  std::vector<std::string>* notes;
};

std::string ReadScenarioScript(const ByteSource& source, const std::string& name) {
  const std::optional<std::string> path = FindFile(source, "Data/Scenario/" + name + "/" + name + ".pis");
  if (!path) throw ScenarioError("missing scenario " + name);
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!ReadBoundedFile(source, *path, kScenarioScriptCap, bytes, error)) throw ScenarioError(error);
  return std::string(bytes.begin(), bytes.end());
}

// Converts one scenario and returns its id.
std::string ConvertScenario(ScenarioRun& run, int number, bool sandbox) {
  const std::string name = ScenarioSourceName(number, sandbox);
  const std::string text = ReadScenarioScript(run.source, name);
  ordered_json document;
  std::vector<std::string> ignored;
  std::string error;
  // ParseScenario fills the document that the next checks read, so it has to come first. Nothing
  // is written until every check has passed.
  if (!ParseScenario(text, number, sandbox, document, ignored, error)) throw ScenarioError(name + ": " + error);
  CheckReferences(run.source, text, name);
  CheckBuildings(document, run.buildings);
  Validate(run.registry, document);
  const std::string id = document["id"].get<std::string>();
  WriteJsonFile(run.sink, "scenarios/" + id + "/scenario.json", document);
  ++run.count;
  if (run.notes != nullptr) {
    for (const std::string& key : ignored) run.notes->push_back(id + ": ignored " + key);
  }
  return id;
}

}  // namespace

bool ConvertScenarios(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                      std::string& error, std::vector<std::string>* notes) {
  count = 0;
  try {
    // The run refers to the caller's count, so after a failure it holds the number of scenario
    // files written before it.
    ScenarioRun run{source, sink, registry, KnownBuildings(source), count, notes};
    if (notes != nullptr) notes->clear();
    ordered_json campaign = CampaignDocument();
    for (const bool sandbox : {false, true}) {
      // ordered_json stores its members in a vector, so adding a member to campaign while this
      // reference is held would invalidate it.
      ordered_json& order = campaign[sandbox ? "sandboxes" : "campaign"];
      for (int number = 1; number <= kScenariosPerKind; ++number) {
        order.push_back(ordered_json{{"scenario", ConvertScenario(run, number, sandbox)}});
      }
    }
    Validate(registry, campaign);
    // Written last, so the campaign file reaches the sink only after all the scenarios it lists.
    // It counts as a file too, which makes count 25 on success.
    WriteJsonFile(sink, "scenarios/campaign.json", campaign);
    ++count;
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
