/*
 * Answers the queries of the text and image variable code from plain fields, so a caller sets the
 * fields, runs the variable code and looks at what it produced. Counts, costs and flags come
 * straight from the fields or from bounds-checked lookups with a fixed fallback. The text
 * environment also hands out its keys and texts through shared buffers that are overwritten by
 * later answers, which exposes callers that hold on to a pointer. The image environment returns
 * pointers to its own strings or to constants and has no such spoiling.
 */
#pragma once
// Scripted environments for the text and image variables: every answer is a
// public field a test (or fuzz target, or benchmark) sets.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gui/gui_variable.h"
#include "gui/gui_variable_image.h"

namespace vux::gui_test {

// Definition ids passed to the building and scenery methods are positions in the vectors below. An
// id outside them gets an empty key, zero or false rather than a failure. Answering writes to
// mutable buffers even through const methods, so use one environment per thread.
class TextVariableEnv : public gui_variable::Env {
 public:
  // Texts are looked up without regard to ASCII letter case.
  void SetText(const std::string& key, const std::u16string& text);

  float cash = 0;
  int32_t guests = 0;
  int32_t day = 0;
  float day_time = 0;
  float near_distance = 0, far_distance = 0;
  float power_output = 0, power_demand = 0, power_use = 0;
  uint32_t weather_colour = 0;
  int32_t litter = 0;
  // Keyed by object type; a type with no entry counts as 0.
  std::map<int, int32_t> objects_of_type;
  int32_t scenery_without_litter = 0;
  // Indexed by the `female` flag: element 0 is for false, element 1 for true.
  int32_t guests_of_gender[2] = {0, 0};
  // First index is the figure, 0 to 5, second the gender, 0 or 1. GuestFlow answers 0 outside
  // these ranges.
  int32_t flow[6][2] = {};
  // Keyed by figure. Figures 1 to 14 have entries of their own, and any other number reads the
  // entry under 0, so set key 0 to script that fallback.
  std::map<int32_t, float> money;
  // Returned as set, without a check against the vectors. The default 0 therefore selects the
  // first entry if there is one.
  int32_t selected_building = 0, selected_scenery = 0;
  // One building definition; its id is its position in `buildings`.
  struct Building {
    std::string key, prerequisite, hours;
    int32_t cost = 0, power = 0, staff_capacity = 0;
    // True by default for a listed building, but CanBuild still answers false for an id that is
    // not in the list.
    bool can_build = true;
    std::vector<std::pair<float, float>> commodities;  // male, female
  };
  // Inserting or removing an entry before others shifts their ids, so `selected_building` may then
  // need setting again.
  std::vector<Building> buildings;
  struct Scenery {
    std::string key;
    int32_t cost = 0;
  };
  std::vector<Scenery> scenery;
  // Keys must match in letter case here, unlike in BuildingIdOfKey. An entry with count 0 is the
  // same as no entry for HasFinishedBuilding.
  std::map<std::string, int32_t> finished;  // finished buildings by key
  std::string description_key, objectives_title_key, title_key;
  std::vector<std::string> objective_keys;  // the World keeps four
  // Set separately from the key and status vectors; adding a key does not raise it.
  int32_t objective_count = 0;
  // Only the first four entries can be read. Other indices, and those past the end, give 0.
  std::vector<int32_t> objective_status;
  // Figures 1 to 9 read their own entries, and any other number reads the entry under 0. Missing
  // entries give 0.
  std::map<int32_t, int32_t> statistics;
  bool sandbox = false;
  int32_t current_scenario = 0;
  // Both are indexed by scenario and may be shorter than the scenario list, since an index past
  // the end reads false.
  std::vector<bool> completed, always_available;
  int32_t apartments = 0;
  int32_t char_width = 1;  // TextWidth: units x this
  // The default -1 is the same value that BoatToday gives for an index past the end.
  double next_boat_today = -1, next_boat_any = -1;
  // Handed out with either kind of next boat, so one value serves both the today-only query and
  // the general one.
  uint32_t next_boat_day = 0;
  std::vector<double> boats_today;
  std::vector<std::string> existing_objects;
  // An index outside this list gives a null pointer, not an empty key, so an empty string stored
  // here stays distinct from the end.
  std::vector<std::string> island_keys;
  std::string script_key, message_key;
  double version = 1.1;
  // While false, BrowserHeadingKey returns null whatever `heading_key` holds. Set it with an empty
  // key to script a heading that is present but blank.
  bool has_heading = false;
  std::string heading_key;
  int32_t browser_count = 0, staff_filter = 0, staff_count = 0;
  std::map<int, int32_t> active_staff;
  // While false, ProviderText returns false and touches neither its output nor `undefined`.
  bool has_provider = false;
  // Looked up with exact letter case, unlike the texts given to SetText.
  std::map<std::string, std::u16string> provider_texts;
  // Result of the last ProviderText call made with a provider: true if its key had no text. It is
  // mutable because that call is const, and it keeps its value until the next such call.
  mutable bool undefined = false;

