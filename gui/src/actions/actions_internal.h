#pragma once
#include <cstdint>

#include "gui/actions.h"

namespace vux::ui {
class GuiManager;
}

namespace vux::gui {

// The installed manager when it is a GuiManager, else null.
ui::GuiManager* ActionManager();
// The body of an action that works on the interface; false when the action
// is not one of them (it acts on the world).
bool RunInterfaceAction(GuiAction action, std::int32_t dialog_id, ui::GuiManager* manager);

// The actions on buildings, staff and the building tools.
void RunWorldAction(GuiAction action, std::int32_t dialog_id, ui::GuiManager* manager, object::Base* provider);

}  // namespace vux::gui
