// The texts of the building dialogs. Every text goes into the caller's buffer
// bounded by kBuildingTextCapacity; pack texts are data, so they are
// formatted with exactly the integer arguments each key supplies.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/game_text.h"
#include "base/text_format.h"
#include "building_internal.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "objects/building.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace building_detail;
constexpr unsigned long kCap = kBuildingTextCapacity;

// Cuts the text at kCap - 1 units and always writes a terminator. Null text gives an empty string.
void Copy(char16_t* out, const char16_t* text) {
  std::size_t i = 0;
  for (; text != nullptr && text[i] != 0 && i + 1 < kCap; ++i) out[i] = text[i];
  out[i] = 0;
}

// Limits the value to the int range first, because the format takes a plain int.
void Int(char16_t* out, long long v) {
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  text16::Format(out, kCap, u"%d", static_cast<int>(v));
}
void Fixed2(char16_t* out, double v) { text16::Format(out, kCap, u"%.2f", v); }
void Dollars2(char16_t* out, double v) { text16::Format(out, kCap, u"$%.2f", v); }
void Float(char16_t* out, double v) { text16::Format(out, kCap, u"%f", v); }

// Pack texts take only the integers each key supplies.
void Pack(char16_t* out, const char* key, const int* args, int count) {
  game_text::FillIntegers(out, kCap, Text(key), args, count);
}

// Rounds to whole cents before splitting, so the two parts always agree: 2.999 becomes 300 cents
// and prints as $3.00. Rounding the absolute value treats losses like gains, and the sign is put
// before the dollar sign, as in -$0.50.
void Money(char16_t* out, double amount) {
  double cents = std::floor(std::fabs(amount) * 100.0 + 0.5);
  // Written as a negated comparison so that NaN is caught along with large amounts. Both end up at
  // the cap and print as $21474836.47.
  if (!(cents < 2147483647.0)) cents = 2147483647.0;
  const auto c = static_cast<long long>(cents);
  text16::Format(out, kCap, amount < 0 ? u"-$%d.%02d" : u"$%d.%02d", static_cast<int>(c / 100),
                 static_cast<int>(c % 100));
}

int WholeHour(float h) { return static_cast<int>(std::floor(h)); }
// Rounds down to a quarter of an hour: 14.7 has about 42 minutes, which gives 30.
int QuarterMinutes(float h) {
  const float minutes = (h - std::floor(h)) * 60.0f;
  return static_cast<int>(minutes / 15.0f) * 15;
}

// A negative hour means there is no time to show and selects the text named by none. Days count
// from 0 internally, hence the + 1. Both branches pass three integers, so either text can use the
// same positions.
void DayAndTime(char16_t* out, std::int32_t day, float hour, const char* none) {
  if (hour >= 0.0f) {
    const int args[3] = {WholeHour(hour), QuarterMinutes(hour), day + 1};
    Pack(out, "BI_LAST_FAULT_FORMAT", args, 3);
  } else {
    const int args[3] = {0, 0, day + 1};
    Pack(out, none, args, 3);
  }
}

// The number after a prefix: an optional sign and the leading digits.
long long Number(const char* rest) {
  bool negative = false;
  if (*rest == '+' || *rest == '-') negative = *rest++ == '-';
  long long v = 0;
  for (; ascii::IsDigit(*rest); ++rest)
    if (v < 1000000000LL) v = v * 10 + (*rest - '0');
  return negative ? -v : v;
}

bool Slot(long long n) { return n >= 0 && n < kCommoditySlots; }

// Searches the manager's list of other objects, so buildings are not counted. Without a manager
// the answer is 0.
int ObjectsOfType(int type) {
  const Manager* m = game::GetContext().object_manager;
  int n = 0;
  if (m == nullptr) return 0;
  for (const Base* o : m->active_others) n += o->type == type ? 1 : 0;
  return n;
}

// Both the beach and the sea of the area must be open. No map, no area or an index outside either
// list counts as closed.
bool BeachAndSeaOpen(const Building& b) {
  const map::Grid* g = game::GetContext().map_grid;
  if (g == nullptr || b.influence_area < 0) return false;
  const auto i = static_cast<std::size_t>(b.influence_area);
  return i < g->beach_areas.size() && i < g->sea_areas.size() && g->beach_areas[i].closed == 0 &&
         g->sea_areas[i].closed == 0;
}

