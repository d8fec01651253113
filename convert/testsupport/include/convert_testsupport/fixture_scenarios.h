#pragma once
// The scenario parameter scripts of the fixture installation: the twelve
// campaign scenarios "Data/Scenario/Scenario<n>/Scenario<n>.pis" and the
// twelve sandboxes "Data/Scenario/SandScenario<n>/SandScenario<n>.pis", each
// with every entry a scenario needs and one that nothing reads
// ("WORLD_START_CASH"). All of them name one map, "Data/Maps/Island1.biz"
// with its grid, height picture and water animation; the files they name are
// added empty where the installation does not have them yet, so that a
// fixture with real map sources may come first.
#include <string>
#include <utility>
#include <vector>

#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// One entry: the key and the value as written after it ("\"text\"" or "12").
using ScenarioFixtureEntry = std::pair<std::string, std::string>;

// The entries of scenario `number` (1 to 12), in file order. Campaign
// scenarios use the guest set "guests<nn>", sandboxes the easy, medium and
// hard sets for numbers 1-4, 5-8 and 9-12; the available buildings are
// "HOTEL", "BeachBar" and "SHOWER" of the fixture building list.
std::vector<ScenarioFixtureEntry> ScenarioFixtureEntries(int number, bool sandbox);

// The script text: a comment line, then "'KEY' value" lines ending in CRLF.
std::string ScenarioFixtureText(const std::vector<ScenarioFixtureEntry>& entries);
// The demo's world script of a scenario (its start-up state places a few
// palms and a bar).
std::string DemoWorldScriptText(const std::string& scenario);

// "Data/Scenario/<name>/<name>.pis" for every scenario, the world scripts
// "<name>.mvx" beside them and the map files where they are missing.
void AddScenarioFixtures(FixtureInstall& install);

}  // namespace vux::testsupport
