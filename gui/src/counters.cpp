/*
 * Defines the GUI's call counters as globals, so they are constructed during static initialisation
 * in the order written here. The last of them, trivial_slots, also gets a driver, installed by an
 * initialiser further down. That driver hands patterned memory blocks to three slot functions and
 * records after each call whether the bytes survived.
 */
#include "counters.h"

#include <array>
#include <cstdint>

#include "gui/widget.h"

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
test::CallCounter trivial_slots{"ui.trivial-slots"};

namespace {

// n x 128 blocks of 64 patterned bytes, each handed twice to an empty slot
// function and checked byte for byte against its copy.
void DriveTrivialSlots(int count) {
  using Slot = void (*)(void*);
  constexpr Slot kSlots[3] = {EmptyMethod, EmptyDestructor, EmptyCallFunction};
  // Widening before the multiplication keeps a large count from overflowing int. A zero or
  // negative count runs nothing.
  const std::int64_t iterations = count > 0 ? std::int64_t{count} * 128 : 0;
  for (std::int64_t i = 0; i < iterations; ++i) {
    std::array<unsigned char, 64> block{};
    for (std::size_t k = 0; k < block.size(); ++k) {
      // Neighbouring bytes differ, and so do successive blocks: block 0 starts 0, 13, 26 and block
      // 1 starts 37, 50, 63.
      block[k] = static_cast<unsigned char>((37 * i + 13 * static_cast<std::int64_t>(k)) % 256);
    }
    const std::array<unsigned char, 64> copy = block;
    for (std::int64_t call = 0; call < 2; ++call) {
      // The index rotates through the table: block 0 uses slots 0 and 1, block 1 uses 2 and 0,
      // block 2 uses 1 and 2.
      kSlots[(2 * i + call) % 3](block.data());
      trivial_slots.Record(block == copy, "an empty method preserves all object bytes");
    }
  }
}

// Has to stay below trivial_slots, since globals in one source file are initialised top to bottom
// and the driver is stored in that object.
[[maybe_unused]] const bool g_trivial_slots_driver = [] {
  trivial_slots.driver = DriveTrivialSlots;
  return true;
}();

}  // namespace

}  // namespace vux::gui::counters
