#pragma once
// Control values: how check boxes, radio groups, sliders and number
// adjusters read the value they show and turn a change into a setting, a game
// variable or a player command. Writing never touches an object directly: an
// object's value changes through a command the command loop applies at its
// next tick.
//
// What the controls reach above the GUI (the game clock, the action table,
// game variables, command submission, volumes and weather overrides) comes
// through one hooks record the game fills at start-up; tests fill it with
// recorders. Every hook may stay null: reads give 0, writes do nothing.
#include <cstddef>
#include <cstdint>

#include "commands/command.h"

namespace vux::object {
class Base;
}
namespace vux::ui {
class GuiSlider;
class GuiNumberAdjust;
class GuiButton;
}  // namespace vux::ui

namespace vux::gui {

// One row of the action table: its name and the entry a button calls.
struct ActionRow {
  const char* name = nullptr;
  int entry = -1;
};

// Colour channels of the weather override.
enum WeatherChannel : int { kWeatherRed = 0, kWeatherGreen = 1, kWeatherBlue = 2 };

// The GUI's capacity for one variable text, in UTF-16 units with the terminator.
inline constexpr std::size_t kVariableTextUnits = 512;

struct ControlHooks {
  // The running game's clock in seconds.
  float (*now)() = nullptr;
  // The vertical pointer movement since the last input update.
  int (*pointer_dy)() = nullptr;
  // Whether the key of that code is held.
  bool (*key_held)(int code) = nullptr;
  // The action table's rows in table order; *count receives their number.
  const ActionRow* (*actions)(std::size_t* count) = nullptr;
  void (*call_action)(int entry, int widget_id) = nullptr;
  // Game variables: `out` holds kVariableTextUnits units.
  void (*get_game_variable)(const char* name, char16_t* out) = nullptr;
  void (*set_game_variable)(const char* name, const void* value) = nullptr;
  void (*submit_command)(const command::Command& command) = nullptr;
  float (*get_weather_override)(int channel) = nullptr;
  void (*set_weather_override)(int channel, float value) = nullptr;
  // The setters store the setting and tell the sound object.
  float (*get_music_volume)() = nullptr;
  void (*set_music_volume)(float value) = nullptr;
  float (*get_effects_volume)() = nullptr;
  void (*set_effects_volume)(float value) = nullptr;
  // The settings' playlist mode (1: the music follows the time of day,
  // 0: the whole list); -1 without settings.
  int (*get_playlist_mode)() = nullptr;
};

void SetControlHooks(const ControlHooks& hooks);
const ControlHooks& GetControlHooks();
// The hooks' clock, 0 without one.
float ControlNow();

// The button action lookup: same length, ASCII letters without case, the
// last matching row wins; -1 when no row matches or the name is null.
int FindAction(const char* name);

// The variable's text from the provider (or the game variables without one),
// read into 512 units, as a decimal integer saturated to int; text that does
// not start with a number gives 0.
int ReadIntVariable(object::Base* provider, const char* name);
// The text of a variable (provider or game) into `out` of kVariableTextUnits.
void ReadVariableText(object::Base* provider, const char* name, char16_t* out);
// Without a provider a game variable; with one the object control command of
// the name, when the name is one.
void WriteIntVariable(object::Base* provider, const char* name, int value);
// The value writer: staff wages, commodity and event prices, else the
// object controls. The object id is the provider's, or -1 without one.
void SubmitControlValue(object::Base* provider, const char* name, float value);
// The slider writer: the value cut to whole percent, then by the slider's
// variable a weather override, a volume, or SubmitControlValue.
void ApplySliderValue(ui::GuiSlider* slider, float value);
// One arrow step of a number adjuster (1 or 0.1 by the selected part, at
// most 999.99, wrapping below 0 when asked), written and the click cleared.
void StepNumberAdjust(ui::GuiNumberAdjust* adjuster, ui::GuiButton* arrow, int direction);

}  // namespace vux::gui