void OpenHours(const Building& b, char16_t* out) {
  static constexpr const char* kHours[][2] = {{"MORNING", "BI_HOURS_MORNING"}, {"DAY", "BI_HOURS_DAY"},
                                              {"EVENING", "BI_HOURS_EVENING"}, {"ALLHOURS", "BI_HOURS_ALLDAY"},
                                              {"NIGHT", "BI_HOURS_NIGHT"}};
  // A building without opening hours falls through to the fixed text at the end, as an unknown
  // keyword does.
  const tables::OpeningHoursDef* h = HoursOf(b);
  for (const auto& entry : kHours)
    if (h != nullptr && ascii::EqualsNoCase(h->key, entry[0])) return Copy(out, Text(entry[1]));
  Copy(out, u"HOURS KEYWORD NOT RECOGNISED");
}

// A check of n == 0 asks whether the building should be open now; other numbers answer true
// without looking at it. A broken building, one closed for power or one without opening hours
// gives false.
bool OpenStatus(const Building& b, long long n) {
  if (n != 0) return true;
  if (b.repair_state == 3 || b.closed_for_power) return false;
  const tables::OpeningHoursDef* h = HoursOf(b);
  if (h == nullptr) return false;
  // The hours are cut to whole numbers like the current time, so an opening time of 9.5 counts
  // from 9.
  const auto whole = [](float hours) { return static_cast<float>(static_cast<int>(hours)); };
  return WithinOpeningHours(static_cast<float>(WholeHour(DayTime())), whole(h->open), whole(h->close),
                            CloseBound::kAtCloseOvernight);
}

// Negative consumption means the building produces power. Production is shown as a positive number
// and as 0 unless open_status is 0. Widening before the negation keeps the smallest int from
// overflowing.
void Power(const Building& b, char16_t* out) {
  const int p = b.power_consumption;
  Int(out, p >= 0 ? p : (b.open_status == 0 ? -static_cast<long long>(p) : 0));
}

// Works from the type's rated power, not the building's current consumption, and reduces
// production with wear. A rating of -200 in repair state 1 gives 200 * 0.75 = 150.
void OutputPower(const Building& b, char16_t* out) {
  static constexpr float kWear[4] = {1.0f, 0.75f, 0.5f, 0.25f};
  const int p = b.def->power;
  if (p >= 0) return Int(out, p);
  if (b.open_status != 0) return Int(out, 0);
  // A repair state outside the table counts as no wear, which also keeps the index in range.
  const float wear = b.repair_state >= 0 && b.repair_state <= 3 ? kWear[b.repair_state] : 1.0f;
  Int(out, static_cast<long long>(-static_cast<double>(p) * wear));
}

// Beer is named after the building's chosen beer, and behavior 23 uses its cocktail name instead
// of its brand. When the slot, commodity or beer cannot be found, the buffer is left untouched.
void CommodityName(const Building& b, long long n, char16_t* out) {
  if (!Slot(n)) return;
  const tables::CommodityDef* c = CommodityOfSlot(b, static_cast<int>(n));
  if (c == nullptr) return;
  if (ascii::EqualsNoCase(c->name, "beer")) {
    const tables::BeerDef* beer = BeerAt(b.beer);
    if (beer == nullptr) return;
    const tables::FixedText& key = b.def->behavior == 23 ? beer->cocktail : beer->brand;
    // The length is bounded because a name that fills its whole array would have no terminator.
    const std::string k(key.data(), strnlen(key.data(), key.size()));
    return Copy(out, Text(k.c_str()));
  }
  Copy(out, Text(("COMMODITY_NAME_" + c->key).c_str()));
}

// Expects one digit from 0 to 2 and then a suffix. Anything else writes nothing, but PrefixKey has
// already accepted the key, so it is not a fatal error.
void EventText(const Building& b, const char* rest, char16_t* out) {
  if (b.events == nullptr || rest[0] < '0' || rest[0] > '2') return;
  const int d = rest[0] - '0';
  const BuildingEventSlot& s = b.events->slots[d];
  const char* suffix = rest + 1;
  // This suffix is matched as a prefix, so characters after "_PRICE" are ignored; the other two
  // must match exactly.
  if (std::strncmp(suffix, "_PRICE", 6) == 0) return Float(out, s.price);
  if (std::strcmp(suffix, "_PROFIT") == 0) return Float(out, static_cast<double>(s.price) - s.cost);
  if (std::strcmp(suffix, "_START_TIME") == 0) {
    // Slots are shown from 1: slot 1 starting at 20.5 passes 2, 20 and 30.
    const int args[3] = {d + 1, WholeHour(s.start), QuarterMinutes(s.start)};
    Pack(out, "BI_EVENT_TIME", args, 3);
  }
}

