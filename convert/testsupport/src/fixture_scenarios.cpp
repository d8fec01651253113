/*
 * Fills a fixture install with twelve normal and twelve sandbox scenarios. AddScenarioFixtures
 * derives each folder from the number and the sandbox flag, then writes a plain parameter file and
 * a complemented world script into it. ScenarioFixtureEntries yields the parameters as key and
 * value pairs, so a caller can change some before ScenarioFixtureText turns them into text.
 * Scripts and map files are added only where the install has none yet.
 */
#include "convert_testsupport/fixture_scenarios.h"

#include "convert_testsupport/fixture_exe.h"

namespace vux::testsupport {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Name(int number, bool sandbox) {
  return (sandbox ? "SandScenario" : "Scenario") + std::to_string(number);
}

// Sandbox numbers share three sets in groups of four: 1 to 4 use the first, 5 to 8 the second, 9
// to 12 the third. Numbers must stay within 1 to 12, or the index leaves the array. Normal
// scenarios have their own list, padded to two digits: 3 gives guests03.
std::string GuestList(int number, bool sandbox) {
  if (sandbox) {
    static constexpr const char* kSets[] = {"sandboxe_guests", "sandboxm_guests", "sandboxh_guests"};
    return std::string("Data\\Script\\") + kSets[(number - 1) / 4] + ".pis";
  }
  return std::string("Data\\Script\\guests") + (number < 10 ? "0" : "") + std::to_string(number) + ".pis";
}

// Keeps a file that an earlier fixture has put at this path.
void SetIfMissing(FixtureInstall& install, const std::string& path, std::vector<std::uint8_t> bytes) {
  if (!install.files.contains(path)) install.Set(path, std::move(bytes));
}

}  // namespace

// Values are already in file form: strings carry their quotes, numbers do not. STARTMAPX depends
// on the number, 43 for scenario 3, so that scenarios can be told apart.
std::vector<ScenarioFixtureEntry> ScenarioFixtureEntries(int number, bool sandbox) {
  const std::string name = Name(number, sandbox);
  const std::string text = (sandbox ? "SANDBOX" : "SCENARIO") + std::to_string(number);
  return {
      {"WORLD_NAME", Quoted(name)},
      {"WORLD_MAPFILENAME", Quoted("Data\\Maps\\Island1.biz")},
      {"WORLD_MAPGRID", Quoted("Data\\Maps\\Island1Grid.dat")},
      {"WORLD_MAPHEIGHTMAP", Quoted("Data\\Maps\\Island1Height.tga")},
      {"WORLD_HEIGHTMAPSCALE", "2.5"},
      {"WORLD_WATERANIM", Quoted("Data\\WaterAnims\\WaterAnim1.bin")},
      {"WORLD_DEPTH_PLANE_OFFSET", "12.9"},
      {"WORLD_DEPTH_SLANT_OFFSET", "-12.9"},
      {"WORLD_SCRIPT", Quoted("Data\\Scenario\\" + name + "\\" + name + ".lgc")},
      {"WORLD_BUILDINGLIST", Quoted("Data\\Script\\BuildingList.pis")},
      {"WORLD_PATHTILEINFO", Quoted("Data\\pathtiles.dat")},
      {"WORLD_GUESTLIST", Quoted(GuestList(number, sandbox))},
      {"WORLD_PAVEMENT_TILESET", Quoted("Pavement1")},
      {"WORLD_BEACH_EDGE_TILESET", Quoted("BeachEdge1")},
      {"WORLD_START_CASH", "25000"},
      {"STARTMAPX", std::to_string(40 + number)},
      {"STARTMAPY", "-12.9"},
      {"SCENARIO_OBJ_TITLE", Quoted(text + "_TITLE")},
      {"SCENARIO_OBJ_DESCRIPTION", Quoted(text + "_DESC")},
      {"SCENARIO_OBJ_OBJECTIVES", Quoted(text + "_OBJECTIVES")},
      {"SCENARIO_OBJ_NUMBER", "2"},
      {"SCENARIO_OBJ_0", Quoted(text + "_OBJ0")},
      {"SCENARIO_OBJ_1", Quoted(text + "_OBJ1")},
      {"WORLD_STATUS_TITLE", Quoted("STATUS_TITLE")},
      {"WORLD_STATUS_AREA", Quoted("STATUS_AREA")},
      {"WORLD_STATUS_TEMP", Quoted("STATUS_TEMP")},
      {"WORLD_STATUS_WEATHER", Quoted("STATUS_WEATHER")},
      {"WORLD_STATUS_HAZARDS", Quoted("STATUS_HAZARDS")},
      {"BUILDING_0", Quoted("HOTEL")},
      {"BUILDING_1", Quoted("BeachBar")},
      {"BUILDING_2", Quoted("SHOWER")},
      {"MESSAGE_0", Quoted("MSG_SHARK")},
      {"RADAR_IMAGE", Quoted("Radar1")},
      {"RADAR_POSX", "600"},
      {"RADAR_POSY", "20"},
      {"PROGRESS_DIALOG", Quoted("Progress Dialog")},
  };
}

// A small world script of the demo: its start-up state places a few palms
// and a bar, so every scenario starts a resort.
std::string DemoWorldScriptText(const std::string& scenario) {
  return "/ " + scenario + ": a few palms and a bar\r\n"
         "State STATE_WORLD_STARTUP\r\n"
         "\tOnEntry\r\n"
         "\t\tCreate Scenery PALM 12 24 2 Number 2 BeachPalm ;\r\n"
         "\t\tCreate Building bar 44 40 0 ;\r\n"
         "\tEnd\r\n"
         "End\r\n";
}

// Writes one line per entry in the given order, such as 'WORLD_START_CASH' 25000. Nothing is
// escaped, and duplicate keys are kept.
std::string ScenarioFixtureText(const std::vector<ScenarioFixtureEntry>& entries) {
  std::string text = "// Scenario parameters\r\n";
  for (const auto& [key, value] : entries) text += "'" + key + "' " + value + "\r\n";
  return text;
}

void AddScenarioFixtures(FixtureInstall& install) {
  for (const bool sandbox : {false, true}) {
    for (int number = 1; number <= 12; ++number) {
      const std::string folder = "Data/Scenario/" + Name(number, sandbox) + "/" + Name(number, sandbox);
      // Replaces any parameter file already there, unlike the script below it.
      install.Set(folder + ".pis", ScenarioFixtureText(ScenarioFixtureEntries(number, sandbox)));
      SetIfMissing(install, folder + ".mvx", ComplementText(DemoWorldScriptText(Name(number, sandbox))));
    }
  }
  // These are the files the parameters name, written there with backslashes. Empty contents are
  // enough to make the paths exist.
  for (const char* path : {"Data/Maps/Island1.biz", "Data/Maps/Island1Grid.dat", "Data/Maps/Island1Height.tga",
                           "Data/WaterAnims/WaterAnim1.bin"}) {
    SetIfMissing(install, path, {});
  }
}

}  // namespace vux::testsupport
