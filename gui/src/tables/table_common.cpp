/*
 * Gives table code null-tolerant access to guest and staff fields, GUI context values and game
 * objects. Field reads go through a record of callbacks that SetTableObjects copies in, context
 * values through the installed list sources, and objects through the current game context's
 * manager. The sources are looked up again at each call, so a newly installed one takes effect at
 * once, and a missing one gives 0, false or null instead of a failure.
 */
#include "table_common.h"

#include "game/context.h"
#include "gui/drop_down.h"
#include "objects/building.h"
#include "objects/manager.h"

namespace vux::gui {
namespace {
TableObjects g_objects;
}

void SetTableObjects(const TableObjects& objects) { g_objects = objects; }
// Returns a reference to the shared record, so a reference kept by a caller shows the new hooks
// after another SetTableObjects.
const TableObjects& GetTableObjects() { return g_objects; }

}  // namespace vux::gui

namespace vux::gui::tables {

test::CallCounter counter("ui.gui-tables");
// Their drivers (a staff member's hours shifted from the harness) belong to the automation drivers.
test::CallCounter shift_up_counter("GuiTableShiftUp");
test::CallCounter shift_down_counter("GuiTableShiftDown");

// The cast checks the real class of the object, so null in gives null out and callers need only
// test the result.
const object::Building* AsBuilding(const object::Base* object) {
  return dynamic_cast<const object::Building*>(object);
}
object::Building* AsBuilding(object::Base* object) { return dynamic_cast<object::Building*>(object); }

bool IsStaffType(std::uint8_t type) { return type >= object::kLifeguard && type <= object::kSecurityGuard; }

// Without the hook every guest reads as 0, which makes all rows equal in a sort and leaves them in
// list order.
float GuestValue(const object::Base* guest, GuestField field) {
  return g_objects.guest_value != nullptr ? g_objects.guest_value(guest, field) : 0.0f;
}
bool GuestIsFemale(const object::Base* guest) {
  return g_objects.guest_is_female != nullptr && g_objects.guest_is_female(guest);
}
bool StaffSacked(const object::Base* staff) { return g_objects.staff_sacked != nullptr && g_objects.staff_sacked(staff); }

int GetContext(int index) {
  const auto get = GetListSources().get_context;
  return get != nullptr ? get(index) : 0;
}
void SetContext(int index, int value) {
  if (const auto set = GetListSources().set_context) set(index, value);
}

object::Manager* ObjectManager() { return game::GetContext().object_manager; }

object::Base* ObjectById(std::uint32_t id) {
  object::Manager* manager = ObjectManager();
  if (manager == nullptr) return nullptr;
  const auto found = manager->by_id.find(id);
  return found != manager->by_id.end() ? found->second : nullptr;
}

}  // namespace vux::gui::tables
