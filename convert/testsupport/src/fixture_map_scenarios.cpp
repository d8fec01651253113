/*
 * Writes scenario text that points at map files, and builds a small installation of just the
 * building list, the map files and one such scenario.
 */
#include "convert_testsupport/fixture_map_scenarios.h"

#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_maps.h"
#include "convert_testsupport/fixture_scenarios.h"

namespace vux::testsupport {

namespace {

void Entry(std::vector<ScenarioFixtureEntry>& entries, const char* key, const std::string& value, bool quoted) {
  // An empty value drops its key altogether, so clearing a field gives a scenario without that
  // setting. File names are quoted and numbers are written bare.
  if (!value.empty()) entries.emplace_back(key, quoted ? "\"" + value + "\"" : value);
}

}  // namespace

std::string MapScenarioPis(const MapScenarioFixture& s) {
  std::vector<ScenarioFixtureEntry> entries;
  Entry(entries, "WORLD_MAPFILENAME", s.map, true);
  Entry(entries, "WORLD_MAPGRID", s.grid, true);
  Entry(entries, "WORLD_MAPHEIGHTMAP", s.height, true);
  Entry(entries, "WORLD_HEIGHTMAPSCALE", s.height_scale, false);
  Entry(entries, "WORLD_DEPTH_PLANE_OFFSET", s.plane_offset, false);
  Entry(entries, "WORLD_DEPTH_SLANT_OFFSET", s.slant_offset, false);
  Entry(entries, "WORLD_WATERANIM", s.water, true);
  Entry(entries, "WORLD_SCRIPT", s.script, true);
  return ScenarioFixtureText(entries);
}

FixtureInstall MapFixtureInstall() {
  FixtureInstall install;
  AddBuildingListFixture(install);
  AddMapFixtures(install);
  // The scenario uses the default field values of MapScenarioFixture.
  install.Set("Data/Scenario/Scenario1/Scenario1.pis", MapScenarioPis());
  return install;
}

}  // namespace vux::testsupport