// Null for a negative number or one past the end, so callers can pass on a parsed number
// unchecked.
const Thought* ThoughtAt(const Building& b, long long n) {
  return n >= 0 && static_cast<unsigned long long>(n) < b.thoughts.size() ? &b.thoughts[static_cast<std::size_t>(n)]
                                                                          : nullptr;
}

// On a mismatch rest keeps its old value, which lets PrefixKey try one prefix after another with
// the same variable.
bool Prefixed(const char* key, const char* prefix, const char*& rest) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(key, prefix, n) != 0) return false;
  rest = key + n;
  return true;
}

// Keys whose answer needs no more than the building: false when unknown.
bool SimpleKey(const Building& b, const char* key, char16_t* out) {
  const int beer_slot = building_api::BeerSlot(b);
  if (!std::strcmp(key, "BUILDING_NAME")) Copy(out, Text(("BUILDING_NAME_" + b.def->key).c_str()));
  else if (!std::strcmp(key, "BUILDING_OPEN")) {
    // Values other than 0 and 1 write nothing.
    if (b.open_status == 0 || b.open_status == 1) Copy(out, Text(b.open_status == 0 ? "OPEN" : "CLOSED"));
  } else if (!std::strcmp(key, "BUILDING_OPENHOURS")) OpenHours(b, out);
  else if (!std::strcmp(key, "BUILDING_MAXGUESTS")) Int(out, b.def->guest_capacity);
  else if (!std::strcmp(key, "BUILDING_CURRENTGUESTS")) Int(out, b.guests);
  else if (!std::strcmp(key, "BUILDING_SATISFACTION")) Fixed2(out, b.satisfaction);
  else if (!std::strcmp(key, "BUILDING_INCOMETODAY$")) Money(out, b.income_today);
  else if (!std::strcmp(key, "BUILDING_COSTTODAY$")) Money(out, b.cost_today);
  else if (!std::strcmp(key, "BUILDING_PROFITTODAY$")) Money(out, b.profit_today);
  else if (!std::strcmp(key, "BUILDING_AVERAGEPROFIT$")) Money(out, b.average_profit);
  else if (!std::strcmp(key, "BUILDING_POWER")) Power(b, out);
  else if (!std::strcmp(key, "BUILDING_OUTPUT_POWER")) OutputPower(b, out);
  else if (!std::strcmp(key, "BUILDING_POWER_TITLE")) Copy(out, Text(b.power_consumption < 0 ? "BI_POWER_OUTPUT" : "BI_POWER"));
  else if (!std::strcmp(key, "BUILDING_AGE")) {
    // Ages 0 and 1 have texts of their own; from 2 on the number is filled into a shared text.
    if (b.age == 0) Copy(out, Text("BI_BUILD_AGE_NEW"));
    else if (b.age == 1) Copy(out, Text("BI_BUILD_AGE_1"));
    else Pack(out, "BI_BUILD_AGE_N", &b.age, 1);
  } else if (!std::strcmp(key, "BUILDING_LAST_FAULT")) DayAndTime(out, b.last_fault_day, b.last_fault_day_time, "BI_LAST_FAULT_NONE");
  else if (!std::strcmp(key, "BUILDING_LASTINSPECT")) DayAndTime(out, b.last_repair_day, b.last_repair_day_time, "BI_LAST_INSPECT_NONE");
  else if (!std::strcmp(key, "BUILDING_NUMFAULTS")) Int(out, b.faults);
  else if (!std::strcmp(key, "BUILDING_REPAIRSTATE")) {
    static constexpr const char* kStates[4] = {"GOOD", "POOR", "DANGEROUS", "BROKEN"};
    if (b.repair_state >= 0 && b.repair_state <= 3) Copy(out, Text(kStates[b.repair_state]));
  } else if (!std::strcmp(key, "BUILDING_REPAIRINTERVAL")) Int(out, b.user_repair_interval);
  else if (!std::strcmp(key, "BUILDING_NUMVISITS")) Int(out, b.visits_today);
  else if (!std::strcmp(key, "BUILDING_SINCECLEANED")) Int(out, b.visits_since_cleaned);
  else if (!std::strcmp(key, "BI_CALL_CLEANER_STATE")) Int(out, b.urgent_cleaning == 0 && ObjectsOfType(kCleaner) > 0);
  else if (!std::strcmp(key, "BI_CALL_MECHANIC_STATE")) Int(out, b.urgent_repairing == 0 && ObjectsOfType(kMechanic) > 0);
  else if (!std::strcmp(key, "BUILDING_BEERCOST")) {
    if (beer_slot >= 0) Dollars2(out, b.commodity_cost[beer_slot]);
  } else if (!std::strcmp(key, "BUILDING_BEERPROFIT$")) {
    // Widened to double before the subtraction, so the difference is not rounded to float.
    if (beer_slot >= 0) Dollars2(out, static_cast<double>(b.commodity_price[beer_slot]) - b.commodity_cost[beer_slot]);
  } else if (!std::strcmp(key, "BUILDING_BEERPRICE")) {
    if (beer_slot >= 0) Fixed2(out, b.commodity_price[beer_slot]);
  } else if (!std::strcmp(key, "BEER_STRENGTH")) Fixed2(out, b.beer_strength);
  else if (!std::strcmp(key, "BI_BUILDING_OPEN")) Int(out, b.open_status != 0);
  else if (!std::strcmp(key, "BUILDING_CONFIRM_DEMOLISH")) Pack(out, "BI_CONFIRM_DEMOLISH", &b.def->refund, 1);
  else if (!std::strcmp(key, "STAFF_BEACH_OPEN")) Int(out, BeachAndSeaOpen(b));
  else return false;
  return true;
}

