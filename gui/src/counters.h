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

}  // namespace vux::gui::counters
