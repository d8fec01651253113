#pragma once
// Scenario parameter scripts that name map sources, for the map conversion's
// tests and benchmark, and an installation whose one scenario converts.
#include <string>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// The map keys of a ".pis" file; an empty text leaves the key out. Paths are
// written as the installation writes them, with backslashes.
struct MapScenarioFixture {
  std::string map = "Data\\Maps\\Island1.biz";
  std::string grid = "Data\\Maps\\Island1Grid.dat";
  std::string height = "Data\\Maps\\Island1Height.tga";
  std::string height_scale = "2.5";
  std::string plane_offset = "12.9";
  std::string slant_offset = "-12.9";
  std::string water = "Data\\WaterAnims\\WaterAnim1.bin";
  std::string script = "Data\\Scenario\\Scenario1\\Scenario1.scr";  // the last four bytes become ".mvx"
};

// The script text (as ScenarioFixtureText writes it): paths quoted, numbers bare.
std::string MapScenarioPis(const MapScenarioFixture& scenario = {});

// The building list, the map sources of AddMapFixtures and
// "Data/Scenario/Scenario1/Scenario1.pis" naming them: converts to
// maps/island1/ (terrain, height, color, depth, map.json), maps/water/1.png
// and .json, and maps/props.json.
FixtureInstall MapFixtureInstall();

}  // namespace vux::testsupport
