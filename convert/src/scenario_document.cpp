// The scenario document of one parameter script.
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "content/scenario_load.h"
#include "convert/guest_sets.h"
#include "convert/scenarios.h"
#include "scenario_entries.h"

namespace vux::convert {

namespace {

using nlohmann::ordered_json;

// Covers BUILDING_0 to BUILDING_127. Entries with higher numbers are not looked up and end up
// among the unread keys.
constexpr int kMaxAvailableBuildings = 128;
constexpr int kObjectiveSlots = 4;

// The sources every converted scenario shares; the pack has one catalog and
// one path tile table, so a scenario naming others cannot be converted.
void CheckSharedSources(ScenarioEntries& e) {
  // The comparison uses the normalized path, so "Data\Script\BuildingList.pis" is accepted as
  // well.
  if (NormalizeSourcePath(e.RequiredString("WORLD_BUILDINGLIST")) != "data/script/buildinglist.pis" ||
      NormalizeSourcePath(e.RequiredString("WORLD_PATHTILEINFO")) != "data/pathtiles.dat") {
    throw ScenarioError("unsupported scenario catalog or path tile source");
  }
}

// The stem of the map file, which names the map folder of the pack.
std::string MapKey(ScenarioEntries& e) {
  const std::string path = NormalizeSourcePath(e.RequiredString("WORLD_MAPFILENAME"));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // file name. "data/maps/a.b.map" gives "a.b.map" here and "a.b" as the stem, because only the
  // last extension is cut.
  const std::string file = path.substr(path.rfind('/') + 1);
  const std::string stem = file.substr(0, file.rfind('.'));
  if (!ascii::IsKey(stem)) throw ScenarioError("invalid scenario map key");
  return stem;
}

// Maps the guest list's file name, without folder and extension, to a set through
// kScenarioGuestSets. Folders are ignored: "Data\X\Name.PIS" is compared as "name". Another
// extension or a stem that is not in the table throws.
std::string GuestSetKey(ScenarioEntries& e) {
  const std::string value = e.RequiredString("WORLD_GUESTLIST");
  const std::size_t cut = value.find_last_of("/\\");
  const std::string file = ascii::ToLower(cut == std::string::npos ? value : value.substr(cut + 1));
  // Both extensions are four characters long, so a size above 4 guarantees a stem that is not
  // empty.
  if (file.size() > 4 && (file.ends_with(".pis") || file.ends_with(".mvx"))) {
    const std::string_view stem = std::string_view(file).substr(0, file.size() - 4);
    for (const ScenarioGuestSet& set : kScenarioGuestSets) {
      if (set.script == stem) return std::string(set.set);
    }
  }
  throw ScenarioError("unrecognized WORLD_GUESTLIST: " + NormalizeSourcePath(value));
}

ordered_json AvailableBuildings(ScenarioEntries& e) {
  ordered_json keys = ordered_json::array();
  for (int i = 0; i < kMaxAvailableBuildings; ++i) {
    const std::string key = e.String("BUILDING_" + std::to_string(i));
    // The list ends at the first gap: with BUILDING_0, BUILDING_1 and BUILDING_3 it holds two
    // keys, and BUILDING_3 is later reported as unread.
    if (key.empty()) break;
    keys.push_back(ascii::ToLower(key));
  }
  return keys;
}

ordered_json Objectives(ScenarioEntries& e) {
  // Int gives 0 for an absent count, which produces an empty list. A count of 3 requires
  // SCENARIO_OBJ_0 to SCENARIO_OBJ_2, and a missing one throws.
  const std::int32_t count = e.Int("SCENARIO_OBJ_NUMBER");
  if (count < 0 || count > kObjectiveSlots) throw ScenarioError("scenario objective count outside engine slots");
  ordered_json objectives = ordered_json::array();
  for (std::int32_t i = 0; i < count; ++i) {
    objectives.push_back(ordered_json{{"text", e.RequiredString("SCENARIO_OBJ_" + std::to_string(i))}});
  }
  return objectives;
}

// A script names each message at most once, so there are never more
// messages than entries.
ordered_json Messages(ScenarioEntries& e) {
  ordered_json messages = ordered_json::array();
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::string message = e.String("MESSAGE_" + std::to_string(i));
    if (message.empty()) break;
    messages.push_back(message);
  }
  return messages;
}

// Both tilesets are optional. With neither present the result is an empty object, so the document
// still has the member.
ordered_json Tilesets(ScenarioEntries& e) {
  ordered_json tilesets = ordered_json::object();
  const std::string pavement = ascii::ToLower(e.String("WORLD_PAVEMENT_TILESET"));
  if (!pavement.empty()) tilesets["pavement"] = pavement;
  const std::string beach_edge = ascii::ToLower(e.String("WORLD_BEACH_EDGE_TILESET"));
  if (!beach_edge.empty()) tilesets["beach_edge"] = beach_edge;
  return tilesets;
}

void AddRadar(ScenarioEntries& e, ordered_json& document) {
  const std::string image = e.String("RADAR_IMAGE");
  if (image.empty()) {
    // Positions without a picture mean nothing, but they were not left unread.
    e.Find("RADAR_POSX");
    e.Find("RADAR_POSY");
    return;
  }
  const std::int32_t x = e.Int("RADAR_POSX");
  const std::int32_t y = e.Int("RADAR_POSY");
  // The outer list becomes an object because each element is a pair starting with a string, while
  // {x, y} starts with a number and stays an array. An absent position is stored as 0.
  document["radar"] = {{"image", ascii::ToLower(image)}, {"pos", {x, y}}};
}

ordered_json Pictures(int number) {
  // Scenario numbers start at 1 and frames at 0, so scenario 12 uses frame 11. The kind is not
  // passed in, so a sandbox and a campaign scenario of the same number share their pictures.
  const auto picture = [number](const char* sprite) { return ordered_json{{"sprite", sprite}, {"frame", number - 1}}; };
  ordered_json pictures = ordered_json::object();
  pictures["large"] = picture("ui3_fe_is_pics_large");
  pictures["load"] = picture("ui3_fe_is_pics_small");
  pictures["save"] = picture("ui3_fe_is_pics_small");
  return pictures;
}

// The checks that come before the document: the world's sources and numbers.
// Their values reach the pack through the scripts and map converters.
std::string CheckWorld(ScenarioEntries& e) {
  // The texts are discarded: the calls make sure the entries exist and mark them as read.
  for (const char* key : {"WORLD_NAME", "WORLD_MAPHEIGHTMAP", "WORLD_MAPGRID", "WORLD_SCRIPT"}) e.RequiredString(key);
  CheckSharedSources(e);
  // Int would silently turn a missing start position into 0, so its presence is checked here
  // before Document reads it.
  for (const char* key : {"STARTMAPX", "STARTMAPY", "WORLD_HEIGHTMAPSCALE"}) e.RequireNumber(key);
  // These entries may be absent. Looking them up only keeps them out of the unread keys.
  for (const char* key : {"WORLD_WATERANIM", "WORLD_DEPTH_PLANE_OFFSET", "WORLD_DEPTH_SLANT_OFFSET"}) e.Find(key);
  return MapKey(e);
}

// CheckWorld runs first, so an unsupported world throws before any member is built. Each lookup
// also marks its entry as read, so a new member taken from the script removes its key from the
// ignored list.
ordered_json Document(ScenarioEntries& e, int number, bool sandbox) {
  const std::string map = CheckWorld(e);
  const std::string menu = (sandbox ? "MAINSS_SANDBOX" : "MAINSS_SCENARIO") + std::to_string(number);
  ordered_json d = ordered_json::object();
  d["format"] = "vux.scenario";
  d["version"] = 1;
  d["id"] = scenario_load::ScenarioId(number, sandbox);
  d["kind"] = sandbox ? "sandbox" : "campaign";
  d["title"] = e.RequiredString("SCENARIO_OBJ_TITLE");
  d["description"] = e.RequiredString("SCENARIO_OBJ_DESCRIPTION");
  d["objectives_title"] = e.RequiredString("SCENARIO_OBJ_OBJECTIVES");
  ordered_json status = ordered_json::object();
  status["title"] = e.RequiredString("WORLD_STATUS_TITLE");
  status["area"] = e.RequiredString("WORLD_STATUS_AREA");
  status["temperature"] = e.RequiredString("WORLD_STATUS_TEMP");
  status["weather"] = e.RequiredString("WORLD_STATUS_WEATHER");
  status["hazards"] = e.RequiredString("WORLD_STATUS_HAZARDS");
  d["status_texts"] = std::move(status);
  // These are text keys built from the kind and number, not texts from the script: sandbox 3 gives
  // "MAINSS_SANDBOX3_TITLE".
  d["menu_texts"] = {{"title", menu + "_TITLE"}, {"description", menu + "_DESC"}};
  d["map"] = map;
  // Fractions are dropped toward zero, so 12.9 becomes 12.
  const std::int32_t x = e.Int("STARTMAPX");
  const std::int32_t y = e.Int("STARTMAPY");
  d["start_view"] = {x, y};
  d["catalog"] = "catalog/index.json";
  d["guests"] = GuestSetKey(e);
  d["available_buildings"] = AvailableBuildings(e);
  d["objectives"] = Objectives(e);
  d["messages"] = Messages(e);
  d["tilesets"] = Tilesets(e);
  AddRadar(e, d);
  d["pictures"] = Pictures(number);
  const std::string progress = e.String("PROGRESS_DIALOG");
  if (!progress.empty()) d["progress_dialog"] = progress;
  d["script"] = "world.wsc";
  return d;
}

}  // namespace

bool ParseScenario(std::string_view text, int number, bool sandbox, ordered_json& document,
                   std::vector<std::string>& ignored_keys, std::string& error) {
  ignored_keys.clear();
  try {
    if (number < 1 || number > 12 || text.size() > kScenarioScriptCap) throw ScenarioError("invalid scenario input");
    ScenarioEntries entries(text);
    // The assignment happens only after Document returns, so on failure the caller's document
    // keeps its previous value.
    document = Document(entries, number, sandbox);
    // Must follow Document, since a key counts as ignored only once all lookups have been made.
    ignored_keys = entries.UnreadKeys();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
