/*
 * Implements the lookups behind the scripted environments. They share one pattern: check the index
 * or find the key, then return the scripted value or a fixed fallback, with a null key or name
 * treated as an empty string. Text environment methods that return a string pass it through a
 * shared buffer after spoiling the earlier answers, so the order of lookup and spoiling matters.
 */
#include "gui_testsupport/variable_envs.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text_format.h"

namespace vux::gui_test {

// Setting the same key again replaces its text, even when the letter case differs.
void TextVariableEnv::SetText(const std::string& key, const std::u16string& text) {
  texts_[ascii::ToLower(key)] = text;
}

void TextVariableEnv::SpoilAnswers() const {
  std::fill(last_key_.begin(), last_key_.end(), '#');
  std::fill(last_text_.begin(), last_text_.end(), u'#');
}

// Callers may pass a temporary string, because the key is copied into the buffer before the
// pointer is returned.
const char* TextVariableEnv::Answer(const std::string& key) const {
  SpoilAnswers();
  last_key_ = key;
  return last_key_.c_str();
}

const char16_t* TextVariableEnv::Text(const char* key) const {
  // The lookup must come before the spoiling. `key` may point into the key buffer, as when a
  // caller passes the result of TitleKey straight to Text, and spoiling first would turn it into #
  // signs.
  const auto it = texts_.find(ascii::ToLower(key ? key : ""));
  SpoilAnswers();
  last_text_ = it == texts_.end() ? u"" : it->second;
  return last_text_.c_str();
}

int32_t TextVariableEnv::WholeHour(float hours) const { return gui_variable_image::FloatToIntWrap(hours); }

// Minutes past the whole hour, rounded down to a quarter by integer division. For 10.4 hours about
// 24 minutes remain, and 24 / 15 * 15 gives 15.
int32_t TextVariableEnv::QuarterMinutes(float hours) const {
  const double minutes = (static_cast<double>(hours) - gui_variable_image::FloatToIntWrap(hours)) * 60.0;
  return gui_variable_image::FloatToIntWrap(minutes) / 15 * 15;
}

int32_t TextVariableEnv::CountObjectsOfType(int8_t type) const {
  const auto it = objects_of_type.find(type);
  return it == objects_of_type.end() ? 0 : it->second;
}

int32_t TextVariableEnv::GuestFlow(int32_t figure, int32_t gender) const {
  if (figure < 0 || figure > 5 || gender < 0 || gender > 1) return 0;
  return flow[figure][gender];
}

float TextVariableEnv::Money(int32_t figure) const {
  // Numbers outside 1 to 14 share entry 0, so figure 20 reads the same amount as figure 0.
  if (figure < 1 || figure > 14) figure = 0;
  const auto it = money.find(figure);
  return it == money.end() ? 0.0f : it->second;
}

// The one bounds check for building ids, negative ones included; the building methods test for
// null and supply their own fallback.
const TextVariableEnv::Building* TextVariableEnv::BuildingOf(int32_t d) const {
  return d >= 0 && d < static_cast<int32_t>(buildings.size()) ? &buildings[static_cast<size_t>(d)] : nullptr;
}
const char* TextVariableEnv::BuildingKey(int32_t d) const {
  const Building* b = BuildingOf(d);
  return Answer(b ? b->key : "");
}
int32_t TextVariableEnv::BuildingCost(int32_t d) const {
  const Building* b = BuildingOf(d);
  return b ? b->cost : 0;
}
int32_t TextVariableEnv::BuildingPower(int32_t d) const {
  const Building* b = BuildingOf(d);
  return b ? b->power : 0;
}
const char* TextVariableEnv::BuildingRequires(int32_t d) const {
  const Building* b = BuildingOf(d);
  return Answer(b ? b->prerequisite : "");
}
const char* TextVariableEnv::BuildingHours(int32_t d) const {
  const Building* b = BuildingOf(d);
  return Answer(b ? b->hours : "");
}
// Returns the first match without regard to ASCII letter case, or -1. With two entries of the same
// key, the later one cannot be found this way.
int32_t TextVariableEnv::BuildingIdOfKey(const char* key) const {
  for (size_t i = 0; i < buildings.size(); ++i)
    if (ascii::EqualsNoCase(buildings[i].key, key ? key : "")) return static_cast<int32_t>(i);
  return -1;
}
bool TextVariableEnv::CanBuild(int32_t d) const {
  const Building* b = BuildingOf(d);
  return b && b->can_build;
}
int32_t TextVariableEnv::CommodityCount(int32_t d) const {
  const Building* b = BuildingOf(d);
  return b ? static_cast<int32_t>(b->commodities.size()) : 0;
}
float TextVariableEnv::CommodityIntensity(int32_t d, int32_t slot, bool female) const {
  const Building* b = BuildingOf(d);
  // Slots are checked against this building's own list, so a slot valid for one building may give
  // 0 for another.
  if (!b || slot < 0 || slot >= static_cast<int32_t>(b->commodities.size())) return 0.0f;
  const auto& pair = b->commodities[static_cast<size_t>(slot)];
  return female ? pair.second : pair.first;
}
const char* TextVariableEnv::SceneryKey(int32_t s) const {
  return Answer(s >= 0 && s < static_cast<int32_t>(scenery.size()) ? scenery[static_cast<size_t>(s)].key : "");
}
int32_t TextVariableEnv::SceneryCost(int32_t s) const {
  return s >= 0 && s < static_cast<int32_t>(scenery.size()) ? scenery[static_cast<size_t>(s)].cost : 0;
}
const char* TextVariableEnv::ObjectiveKey(int32_t index) const {
  // Both limits apply: a fifth key is never read, and with two keys set, index 2 gives an empty
  // key.
  return Answer(index >= 0 && index < 4 && index < static_cast<int32_t>(objective_keys.size())
                    ? objective_keys[static_cast<size_t>(index)]
                    : "");
}
int32_t TextVariableEnv::ObjectiveStatus(int32_t index) const {
  return index >= 0 && index < 4 && index < static_cast<int32_t>(objective_status.size())
             ? objective_status[static_cast<size_t>(index)]
             : 0;
}
int32_t TextVariableEnv::Statistic(int32_t figure) const {
  // The same folding as in Money, with 9 as the last figure.
  if (figure < 1 || figure > 9) figure = 0;
  const auto it = statistics.find(figure);
  return it == statistics.end() ? 0 : it->second;
}
bool TextVariableEnv::ScenarioCompleted(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(completed.size()) && completed[static_cast<size_t>(index)];
}
bool TextVariableEnv::ScenarioAlwaysAvailable(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(always_available.size()) &&
         always_available[static_cast<size_t>(index)];
}
// Counts UTF-16 units up to the terminator, so a surrogate pair counts twice and null text is 0
// wide. Five units at a `char_width` of 3 give 15.
int32_t TextVariableEnv::TextWidth(const char16_t* text) const {
  int32_t n = 0;
  while (text && text[n]) ++n;
  // Multiplied as unsigned, so a huge scripted width wraps instead of overflowing a signed
  // integer.
  return static_cast<int32_t>(static_cast<uint32_t>(n) * static_cast<uint32_t>(char_width));
}
double TextVariableEnv::NextBoat(bool today_only, uint32_t* out_day) const {
  // The day is optional for the caller and is written for both kinds of query.
  if (out_day) *out_day = next_boat_day;
  return today_only ? next_boat_today : next_boat_any;
}
double TextVariableEnv::BoatToday(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(boats_today.size()) ? boats_today[static_cast<size_t>(index)] : -1.0;
}
bool TextVariableEnv::ObjectExists(const char* name) const {
  return std::find(existing_objects.begin(), existing_objects.end(), name ? name : "") != existing_objects.end();
}
const char* TextVariableEnv::IslandKey(int32_t index) const {
  // The null branch bypasses Answer, so reaching the end of the list leaves earlier answers
  // unspoiled.
  return index >= 0 && index < static_cast<int32_t>(island_keys.size()) ? Answer(island_keys[static_cast<size_t>(index)])
                                                                        : nullptr;
}
int32_t TextVariableEnv::ActiveStaffOfType(int8_t type) const {
  const auto it = active_staff.find(type);
  return it == active_staff.end() ? 0 : it->second;
}
int32_t TextVariableEnv::FinishedBuildingsNamed(const char* key) const {
  const auto it = finished.find(key ? key : "");
  return it == finished.end() ? 0 : it->second;
}
int32_t TextVariableEnv::StaffCapacity(int32_t d) const {
  const Building* b = BuildingOf(d);
  return b ? b->staff_capacity : 0;
}
// A provider without the key still counts as an answer: the result is true, the text is empty and
// `undefined` is set. False means only that there is no provider.
bool TextVariableEnv::ProviderText(const char* key, gui_variable::Output& output) const {
  if (!has_provider) return false;
  const auto it = provider_texts.find(key ? key : "");
  undefined = it == provider_texts.end();
  // Ends as the number of units copied, at most kTextCapacity - 1, which leaves room for the
  // terminator. Longer texts are cut.
  size_t n = 0;
  if (!undefined)
    for (; n < it->second.size() && n + 1 < gui_variable::kTextCapacity; ++n) output.text[n] = it->second[n];
  output.text[n] = 0;
  return true;
}
gui_variable::PrintFunction TextVariableEnv::Printer() const { return text16::FormatV; }

// The static array gives each index from 0 to 15 its own address, the same on every call. Other
// indices wrap: 16 equals 0 and -1 equals 15.
const object::Base* FakeObject(int index) {
  static const char kObjects[16] = {};
  return reinterpret_cast<const object::Base*>(&kObjects[index & 15]);
}

// The position in the table is the sprite number, so the order must not change. Numbers outside 1
// to 16 get the first name.
const char* ImageVariableEnv::SpriteName(int32_t gui_sprite) const {
  static constexpr const char* kNames[] = {
      "UI3_mp3_pips",        "UI3_pp_warnings",        "UI3_bp_preview",     "UI3_bp_thumb",
      "UI3_bp_gender_male",  "UI3_bp_gender_female",   "UI3_bi_sideicon_male", "UI3_bi_sideicon_female",
      "UI3_obj_checks",      "ui3_st_ph_cleaner",      "ui3_st_ph_builder",  "ui3_st_ph_handy",
      "ui3_st_ph_security",  "ui3_st_ph_rep_m",        "ui3_st_ph_rep_f",    "ui3_st_ph_lifeg_m",
      "ui3_st_ph_lifeg_f"};
  return gui_sprite >= 1 && gui_sprite <= 16 ? kNames[gui_sprite] : kNames[0];
}
const object::Base* ImageVariableEnv::BuildingAt(int32_t index) const {
  return index >= 0 && index < static_cast<int32_t>(buildings.size()) ? buildings[static_cast<size_t>(index)] : nullptr;
}
bool ImageVariableEnv::EventIntensity(const object::Base*, int32_t slot, bool, float* value) const {
  // At most three slots exist: with `event_slots` at 5, slots 0 to 2 hold events and slot 3 does
  // not. On false, `value` is left as the caller had it.
  if (slot < 0 || slot > 2 || slot >= event_slots) return false;
  *value = event_intensity;
  return true;
}
float ImageVariableEnv::CommodityIntensity(int32_t, int32_t slot, bool is_female) const {
  // Zero for a slot outside the list, so an empty list gives 0 throughout.
  if (slot < 0 || slot >= static_cast<int32_t>(commodities.size())) return 0.0f;
  const auto& pair = commodities[static_cast<size_t>(slot)];
  return is_female ? pair.second : pair.first;
}
int32_t ImageVariableEnv::ObjectiveStatus(int32_t index) const {
  return index >= 0 && index < 4 && index < static_cast<int32_t>(objective_status.size())
             ? objective_status[static_cast<size_t>(index)]
             : 0;
}
bool ImageVariableEnv::HasFinishedBuilding(const char* key) const {
  return std::find(finished.begin(), finished.end(), key ? key : "") != finished.end();
}
gui_variable_image::SpriteMetrics ImageVariableEnv::MetricsOfSprite(const char* name) const {
  const auto it = metrics.find(name ? name : "");
  // Returned by value, so the caller's result does not depend on the map staying unchanged.
  return it == metrics.end() ? default_metrics : it->second;
}

}  // namespace vux::gui_test
