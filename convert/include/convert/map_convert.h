#pragma once
// The maps of every scenario of an installation as the pack folder "maps/":
// for each distinct map "maps/<map>/map.json" (vux.map 2) with terrain.png,
// color.png, depth.png and, when the scenario names an existing height map,
// height.png; for each distinct water animation "maps/water/<k>.png" and
// "maps/water/<k>.json" (vux.water_anim 1); and "maps/props.json"
// (vux.map_props 1), the scenery keys of the names that world scripts and the
// building list give their scenery.
//
// Scenarios are the ".pis" files one folder below "Data/Scenario", taken in
// ascending order of their lower-cased stems. Images are decoded and encoded
// on worker threads and written on the calling thread in plan order, so the
// files, the count, the first error and the progress do not depend on `jobs`.
//
// "maps/conversion.stamp" records a digest of every input (building list,
// ".pis" files, map sources, world scripts) and the files written. When the
// digest matches and the sink still lists every recorded file, nothing is
// converted. Only presence is checked, not content: deleting the stamp makes
// the next call convert everything again. The stamp is removed before a
// conversion starts and written only after it succeeded.
#include <cstdint>
#include <functional>
#include <string>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;
struct UnitExchange;

// (done, total) over the scenarios: (i, total) before scenario i is written,
// (total, total) after the last; a shard reports over its own image units.
using MapProgress = std::function<void(int done, int total)>;

// Where the memory of map units in flight is bounded (1 GiB).
inline constexpr std::uint64_t kMapBudget = 1073741824;

// Converts the maps. `written` is set to 0 first and counts every file
// written but the stamp; `*up_to_date` (when given) is set false first and
// true when the stamp showed nothing to do. `jobs` below 1 means one worker
// per hardware thread. With an exchange whose shard is set, the call only
// converts and publishes its share of the images (kind "maps") and returns
// true; with an exchange that has a fetch function, it writes the images
// that the workers delivered instead of making them.
//
// Errors (the first one ends the call; files of earlier maps stay written):
//   the building list reader's messages
//   "empty prop key"
//   "missing Data/Scenario"
//   "cannot list <directory>"
//   "duplicate scenario file: <stem>"
//   "no scenario PIS files found"
//   "<file>: larger than <cap> bytes", "cannot read <file>"
//   "invalid map key in <stem>"
//   "invalid map scale or depth offset in <stem>"
//   "invalid water animation name"
//   "conflicting map references: <map key>"
//   "missing WORLD_SCRIPT in <stem>"
//   "missing map source: <path>"
//   the map source decoders' messages
//   "script names unrecognized scenery: <scenery>"
//   "empty map output: <pack path>"
//   the schema validator's message, the sink's message
//   "no result from the worker that converted map image <n>"
bool ConvertMaps(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& written,
                 std::string& error, const MapProgress& progress = {}, bool* up_to_date = nullptr, int jobs = 1,
                 const UnitExchange* exchange = nullptr);

}  // namespace vux::convert
