/*
 * Backs the control hooks with plain globals: a test sets the clock, keys, actions and variables,
 * and reads back what the controls fired, wrote or submitted. The hooks are plain functions
 * without a context, so their state has to be global. InstallControlHooks empties it before
 * handing the hooks over, and must run before each test.
 */
#include "controls_fixture.h"

#include <algorithm>


namespace vux::gui::testing {
namespace {

float Now() { return g_now; }
int PointerDy() { return g_pointer_dy; }
// One flag answers for both key codes; any other key reads as not held.
bool KeyHeld(int code) { return g_ctrl && (code == 29 || code == 157); }
const ActionRow* Actions(std::size_t* count) {
  *count = g_actions.size();
  // Points into the vector itself, so changing g_actions makes an earlier result invalid.
  return g_actions.data();
}
void CallAction(int entry, int widget) { g_fired.push_back({entry, widget}); }
// The buffer must hold kVariableTextUnits. At most one unit less is copied and the zero is added
// behind it; an unknown name gives an empty text.
void GetGameVariable(const char* name, char16_t* out) {
  const auto it = g_game_variables.find(name);
  const std::u16string text = it != g_game_variables.end() ? it->second : u"";
  const std::size_t n = std::min(text.size(), kVariableTextUnits - 1);
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}
void SetGameVariable(const char* name, const void* value) {
  // The untyped value is read as an int, so callers must pass a pointer to one.
  g_game_writes.emplace_back(name, *static_cast<const int*>(value));
}
void Submit(const command::Command& command) { g_commands.push_back(command); }
// Gives each channel its own value, 0.25 for channel 0 and 1.0 for channel 3, so a mixed-up
// channel shows. Setters only record and do not change what the getters return.
float GetWeather(int channel) { return 0.25f * static_cast<float>(channel + 1); }
void SetWeather(int channel, float v) { g_settings.emplace_back("weather" + std::to_string(channel), v); }
float GetMusic() { return 0.5f; }
void SetMusic(float v) { g_settings.emplace_back("music", v); }
float GetEffects() { return 0.75f; }
void SetEffects(float v) { g_settings.emplace_back("effects", v); }

}  // namespace

void InstallControlHooks() {
  g_now = 0.0f;
  g_pointer_dy = 0;
  g_ctrl = false;
  g_actions.clear();
  g_fired.clear();
  g_game_variables.clear();
  g_game_writes.clear();
  g_commands.clear();
  g_settings.clear();
  ControlHooks hooks;
  hooks.now = Now;
  hooks.pointer_dy = PointerDy;
  hooks.key_held = KeyHeld;
  hooks.actions = Actions;
  hooks.call_action = CallAction;
  hooks.get_game_variable = GetGameVariable;
  hooks.set_game_variable = SetGameVariable;
  hooks.submit_command = Submit;
  hooks.get_weather_override = GetWeather;
  hooks.set_weather_override = SetWeather;
  hooks.get_music_volume = GetMusic;
  hooks.set_music_volume = SetMusic;
  hooks.get_effects_volume = GetEffects;
  hooks.set_effects_volume = SetEffects;
  SetControlHooks(hooks);
}

}  // namespace vux::gui::testing
