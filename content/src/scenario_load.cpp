/*
 * Reads a scenario with its map, or the campaign order, from a content pack into plain structs.
 * Both loaders check the document against its schema, build the result apart and hand it over only
 * when all of it was read, so on failure the caller's struct is unchanged and `error` says why.
 * The helpers throw on bad values, and the loaders' catch blocks turn that into the message and a
 * false result.
 */
#include "content/scenario_load.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/ascii.h"
#include "base/file_message.h"
#include "base/json_schema.h"
#include "base/pack_path.h"
#include "content/map_pack.h"
#include "content_registry.h"
#include "pack_file.h"

namespace vux::scenario_load {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A number as a signed 32-bit integer, a fraction truncated toward zero. A
// value outside the type's range is refused rather than wrapped.
std::int32_t Int32Of(const json& value, const char* name) {
  double number = 0;
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    // Infinity stands for too large and makes the range test below refuse the value. 2147483648 is
    // the first one refused this way.
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) number = INFINITY;
    else return static_cast<std::int32_t>(u);
  } else if (value.is_number_integer()) {
    // A 64-bit value may be rounded here, but those in the 32-bit range are exact in a double, and
    // rounding can't bring a larger one into it.
    number = static_cast<double>(value.get<std::int64_t>());
  } else {
    // Truncated before the range test, so -3.7 gives -3 and 2147483647.9 still fits.
    number = std::trunc(value.get<double>());
  }
  // Written as a negated "in range" so that NaN, for which both comparisons are false, is refused
  // too. Casting a value outside the range would be undefined.
  if (!(number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max())) {
    throw std::runtime_error(std::string(name) + " does not fit a 32-bit integer");
  }
  return static_cast<std::int32_t>(number);
}

float FloatOf(const json& value, const char* name) {
  const double number = value.get<double>();
  // NaN fails this comparison and is refused along with the values that are too large. A value in
  // range is rounded to a float.
  if (!(std::fabs(number) <= FLT_MAX)) throw std::runtime_error(std::string(name) + " does not fit a 32-bit float");
  return static_cast<float>(number);
}

std::string DirectoryName(std::string_view id) {
  // Tested first because these ids begin with "s" too. "sandbox3" gives "sandscenario3", and "s12"
  // gives "scenario12"; the numbers 7 and 1 are the lengths of the prefixes cut off.
  if (id.starts_with("sandbox")) return "sandscenario" + std::string(id.substr(7));
  return "scenario" + std::string(id.substr(1));
}

// A missing member leaves `out` as it was, so the caller can tell absent from empty text.
void SetIfPresent(const json& object, const char* member, std::optional<std::string>& out) {
  if (object.contains(member)) out = object[member].get<std::string>();
}

