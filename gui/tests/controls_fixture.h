#pragma once
// The control tests' world: a clock the test sets, a small action table,
// game variables by name, and recorders for actions, commands, volumes and
// weather overrides; opaque fixture sprites so pixel hits land.
#include <map>
#include <string>
#include <vector>

#include "commands/command.h"
#include "gui/control_values.h"
#include "gui_fixture.h"
#include "gui_testsupport/opaque_sprites.h"

namespace vux::gui::testing {

struct ActionCall {
  int entry;
  int widget;
};

inline float g_now = 0.0f;
inline int g_pointer_dy = 0;
inline bool g_ctrl = false;
inline std::vector<ActionRow> g_actions;
inline std::vector<ActionCall> g_fired;
inline std::map<std::string, std::u16string> g_game_variables;
inline std::vector<std::pair<std::string, int>> g_game_writes;
inline std::vector<command::Command> g_commands;
inline std::vector<std::pair<std::string, float>> g_settings;

// Fills the hooks with the recorders above, cleared.
void InstallControlHooks();

class ControlsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    InstallControlHooks();
  }
  void TearDown() override {
    SetControlHooks({});
    GuiTest::TearDown();
  }
  // A bank of the given sprites, all opaque.
  void LoadOpaqueBank(const std::vector<SpriteSize>& sprites) {
    LoadBank(sprites);
    for (const SpriteSize& s : sprites) MakeOpaque(*bank, s.name.c_str());
  }
};

}  // namespace vux::gui::testing
