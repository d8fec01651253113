// The "map" member: the grid's size, island size, open areas, cell words and
// heights. It is a grid more than a record, so one strict parser serves the
// dry run and the load alike.
#include <nlohmann/json.hpp>

#include "savegame/world_save.h"
#include "world/map.h"

namespace vux::world_save {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Turns the island grid into a JSON section and back, with a strict parser standing between the
// section and the live grid. Writing refuses a grid that is not square, then puts areas and cells
// out as plain lists in grid order, so a position in a list is the sole link to its area or cell.
// Reading parses everything into a MapJson and copies it over once all sizes agree, so a refused
// section leaves the grid as it was. The dry run goes through the same parser and drops the
// result. Failures come back as false with a message in the caller's string.
std::string Size(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::size_t AreaCount(const map::Grid& grid) { return grid.beach_areas.size() + grid.sea_areas.size(); }

// A non-negative JSON integer up to `limit`.
bool Whole(const json& value, std::uint64_t limit, std::uint64_t& out) {
  // The unsigned test comes first because is_number_integer is also true for unsigned values: 2^63
  // read as signed would come out negative and be refused.
  if (value.is_number_unsigned()) {
    out = value.get<std::uint64_t>();
    return out <= limit;
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(value.get<std::int64_t>());
    return out <= limit;
  }
  return false;
}

template <class T>
bool ParseCells(const json& section, const char* key, std::uint64_t cells, std::uint64_t limit, const char* kind,
                std::vector<T>& out, std::string& error) {
  // The length is checked before anything is reserved, so a wrong cell count costs no memory.
  const auto it = section.find(key);
  if (it == section.end() || !it->is_array() || it->size() != cells) {
    error = std::string("map.") + key + ": not a list of " + std::to_string(cells) + " cells";
    return false;
  }
  out.clear();
  out.reserve(cells);
  for (const json& element : *it) {
    std::uint64_t value = 0;
    if (!Whole(element, limit, value)) {
      error = std::string("map.") + key + ": " + element.dump() + " is not a " + kind;
      return false;
    }
    // The limit test above keeps this cast from dropping bits, so a caller must pass a limit that
    // fits T.
    out.push_back(static_cast<T>(value));
  }
  return true;
}

}  // namespace

bool WriteMapJson(const map::Grid& grid, ordered_json& out, std::string& error) {
  error.clear();
  // Widened before the multiplication, since a 32-bit product wraps: 65536 x 65536 would give 0.
  const std::uint64_t cells = std::uint64_t{grid.width} * grid.width;
  if (grid.width == 0 || grid.width != grid.height || grid.cells.size() != cells) {
    error = "WorldMap: " + Size(grid.width, grid.height) + " cells are not a square grid";
    return false;
  }
  out = ordered_json::object();
  out["cells"] = ordered_json::array({grid.width, grid.height});
  out["island_size"] = grid.island_size;
  ordered_json areas = ordered_json::array();
  // Beaches go first, then seas, with no mark between them. ReadMapJson splits the list by the
  // grid's beach count, so both orders must change together. The stored flag is the reverse of
  // `closed`: 0 is written as true.
  for (const map::Area& area : grid.beach_areas) areas.push_back(area.closed == 0);
  for (const map::Area& area : grid.sea_areas) areas.push_back(area.closed == 0);
  out["areas_open"] = std::move(areas);
  ordered_json flags = ordered_json::array();
  ordered_json heights = ordered_json::array();
  // The JSON value has no reserve of its own, so get_ref reaches the array inside it.
  flags.get_ref<ordered_json::array_t&>().reserve(grid.cells.size());
  heights.get_ref<ordered_json::array_t&>().reserve(grid.cells.size());
  for (const map::GridCell& cell : grid.cells) {
    flags.push_back(cell.flags.value());
    heights.push_back(cell.height);
  }
  out["flags"] = std::move(flags);
  out["heights"] = std::move(heights);
  return true;
}

bool ParseMapJson(const json& section, MapJson& out, std::string& error, std::uint32_t side) {
  error.clear();
  // A fresh MapJson gives a missing island_size its default and keeps a reused `out` from adding
  // to old area flags.
  out = MapJson{};
  if (!section.is_object()) {
    error = "map: not an object";
    return false;
  }
  const auto cells = section.find("cells");
  std::uint64_t width = 0, height = 0;
  // The two sides get no real limit here, so a wrong size is reported with its own numbers by the
  // checks below.
  if (cells == section.end() || !cells->is_array() || cells->size() != 2 ||
      !Whole((*cells)[0], UINT64_MAX, width) || !Whole((*cells)[1], UINT64_MAX, height)) {
    error = "map.cells: not a [width, height] pair";
    return false;
  }
  if (width == 0 || width != height) {
    error = "map.cells: " + Size(width, height) + " is not a square grid";
    return false;
  }
  // Only the island's grid can take the lists; a larger side would also make
  // the cell count wrap.
  if (width != side) {
    error = "map.cells: " + Size(width, height) + ", the island's grid is " + Size(side, side);
    return false;
  }
  out.width = static_cast<std::int32_t>(width);
  out.height = static_cast<std::int32_t>(height);
  if (const auto island = section.find("island_size"); island != section.end()) {
    if (!island->is_number_integer()) {
      error = "map.island_size: not an integer";
      return false;
    }
    out.island_size = island->is_number_unsigned() ? static_cast<std::int32_t>(island->get<std::uint64_t>())
                                                   : static_cast<std::int32_t>(island->get<std::int64_t>());
  }
  // The number of flags is not judged here, as the parser does not know the island; the callers
  // compare it with their own area count.
  const auto areas = section.find("areas_open");
  if (areas == section.end() || !areas->is_array()) {
    error = "map.areas_open: not a list";
    return false;
  }
  for (const json& flag : *areas) {
    if (!flag.is_boolean()) {
      error = "map.areas_open: " + flag.dump() + " is not true or false";
      return false;
    }
    out.areas_open.push_back(flag.get<bool>());
  }
  // Both sides equal the 32-bit `side` by now, so the 64-bit product cannot wrap.
  const std::uint64_t count = width * height;
  return ParseCells(section, "flags", count, 0xFFFFFFFFu, "dword", out.flags, error) &&
         ParseCells(section, "heights", count, 0xFFFFu, "word", out.heights, error);
}

// `areas` is the island's area count where the caller knows it; without it the number of flags
// goes unchecked.
bool CheckMapJson(const json& section, std::optional<std::size_t> areas, std::string& error) {
  MapJson scratch;
  if (!ParseMapJson(section, scratch, error)) return false;
  if (areas && scratch.areas_open.size() != *areas) {
    error = "map.areas_open: " + std::to_string(scratch.areas_open.size()) + " flags for the island's " +
            std::to_string(*areas) + " areas";
    return false;
  }
  return true;
}

bool ReadMapJson(const json& section, map::Grid& grid, std::string& error) {
  MapJson map;
  // The lists must fit the grid they go into.
  const std::uint32_t side = grid.width != 0 && grid.width == grid.height ? grid.width : kSavedGridSide;
  if (!ParseMapJson(section, map, error, side)) return false;
  const std::uint64_t cells = std::uint64_t{grid.width} * grid.height;
  // This matters when the grid is not square or has no size: parsing then went by kSavedGridSide,
  // and the section is refused here before the copy loops can index a grid of another size.
  if (static_cast<std::uint32_t>(map.width) != grid.width || static_cast<std::uint32_t>(map.height) != grid.height ||
      grid.cells.size() != cells) {
    error = "map.cells: " + Size(map.width, map.height) + ", the island's grid is " + Size(grid.width, grid.height);
    return false;
  }
  if (map.areas_open.size() != AreaCount(grid)) {
    error = "map.areas_open: " + std::to_string(map.areas_open.size()) + " flags for the island's " +
            std::to_string(AreaCount(grid)) + " areas";
    return false;
  }
  // The grid is first written here, and no later step can refuse the section, so a load is all or
  // nothing.
  grid.island_size = map.island_size;
  const std::size_t beaches = grid.beach_areas.size();
  for (std::size_t i = 0; i < map.areas_open.size(); ++i) {
    // With 3 beach and 2 sea areas, flag 3 lands on sea_areas[0].
    map::Area& area = i < beaches ? grid.beach_areas[i] : grid.sea_areas[i - beaches];
    area.closed = map.areas_open[i] ? 0 : 1;
  }
  for (std::size_t i = 0; i < grid.cells.size(); ++i) {
    grid.cells[i].flags = map.flags[i];
    grid.cells[i].height = map.heights[i];
  }
  return true;
}

}  // namespace vux::world_save