// Needed members are read with at(), which throws when they are missing. Optional ones are tested
// with contains() first, because [] on a const object must not be given a missing name.
Setup Fill(std::string_view id, const json& scenario, const json& map) {
  Setup s;
  s.scenario_id = id;
  s.title = scenario.at("title").get<std::string>();
  if (scenario.contains("description")) s.description = scenario["description"].get<std::string>();
  if (scenario.contains("objectives_title")) s.objectives_title = scenario["objectives_title"].get<std::string>();
  if (scenario.contains("status_texts")) {
    const json& status = scenario["status_texts"];
    SetIfPresent(status, "title", s.status_title);
    SetIfPresent(status, "area", s.status_area);
    SetIfPresent(status, "temperature", s.status_temperature);
    SetIfPresent(status, "weather", s.status_weather);
    SetIfPresent(status, "hazards", s.status_hazards);
  }
  if (scenario.contains("objectives")) {
    for (const json& objective : scenario["objectives"]) s.objectives.push_back(objective.at("text").get<std::string>());
  }
  if (scenario.contains("messages")) {
    for (const json& message : scenario["messages"]) s.suppressed_messages.push_back(message.get<std::string>());
  }
  for (const json& key : scenario.at("available_buildings")) s.available_buildings.push_back(key.get<std::string>());

  s.map_key = scenario.at("map").get<std::string>();
  // The map's files are named after the map and the world script after the scenario, so scenarios
  // can share a map. For "s1" on map "beach" these are data/Scenario/beach/beach.biz and
  // data/Scenario/scenario1/scenario1.lgc.
  s.legacy_map_path = "data/Scenario/" + s.map_key + "/" + s.map_key + ".biz";
  const std::string dir = DirectoryName(id);
  s.legacy_world_script_path = "data/Scenario/" + dir + "/" + dir + ".lgc";
  s.legacy_height_path = "data/Scenario/" + s.map_key + "/" + s.map_key + "height.tga";
  s.legacy_grid_path = "data/Scenario/" + s.map_key + "/" + s.map_key + "grid.dat";

  const std::string water = map.at("water_anim").get<std::string>();
  if (!water.starts_with("water/")) throw std::runtime_error("water_anim " + water + " is not water/<n>");
  // Drops the six characters of "water/": "water/3" gives data/wateranims/WaterAnim3.bin.
  s.legacy_water_path = "data/wateranims/WaterAnim" + water.substr(6) + ".bin";
  s.height_scale = FloatOf(map.at("height_scale"), "height_scale");
  s.depth_plane_offset = Int32Of(map.at("depth_plane_offset"), "depth_plane_offset");
  s.depth_slant_offset = Int32Of(map.at("depth_slant_offset"), "depth_slant_offset");

  const json& view = scenario.at("start_view");
  s.start_view_x = Int32Of(view.at(0), "start_view");
  s.start_view_y = Int32Of(view.at(1), "start_view");
  s.guest_set = scenario.at("guests").get<std::string>();
  if (scenario.contains("tilesets")) {
    const json& tilesets = scenario["tilesets"];
    SetIfPresent(tilesets, "pavement", s.pavement_tileset);
    SetIfPresent(tilesets, "beach_edge", s.beach_edge_tileset);
  }
  if (scenario.contains("radar")) {
    const json& radar = scenario["radar"];
    const json& pos = radar.at("pos");
    // Once "radar" is present its image and both coordinates are required. Without it the setup
    // has no radar.
    s.radar = Radar{radar.at("image").get<std::string>(), Int32Of(pos.at(0), "radar pos"), Int32Of(pos.at(1), "radar pos")};
  }
  SetIfPresent(scenario, "progress_dialog", s.progress_dialog);
  return s;
}

// Turns scenario keys into zero-based positions in the campaign, in the order of `keys` and with
// repeats kept. For the campaign s1, s2, s3 the keys s3, s1 give 2, 0. A key that isn't found
// throws, with `member` naming the list it came from.
std::vector<std::int32_t> CampaignIndices(const json& keys, const std::vector<std::string>& scenarios,
                                          const char* member) {
  std::vector<std::int32_t> indices;
  for (const json& value : keys) {
    const std::string key = value.get<std::string>();
    std::size_t i = 0;
    while (i < scenarios.size() && scenarios[i] != key) ++i;
    if (i == scenarios.size()) throw std::runtime_error(std::string(member) + " " + key + " is not in the campaign order");
    indices.push_back(static_cast<std::int32_t>(i));
  }
  return indices;
}

// "cells" is not read: the grid is always 128 x 128. A map that says
// otherwise is damaged, which the player learns of.
void ReportOtherGrid(const fs::path& path, const json& map) {
  const json& cells = map.at("cells");
  const json grid = json::array({map_pack::kGridSize, map_pack::kGridSize});
  // JSON numbers are compared by value, so 128.0 counts as 128. A difference is only reported, and
  // loading goes on.
  if (cells == grid) return;
  file_message::ReportPassedOver(file_message::Value(
      path, "cells " + cells.dump() + " is not the engine's 128 x 128 grid; the map is read as 128 x 128"));
}

}  // namespace

