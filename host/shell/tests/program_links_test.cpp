// Every entry of the link and service records that the running game reaches
// is filled once the program's own start-up has entered the demo resort.
// The entries are listed from the records' headers, so a field added later
// is checked without touching this test; the few left empty on purpose are
// named below with the reason.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automation/game_links.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "host_testsupport/demo_resort.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects/performers.h"
#include "objects/staff.h"
#include "objects/things.h"
#include "render/map_view.h"
#include "world/events.h"
#include "world/weather.h"
#include "world/world_links.h"
#include "world/world_script.h"

namespace vux::host::testing {
namespace {

// The member names of `struct <name> { ... };` in the header, in order.
// Every member of these records is a pointer (a function pointer or a
// pointer to a host record), which the caller checks against the size.
std::vector<std::string> MemberNames(const std::string& header, const std::string& name) {
  std::ifstream in(std::string(VUX_SOURCE_DIR) + "/" + header);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string text;
  // Comments out, lines joined.
  std::istringstream lines(whole.str());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t comment = line.find("//");
    text += line.substr(0, comment) + " ";
  }
  const std::size_t start = text.find("struct " + name + " {");
  if (start == std::string::npos) return {};
  std::size_t i = text.find('{', start) + 1;
  int depth = 1;
  std::string statement;
  std::vector<std::string> names;
  for (; i < text.size() && depth > 0; ++i) {
    const char c = text[i];
    if (c == '{' || c == '(') ++depth;
    if (c == '}' || c == ')') --depth;
    if (depth == 0) break;
    if (c == ';' && depth == 1) {
      std::string member;
      const std::size_t pointer = statement.find("(*");
      if (pointer != std::string::npos) {
        std::size_t j = pointer + 2;
        while (j < statement.size() && (std::isalnum(static_cast<unsigned char>(statement[j])) || statement[j] == '_'))
          member += statement[j++];
        // An array of pointers: one entry a slot.
        if (j < statement.size() && statement[j] == '[') {
          const int count = std::atoi(statement.c_str() + j + 1);
          for (int k = 0; k < count; ++k) names.push_back(member + "[" + std::to_string(k) + "]");
          member.clear();
        }
      } else {
        std::string before = statement.substr(0, statement.find('='));
        while (!before.empty() && std::isspace(static_cast<unsigned char>(before.back()))) before.pop_back();
        std::size_t j = before.size();
        while (j > 0 && (std::isalnum(static_cast<unsigned char>(before[j - 1])) || before[j - 1] == '_')) --j;
        member = before.substr(j);
      }
      if (!member.empty()) names.push_back(member);
      statement.clear();
      continue;
    }
    statement += c;
  }
  return names;
}

// The names of the record's empty entries; an entry named in `unused` may be
// empty (and is not reported).
template <class Record>
std::vector<std::string> EmptyEntries(const Record& record, const std::string& header, const std::string& name,
                                      const std::set<std::string>& unused = {}) {
  static_assert(sizeof(Record) % sizeof(void*) == 0);
  const std::vector<std::string> names = MemberNames(header, name);
  EXPECT_EQ(names.size() * sizeof(void*), sizeof(Record))
      << name << ": the header's members do not account for the record (a member that is not a pointer?)";
  if (names.size() * sizeof(void*) != sizeof(Record)) return {"<unread>"};
  std::vector<std::string> empty;
  for (std::size_t i = 0; i < names.size(); ++i) {
    void* entry = nullptr;
    std::memcpy(&entry, reinterpret_cast<const char*>(&record) + i * sizeof(void*), sizeof entry);
    if (entry == nullptr && unused.count(names[i]) == 0) empty.push_back(names[i]);
  }
  return empty;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

TEST(ProgramLinks, EveryEntryIsFilledOnceTheProgramHasEnteredTheResort) {
  DemoResortOptions options;
  options.settle_frames = 20;
  DemoResort resort(options);
  ASSERT_TRUE(resort.ready()) << "the demo resort did not start";
  // Left empty on purpose: the loading screen has no bar for the World to move.
  const std::set<std::string> host_unused = {"loading_bar"};
  // set_up[0]: no object type 0 to set up.
  const std::set<std::string> world_objects_unused = {"set_up[0]"};
  // Not filled by the program yet: each caller checks for null and does
  // without (people on seats and in vehicles keep their own facing and
  // animation, no engine loops, circuits or feedback from scenery and
  // vehicles, nothing is baked into the background; performers see neither objects nor
  // their stage's footprint and audience; a preview turns through no
  // directions). Listed so that any other empty entry, and every field added
  // later, fails here.
  const std::set<std::string> things_open = {
      "turn_person", "person_direction", "person_animation", "person_has_bag", "bag_animation",
      "draw_guest_toned", "feedback", "circuit", "bake_masked", "restore_background",
      "rebuild_paths", "building_screen_rect", "bake_building", "start_loop", "stop_loop"};
  const std::set<std::string> performers_open = {"place_of", "footprint_point", "add_actor", "post_to_audience"};
  const std::set<std::string> modes_open = {"direction_count"};
  const struct {
    const char* name;
    std::vector<std::string> empty;
  } records[] = {
      {"world::HostLinks",
       EmptyEntries(world::GetHostLinks(), "world/include/world/world_links.h", "HostLinks", host_unused)},
      {"world::ObjectLinks",
       EmptyEntries(world::GetObjectLinks(), "world/include/world/world_links.h", "ObjectLinks",
                    world_objects_unused)},
      {"world::WorldScriptServices", EmptyEntries(world::GetWorldScriptServices(),
                                                  "world/include/world/world_script.h", "WorldScriptServices")},
      {"ui::GuiManagerHost",
       EmptyEntries(ui::GetGuiManagerHost(), "gui/include/gui/manager.h", "GuiManagerHost")},
      {"object::ObjectServices",
       EmptyEntries(object::Services(), "objects/include/objects/links.h", "ObjectServices")},
      {"object::StaffServices",
       EmptyEntries(object::GetStaffServices(), "objects/include/objects/staff.h", "StaffServices")},
      {"object::GuestServices",
       EmptyEntries(object::GetGuestServices(), "objects/include/objects/guest.h", "GuestServices")},
      {"object::BuildingLinks",
       EmptyEntries(object::GetBuildingLinks(), "objects/include/objects/building.h", "BuildingLinks")},
      {"ui::MapViewServices",
       EmptyEntries(ui::GetMapViewServices(), "render/include/render/map_view.h", "MapViewServices")},
      {"test::GameLinks", EmptyEntries(test::Links(), "automation/include/automation/game_links.h", "GameLinks")},
      {"object::ThingServices",
       EmptyEntries(object::Things(), "objects/include/objects/things.h", "ThingServices", things_open)},
      {"object::PerformerServices", EmptyEntries(object::GetPerformerServices(), "objects/include/objects/performers.h",
                                                 "PerformerServices", performers_open)},
      {"object::BuildingView",
       EmptyEntries(object::GetBuildingView(), "objects/include/objects/building.h", "BuildingView")},
      {"gui::GuiModeServices",
       EmptyEntries(gui::GetGuiModeServices(), "gui/include/gui/modes.h", "GuiModeServices", modes_open)},
      {"weather::Links", EmptyEntries(weather::GetLinks(), "world/include/world/weather.h", "Links")},
      {"disaster::Links", EmptyEntries(disaster::GetLinks(), "world/include/world/events.h", "Links")},
  };
  for (const auto& record : records)
    EXPECT_TRUE(record.empty.empty()) << record.name << " has empty entries: " << Joined(record.empty);
}

}  // namespace
}  // namespace vux::host::testing
