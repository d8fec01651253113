#pragma once
// Scenarios ("scenarios/<id>/scenario.json" with the map document
// "maps/<map>/map.json") and the campaign ("scenarios/campaign.json"). Both
// readers validate the whole document against its embedded schema first, fill
// a record of their own and hand it over only when everything was read.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vux::scenario_load {

struct Radar {
  std::string image;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Setup {
  std::string scenario_id;
  std::string title;
  std::string description;
  std::string objectives_title;
  std::optional<std::string> status_title;
  std::optional<std::string> status_area;
  std::optional<std::string> status_temperature;
  std::optional<std::string> status_weather;
  std::optional<std::string> status_hazards;
  std::vector<std::string> objectives;
  std::vector<std::string> suppressed_messages;
  std::vector<std::string> available_buildings;
  std::string map_key;
  // Paths under which Mirtavale's own data stored the scenario's files; other
  // readers turn them back into pack locations.
  std::string legacy_map_path;           // data/Scenario/<map>/<map>.biz
  std::string legacy_world_script_path;  // data/Scenario/<dir>/<dir>.lgc
  std::string legacy_height_path;        // data/Scenario/<map>/<map>height.tga
  std::string legacy_grid_path;          // data/Scenario/<map>/<map>grid.dat
  std::string legacy_water_path;         // data/wateranims/WaterAnim<k>.bin
  float height_scale = 0.0f;
  std::int32_t depth_plane_offset = 0;
  std::int32_t depth_slant_offset = 0;
  std::int32_t start_view_x = 0;
  std::int32_t start_view_y = 0;
  std::string guest_set;
  std::optional<std::string> pavement_tileset;
  std::optional<std::string> beach_edge_tileset;
  std::optional<Radar> radar;
  std::optional<std::string> progress_dialog;
};

struct Campaign {
  std::vector<std::string> campaign_scenarios;
  std::vector<std::string> sandbox_scenarios;
  std::vector<std::int32_t> initially_available;  // indices into campaign_scenarios
  std::vector<std::int32_t> always_available;
};

// "s<number>" or "sandbox<number>".
std::string ScenarioId(int number, bool sandbox);

// Reads scenario `id` of the pack. On failure `setup` is unchanged and
// `error` is "<scenario path>: <finding>"; on success `error` is empty.
bool LoadPack(const std::filesystem::path& pack, std::string_view id, Setup& setup, std::string& error);

// Reads the campaign of the pack with the same contract.
bool LoadCampaign(const std::filesystem::path& pack, Campaign& campaign, std::string& error);

}  // namespace vux::scenario_load
