// The variable environments over the running game.
#include "gui/variable_game_env.h"

#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/text_format.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/live_canvas.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "objects/guest.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "render/font_text.h"
#include "render/text_table.h"
#include "world/world.h"

namespace vux::gui {
namespace {

using gui_variable_image::FloatToIntWrap;
namespace om = object::object_manager;

// Read from the game context on each call, so neither environment keeps a world pointer and both
// follow a change of world at once. Null is a normal result, and the callers test for it.
world::World* CurrentWorld() { return game::GetContext().world; }

// Null both without a world and for a world whose parameter tables are not set, so callers need a
// single test.
const tables::WorldParams* Params() {
  const world::World* w = CurrentWorld();
  return w ? w->world_params : nullptr;
}

// Turns a building index into its definition, or null for a negative index, one past the end, or
// missing tables. The -1 that ContextValue gives without a manager thus ends as an empty key or a
// zero cost in the methods below. The pointer leads into the table itself, so it must not be kept
// across a change of the tables.
const tables::BuildingDef* BuildingDef(int32_t d) {
  const tables::WorldParams* p = Params();
  if (!p || d < 0 || static_cast<size_t>(d) >= p->buildings.size()) return nullptr;
  return &p->buildings[static_cast<size_t>(d)];
}

// The same rule for scenery: an index outside the table, such as -1 for no selection, gives null
// instead of a read out of bounds.
const tables::SceneryDef* SceneryDef(int32_t s) {
  const tables::WorldParams* p = Params();
  if (!p || s < 0 || static_cast<size_t>(s) >= p->scenery.size()) return nullptr;
  return &p->scenery[static_cast<size_t>(s)];
}

// Scans from the start and ignores case, so the first of two equal keys wins. A null key, missing
// tables and an unknown key all give -1, which BuildingDef and FinishedNamed accept as "no such
// building".
int32_t BuildingIdOf(const char* key) {
  const tables::WorldParams* p = Params();
  if (!p || !key) return -1;
  // The second bound keeps the index within int32_t, so the cast in the return cannot turn it into
  // a negative number that reads as "not found".
  for (size_t i = 0; i < p->buildings.size() && i < static_cast<size_t>(std::numeric_limits<int32_t>::max()); ++i)
    if (ascii::EqualsNoCase(p->buildings[i].key, key)) return static_cast<int32_t>(i);
  return -1;
}

// The definition's own count is limited to the ranges it holds, so any slot below this result is a
// valid index into slot_intensities. A count of 5 with 3 ranges held gives 3; an unknown building
// or a count of zero or less gives 0.
int32_t CommodityCountOf(int32_t d) {
  const tables::BuildingDef* def = BuildingDef(d);
  if (!def || def->commodity_slot_count <= 0) return 0;
  const auto slots = static_cast<int32_t>(def->slot_intensities.size());
  return def->commodity_slot_count < slots ? def->commodity_slot_count : slots;
}

float CommodityIntensityOf(int32_t d, int32_t slot, bool female) {
  const tables::BuildingDef* def = BuildingDef(d);
  // Testing against the limited count, not the raw commodity_slot_count, is what keeps the index
  // below within the ranges.
  if (!def || slot < 0 || slot >= CommodityCountOf(d)) return 0.0f;
  const tables::Range& r = def->slot_intensities[static_cast<size_t>(slot)];
  // The range serves as a pair and not as bounds: high is the female figure and low the male one.
  return female ? r.high : r.low;
}

// Goes from key to index to the world's count. An unknown key gives 0 here and does not reach the
// world as -1.
int32_t FinishedNamed(const char* key) {
  const world::World* w = CurrentWorld();
  const int32_t id = BuildingIdOf(key);
  return w && id >= 0 ? w->CountFinishedBuildings(id) : 0;
}

// The 64-bit count is capped at 2147483647 and not cut to its low bits, so the result cannot be
// negative. Objective, among the text variables, relies on that when it compares the count as
// unsigned.
int32_t ObjectiveCountOf() {
  const world::World* w = CurrentWorld();
  if (!w) return 0;
  const uint64_t n = w->texts.objective_count;
  return n > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                        : static_cast<int32_t>(n);
}

// An index beyond the stored statuses reads as 0, which ObjectivesDone does not count as done.
int32_t ObjectiveStatusOf(int32_t index) {
  const world::World* w = CurrentWorld();
  if (!w || index < 0 || index >= static_cast<int32_t>(w->objective_status.size())) return 0;
  return w->objective_status[static_cast<size_t>(index)];
}

// Measures with text slot 1, whichever slot the caller draws in. TextWidth and ProgressLabelWidth
// both come through here, so the two environments report the same width for the same text. A
// missing renderer or text gives 0, and a width too large for int32_t is capped.
int32_t WidthInRendererOne(const char16_t* text) {
  ui::FontText* renderer = TextRendererSlot(1);
  if (!renderer || !text) return 0;
  const uint32_t width = ui::font_text::MeasureWidth(*renderer, text);
  return width > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                           : static_cast<int32_t>(width);
}

object::Manager* Objects() {
  const world::World* w = CurrentWorld();
  return w ? w->object_manager : nullptr;
}

// GUI context value `index` of the running GUI manager (0 the building
// chosen in the build panel, 5 the scenery chosen in the scenery panel, 6
// the rows the object browser lists); -1 without a manager.
int32_t ContextValue(int index) {
  // The cast gives null for a missing manager and also for one of another class, so both cases end
  // in -1.
  const auto* manager = dynamic_cast<const ui::GuiManager*>(CurrentManager());
  return manager != nullptr ? manager->Context(index) : -1;
}

// The text key the running GUI manager opened its message box or its
// script's text box with; "" without one.
const char* ManagerTextKey(const char* (ui::GuiManager::*key)() const) {
  // The getter is passed in as a member pointer, so the script text and the message text share one
  // treatment of null: no manager, a manager of another class and a null key all come back as "".
  const auto* manager = dynamic_cast<const ui::GuiManager*>(CurrentManager());
  const char* text = manager != nullptr ? (manager->*key)() : nullptr;
  return text != nullptr ? text : "";
}

// The game record's sandbox flag and current scenario, as the host gives
// them (no sandbox and scenario 0 without a host).
bool SandboxOf() {
  const auto sandbox = ui::GetGuiManagerHost().sandbox;
  return sandbox != nullptr && sandbox();
}
int32_t CurrentScenarioOf() {
  const auto current = ui::GetGuiManagerHost().current_scenario;
  return current != nullptr ? current() : 0;
}

// Needs a manager but no world, unlike GameTextEnv::ProviderText, which asks for both.
const object::Base* CurrentProvider() {
  Manager* manager = CurrentManager();
  return manager ? manager->VariableProvider() : nullptr;
}

// Answers the text formatters from the running world, GUI manager and host. Counts and amounts
// fall back to zero and keys mostly to an empty string, so the formatters need no test for a
// missing world. Its one piece of state is undefined_, which ProviderText leaves behind for
// KeyUndefined.
class GameTextEnv final : public gui_variable::Env {
 public:
  float PlayerCash() const override {
    const world::World* w = CurrentWorld();
    // The player is tested as well as the world, so cash reads 0 while a world has no player.
    return w && w->player ? w->player->cash : 0.0f;
  }
  int32_t GuestCount() const override { return Field(&world::World::guests); }
  int32_t DayNumber() const override { return Field(&world::World::game_day); }
  float DayTime() const override { return Field(&world::World::day_time); }
  float SoundNearDistance() const override { return 0.0f; }
  float SoundFarDistance() const override { return 0.0f; }
  // A null key is looked up as "" and a failed lookup becomes an empty text, so the result is not
  // null.
  const char16_t* Text(const char* key) const override {
    const char16_t* text = ui::text_table::Lookup(key ? key : "");
    return text ? text : u"";
  }
  int32_t WholeHour(float hours) const override { return FloatToIntWrap(hours); }
  // Cuts the minutes down to a quarter of an hour. For 13.3 the part after the whole hour is about
  // 18 minutes, 18 / 15 is 1 in integer division, and the result is 15, so the clock shows 13:15.
  int32_t QuarterMinutes(float hours) const override {
    const double minutes = (static_cast<double>(hours) - FloatToIntWrap(hours)) * 60.0;
    return FloatToIntWrap(minutes) / 15 * 15;
  }
  float PowerOutput() const override { return Field(&world::World::current_power); }
  float PowerDemand() const override { return Field(&world::World::power_demand); }
  float PowerUse() const override { return Field(&world::World::power_use); }
  uint32_t WeatherColour() const override { return 0; }
  int32_t LitterCount() const override { return Field(&world::World::litter); }
  int32_t CountObjectsOfType(int8_t type) const override {
    object::Manager* m = Objects();
    return m ? static_cast<int32_t>(om::CountByClass(m, type)) : 0;
  }
  // Walks the objects of class 1 and leaves out those with "Litter" anywhere in their name. Null
  // entries are skipped before the name is read.
  int32_t CountSceneryWithoutLitter() const override {
    object::Manager* m = Objects();
    if (!m) return 0;
    int32_t n = 0;
    for (object::Base* o : om::GetListByClass(m, 1))
      if (o && !NameHasLitter(o->name)) ++n;
    return n;
  }
  int32_t CountGuestsOfGender(bool) const override { return 0; }
  // The figure picks a pair of counters and the gender one of the two. Figures 0 and 1 are total
  // arrivals and departures, 2 and 3 the same for today, 4 and 5 the unhappy departures in total
  // and today. Flow and Unhappy carry these numbers as template arguments, so reordering kFlows
  // would change what their keys show.
  int32_t GuestFlow(int32_t figure, int32_t gender) const override {
    static constexpr std::array<int32_t, 2> world::World::*kFlows[] = {
        &world::World::total_guest_arrivals,     &world::World::total_guest_departures,
        &world::World::today_guest_arrivals,     &world::World::today_guest_departures,
        &world::World::total_unhappy_departures, &world::World::today_unhappy_departures};
    const world::World* w = CurrentWorld();
    if (!w || figure < 0 || figure > 5 || gender < 0 || gender > 1) return 0;
    return (w->*kFlows[figure])[static_cast<size_t>(gender)];
  }
  // The order is shared with the money formatters, which pass plain numbers: Profit subtracts
  // figure 6, costs_today, from figure 0, income_today, and FineIncome reads figure 14,
  // total_fines. A new figure belongs at the end, with the bound below raised to match.
  float Money(int32_t figure) const override {
    static constexpr float world::World::*kMoney[] = {
        &world::World::income_today,          &world::World::demolition_income_today,
        &world::World::fine_income_today,     &world::World::accommodation_income_today,
        &world::World::attraction_income_today, &world::World::retail_income_today,
        &world::World::costs_today,           &world::World::construction_cost_today,
        &world::World::scenery_cost_today,    &world::World::wages_cost_today,
        &world::World::stock_cost_today,      &world::World::average_profit,
        &world::World::average_cost,          &world::World::average_income,
        &world::World::total_fines};
    // A figure outside the table falls back to entry 0 and not to an amount of zero: both -3 and
    // 15 read income_today.
    if (figure < 1 || figure > 14) figure = 0;
    return Field(kMoney[figure]);
  }
  int32_t SelectedBuilding() const override { return ContextValue(0); }
  int32_t SelectedScenery() const override { return ContextValue(5); }
  const char* BuildingKey(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    return def ? def->key.c_str() : "";
  }
  int32_t BuildingCost(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    return def ? def->build_cost : 0;
  }
  int32_t BuildingPower(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    return def ? def->power : 0;
  }
  const char* BuildingRequires(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    return def ? def->prerequisite.c_str() : "";
  }
  // Takes two steps: the definition holds an index into the opening_hours table, and the key of
  // that row is returned. A bad index gives "", which matches no row in BuildHours and leaves that
  // variable blank.
  const char* BuildingHours(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    const tables::WorldParams* p = Params();
    if (!def || !p || def->opening_hours < 0 ||
        static_cast<size_t>(def->opening_hours) >= p->opening_hours.size())
      return "";
    return p->opening_hours[static_cast<size_t>(def->opening_hours)].key.c_str();
  }
  int32_t BuildingIdOfKey(const char* key) const override { return BuildingIdOf(key); }
  // The definition is tested before the world is asked, so a missing selection is refused here and
  // BuildingAllowed receives only indexes that exist in the tables.
  bool CanBuild(int32_t d) const override {
    const world::World* w = CurrentWorld();
    return w && BuildingDef(d) && w->BuildingAllowed(d);
  }
  bool HasFinishedBuilding(const char* key) const override { return FinishedNamed(key) > 0; }
  int32_t CommodityCount(int32_t d) const override { return CommodityCountOf(d); }
  float CommodityIntensity(int32_t d, int32_t slot, bool female) const override {
    return CommodityIntensityOf(d, slot, female);
  }
  const char* SceneryKey(int32_t s) const override {
    const tables::SceneryDef* def = SceneryDef(s);
    return def ? def->key.c_str() : "";
  }
  int32_t SceneryCost(int32_t s) const override {
    const tables::SceneryDef* def = SceneryDef(s);
    return def ? def->cost : 0;
  }
  const char* DescriptionKey() const override { return Texts(&world::ScenarioTexts::description); }
  const char* ObjectivesTitleKey() const override { return Texts(&world::ScenarioTexts::objectives_title); }
  const char* TitleKey() const override { return Texts(&world::ScenarioTexts::title); }
  int32_t ObjectiveCount() const override { return ObjectiveCountOf(); }
  // Answers for indexes 0 to 3, the same four objectives that ObjectivesDone looks at; index 4
  // gives "".
  const char* ObjectiveKey(int32_t index) const override {
    const world::World* w = CurrentWorld();
    if (!w || index < 0 || index > 3) return "";
    return w->texts.objectives[static_cast<size_t>(index)].c_str();
  }
  int32_t ObjectiveStatus(int32_t index) const override { return ObjectiveStatusOf(index); }
  // StatisticFigure, UniqueBuildings and BuildTreeCompleted address this table by number, so its
  // order is part of their meaning. BuildTreeCompleted, for one, needs buildings_left_to_build at
  // 3 and unbuilt_after_startup at 9. As with Money, a figure outside the table reads entry 0.
  int32_t Statistic(int32_t figure) const override {
    static constexpr int32_t world::World::*kStatistics[] = {
        &world::World::buildings_constructed, &world::World::different_buildings_constructed,
        &world::World::bars_constructed,      &world::World::buildings_left_to_build,
        &world::World::party_count,           &world::World::romance_count,
        &world::World::drunk_count,           &world::World::guests_drowned,
        &world::World::guests_eaten,          &world::World::unbuilt_after_startup};
    if (figure < 1 || figure > 9) figure = 0;
    return Field(kStatistics[figure]);
  }
  bool IsSandbox() const override { return SandboxOf(); }
  int32_t CurrentScenario() const override { return CurrentScenarioOf(); }
  bool ScenarioCompleted(int32_t index) const override {
    // A host that leaves this hook unset counts as having no completed scenario.
    const auto completed = ui::GetGuiManagerHost().scenario_completed;
    return completed != nullptr && completed(index);
  }
  bool ScenarioAlwaysAvailable(int32_t index) const override {
    const auto always = ui::GetGuiManagerHost().scenario_always_available;
    return always != nullptr && always(index);
  }
  // Sums guest capacity times number of buildings over the two listed keys. A capacity of 20 with
  // 3 buildings adds 60. A key missing from the tables adds nothing. CountBuildings is used here,
  // not the CountFinishedBuildings behind FinishedNamed.
  int32_t ApartmentCapacity() const override {
    const world::World* w = CurrentWorld();
    if (!w) return 0;
    int64_t sum = 0;
    for (const char* key : {"ACCOMBLK", "HOTEL"}) {
      const int32_t id = BuildingIdOf(key);
      // BuildingDef(id) is used without a test because the id has just come from the same tables.
      // The product is formed in 64 bits so that it does not overflow; the return then keeps the
      // low 32 bits.
      if (id >= 0) sum += static_cast<int64_t>(BuildingDef(id)->guest_capacity) * w->CountBuildings(id);
    }
    return static_cast<int32_t>(static_cast<uint64_t>(sum));
  }
  int32_t TextWidth(const char16_t* text) const override { return WidthInRendererOne(text); }
  double NextBoat(bool, uint32_t* day) const override {
    if (day) *day = 0;
    return -1.0;
  }
  double BoatToday(int32_t) const override { return -1.0; }
  bool ObjectExists(const char* name) const override {
    object::Manager* m = Objects();
    return m && name && om::CountByName(m, name) != 0;
  }
  // Null, not "", marks a missing world or an index outside 0 to 4. Island takes null as the order
  // to clear its text, while "" would be looked up like any other key.
  const char* IslandKey(int32_t index) const override {
    static constexpr std::string world::ScenarioTexts::*kStatus[] = {
        &world::ScenarioTexts::status_title, &world::ScenarioTexts::status_area,
        &world::ScenarioTexts::status_weather, &world::ScenarioTexts::status_temperature,
        &world::ScenarioTexts::status_hazards};
    const world::World* w = CurrentWorld();
    if (!w || index < 0 || index > 4) return nullptr;
    return (w->texts.*kStatus[index]).c_str();
  }
  const char* ScriptTextKey() const override { return ManagerTextKey(&ui::GuiManager::DialogText); }
  const char* MessageTextKey() const override { return ManagerTextKey(&ui::GuiManager::MessageBoxText); }
  double GameVersion() const override { return 1.1; }
  const char* BrowserHeadingKey() const override { return nullptr; }
  int32_t BrowserCount() const override { return ContextValue(6); }
  int32_t StaffFilter() const override { return -1; }
  int32_t StaffCount() const override {
    object::Manager* m = Objects();
    return m ? static_cast<int32_t>(om::GetNonServiceStaffList(m).size()) : 0;
  }
  int32_t ActiveStaffOfType(int8_t) const override { return 0; }
  int32_t FinishedBuildingsNamed(const char* key) const override { return FinishedNamed(key); }
  int32_t StaffCapacity(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    return def ? def->staff_max : 0;
  }
  // Passes a key on to the object the manager names as provider. The result tells whether there
  // was a provider to ask, not whether it knew the key; KeyUndefined answers the second question.
  // Without a provider neither the text nor undefined_ is touched.
  bool ProviderText(const char* key, gui_variable::Output& output) const override {
    Manager* manager = CurrentManager();
    object::Base* provider = CurrentWorld() && manager ? manager->VariableProvider() : nullptr;
    if (!provider) return false;
    // The marker has to be in place before the call: if the first unit is still 0xFFFF afterwards,
    // the provider wrote nothing and the key counts as undefined.
    output.text[0] = 0xFFFF;
    provider->GetVariableText(key ? key : "", output.text);
    undefined_ = output.text[0] == 0xFFFF;
    // Replaces the marker with a terminator, so an undefined key reads as an empty text and 0xFFFF
    // does not reach the caller.
    if (undefined_) output.text[0] = 0;
    return true;
  }
  gui_variable::PrintFunction Printer() const override { return text16::FormatV; }
  // Speaks of the last ProviderText call that found a provider, so it has to be read before the
  // next key is evaluated.
  bool KeyUndefined() const override { return undefined_; }

