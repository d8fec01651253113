#include "convert_testsupport/fixture_harness_resort.h"

#include <fstream>
#include <initializer_list>
#include <system_error>
#include <string_view>
#include <utility>
#include <vector>

#include "convert_testsupport/fixture_building_list.h"
#include "convert_testsupport/fixture_cache.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_old_save.h"

namespace vux::testsupport {

namespace {

using Fields = std::initializer_list<std::pair<std::string_view, std::string_view>>;

void Line(std::string& text, std::initializer_list<std::string_view> tokens) { AddBuildingListLine(text, tokens); }

void Record(std::string& text, std::string_view opening, std::string_view key, Fields fields) {
  Line(text, {std::string(opening) + "_" + std::string(key)});
  for (const auto& [field, value] : fields) Line(text, {std::string(key) + "_" + std::string(field), value});
}

// The hire commodities whose sea area can shut, and the stage's live event.
void Commodities(std::string& t) {
  t += "// The hire commodities and the stage's live event\r\n";
  Line(t, {"COMFAM_WATERFUN", "Water fun"});
  static constexpr std::pair<const char*, const char*> kRentals[] = {
      {"LILOS", "Lilo hire"},     {"SURFHIRE", "Surf hire"},    {"SURFBOARD", "Surfboard"},
      {"BOATHIRE", "Boat hire"},  {"SNORKEL", "Snorkel hire"},  {"PEDHIRE", "Pedalo hire"}};
  for (const auto& [key, name] : kRentals) Line(t, {std::string("COM_") + key, name, "WATERFUN"});
  Line(t, {"COM_LIVEVENT", "Live show", "PARTYFUN"});
}

// The service staff, the lifeguard and the rep by the keys the harness
// spawns them under, and a security guard by its own.
void Staff(std::string& t) {
  t += "// The harness's staff keys\r\n";
  static constexpr DemoStaffRow kRows[] = {
      {"STAFF_BAR_M", "Barman", "M", "WAITRESS", "SERVICE"},
      {"STAFF_LIFEG_M", "Lifeguard", "M", "Lifeguard", "LIFEGUARD"},
      {"STAFF_REP_M", "Rep", "M", "HolidayRep", "REP"},
      {"STAFF_SECURITYGUARD", "Security guard", "M", "Security", "SECURITYGUARD"},
  };
  AddDemoStaff(t, kRows);
}

// The cafe's table (the fixture's picnic table on the demo's bench sprite)
// and the jet ski the hire lends out.
void TableAndVehicle(std::string& t) {
  t += "// The cafe's table and the hire's jet ski\r\n";
  Record(t, "TABLE", "CAFETABLE1",
         {{"NAME", "Cafe table"}, {"TABLE_SPRITE", "bench"}, {"CHAIR_SPRITE", "bench"}, {"GRIDWIDTH", "2"},
          {"GRIDHEIGHT", "2"}, {"CAPACITY", "2"}, {"NUM_WALK_PTS", "2"}, {"WALK_PNT_X", "0.5"}, {"WALK_PNT_Y", "1"},
          {"WALK_PNT_X", "1.5"}, {"WALK_PNT_Y", "1"}, {"NUM_CHAIRPOS_PTS", "2"}, {"CHAIRPOS_X", "0"},
          {"CHAIRPOS_Y", "0.5"}, {"CHAIRPOS_X", "2"}, {"CHAIRPOS_Y", "0.5"}, {"CHAIR_DIRECTION", "E"},
          {"CHAIR_DIRECTION", "W"}, {"CHAIR_NUM_WALKPNT", "1"}, {"CHAIR_WALKPNT", "0"}, {"CHAIR_NUM_WALKPNT", "1"},
          {"CHAIR_WALKPNT", "1"}, {"SIT_DOWN_ANIM", "Sit"}, {"NUM_SAT_DOWN_ANIM", "1"}, {"SAT_DOWN_ANIM", "Sit"},
          {"GET_UP_ANIM", "Stand"}, {"SERVE_TABLE", "1"}});
  Record(t, "VEHICLE", "JETSKIVEHICLE",
         {{"NAME", "Jet ski"}, {"SPRITE", "SpeedBoat"}, {"TERRAIN", "WATER"}, {"CAPACITY", "2"}, {"GRIDWIDTH", "1"},
          {"GRIDHEIGHT", "1"}, {"MAX_SPEED", "6"}, {"TOWED", "None"}, {"FORCE", "2"}, {"MASS", "60"},
          {"MOVETYPE", "POINTS"}});
}

// The litter a guest drops (the beach's loungers are the demo's own).
void Scenery(std::string& t) {
  t += "// Litter\r\n";
  const auto piece = [&t](std::string_view key, std::string_view name, std::string_view sprite,
                          std::string_view capacity, std::string_view build_on, std::string_view rating,
                          std::string_view clean) {
    Record(t, "SCENERY", key,
           {{"NAME", name}, {"SPRITE", sprite}, {"ANIM", "Image"}, {"MENU", "Scenery"}, {"GRIDWIDTH", "1"},
            {"GRIDHEIGHT", "1"}, {"COST2BUILD", "30"}, {"CAPACITY", capacity}, {"ICON", "20"},
            {"CATEGORY", "FURNITURE"}, {"PATHFLAG", "0"}, {"BUILDON", build_on}, {"RATING", rating},
            {"COLLIDE", "0"}, {"CLEAN", clean}, {"REPAIR", "0"}, {"BURN", "0"}, {"USERREMOVE", "1"},
            {"VEGFLAG", "0"}, {"WATER", "0"}});
  };
  piece("Littercancrush", "Crushed can", "litter", "0", "LAND", "-0.05", "1");
}

// The bar that pours beer, the generator that produces power, the cafe with
// its table (the beers are the fixture list's).
void Buildings(std::string& t) {
  t += "// The harness's buildings\r\n";
  for (const auto& [field, value] : Fields{{"SPRITE", "BEACHBAR"}, {"OPENINGHOURS", "ALLHOURS"}, {"GUESTCAPACITY", "8"}})
    Line(t, {"BAR2_" + std::string(field), value});
  Line(t, {"BAR2_COMMODITY", "BEER", "0.6", "0.9", "0.1", "3", "1", "0.5"});
  Line(t, {"POWERGEN_POWER", "-40"});
  Record(t, "BUILD", "CAFE1",
         {{"NAME", "Cafe"}, {"SPRITE", "FASTFOOD"}, {"GRIDWIDTH", "1"}, {"GRIDHEIGHT", "4"}, {"BUILDON", "LAND"},
          {"CATEGORY", "Food"}, {"MENU", "ShopDialog"}, {"OPENINGHOURS", "ALLHOURS"}, {"CONSTRUCT", "Build"},
          {"GUESTCAPACITY", "8"}, {"TABLE", "CAFETABLE1"}, {"TABLE_POSX", "0.5"}, {"TABLE_POSY", "1.5"}});
  Line(t, {"CAFE1_COMMODITY", "BURGER", "0.6", "0.9", "0.1", "4", "1", "0.5"});
  Line(t, {"NJJETSKIHIRE_SPRITE", "BEACHHUT"});
}

// The stage's shows with performers: a singer, and a catwalk of three.
void Shows(std::string& t) {
  t += "// The stage's shows with performers\r\n";
  for (const std::string_view key : {"SINGING", "CATWALK"}) {
    Line(t, {"EVENT_" + std::string(key)});
    for (const auto& [field, value] :
         Fields{{"COST", "300"}, {"DEF_PRICE", "10"}, {"MALE_INTENSITY", "0.5"}, {"FEMALE_INTENSITY", "0.4"}})
      Line(t, {std::string(key) + "_" + std::string(field), value});
  }
}

// Scenario 1's start-up list ends by moving the camera: the harness's pieces
// go in before it.
constexpr std::string_view kCameraLine = "\t\tMoveCamera ";

}  // namespace

std::string HarnessBuildingListText() {
  std::string t = DemoBuildingListText();
  Commodities(t);
  Staff(t);
  TableAndVehicle(t);
  Scenery(t);
  Buildings(t);
  Shows(t);
  return t;
}

std::string HarnessGuestScriptText() {
  std::string script;
  for (const DemoObjectScript& s : DemoObjectScripts()) {
    if (std::string_view(s.logic) == "GuestLogic") script = s.text;
  }
  // In a queue (14): called in (30), the guest goes to 27; when the queue
  // moves up (31), it walks straight to the point it is handed (the data
  // y before the flags x, as a script writes a point).
  return script +
         "State State14\r\n"
         "\tMessage Message30\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tChangeState State27 ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "\tMessage Message31\r\n"
         "\t\tOnReceipt\r\n"
         "\t\t\tMessage Message15 Me MessData MessFlags ;\r\n"
         "\t\tEnd\r\n"
         "\tEnd\r\n"
         "End\r\n"
         "State State27\r\n"
         "\tOnEntry\r\n"
         "\t\tPlayAnimation Stand ;\r\n"
         "\tEnd\r\n"
         "End\r\n";
}

std::string HarnessWorldScriptText() {
  std::string script = DemoResortWorldScriptText();
  const std::string pieces = "\t\tCreate Scenery LOUNGER 58 94 0 lounger ;\r\n"
                             "\t\tCreate Scenery LOUNGER 62 94 0 lounger ;\r\n"
                             "\t\tCreate Scenery STREETLAMP 64 63 0 STREET_LAMP ;\r\n"
                             "\t\tCreate Scenery STREETLAMP 81 63 0 STREET_LAMP ;\r\n";
  const std::size_t at = script.find(kCameraLine);
  script.insert(at == std::string::npos ? script.size() : at, pieces);
  return script;
}

std::vector<std::uint8_t> HarnessOldSaveBytes() {
  OldSlotFixture slot;
  slot.every_type = false;
  slot.grid_side = 128;
  slot.guests = 0;
  slot.building_name = "FASTFOOD";
  slot.scripted_events = 2;  // scenario 1's
  return OldSlotBytes(slot);
}

bool WriteHarnessOldSave(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kHarnessOldSave;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const std::vector<std::uint8_t> bytes = HarnessOldSaveBytes();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

FixtureInstall HarnessResortInstall(std::string* media_error) {
  FixtureInstall install = DemoResortInstall(media_error);
  install.Set("Data/Script/BuildingList.mvx", ComplementText(HarnessBuildingListText()));
  install.Set("Data/Script/Object/GuestLogic.mvx", ComplementText(HarnessGuestScriptText()));
  install.Set("Data/Scenario/Scenario1/Scenario1.mvx", ComplementText(HarnessWorldScriptText()));
  // Its pack is imported by many test processes too.
  RememberInstall(install);
  return install;
}

}  // namespace vux::testsupport