// Guest counts: "FP_GUEST_FORMAT" with (a + b, a, b) of a World counter pair.
void GuestCounts(GuestCounter counter, char16_t* out) {
  std::int32_t pair[2] = {};
  if (Services().guest_counts == nullptr || !Services().guest_counts(counter, pair)) return;
  // Added in 64 bits and then limited to the int range, because two large counters could overflow
  // an int.
  const long long sum = static_cast<long long>(pair[0]) + pair[1];
  const int args[3] = {static_cast<int>(sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : sum)), pair[0], pair[1]};
  Pack(out, "FP_GUEST_FORMAT", args, 3);
}

void RepairStatus(const Building& b, char16_t* out) {
  if (Services().repair_job_status == nullptr) return;
  // Job states 2 and 3 are worded differently when a repair has already been called for, whether
  // normally or urgently.
  const bool asked = b.called_repairing != 0 || b.urgent_repairing != 0;
  switch (Services().repair_job_status(static_cast<std::int32_t>(b.id))) {
    case 0: return Copy(out, Text("BI_REPAIR_NO_MECHANICS"));
    case 1: return Copy(out, Text("BI_REPAIR_CANT_REACH"));
    case 2: return Copy(out, Text(asked ? "BI_REPAIR_WAITING" : "BI_REPAIR_NOT_NEEDED"));
    case 3: return Copy(out, Text(asked ? "BI_REPAIR_REQUESTED" : "BI_REPAIR_REQUIRED"));
    case 4: return Copy(out, Text("BI_INSPECT_REQUIRED"));
    case 5: return Copy(out, Text("BI_REPAIR_MECHANIC_COMING"));
    case 6: return Copy(out, Text("BI_REPAIR_REPAIRING"));
    default: return;
  }
}

void CleaningStatus(const Building& b, char16_t* out) {
  static constexpr const char* kStatus[5] = {"BI_CLEAN_NO_CLEANERS", "BI_CLEAN_NOT_NEEDED", "BI_CLEAN_REQUIRED",
                                             "BI_CLEAN_ONROUTE", "BI_CLEAN_CLEANING"};
  if (Services().cleaning_job_status == nullptr) return;
  const std::int32_t status = Services().cleaning_job_status(static_cast<std::int32_t>(b.id));
  // The service's codes start at 1, so code 1 picks the first text; codes outside 1 to 5 write
  // nothing.
  if (status >= 1 && status <= 5) Copy(out, Text(kStatus[status - 1]));
}

// A job's progress as "%d%%" of whole percent or as "%f".
void Progress(const Building& b, bool demolish, bool percent, char16_t* out) {
  if (Services().job_progress == nullptr) return;
  const float p = Services().job_progress(static_cast<std::int32_t>(b.id), demolish);
  if (!percent) return Float(out, p);
  const double hundred = static_cast<double>(p) * 100.0;
  // The self-comparison is false for NaN, and the limits keep the conversion to an integer
  // defined; values that fail print as 0%. Otherwise the fraction is cut, so 0.456 prints as 45%.
  const long long whole = hundred == hundred && hundred < 1e9 && hundred > -1e9 ? static_cast<long long>(hundred) : 0;
  text16::Format(out, kCap, u"%d%%", static_cast<int>(whole));
}