  float PlayerCash() const override { return cash; }
  int32_t GuestCount() const override { return guests; }
  int32_t DayNumber() const override { return day; }
  float DayTime() const override { return day_time; }
  float SoundNearDistance() const override { return near_distance; }
  float SoundFarDistance() const override { return far_distance; }
  const char16_t* Text(const char* key) const override;
  int32_t WholeHour(float hours) const override;
  int32_t QuarterMinutes(float hours) const override;
  float PowerOutput() const override { return power_output; }
  float PowerDemand() const override { return power_demand; }
  float PowerUse() const override { return power_use; }
  uint32_t WeatherColour() const override { return weather_colour; }
  int32_t LitterCount() const override { return litter; }
  int32_t CountObjectsOfType(int8_t type) const override;
  int32_t CountSceneryWithoutLitter() const override { return scenery_without_litter; }
  int32_t CountGuestsOfGender(bool female) const override { return guests_of_gender[female]; }
  int32_t GuestFlow(int32_t figure, int32_t gender) const override;
  float Money(int32_t figure) const override;
  int32_t SelectedBuilding() const override { return selected_building; }
  int32_t SelectedScenery() const override { return selected_scenery; }
  const char* BuildingKey(int32_t d) const override;
  int32_t BuildingCost(int32_t d) const override;
  int32_t BuildingPower(int32_t d) const override;
  const char* BuildingRequires(int32_t d) const override;
  const char* BuildingHours(int32_t d) const override;
  int32_t BuildingIdOfKey(const char* key) const override;
  bool CanBuild(int32_t d) const override;
  bool HasFinishedBuilding(const char* key) const override { return FinishedBuildingsNamed(key) > 0; }
  int32_t CommodityCount(int32_t d) const override;
  float CommodityIntensity(int32_t d, int32_t slot, bool female) const override;
  const char* SceneryKey(int32_t s) const override;
  int32_t SceneryCost(int32_t s) const override;
  const char* DescriptionKey() const override { return Answer(description_key); }
  const char* ObjectivesTitleKey() const override { return Answer(objectives_title_key); }
  const char* TitleKey() const override { return Answer(title_key); }
  int32_t ObjectiveCount() const override { return objective_count; }
  const char* ObjectiveKey(int32_t index) const override;
  int32_t ObjectiveStatus(int32_t index) const override;
  int32_t Statistic(int32_t figure) const override;
  bool IsSandbox() const override { return sandbox; }
  int32_t CurrentScenario() const override { return current_scenario; }
  bool ScenarioCompleted(int32_t index) const override;
  bool ScenarioAlwaysAvailable(int32_t index) const override;
  int32_t ApartmentCapacity() const override { return apartments; }
  int32_t TextWidth(const char16_t* text) const override;
  double NextBoat(bool today_only, uint32_t* day) const override;
  double BoatToday(int32_t index) const override;
  bool ObjectExists(const char* name) const override;
  const char* IslandKey(int32_t index) const override;
  const char* ScriptTextKey() const override { return Answer(script_key); }
  const char* MessageTextKey() const override { return Answer(message_key); }
  double GameVersion() const override { return version; }
  const char* BrowserHeadingKey() const override { return has_heading ? Answer(heading_key) : nullptr; }
  int32_t BrowserCount() const override { return browser_count; }
  int32_t StaffFilter() const override { return staff_filter; }
  int32_t StaffCount() const override { return staff_count; }
  int32_t ActiveStaffOfType(int8_t type) const override;
  int32_t FinishedBuildingsNamed(const char* key) const override;
  int32_t StaffCapacity(int32_t d) const override;
  bool ProviderText(const char* key, gui_variable::Output& output) const override;
  gui_variable::PrintFunction Printer() const override;
  bool KeyUndefined() const override { return undefined; }

