#pragma once
// Text variables: a layout's text widget names a key ("PlayerMoney$", "Time",
// "SCENARIO_OBJ_2", ...) and `Evaluate` turns it into the text to draw and its
// colour. The formatters read the game only through `Env`, so tests and the
// fuzz target run them against their own environments.
//
// Pack texts used as formats are checked first: their conversions must match
// the arguments the formatter passes (count and kind), else the text is shown
// as it stands. Every output is cut at 1025 units and always terminated.
// Numbers are converted to int by `gui_variable_image::FloatToIntWrap`
// (truncation toward zero, 0 outside the 64-bit range).
#include <cstdarg>
#include <cstdint>

namespace vux::gui_variable {

constexpr int kTextCapacity = 1026;  // 1025 units and the terminator

struct Output {
  char16_t text[kTextCapacity];
  uint32_t colour = 0;      // 0xRRGGBB
  int32_t indent = 0;       // the text rectangle's left edge moves right by this
  bool blank = false;       // nothing to show: the text is emptied
  bool from_provider = false;
};

// A bounded UTF-16 printf: at most `capacity` units stored, always terminated.
using PrintFunction = int (*)(char16_t* buffer, unsigned long capacity, const char16_t* format,
                              va_list arguments);

// The game as the formatters see it. Keys are 8-bit, texts UTF-16. Returned
// keys and texts stay valid until the next call on the environment; a null key
// means "none". Ids and indices are passed as the callers hold them: an
// implementation answers absent (empty key, 0, false) for ids it lacks.
class Env {
 public:
  virtual ~Env() = default;
  virtual float PlayerCash() const = 0;
  virtual int32_t GuestCount() const = 0;
  virtual int32_t DayNumber() const = 0;
  virtual float DayTime() const = 0;
  virtual float SoundNearDistance() const = 0;
  virtual float SoundFarDistance() const = 0;
  virtual const char16_t* Text(const char* key) const = 0;
  virtual int32_t WholeHour(float hours) const = 0;
  virtual int32_t QuarterMinutes(float hours) const = 0;
  virtual float PowerOutput() const = 0;
  virtual float PowerDemand() const = 0;
  virtual float PowerUse() const = 0;
  virtual uint32_t WeatherColour() const = 0;
  virtual int32_t LitterCount() const = 0;
  virtual int32_t CountObjectsOfType(int8_t type) const = 0;
  virtual int32_t CountSceneryWithoutLitter() const = 0;
  virtual int32_t CountGuestsOfGender(bool female) const = 0;
  virtual int32_t GuestFlow(int32_t figure, int32_t gender) const = 0;
  virtual float Money(int32_t figure) const = 0;
  virtual int32_t SelectedBuilding() const = 0;
  virtual int32_t SelectedScenery() const = 0;
  virtual const char* BuildingKey(int32_t d) const = 0;
  virtual int32_t BuildingCost(int32_t d) const = 0;
  virtual int32_t BuildingPower(int32_t d) const = 0;
  virtual const char* BuildingRequires(int32_t d) const = 0;
  virtual const char* BuildingHours(int32_t d) const = 0;
  // -1 when no definition has the key (never ends the game).
  virtual int32_t BuildingIdOfKey(const char* key) const = 0;
  virtual bool CanBuild(int32_t d) const = 0;
  virtual bool HasFinishedBuilding(const char* key) const = 0;
  virtual int32_t CommodityCount(int32_t d) const = 0;
  virtual float CommodityIntensity(int32_t d, int32_t slot, bool female) const = 0;
  virtual const char* SceneryKey(int32_t s) const = 0;
  virtual int32_t SceneryCost(int32_t s) const = 0;
  virtual const char* DescriptionKey() const = 0;
  virtual const char* ObjectivesTitleKey() const = 0;
  virtual const char* TitleKey() const = 0;
  virtual int32_t ObjectiveCount() const = 0;
  virtual const char* ObjectiveKey(int32_t index) const = 0;
  // 0 (not done) for an index the World does not keep.
  virtual int32_t ObjectiveStatus(int32_t index) const = 0;
  virtual int32_t Statistic(int32_t figure) const = 0;
  virtual bool IsSandbox() const = 0;
  virtual int32_t CurrentScenario() const = 0;
  virtual bool ScenarioCompleted(int32_t index) const = 0;
  virtual bool ScenarioAlwaysAvailable(int32_t index) const = 0;
  virtual int32_t ApartmentCapacity() const = 0;
  virtual int32_t TextWidth(const char16_t* text) const = 0;
  virtual double NextBoat(bool today_only, uint32_t* day) const = 0;
  virtual double BoatToday(int32_t index) const = 0;
  virtual bool ObjectExists(const char* name) const = 0;
  virtual const char* IslandKey(int32_t index) const = 0;
  virtual const char* ScriptTextKey() const = 0;
  virtual const char* MessageTextKey() const = 0;
  virtual double GameVersion() const = 0;
  virtual const char* BrowserHeadingKey() const = 0;
  virtual int32_t BrowserCount() const = 0;
  virtual int32_t StaffFilter() const = 0;
  virtual int32_t StaffCount() const = 0;
  virtual int32_t ActiveStaffOfType(int8_t type) const = 0;
  virtual int32_t FinishedBuildingsNamed(const char* key) const = 0;
  virtual int32_t StaffCapacity(int32_t d) const = 0;
  // Asks the current provider for the key's text. False without a provider
  // (output untouched); otherwise the text is filled (empty for an unknown key).
  virtual bool ProviderText(const char* key, Output& output) const = 0;
  virtual PrintFunction Printer() const = 0;
  // Whether the last `ProviderText` that answered found the provider did not
  // know the key (the variable widget counts such keys).
  virtual bool KeyUndefined() const { return false; }
};

// Fills `output` for `key` with `colour` as the starting colour. False only
// when the key went to the provider and there is none.
bool Evaluate(const char* key, const Env& env, uint32_t colour, Output& output);

// The 92 table keys followed by eight sample objective keys.
int HandledKeyCount();
const char* HandledKey(int index);

}  // namespace vux::gui_variable