// Number 3 gives "s3", or "sandbox3" for a sandbox: the two forms DirectoryName takes apart.
std::string ScenarioId(int number, bool sandbox) { return (sandbox ? "sandbox" : "s") + std::to_string(number); }

bool LoadPack(const fs::path& pack, std::string_view id, Setup& setup, std::string& error) {
  error.clear();
  const fs::path relative = "scenarios/" + std::string(id) + "/scenario.json";
  // The id becomes a directory name: only a content key may name one, and any
  // other id is refused before the mod layer or the pack is probed for it.
  if (!ascii::IsKey(id)) {
    error = (pack / relative).string() + ": scenario id \"" + std::string(id) + "\" is not a content key";
    return false;
  }
  const fs::path path = pack_path::Resolve(pack, relative);
  try {
    const json_schema::Registry& registry = content_detail::ContentRegistry();
    const json scenario = content_detail::ReadSchemaDocument(registry, path, "vux.scenario");
    const std::string map_key = scenario.at("map").get<std::string>();
    // The map key becomes a directory name like the id, so it is checked before a path is made
    // from it.
    if (!ascii::IsKey(map_key)) throw std::runtime_error("map " + map_key + " is not a content key");
    const fs::path map_path = pack_path::Resolve(pack, fs::path("maps") / map_key / "map.json");
    const json map = content_detail::ReadSchemaDocument(registry, map_path, "vux.map");
    ReportOtherGrid(map_path, map);
    // Comes last: everything that can throw has run before `setup` is assigned.
    setup = Fill(id, scenario, map);
  } catch (const std::exception& e) {
    error = pack_file::Describe(path, e);
    return false;
  }
  return true;
}

bool LoadCampaign(const fs::path& pack, Campaign& campaign, std::string& error) {
  error.clear();
  const fs::path path = pack_path::Resolve(pack, "scenarios/campaign.json");
  try {
    const json document = content_detail::ReadSchemaDocument(content_detail::ContentRegistry(), path, "vux.campaign");
    // Any other unlock rule is refused rather than ignored, since the campaign would then play
    // differently from what its document says.
    if (document.at("unlock") != "sequential") throw std::runtime_error("the engine supports unlock sequential only");
    if (document.contains("sandbox_unlock") && document["sandbox_unlock"] != "campaign_completed_or_always") {
      throw std::runtime_error("the engine supports sandbox_unlock campaign_completed_or_always only");
    }
    // Filled apart from `campaign`, which thus keeps its old contents when a later check throws.
    Campaign c;
    for (const json& entry : document.at("campaign")) c.campaign_scenarios.push_back(entry.at("scenario").get<std::string>());
    if (document.contains("sandboxes")) {
      for (const json& entry : document["sandboxes"]) c.sandbox_scenarios.push_back(entry.at("scenario").get<std::string>());
    }
    // A document without "sandboxes" fails here too, as its count of 0 can't equal a campaign
    // count of at least 1.
    if (c.campaign_scenarios.empty() || c.campaign_scenarios.size() > 12 ||
        c.sandbox_scenarios.size() != c.campaign_scenarios.size()) {
      throw std::runtime_error("the campaign and the sandboxes need the same number of entries, 1 to 12");
    }
    if (document.contains("initially_available")) {
      // Needs the campaign list complete, since the indices point into it.
      c.initially_available = CampaignIndices(document["initially_available"], c.campaign_scenarios, "initially_available");
    }
    if (document.contains("always_available")) {
      c.always_available = CampaignIndices(document["always_available"], c.campaign_scenarios, "always_available");
    }
    campaign = std::move(c);
  } catch (const std::exception& e) {
    error = pack_file::Describe(path, e);
    return false;
  }
  return true;
}

}  // namespace vux::scenario_load
