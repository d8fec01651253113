#pragma once
// The demo resort: the fixture installation grown into a small island that
// exercises the whole game, all of it written by code. Scenario 1 (the
// campaign's first entry) is the island: a round island with a beach, a
// shallow swimming area and deep sea around it; a wharf that ferries bring
// guests to every morning and afternoon and take them home; fifteen
// buildings of different kinds on two streets; benches, bins and lamps; a
// thunderstorm on day 2, a shark scare on day 3 and three objectives the
// world script watches, won once the player has built two buildings.
// Scenario 2 is the same island starting poor, lost when its cash is short
// on the first evening. The object scripts drive guests and every staff
// profession; the screens (GUI layouts, pictures and fonts), sprites,
// sounds, music and intro movie are drawn, tuned and encoded here too.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "convert_testsupport/fixture_assets.h"
#include "convert_testsupport/fixture_cache.h"
#include "convert_testsupport/fixture_install.h"

namespace vux::testsupport {

// A building the demo's world script places at start-up (top-left tile).
struct DemoBuilding {
  const char* key;
  int x;
  int y;
};
std::span<const DemoBuilding> DemoBuildings();

// A piece of scenery the world script places ("BENCH", "BIN", "LAMP", "PALM").
struct DemoScenery {
  const char* key;
  int x;
  int y;
};
std::span<const DemoScenery> DemoSceneryPlaces();

// An object script of the demo: the logic name the world script loads it
// under and its installation file stem ("Data/Script/Object/<stem>.mvx").
struct DemoObjectScript {
  const char* logic;
  const char* stem;
  std::string text;
};
std::vector<DemoObjectScript> DemoObjectScripts();

// The demo's world script of scenario 1 (decoded text). `boat_scale`
// multiplies every boat's guests (a crowded resort for measuring); boats of
// more than 300 are split, as one landing takes at most 300.
std::string DemoResortWorldScriptText(int boat_scale = 1);
// The world script of scenario 2: the same island, lost at 20:00 on the
// first day unless the resort holds $8000 and 30 guests.
std::string DemoLosingWorldScriptText();
// The guest set of the island (scenario 1's "guests01").
std::string DemoGuestSetText();
// A staff definition line of the demo's building list: the key
// ("STAFF_" and the definition's key) and the fields that differ between
// professions; the fifth, `script`, names the kind of staff member the
// building takes on. The wage, hours and the rest are the same for all.
struct DemoStaffRow {
  const char* key;
  const char* name;
  const char* sex;
  const char* sprite;
  const char* script;
};
void AddDemoStaff(std::string& text, std::span<const DemoStaffRow> rows);
// The fixture building list with the demo's commodities, staff professions,
// scenery and building fields added.
std::string DemoBuildingListText();
// Every sprite of the demo: the fixture resort's and one per object kind
// that appears (guests in sixty or forty outfits, staff, buildings with
// construction frames, vehicles, scenery).
std::vector<ArchiveSpriteFixture> DemoResortSprites();

// The island's terrain grid (128 x 128 cell words): land inside radius 28
// of the centre, beach to 34, shallow water to 41, deep sea beyond.
std::vector<std::uint8_t> DemoIslandGrid();
// The island picture as a ".biz" file (grass, sand, shallow and deep water),
// built once per process.
const std::vector<std::uint8_t>& DemoIslandBiz();

// The pack names of the demo's three tracks: two day tunes and the night
// tune the credits after the campaign play.
extern const char* const kDemoTracks[3];
// The game's options file naming the demo's tracks as its playlist (the
// default playlist names the original soundtrack): the day tunes flagged 0,
// the night tune 1.
std::string DemoOptionsIni();

// The demo installation: DefaultFixtureInstall with scenarios 1 and 2
// replaced by the island and every file above set. The media files (intro
// movie and the three tracks) are encoded once per process and set when the
// encoders are there, and the fonts rendered when DejaVu is installed;
// otherwise `media_error` says what is missing.
// `boat_scale` as for DemoResortWorldScriptText.
FixtureInstall DemoResortInstall(std::string* media_error = nullptr, int boat_scale = 1);
// The same installation as a folder of the fixture cache, with the media
// error as its note; `install`, when given, receives its files.
bool CachedDemoResortInstall(int boat_scale, CachedTree& tree, std::string& error, FixtureInstall* install = nullptr);

}  // namespace vux::testsupport