 private:
  // Returns null for an id outside `buildings`. The pointer lasts only until that vector changes.
  const Building* BuildingOf(int32_t d) const;
  // Keys are stored in lower case, and Text lowers its argument the same way before looking it up.
  std::map<std::string, std::u16string> texts_;
  // Keys and texts are answered from one buffer each, and every answer spoils the earlier ones, so a
  // caller that keeps a key or text past the next call sees "####" instead of its words.
  const char* Answer(const std::string& key) const;
  // Overwrites the current contents with # signs over their present length, so "cash" becomes
  // "####" and an empty answer stays empty.
  void SpoilAnswers() const;
  // Shared by all the methods that answer through Answer. A key kept across a Text call reads as #
  // signs, and one kept across another key answer reads as the newer key.
  mutable std::string last_key_ = Reserved<std::string>();
  mutable std::u16string last_text_ = Reserved<std::u16string>();
  template <class S>
  static S Reserved() {
    S s;
    s.reserve(512);  // answers stay in place: a kept pointer reads spoiled words, never freed memory
    return s;
  }
};

// Stand-ins for world objects: addresses the environment compares, never
// dereferenced.
const object::Base* FakeObject(int index);

// Methods that take an object ignore which one it is, apart from passing pointers through from
// `provider` and `buildings`. To give two objects different answers, change the field between the
// calls.
class ImageVariableEnv : public gui_variable_image::Env {
 public:
  int32_t rating = 0;
  float attractiveness = 0, beauty = 0, safety = 0;
  float power_use = 0, max_power = 0, power_output = 0, game_time = 0;
  int32_t screen_width = 1024;
  float music_volume = 0;
  // SetPowerWarning is const but has to store, hence mutable. What it stores is returned by the
  // next GetPowerWarning, so the warning state carries over between evaluations unless the caller
  // resets it.
  mutable gui_variable_image::PowerWarningState warning;
  const object::Base* provider = nullptr;
  // One value for both guests and staff.
  float happiness = 0;
  int32_t object_power_output = 0;
  bool needs_repair = false;
  double male_intensity = 0, female_intensity = 0;  // of every building
  // Its size is the building count. The pointers are handed back and never followed here, so
  // FakeObject addresses will do.
  std::vector<const object::Base*> buildings;
  int32_t event_slots = 0;  // slots 0 .. event_slots - 1 hold events
  float event_intensity = 0;
  int32_t save_image = -1, current_scenario = 0;
  int32_t selected_building = 0, selected_scenery = 0;
  // Given for any id, including ones that match no definition.
  int32_t building_icon = 0, scenery_icon = 0;
  float scenery_rating = 0;
  // Pairs hold the male value first and the female value second. The definition id is ignored, so
  // the same list answers for all ids.
  std::vector<std::pair<float, float>> commodities;  // of the selected definition
  int32_t icon = 0;
  int32_t objective_count = 0;
  // Read for indices 0 to 3 only, and independent of `objective_count`.
  std::vector<int32_t> objective_status;
  int32_t progress_label_width = 0;
  int32_t type = 0;
  bool female = false;
  std::string sprite_name;
  bool sandbox = false;
  int32_t language = 0;
  // Names must match exactly, including letter case.
  std::vector<std::string> finished;
  // Overrides by exact sprite name; names without an entry get `default_metrics`.
  std::map<std::string, gui_variable_image::SpriteMetrics> metrics;
  gui_variable_image::SpriteMetrics default_metrics{3, 16, 16};

  int32_t ResortRating() const override { return rating; }
  float Attractiveness() const override { return attractiveness; }
  float Beauty() const override { return beauty; }
  float Safety() const override { return safety; }
  float PowerUse() const override { return power_use; }
  float MaxPower() const override { return max_power; }
  float PowerOutput() const override { return power_output; }
  float GameTime() const override { return game_time; }
  int32_t ScreenWidth() const override { return screen_width; }
  float MusicVolume() const override { return music_volume; }
  const char* SpriteName(int32_t gui_sprite) const override;
  gui_variable_image::PowerWarningState GetPowerWarning() const override { return warning; }
  void SetPowerWarning(const gui_variable_image::PowerWarningState& s) const override { warning = s; }
  const object::Base* Provider() const override { return provider; }
  float GuestHappiness(const object::Base*) const override { return happiness; }
  float StaffHappiness(const object::Base*) const override { return happiness; }
  int32_t PowerOutputOf(const object::Base*) const override { return object_power_output; }
  bool NeedsRepair(const object::Base*) const override { return needs_repair; }
  double MaleIntensityOf(const object::Base*) const override { return male_intensity; }
  double FemaleIntensityOf(const object::Base*) const override { return female_intensity; }
  int32_t BuildingCount() const override { return static_cast<int32_t>(buildings.size()); }
  const object::Base* BuildingAt(int32_t index) const override;
  bool EventIntensity(const object::Base* building, int32_t slot, bool female,
                      float* value) const override;
  int32_t SelectedSaveImage() const override { return save_image; }
  int32_t CurrentScenario() const override { return current_scenario; }
  int32_t SelectedBuilding() const override { return selected_building; }
  int32_t SelectedScenery() const override { return selected_scenery; }
  int32_t BuildingIcon(int32_t) const override { return building_icon; }
  int32_t SceneryIcon(int32_t) const override { return scenery_icon; }
  float SceneryRating(int32_t) const override { return scenery_rating; }
  int32_t CommodityCount(int32_t) const override { return static_cast<int32_t>(commodities.size()); }
  float CommodityIntensity(int32_t d, int32_t slot, bool female) const override;
  int32_t IconOf(const object::Base*) const override { return icon; }
  int32_t ObjectiveCount() const override { return objective_count; }
  int32_t ObjectiveStatus(int32_t index) const override;
  int32_t ProgressLabelWidth() const override { return progress_label_width; }
  int32_t TypeOf(const object::Base*) const override { return type; }
  bool IsFemale(const object::Base*) const override { return female; }
  const char* SpriteNameOf(const object::Base*) const override { return sprite_name.c_str(); }
  bool IsSandbox() const override { return sandbox; }
  int32_t Language() const override { return language; }
  bool HasFinishedBuilding(const char* key) const override;
  gui_variable_image::SpriteMetrics MetricsOfSprite(const char* name) const override;
};

}  // namespace vux::gui_test