// Keys answered by the World's counters and its job services; each writes
// nothing while its service is missing.
bool LinkedKey(const Building& b, const char* key, char16_t* out) {
  static constexpr struct {
    const char* key;
    GuestCounter counter;
  } kGuestKeys[] = {{"BUILDING_GUESTARRTOTAL", kGuestArrivalsTotal},   {"BUILDING_GUESTARRTODAY", kGuestArrivalsToday},
                    {"BUILDING_GUESTDEPTOTAL", kGuestDeparturesTotal}, {"BUILDING_GUESTDEPTODAY", kGuestDeparturesToday},
                    {"BUILDING_GUESTUNTOTAL", kGuestUnhappyTotal},     {"BUILDING_GUESTUNTODAY", kGuestUnhappyToday}};
  for (const auto& g : kGuestKeys)
    if (!std::strcmp(key, g.key)) return GuestCounts(g.counter, out), true;
  if (!std::strcmp(key, "BUILDING_REPAIRSTATUS")) RepairStatus(b, out);
  else if (!std::strcmp(key, "BUILDING_CLEANINGSTATUS")) CleaningStatus(b, out);
  else if (!std::strcmp(key, "CONSTRUCT_AMOUNT%")) Progress(b, false, true, out);
  else if (!std::strcmp(key, "CONSTRUCT_AMOUNT")) Progress(b, false, false, out);
  else if (!std::strcmp(key, "DEMOLISH_AMOUNT%")) Progress(b, true, true, out);
  else if (!std::strcmp(key, "DEMOLISH_AMOUNT")) Progress(b, true, false, out);
  else return false;
  return true;
}

// Comes last in GetVariableText, after the exact keys. A matching prefix counts as answered even
// if its number is out of range.
bool PrefixKey(const Building& b, const char* key, char16_t* out) {
  const char* rest = nullptr;
  if (Prefixed(key, "BUILDING_THOUGHTS_", rest)) {
    const Thought* t = ThoughtAt(b, Number(rest));
    // A missing thought empties the buffer, unlike most other keys here, which leave it unchanged.
    Copy(out, t != nullptr ? t->text.c_str() : u"");
  } else if (Prefixed(key, "THOUGHTS_NAME_", rest)) {
    const Thought* t = ThoughtAt(b, Number(rest));
    // The name is looked up from the object stored in the thought; without the service or a name
    // nothing is written.
    const char16_t* name = t != nullptr && Services().guest_name ? Services().guest_name(t->object) : nullptr;
    if (name != nullptr) Copy(out, name);
  } else if (Prefixed(key, "COMMOD_PRICE_", rest)) {
    const long long n = Number(rest);
    if (Slot(n)) Fixed2(out, b.commodity_price[n]);
  } else if (Prefixed(key, "COMMOD_NAME_", rest)) {
    CommodityName(b, Number(rest), out);
  } else if (Prefixed(key, "COMMOD_PROFIT_", rest)) {
    const long long n = Number(rest);
    if (Slot(n)) Fixed2(out, static_cast<double>(b.commodity_price[n]) - b.commodity_cost[n]);
  } else if (Prefixed(key, "COMMOD_PROFIT$_", rest)) {
    const long long n = Number(rest);
    if (!Slot(n)) return true;
    const double profit = static_cast<double>(b.commodity_price[n]) - b.commodity_cost[n];
    // Tiny differences are shown as exactly zero, so a rounding remainder of -0.0005 does not
    // print with a minus sign.
    Dollars2(out, std::fabs(profit) <= 0.001 ? 0.0 : profit);
  } else if (Prefixed(key, "BI_BUILDING_OPEN_STATUS_", rest)) {
    Int(out, OpenStatus(b, Number(rest)));
  } else if (Prefixed(key, "EVENT", rest)) {
    EventText(b, rest, out);
  } else if (Prefixed(key, "STAFF_BEACH_OPEN_STATUS_", rest)) {
    Int(out, b.male_staff + b.female_staff != 0);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Tries exact keys, then the World's services, then prefixes, and stops at the first that knows
// the key. The buffer must hold kBuildingTextCapacity units and should be set beforehand, because
// a known key can leave it unwritten. The key must not be null, as it goes straight into string
// comparisons.
void Building::GetVariableText(const char* key, char16_t* out) {
  if (SimpleKey(*this, key, out) || LinkedKey(*this, key, out) || PrefixKey(*this, key, out)) return;
  game::FatalError("A script read unrecognized building variable \"%s\"", key);
}

}  // namespace vux::object
