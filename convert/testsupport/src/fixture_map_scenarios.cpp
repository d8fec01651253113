#include "convert_testsupport/fixture_map_scenarios.h"

#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_maps.h"

namespace vux::testsupport {

namespace {

void Entry(std::string& text, const char* key, const std::string& value, bool quoted) {
  if (value.empty()) return;
  text += std::string("'") + key + "' " + (quoted ? "\"" + value + "\"" : value) + "\r\n";
}

}  // namespace

std::string MapScenarioPis(const MapScenarioFixture& s) {
  std::string text = "// map settings\r\n";
  Entry(text, "WORLD_MAPFILENAME", s.map, true);
  Entry(text, "WORLD_MAPGRID", s.grid, true);
  Entry(text, "WORLD_MAPHEIGHTMAP", s.height, true);
  Entry(text, "WORLD_HEIGHTMAPSCALE", s.height_scale, false);
  Entry(text, "WORLD_DEPTH_PLANE_OFFSET", s.plane_offset, false);
  Entry(text, "WORLD_DEPTH_SLANT_OFFSET", s.slant_offset, false);
  Entry(text, "WORLD_WATERANIM", s.water, true);
  Entry(text, "WORLD_SCRIPT", s.script, true);
  return text;
}

FixtureInstall MapFixtureInstall() {
  FixtureInstall install;
  AddBuildingListFixture(install);
  AddMapFixtures(install);
  install.Set("Data/Scenario/Scenario1/Scenario1.pis", MapScenarioPis());
  return install;
}

}  // namespace vux::testsupport
