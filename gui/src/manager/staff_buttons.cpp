// The bar's staff and ferry buttons and the staff buttons' selection cycle.
#include <string_view>

#include "base/ascii.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/controls.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "gui/widget.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "world/messages.h"
#include "world/world.h"
#include "../counters.h"

namespace vux::ui {
namespace {

// One row per staff class. browser and icon are button actions, of which UpdateStaffButtons shows
// one and hides the other; building is the catalog key that has to be in the scenario for either
// to stay enabled.
struct StaffButtons {
  const char* browser;
  const char* icon;
  const char* building;
};

// Classes 7..12.
constexpr StaffButtons kStaffButtons[] = {
    {"LifeguardBrowser", "LifeguardIcon", "BAYWATCH"},  {"MechanicBrowser", "MechanicIcon", "HANDYMAN"},
    {"RepBrowser", "RepIcon", "REP"},                   {"BuilderBrowser", "BuilderIcon", "BUILDERYARD"},
    {"CleanerBrowser", "CleanerIcon", "CLEANERSHACK"}, {"SecurityBrowser", "SecurityIcon", "SECURITY_POST"}};
// Subtracted from a class to get its table row: class 9 gives row 2, the RepBrowser entry.
constexpr int kFirstStaffClass = 7;
constexpr std::int32_t kShipStop = 12;
constexpr std::int32_t kStaffSelectedMessage = 101;

// The catalog id of the key, -1 when the catalog has none: a pack without
// that building simply keeps the buttons off.
std::int32_t BuildingIdOf(const world::World& world, const char* key) {
  if (world.world_params == nullptr) return -1;
  const std::string_view wanted(key);
  for (const tables::BuildingDef& def : world.world_params->buildings)
    if (def.key.size() == wanted.size() && ascii::EqualsNoCase(def.key, wanted)) return def.id;
  return -1;
}

}  // namespace

void GuiManager::UpdateStaffButtons(unsigned char staff_class, bool staff_present) {
  gui::counters::manager_buttons.Count();
  // Keeps the table index within 0..5. The 6 is the number of rows written out, so a row added to
  // the table needs it raised too.
  if (staff_class < kFirstStaffClass || staff_class >= kFirstStaffClass + 6) return;
  const StaffButtons& buttons = kStaffButtons[staff_class - kFirstStaffClass];
  for (GuiWidget* widget : widgets_) {
    if (widget->kind != kGuiButton) continue;
    auto* button = static_cast<GuiButton*>(widget);
    gui::button_action_facade::SetVisibleIfAction(button, buttons.icon, staff_present ? 1 : 0);
    gui::button_action_facade::SetVisibleIfAction(button, buttons.browser, staff_present ? 0 : 1);
  }
  const world::World* world = game::GetContext().world;
  // Without a world the call falls through as well, and both buttons are disabled after their
  // visibility was set.
  if (world != nullptr && world->BuildingInScenario(BuildingIdOf(*world, buttons.building))) return;
  DisableActionButtons(buttons.icon);
  DisableActionButtons(buttons.browser);
}

void GuiManager::UpdateFerryButtonGraphic() {
  gui::counters::manager_buttons.Count();
  if (game::GetContext().world == nullptr) return;
  bool ship_stop = false;
  if (const object::Manager* objects = game::GetContext().object_manager) {
    for (const object::Base* b : objects->active_buildings) {
      const auto* building = dynamic_cast<const object::Building*>(b);
      // One matching building is enough, and later ones cannot reset the flag. Without an object
      // manager it stays false and the coach graphic is used.
      ship_stop = ship_stop || (building != nullptr && building->def != nullptr && building->def->behavior == kShipStop);
    }
  }
  const bool narrow = gui::ScreenWidth() < 800;
  const char* graphic = ship_stop ? (narrow ? "UI2_bar_blob_ship" : "UI3_bar_blob_ship")
                                  : (narrow ? "UI2_bar_blob_coach" : "UI3_bar_blob_coach");
  SetActionButtonGraphic("FerryPanel", graphic);
}

// Clears the old selection, picks one member of the class, stores its position in index and
// returns its id, or 0 when nobody was selected. A null index returns before the old selection is
// cleared.
std::int32_t GuiManager::SelectStaff(int staff_class, unsigned* index) {
  gui::counters::manager_buttons.Count();
  object::Manager* objects = game::GetContext().object_manager;
  if (objects == nullptr || index == nullptr) return 0;
  object::object_manager::ClearStaffSelection(objects);
  const std::vector<object::Base*> staff = object::object_manager::GetListByClass(objects, staff_class);
  if (staff.empty()) return 0;
  std::size_t chosen = staff.size();
  // Members needing attention come before the cycle. The scan runs from the end, so the highest
  // position wins, and repeated calls return to that member as long as the need lasts.
  for (std::size_t i = staff.size(); i-- > 0;) {
    if (staff[i] != nullptr && staff[i]->requires_attention != 0) {
      chosen = i;
      break;
    }
  }
  // chosen still at the size means nobody needs attention, so the cycle moves on: of three
  // members, 0 leads to 1 and 2 back to 0. A position left over from a longer list also restarts
  // at 0.
  if (chosen == staff.size()) {
    chosen = *index + 1 < staff.size() ? *index + 1 : 0;
    if (*index >= staff.size()) chosen = 0;
  }
  *index = static_cast<unsigned>(chosen);
  object::Base* member = staff[chosen];
  // The index has already moved, so after an empty slot the next call carries on behind it.
  if (member == nullptr) return 0;
  member->OnSelect(0, 1);
  const auto id = static_cast<std::int32_t>(member->id);
  messages::Message message;
  message.sender = message.receiver = id;
  message.type = kStaffSelectedMessage;
  // The selection stands and the id is returned even when there is no handler to post to.
  if (messages::Handler* handler = messages::message_facade::Current()) messages::message_facade::Post(handler, message);
  return id;
}

}  // namespace vux::ui
