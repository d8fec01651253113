#pragma once
// What the table sources share: their call counters, the building view of a
// row, guest and staff fields through the installed record, and the GUI
// context values.
#include <cstdint>

#include "base/call_counter.h"
#include "gui/table.h"

namespace vux::object {
class Building;
struct Manager;
}  // namespace vux::object

namespace vux::gui::tables {

extern test::CallCounter counter;  // "ui.gui-tables"

// Null for an object that is not a building record.
const object::Building* AsBuilding(const object::Base* object);
object::Building* AsBuilding(object::Base* object);
bool IsStaffType(std::uint8_t type);  // 7 to 12

float GuestValue(const object::Base* guest, GuestField field);
bool GuestIsFemale(const object::Base* guest);
bool StaffSacked(const object::Base* staff);

int GetContext(int index);
void SetContext(int index, int value);

object::Manager* ObjectManager();
// The object of that id in the current manager, null when none.
object::Base* ObjectById(std::uint32_t id);

}  // namespace vux::gui::tables
