/*
 * Carries values between the controls, the game's variables and the command queue hook. Sliders
 * and number adjusters end in SubmitControlValue, which picks the command from the variable's
 * name, and Submit passes it to the installed hook. The hooks live in one shared g_hooks that
 * SetControlHooks replaces as a whole; where a hook is null, the action is dropped or a neutral
 * value comes back. Reads go the other way, from an object or the game variables into a fixed-size
 * text buffer.
 */
#include "gui/control_values.h"

#include <climits>
#include <cmath>
#include <string_view>

#include "base/ascii.h"
#include "base/text_format.h"
#include "commands/object_control.h"
#include "gui/services.h"
#include "gui/value_controls.h"
#include "objects/object.h"

namespace vux::gui {
namespace {

ControlHooks g_hooks;

std::uint32_t ObjectId(const object::Base* provider) {
  return provider != nullptr ? provider->id : object::kNoObject;
}

object::Base* CurrentProvider() {
  Manager* manager = CurrentManager();
  return manager != nullptr ? manager->VariableProvider() : nullptr;
}

void Submit(const command::Command& command) {
  if (g_hooks.submit_command != nullptr) g_hooks.submit_command(command);
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A decimal number as atoi reads it, but saturated to int instead of
// overflowing.
int SaturatingDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // The cap is one above INT_MAX so that -2147483648 can still be formed, and it keeps the next
    // multiplication far inside long long. "99999999999" gives 2147483647, and with a minus sign
    // -2147483648.
    if (magnitude > static_cast<long long>(INT_MAX) + 1) magnitude = static_cast<long long>(INT_MAX) + 1;
  }
  const long long value = negative ? -magnitude : magnitude;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

void SubmitObjectControl(object::Base* provider, const char* name, float value) {
  const auto control = command::MakeObjectControl(ObjectId(provider), name, value, nullptr);
  // Nothing is sent when no control command could be made from the name and value.
  if (control) Submit(command::ToCommand(*control));
}

}  // namespace

void SetControlHooks(const ControlHooks& hooks) { g_hooks = hooks; }
const ControlHooks& GetControlHooks() { return g_hooks; }
float ControlNow() { return g_hooks.now != nullptr ? g_hooks.now() : 0.0f; }

int FindAction(const char* name) {
  if (name == nullptr || g_hooks.actions == nullptr) return -1;
  std::size_t count = 0;
  const ActionRow* rows = g_hooks.actions(&count);
  int found = -1;
  // The loop does not stop at a match, so of rows with equal names the last one wins.
  for (std::size_t i = 0; rows != nullptr && i < count; ++i)
    if (rows[i].name != nullptr && ascii::EqualsNoCase(rows[i].name, name)) found = rows[i].entry;
  return found;
}

// The buffer must hold kVariableTextUnits units. It starts out empty, so a null name or missing
// hook yields an empty text, and the last unit is forced to zero whatever the source wrote.
void ReadVariableText(object::Base* provider, const char* name, char16_t* out) {
  out[0] = 0;
  if (name == nullptr) return;
  if (provider != nullptr) {
    provider->GetVariableText(name, out);
  } else if (g_hooks.get_game_variable != nullptr) {
    g_hooks.get_game_variable(name, out);
  }
  out[kVariableTextUnits - 1] = 0;
}

int ReadIntVariable(object::Base* provider, const char* name) {
  char16_t text[kVariableTextUnits] = {};
  ReadVariableText(provider, name, text);
  const long value = wide_format::ParseLong(text, static_cast<const char16_t**>(nullptr), 10);
  // Matters where long is wider than int: without the limits the cast would change the number.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void WriteIntVariable(object::Base* provider, const char* name, int value) {
  if (name == nullptr) return;
  // Without an object the game variable is written at once through its hook; with one, the change
  // travels as a command.
  if (provider == nullptr) {
    if (g_hooks.set_game_variable != nullptr) g_hooks.set_game_variable(name, &value);
    return;
  }
  SubmitObjectControl(provider, name, static_cast<float>(value));
}

// The name selects the command. "COMMOD_PRICE_12" sets price 12, "EVENT2_PRICE" (exactly 12
// characters) sets the price of event slot 2, and names matching no pattern become a general
// object control.
void SubmitControlValue(object::Base* provider, const char* name, float value) {
  if (name == nullptr) return;
  const std::string_view keyword = name;
  const std::uint32_t object = ObjectId(provider);
  constexpr std::string_view kWages = "STAFF_WAGES";
  constexpr std::string_view kPrice = "COMMOD_PRICE_";
  if (StartsWith(keyword, kWages)) {
    Submit(command::SetStaffWage{object, TruncToInt(value)});
  } else if (StartsWith(keyword, kPrice)) {
    Submit(command::SetPrice{object, SaturatingDecimal(keyword.substr(kPrice.size())), value});
  } else if (keyword.size() == 12 && StartsWith(keyword, "EVENT") && keyword.substr(6) == "_PRICE") {
    Submit(command::SetEventPrice{object, keyword[5] - '0', value});
  } else {
    SubmitObjectControl(provider, name, value);
  }
}

void ApplySliderValue(ui::GuiSlider* slider, float value) {
  if (slider == nullptr) return;
  // Cuts the value to whole hundredths before it is used: 0.756 becomes 75 and then 0.75.
  const int percent = TruncToInt(static_cast<double>(value) * 100.0);
  const float v = static_cast<float>(percent * 0.01);
  const std::string& name = slider->variable;
  struct Weather {
    const char* name;
    int channel;
  };
  static constexpr Weather kWeather[] = {
      {"WEATHER_RED", kWeatherRed}, {"WEATHER_GREEN", kWeatherGreen}, {"WEATHER_BLUE", kWeatherBlue}};
  for (const Weather& w : kWeather) {
    if (name != w.name) continue;
    if (g_hooks.set_weather_override != nullptr) g_hooks.set_weather_override(w.channel, v);
    // Returns even without a hook, so a weather name never ends up as an object command.
    return;
  }
  if (name == "MUSIC_VOLUME") {
    if (g_hooks.set_music_volume != nullptr) g_hooks.set_music_volume(v);
  } else if (name == "EFFECTS_VOLUME") {
    if (g_hooks.set_effects_volume != nullptr) g_hooks.set_effects_volume(v);
  } else {
    SubmitControlValue(CurrentProvider(), name.c_str(), v);
  }
}

void StepNumberAdjust(ui::GuiNumberAdjust* adjuster, ui::GuiButton* arrow, int direction) {
  if (adjuster == nullptr) return;
  const double v = adjuster->value;
  // Any part other than 0 or 1 leaves the step at zero.
  double step = 0.0;
  if (adjuster->selected_part == 0) step = 1.0;
  else if (adjuster->selected_part == 1) step = static_cast<double>(0.1f);
  double result = v;
  if (direction >= 1) {
    // A step past the limit is refused rather than cut short: 999.5 plus 1 stays 999.5.
    if (v + step <= static_cast<double>(999.99f)) result = v + step;
  } else if (v - step >= 0.0) {
    result = v - step;
  } else {
    // Below zero only the fraction is kept: 0.5 minus 1 gives 999.5 when wrapping and 0.5
    // otherwise.
    const double fraction = std::fabs(v - std::trunc(v));
    result = adjuster->wrap ? fraction + 999.0 : fraction;
  }
  // Mode 0 submits whole numbers and mode 1 keeps the fraction; in other modes nothing is sent.
  // The adjuster's own value is not written here.
  if (adjuster->mode == 0 || adjuster->mode == 1) {
    if (adjuster->mode == 0) result = std::trunc(result);
    object::Base* provider = adjuster->provider != nullptr ? adjuster->provider : CurrentProvider();
    SubmitControlValue(provider, adjuster->variable.c_str(), static_cast<float>(result));
  }
  if (arrow != nullptr) arrow->clicked = 0;
}

}  // namespace vux::gui
