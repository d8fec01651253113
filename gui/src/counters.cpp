#include "counters.h"

namespace vux::gui::counters {

test::CallCounter widgets{"ui.gui-widgets"};
test::CallCounter tooltips{"ui.gui-tooltips"};
test::CallCounter widget_tree{"ui.gui-widget-tree"};
test::CallCounter containers{"ui.gui-containers"};
test::CallCounter tab_button_drawn{"GuiTabButtonDrawn"};
test::CallCounter dialog_background_drawn{"GuiDialogBackgroundDrawn"};
test::CallCounter dialog_slide_step{"GuiDialogSlideStep"};
test::CallCounter main_item_variant[8] = {
    test::CallCounter{"GuiMainItemVariant0"}, test::CallCounter{"GuiMainItemVariant1"},
    test::CallCounter{"GuiMainItemVariant2"}, test::CallCounter{"GuiMainItemVariant3"},
    test::CallCounter{"GuiMainItemVariant4"}, test::CallCounter{"GuiMainItemVariant5"},
    test::CallCounter{"GuiMainItemVariant6"}, test::CallCounter{"GuiMainItemVariant7"}};
test::CallCounter image{"ui.gui-image"};
test::CallCounter bar{"ui.gui-bar"};
test::CallCounter leaves{"ui.gui-leaves"};
test::CallCounter text{"ui.gui-text"};
test::CallCounter tga{"ui.gui-tga"};
test::CallCounter manager_frame{"ui.gui-manager-frame"};
test::CallCounter manager_dialogs{"ui.gui-manager-dialogs"};
test::CallCounter manager_buttons{"ui.gui-manager-buttons"};
test::CallCounter records{"ui.gui-records"};
test::CallCounter radar{"ui.gui-radar"};
test::CallCounter script{"ui.gui-script"};
test::CallCounter script_leaves{"ui.gui-script-leaves"};
test::CallCounter script_parse{"ui.gui-script-parse"};
test::CallCounter script_state{"ui.gui-script-state"};

}  // namespace vux::gui::counters
