#pragma once
// The GUI's call counters, created at start-up in their fixed order.
#include "base/call_counter.h"

namespace vux::gui::counters {

extern test::CallCounter widgets;      // "ui.gui-widgets"
extern test::CallCounter tooltips;     // "ui.gui-tooltips"
extern test::CallCounter widget_tree;  // "ui.gui-widget-tree"
extern test::CallCounter containers;   // "ui.gui-containers"
extern test::CallCounter tab_button_drawn;
extern test::CallCounter dialog_background_drawn;
extern test::CallCounter dialog_slide_step;
extern test::CallCounter main_item_variant[8];
extern test::CallCounter image;
extern test::CallCounter bar;
extern test::CallCounter leaves;
extern test::CallCounter text;
extern test::CallCounter tga;
extern test::CallCounter manager_frame;    // "ui.gui-manager-frame"
extern test::CallCounter manager_dialogs;  // "ui.gui-manager-dialogs"
extern test::CallCounter manager_buttons;  // "ui.gui-manager-buttons"
extern test::CallCounter records;          // "ui.gui-records"
extern test::CallCounter radar;            // "ui.gui-radar"
extern test::CallCounter script;           // "ui.gui-script"
extern test::CallCounter script_leaves;    // "ui.gui-script-leaves"
extern test::CallCounter script_parse;     // "ui.gui-script-parse"
extern test::CallCounter script_state;     // "ui.gui-script-state"
extern test::CallCounter trivial_slots;    // "ui.trivial-slots"

}  // namespace vux::gui::counters
