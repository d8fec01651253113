// Planning the map conversion: per scenario, the map's image units and
// document, the water animation's unit and document, and the prop keys of
// the world script; a failure becomes a step at its place in the plan.
#include <cmath>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "convert/byte_source.h"
#include "convert/float_number.h"
#include "convert/map_decode.h"
#include "map_images.h"
#include "map_writer.h"

namespace vux::convert::map_conversion {

namespace {

// In lower case because FindPisPath lowers every path before its stem is compared with this.
constexpr std::string_view kWaterPrefix = "wateranim";
constexpr const char* kTerrainNames[7] = {"grass", "sand", "shallow_water", "deep_sea", "shoreline", "rock", "path"};

// The file name of a normalised path without its directories and last extension.
std::string StemOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The dot is sought after the last slash, so "maps/v1.2/isle.tga" gives "isle", and a name
  // without a dot stays whole.
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// The digits after "wateranim"; empty when the stem is not of that form.
std::string WaterKeyOf(std::string_view water_path) {
  const std::string stem = StemOf(water_path);
  // The size test also rejects a bare "wateranim". "fx/wateranim07.dat" gives "07": the digits
  // stay text, so leading zeros are kept in the output name.
  if (stem.size() <= kWaterPrefix.size() || !stem.starts_with(kWaterPrefix)) return {};
  const std::string digits = stem.substr(kWaterPrefix.size());
  for (char c : digits) {
    if (!ascii::IsDigit(c)) return {};
  }
  return digits;
}

// Guards the casts to int32 in PlanMap, which are undefined for values out of range. The
// comparison is in double, where both bounds are exact; a float of 2147483648 is rejected.
bool FitsInt32(double value) {
  return std::isfinite(value) && value >= -2147483648.0 && value <= 2147483647.0;
}

// The fields that are the same for each map. ordered_json keeps insertion order, so the order here
// is the order in map.json. The sizes belong together: 128 cells of 32 pixels make 4096.
nlohmann::ordered_json MapDocumentHead() {
  nlohmann::ordered_json document;
  document["format"] = "vux.map";
  document["version"] = 2;
  document["size_px"] = {4096, 4096};
  document["cell_px"] = 32;
  document["cells"] = {128, 128};
  document["event_area"] = {2884, 5054, 3951, 6962};
  document["terrain"] = "terrain.png";
  nlohmann::ordered_json types = nlohmann::ordered_json::array();
  for (int i = 0; i < 7; ++i) types.push_back({{"index", i}, {"type", kTerrainNames[i]}});
  document["terrain_types"] = std::move(types);
  document["color"] = "color.png";
  document["depth"] = "depth.png";
  return document;
}

// The height scale and depth offsets of a scenario; false when one does not
// fit the document.
struct MapNumbers {
  // Set by the caller before ReadMapNumbers, which reads the scale only when this is true.
  bool has_height = false;
  float scale = 0.0f;
  float plane = 0.0f;
  float slant = 16.0f;
};

// With a height map, a missing scale becomes NaN and fails the check at the end; without one, the
// scale stays 0 and passes. Missing offsets are no error and fall back to 0 and 16.
bool ReadMapNumbers(const std::vector<pis::Entry>& entries, MapNumbers& numbers) {
  if (numbers.has_height) {
    numbers.scale = FindPisNumber(entries, "WORLD_HEIGHTMAPSCALE").value_or(std::numeric_limits<float>::quiet_NaN());
  }
  numbers.plane = FindPisNumber(entries, "WORLD_DEPTH_PLANE_OFFSET").value_or(0.0f);
  numbers.slant = FindPisNumber(entries, "WORLD_DEPTH_SLANT_OFFSET").value_or(16.0f);
  return std::isfinite(numbers.scale) && FitsInt32(numbers.plane) && FitsInt32(numbers.slant);
}

}  // namespace

// Scenarios are planned in the sorted order of their stems. Nothing is converted here; the steps
// and units run later, in the order they are added.
void Writer::Plan(const std::map<std::string, std::string>& scenarios) {
  const int total = static_cast<int>(scenarios.size());
  int index = 0;
  for (const auto& [stem, pis_path] : scenarios) {
    if (progress) {
      AddStep([this, index, total] {
        progress(index, total);
        return true;
      });
    }
    // The failure step is already the last entry, so stopping here keeps the earlier work in the
    // plan and leaves out props.json.
    if (!PlanScenario(stem, pis_path)) return;
    ++index;
  }
  if (progress) {
    AddStep([this, total] {
      progress(total, total);
      return true;
    });
  }
  // Comes last, when prop_keys holds the names from the building list and from each scenario's
  // script.
  AddStep([this] { return WriteDocument("maps/props.json", PropsDocument()); });
}

// Errors go into a local message and then into a failure step, so the work planned before it still
// runs first. The map is planned before the script; if the script fails, the map's units stay in
// the plan ahead of the failure.
bool Writer::PlanScenario(const std::string& stem, const std::string& pis_path) {
  std::vector<std::uint8_t> bytes;
  std::string message;
  if (!ReadBoundedFile(source, pis_path, kPisCap, bytes, message)) {
    AddFailure(std::move(message));
    return false;
  }
  const std::vector<pis::Entry> entries =
      pis::ParseEntries(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
  return PlanMap(stem, entries) && PlanScriptProps(stem, entries);
}

// Builds the map's document first, then compares it with an earlier scenario's use of the same
// key, and adds work only for a key not seen before.
bool Writer::PlanMap(const std::string& stem, const std::vector<pis::Entry>& entries) {
  const std::string map_path = FindPisPath(entries, "WORLD_MAPFILENAME");
  const std::string map_key = StemOf(map_path);
  if (!ascii::IsKey(map_key)) {
    AddFailure("invalid map key in " + stem);
    return false;
  }
  nlohmann::ordered_json document = MapDocumentHead();
  const std::string height_path = FindPisPath(entries, "WORLD_MAPHEIGHTMAP");
  MapNumbers numbers;
  // A height map that the installation lacks is left out, not an error.
  numbers.has_height = !height_path.empty() && FindFile(source, height_path).has_value();
  if (!ReadMapNumbers(entries, numbers)) {
    AddFailure("invalid map scale or depth offset in " + stem);
    return false;
  }
  document["height_scale"] = numbers.has_height ? FloatNumber(numbers.scale) : nlohmann::ordered_json(0);
  if (numbers.has_height) document["height"] = "height.png";
  // ReadMapNumbers has checked the range. The casts drop the fraction, so 16.9 becomes 16.
  document["depth_plane_offset"] = static_cast<std::int32_t>(numbers.plane);
  document["depth_slant_offset"] = static_cast<std::int32_t>(numbers.slant);

  const std::string grid_path = FindPisPath(entries, "WORLD_MAPGRID");
  const std::string water_path = FindPisPath(entries, "WORLD_WATERANIM");
  const std::string water_key = water_path.empty() ? std::string() : WaterKeyOf(water_path);
  // No water path means a map without water animation; a path whose name yields no digits is an
  // error.
  if (!water_path.empty() && water_key.empty()) {
    AddFailure("invalid water animation name");
    return false;
  }
  if (!water_key.empty()) document["water_anim"] = "water/" + water_key;

  // Output goes to maps/<key>/, so scenarios sharing a key must agree on the document and on each
  // source path. "a/isle.tga" and "b/isle.tga" both give "isle" but differ here, and the second
  // one fails.
  const std::string signature =
      nlohmann::ordered_json::array({document, map_path, grid_path, numbers.has_height ? height_path : "", water_path})
          .dump();
  const auto [known, added] = map_signatures.emplace(map_key, signature);
  if (!added && known->second != signature) {
    AddFailure("conflicting map references: " + map_key);
    return false;
  }
  // A scenario that repeats a known map adds no map work. The lambdas capture copies of the paths
  // because they run after this method has returned.
  if (added) {
    const std::string prefix = "maps/" + map_key + "/";
    AddUnit(kTerrainUnitCost, [this, grid_path, prefix] { return ProduceTerrainImage(source, grid_path, prefix); });
    if (numbers.has_height) {
      AddUnit(kHeightUnitCost, [this, height_path, prefix] { return ProduceHeightImage(source, height_path, prefix); });
    }
    AddUnit(kIslandUnitCost, [this, map_path, prefix] { return ProduceIslandImages(source, map_path, prefix); });
    AddStep([this, prefix, document] { return WriteDocument(prefix + "map.json", document); });
  }
  // Water keys are tracked apart from map keys, since different maps can name the same animation,
  // which is then converted once.
  if (!water_key.empty() && water_keys.insert(water_key).second) {
    AddUnit(kWaterUnitCost, [this, water_path, water_key] { return ProduceWaterSheet(source, water_path, water_key); });
    AddStep([this, water_key] { return WriteDocument("maps/water/" + water_key + ".json", WaterAnimDocument(water_key)); });
  }
  return true;
}

// Adds no work of its own on success: it fills prop_keys, which the final props step writes out.
bool Writer::PlanScriptProps(const std::string& stem, const std::vector<pis::Entry>& entries) {
  const std::string script = WorldScriptPath(entries);
  if (script.empty()) {
    AddFailure("missing WORLD_SCRIPT in " + stem);
    return false;
  }
  std::vector<std::uint8_t> bytes;
  std::string message;
  if (!ReadMapSource(source, script, bytes, message)) {
    AddFailure(std::move(message));
    return false;
  }
  std::string text(bytes.size(), '\0');
  // Each byte of the script is stored as its complement to 255, so 190 becomes 65, the letter A.
  for (std::size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<char>(255 - bytes[i]);
  std::vector<MapPropAlias> aliases;
  if (!ParseMapPropAliases(text, aliases, message)) {
    AddFailure(std::move(message));
    return false;
  }
  for (const MapPropAlias& alias : aliases) {
    // scenery_keys holds lowered names, so the script's spelling is lowered before the lookup.
    // Prepare must have filled the set by now.
    if (scenery_keys.count(ascii::ToLower(alias.scenery)) == 0) {
      AddFailure("script names unrecognized scenery: " + alias.scenery);
      return false;
    }
    if (!AddPropKey(alias.name, alias.scenery)) {
      // AddPropKey has left its text in `error`; the step takes a copy and sets it again when its
      // turn comes.
      AddFailure(error);
      return false;
    }
  }
  return true;
}

}  // namespace vux::convert::map_conversion