 private:
  // Reads one member of the world through a member pointer, or the zero of its type without a
  // world. The null test thus stands in one place for all the plain figures.
  template <class T>
  static T Field(T world::World::*field) {
    const world::World* w = CurrentWorld();
    return w ? w->*field : T{};
  }
  // The pointer leads into the world's own string and is good only while that string stays
  // unchanged.
  static const char* Texts(std::string world::ScenarioTexts::*field) {
    const world::World* w = CurrentWorld();
    return w ? (w->texts.*field).c_str() : "";
  }
  mutable bool undefined_ = false;
};

// Shared by every power-use bar so they blink together.
gui_variable_image::PowerWarningState g_power_warning;

// Answers the image variables. Selection, building, commodity and objective queries use the same
// helpers as GameTextEnv, so a picture and a text about the same thing rest on the same values and
// the same fallbacks.
class GameImageEnv final : public gui_variable_image::Env {
 public:
  int32_t ResortRating() const override {
    const world::World* w = CurrentWorld();
    // The rating is asked for only when the world has an object manager; until then it reads 0.
    return w && w->object_manager ? w->ResortRating() : 0;
  }
  float Attractiveness() const override { return Field(&world::World::average_attractiveness); }
  float Beauty() const override { return Field(&world::World::average_beauty); }
  float Safety() const override { return Field(&world::World::average_safety); }
  float PowerUse() const override { return Field(&world::World::power_use); }
  float MaxPower() const override { return Field(&world::World::max_power); }
  float PowerOutput() const override { return Field(&world::World::current_power); }
  float GameTime() const override { return Field(&world::World::game_time); }
  int32_t ScreenWidth() const override { return gui::ScreenWidth(); }
  float MusicVolume() const override { return 0.0f; }
  const char* SpriteName(int32_t gui_sprite) const override {
    static constexpr const char* kNames[] = {
        "UI3_mp3_pips",       "UI3_pp_warnings",      "UI3_bp_preview",       "UI3_bp_thumb",
        "UI3_bp_gender_male", "UI3_bp_gender_female", "UI3_bi_sideicon_male", "UI3_bi_sideicon_female",
        "UI3_obj_checks",     "ui3_st_ph_cleaner",    "ui3_st_ph_builder",    "ui3_st_ph_handy",
        "ui3_st_ph_security", "ui3_st_ph_rep_m",      "ui3_st_ph_rep_f",      "ui3_st_ph_lifeg_m",
        "ui3_st_ph_lifeg_f"};
    // Numbers outside 1 to 16 take the first name: both -1 and 17 give "UI3_mp3_pips".
    return gui_sprite >= 1 && gui_sprite <= 16 ? kNames[gui_sprite] : kNames[0];
  }
  // Hands out a copy, so a change to it counts only once it is passed to SetPowerWarning. That
  // method can be const because it writes the shared record and no member.
  gui_variable_image::PowerWarningState GetPowerWarning() const override { return g_power_warning; }
  void SetPowerWarning(const gui_variable_image::PowerWarningState& s) const override { g_power_warning = s; }
  const object::Base* Provider() const override { return CurrentProvider(); }
  // The cast gives null for a null object and for one that is not a guest, so both read as 0.
  // StaffHappiness works the same way for staff.
  float GuestHappiness(const object::Base* o) const override {
    const auto* guest = dynamic_cast<const object::Guest*>(o);
    return guest != nullptr ? guest->happiness : 0.0f;
  }
  float StaffHappiness(const object::Base* o) const override {
    const auto* staff = dynamic_cast<const object::Staff*>(o);
    return staff != nullptr ? staff->happiness : 0.0f;
  }
  int32_t PowerOutputOf(const object::Base*) const override { return 0; }
  bool NeedsRepair(const object::Base*) const override { return false; }
  double MaleIntensityOf(const object::Base*) const override { return 0.0; }
  double FemaleIntensityOf(const object::Base*) const override { return 0.0; }
  int32_t BuildingCount() const override { return 0; }
  const object::Base* BuildingAt(int32_t) const override { return nullptr; }
  bool EventIntensity(const object::Base*, int32_t, bool, float*) const override { return false; }
  int32_t SelectedSaveImage() const override {
    const auto selected = ui::GetGuiManagerHost().selected_save_image;
    // Without the host's hook the answer is -1, since 0 could be taken for a real image.
    return selected != nullptr ? selected() : -1;
  }
  int32_t CurrentScenario() const override { return CurrentScenarioOf(); }
  int32_t SelectedBuilding() const override { return ContextValue(0); }
  int32_t SelectedScenery() const override { return ContextValue(5); }
  int32_t BuildingIcon(int32_t d) const override {
    const tables::BuildingDef* def = BuildingDef(d);
    return def ? def->icon : 0;
  }
  int32_t SceneryIcon(int32_t s) const override {
    const tables::SceneryDef* def = SceneryDef(s);
    return def ? def->icon : 0;
  }
  float SceneryRating(int32_t s) const override {
    const tables::SceneryDef* def = SceneryDef(s);
    return def ? def->rating : 0.0f;
  }
  int32_t CommodityCount(int32_t d) const override { return CommodityCountOf(d); }
  float CommodityIntensity(int32_t d, int32_t slot, bool female) const override {
    return CommodityIntensityOf(d, slot, female);
  }
  int32_t IconOf(const object::Base*) const override { return 0; }
  int32_t ObjectiveCount() const override { return ObjectiveCountOf(); }
  int32_t ObjectiveStatus(int32_t index) const override { return ObjectiveStatusOf(index); }
  // Measures the same label that Objective uses for its indent, with the same renderer, so the two
  // start from one width.
  int32_t ProgressLabelWidth() const override {
    const char16_t* label = ui::text_table::Lookup("OBJ_SCENARIO_PROGRESS");
    return WidthInRendererOne(label ? label : u"");
  }
  int32_t TypeOf(const object::Base* o) const override { return o ? o->type : -1; }
  bool IsFemale(const object::Base*) const override { return false; }
  const char* SpriteNameOf(const object::Base*) const override { return ""; }
  bool IsSandbox() const override { return SandboxOf(); }
  int32_t Language() const override { return 0; }
  bool HasFinishedBuilding(const char* key) const override { return FinishedNamed(key) > 0; }
  // The canvas and the image variables have separate metrics types. The values are matched by
  // position, so directions, width and height must keep this order.
  gui_variable_image::SpriteMetrics MetricsOfSprite(const char* name) const override {
    const gui_canvas::SpriteMetrics m = GameSpriteMetrics(name ? name : "");
    return {m.directions, m.width, m.height};
  }

 private:
  template <class T>
  static T Field(T world::World::*field) {
    const world::World* w = CurrentWorld();
    return w ? w->*field : T{};
  }
};

}  // namespace

// Tries each position of the name and compares six characters without regard to case.
// "BeachLitter2" matches at position 5. A null name is not litter.
bool NameHasLitter(const char* name) {
  if (!name) return false;
  const size_t length = std::strlen(name);
  // Adding 6 on the left avoids length - 6, which would wrap to a huge unsigned number for names
  // shorter than six characters. For those the loop does not run.
  for (size_t at = 0; at + 6 <= length; ++at)
    if (ascii::EqualsNoCase(std::string_view(name + at, 6), "Litter")) return true;
  return false;
}

// Both classes are private to this file; the caller owns the returned object and sees just the
// interface.
std::unique_ptr<gui_variable::Env> MakeGameTextEnv() { return std::make_unique<GameTextEnv>(); }
std::unique_ptr<gui_variable_image::Env> MakeGameImageEnv() { return std::make_unique<GameImageEnv>(); }

}  // namespace vux::gui
