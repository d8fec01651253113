// Text variables: the key table and its formatters.
#include "gui/gui_variable.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/ascii.h"
#include "gui/gui_variable_image.h"
#include "text_print.h"

namespace vux::gui_variable {
namespace {

using detail::Arg;
using gui_variable_image::FloatToIntWrap;

// Takes the place of the caller's colour for a negative amount or for something that cannot be
// paid for or built.
constexpr uint32_t kRed = 0xFF0000;
constexpr int kKeyCapacity = 128;
// The World keeps the statuses of the first four objectives; later ones are
// never done.
constexpr int32_t kKeptObjectives = 4;

// Sums and differences of counters the World saved wrap instead of overflowing.
int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// Products wrap too, since signed overflow would be undefined: 65536 times 65536 gives 0.
// StaffAmounts uses this for places per building times buildings.
int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Formats with the environment's printer, limited to the capacity of the output text. It writes
// from the start of that text and so cannot append, which is why FerrySchedule builds its list
// from separate pieces.
void Print(const Env& env, Output& out, const char16_t* format, std::initializer_list<Arg> args) {
  detail::PrintChecked(env.Printer(), out.text, kTextCapacity, format, args);
}
// Null is replaced on both sides, so the callers can print or measure the result directly. Do not
// hold the pointer across another call on the environment; StaffAmounts copies a text for that
// reason.
const char16_t* TextOf(const Env& env, const char* key) {
  const char16_t* text = env.Text(key ? key : "");
  return text ? text : u"";
}
// Here the looked-up text is itself the format, so its placeholders must agree with the arguments
// in number, type and order. Changing an argument list means changing the texts under that key as
// well.
void PrintKey(const Env& env, Output& out, const char* key, std::initializer_list<Arg> args) {
  Print(env, out, TextOf(env, key), args);
}
// Here the looked-up text is an argument, so a percent sign in it is shown as written. That suits
// running text such as descriptions and messages.
void ShowKey(const Env& env, Output& out, const char* key) {
  Print(env, out, u"%s", {TextOf(env, key)});
}
// Copies the text without the printer, so nothing in it is treated as a placeholder.
void CopyKey(const Env& env, Output& out, const char* key) {
  detail::CopyText(out.text, kTextCapacity, TextOf(env, key));
}
// Empties the text alone; colour and indent stay, so BuildTree can clear the text and still set
// red.
void Clear(Output& out) { out.text[0] = 0; }
void PrintInt(const Env& env, Output& out, int32_t value) { Print(env, out, u"%d", {value}); }
// The format has no decimals and puts the sign after the dollar: 1249.6 becomes $1250 and -300
// becomes $-300.
void PrintDollars(const Env& env, Output& out, double value) {
  Print(env, out, u"$%.f", {value});
}

// A text key made from one of our formats and an 8-bit value, cut at 127.
struct MadeKey {
  char text[kKeyCapacity];
};
// The buffer is returned by value. At a call such as MakeKey(...).text it lives until the end of
// the full expression, which covers the lookup, but the pointer must not be stored for later. A
// null value is put in as an empty string.
MadeKey MakeKey(const char* format, const char* value) {
  MadeKey key;
  std::snprintf(key.text, sizeof key.text, format, value ? value : "");
  return key;
}
// The argument type picks the overload, so a format with %d belongs here and one with %s to the
// overload above.
MadeKey MakeKey(const char* format, int32_t value) {
  MadeKey key;
  std::snprintf(key.text, sizeof key.text, format, value);
  return key;
}

// The minutes take two digits, so a full hour reads 9:00 and not 9:0.
void PrintClock(const Env& env, Output& out, float hours) {
  Print(env, out, u"%d:%02d", {env.WholeHour(hours), env.QuarterMinutes(hours)});
}

// ---- cash, clock, distances and version

void PlayerMoneyPlain(const Env& env, Output& out) {
  const float cash = env.PlayerCash();
  Print(env, out, u"%.f", {static_cast<double>(cash)});
  if (cash < 0) out.colour = kRed;
}
void PlayerMoneyDollars(const Env& env, Output& out) {
  const float cash = env.PlayerCash();
  PrintDollars(env, out, cash);
  if (cash < 0) out.colour = kRed;
}
void PlayerMoneyTitle(const Env& env, Output& out) {
  PrintKey(env, out, "CASH_TITLE", {static_cast<double>(env.PlayerCash())});
}
void MaxDistance(const Env& env, Output& out) {
  Print(env, out, u"%.0f", {static_cast<double>(env.SoundFarDistance())});
}
void MinDistance(const Env& env, Output& out) {
  Print(env, out, u"%.0f", {static_cast<double>(env.SoundNearDistance())});
}
void NumGuests(const Env& env, Output& out) { PrintInt(env, out, env.GuestCount()); }
void NumGuestsTitle(const Env& env, Output& out) {
  PrintKey(env, out, "GUESTS_TITLE", {env.GuestCount()});
}
void Time(const Env& env, Output& out) { PrintClock(env, out, env.DayTime()); }
// Days are counted from 0 in the world and shown from 1, so day 0 appears as 1. GameDayTitle does
// the same inside a longer text.
void GameDay(const Env& env, Output& out) { PrintInt(env, out, Add(env.DayNumber(), 1)); }
void GameDayTitle(const Env& env, Output& out) {
  PrintKey(env, out, "DAY_TITLE", {Add(env.DayNumber(), 1)});
}
void MainVersion(const Env& env, Output& out) {
  PrintKey(env, out, "MAINMENU_VERSION", {env.GameVersion()});
}

// ---- ferry and bus

void NextFerryTool(const Env& env, Output& out) {
  uint32_t day = 0;
  const double t = env.NextBoat(true, &day);
  if (t > 0)
    PrintClock(env, out, static_cast<float>(t));
  else
    Print(env, out, u"-", {});
}
// Asks twice. A time from the first query is shown as a bare clock time; one from the second is
// shown with its day, again counted from 1. Only times above 0 are accepted, and if neither query
// gives one the text is emptied, where NextFerryTool shows a dash.
void NextFerry(const Env& env, Output& out) {
  uint32_t day = 0;
  double t = env.NextBoat(true, &day);
  if (t > 0) {
    PrintClock(env, out, static_cast<float>(t));
    return;
  }
  t = env.NextBoat(false, &day);
  if (t > 0) {
    const auto hours = static_cast<float>(t);
    PrintKey(env, out, "FP_ARRIVE_FORMAT",
             {env.WholeHour(hours), env.QuarterMinutes(hours), Add(static_cast<int32_t>(day), 1)});
  } else {
    Clear(out);
  }
}
// Joins the times into one list: 9.0 and 13.3 give "9:00, 13:15". The index rises until the
// environment answers -1 or less, or until the text is full. Unlike NextFerry, this accepts a time
// of 0.
void FerrySchedule(const Env& env, Output& out) {
  int used = 0;
  // Terminated first, so a day without boats leaves an empty text.
  out.text[0] = 0;
  char16_t piece[kTextCapacity];
  for (int32_t i = 0; used < kTextCapacity - 1; ++i) {
    const double t = env.BoatToday(i);
    // Written as a negated comparison so that a NaN ends the loop as well.
    if (!(t > -1)) break;
    if (i > 0) {
      // used is the length so far and points at the terminator, which the copy overwrites. The
      // room passed on shrinks with it, and the scan after each copy finds the new end, also when
      // the piece was cut short. For the example above, used goes from 4 to 6 to 11.
      detail::CopyText(out.text + used, kTextCapacity - used, u", ");
      while (out.text[used]) ++used;
    }
    const auto hours = static_cast<float>(t);
    detail::PrintChecked(env.Printer(), piece, kTextCapacity, u"%d:%02d",
                         {env.WholeHour(hours), env.QuarterMinutes(hours)});
    detail::CopyText(out.text + used, kTextCapacity - used, piece);
    while (out.text[used]) ++used;
  }
}
// One test for a WHARF object decides the wording of the title, the next-arrival label and the
// schedule label, so the three agree.
const char* FerryOrBus(const Env& env, const char* ferry, const char* bus) {
  return env.ObjectExists("WHARF") ? ferry : bus;
}
void FpTitle(const Env& env, Output& out) {
  PrintKey(env, out, FerryOrBus(env, "FP_SUMMARY_FERRY", "FP_SUMMARY_BUS"), {});
}
void FpNext(const Env& env, Output& out) {
  PrintKey(env, out, FerryOrBus(env, "FP_NEXT_FERRY", "FP_NEXT_BUS"), {});
}
void FpSchedule(const Env& env, Output& out) {
  PrintKey(env, out, FerryOrBus(env, "FP_SCHEDULE_FERRY", "FP_SCHEDULE_BUS"), {});
}

// ---- scenario, island, browser and message texts

template <int kIndex>
void Island(const Env& env, Output& out) {
  const char* key = env.IslandKey(kIndex);
  if (key)
    PrintKey(env, out, key, {});
  else
    Clear(out);
}
void ScriptText(const Env& env, Output& out) { ShowKey(env, out, env.ScriptTextKey()); }
void MessageText(const Env& env, Output& out) { ShowKey(env, out, env.MessageTextKey()); }
void BrowserHeading(const Env& env, Output& out) {
  const char* key = env.BrowserHeadingKey();
  if (key)
    ShowKey(env, out, key);
  else
    Clear(out);
}
void BrowserGuests(const Env& env, Output& out) {
  PrintKey(env, out, "OB_NUM_GUESTS", {env.BrowserCount()});
}
void BrowserBuildings(const Env& env, Output& out) {
  PrintKey(env, out, "OB_NUM_BUILDINGS", {env.BrowserCount()});
}
void ScenarioDescription(const Env& env, Output& out) {
  // The indent is the width of a separate label and not of the description. It is measured before
  // PrintKey makes its own lookup, because the label's pointer does not outlast the next call.
  // ScenarioObjectives follows the same pattern with its own label.
  out.indent = env.TextWidth(TextOf(env, "OBJ_SCENARIO_DESCRIPTION"));
  PrintKey(env, out, env.DescriptionKey(), {});
}
void ScenarioObjectives(const Env& env, Output& out) {
  out.indent = env.TextWidth(TextOf(env, "OBJ_SCENARIO_OBJECTIVES"));
  PrintKey(env, out, env.ObjectivesTitleKey(), {});
}
// Outside the sandbox the title key comes from the world's scenario texts, while
// CurrentScenarioTitle builds it from the scenario number.
void ScenarioTitle(const Env& env, Output& out) {
  if (env.IsSandbox())
    PrintKey(env, out, MakeKey("MAINSS_SANDBOX%d_TITLE", Add(env.CurrentScenario(), 1)).text, {});
  else
    PrintKey(env, out, env.TitleKey(), {});
}
// Scenario numbers start at 0 and the text keys at 1: number 2 in the sandbox with the title
// formats gives MAINSS_SANDBOX3_TITLE. Each format passed in must hold one %d.
void CurrentScenarioText(const Env& env, Output& out, const char* sandbox, const char* scenario) {
  const char* format = env.IsSandbox() ? sandbox : scenario;
  PrintKey(env, out, MakeKey(format, Add(env.CurrentScenario(), 1)).text, {});
}
void CurrentScenarioTitle(const Env& env, Output& out) {
  CurrentScenarioText(env, out, "MAINSS_SANDBOX%d_TITLE", "MAINSS_SCENARIO%d_TITLE");
}
void CurrentScenarioDesc(const Env& env, Output& out) {
  CurrentScenarioText(env, out, "MAINSS_SANDBOX%d_DESC", "MAINSS_SCENARIO%d_DESC");
}
void CurrentScenarioStatus(const Env& env, Output& out) {
  if (env.IsSandbox()) {
    Clear(out);
    return;
  }
  // The queries take the number as it is, counted from 0; only the text keys add 1. A completed
  // scenario is reported as complete even when it is also always available.
  const int32_t n = env.CurrentScenario();
  const char* key = env.ScenarioCompleted(n)         ? "MAINSS_SCENARIO_COMPLETE"
                    : env.ScenarioAlwaysAvailable(n) ? "MAINSS_SCENARIO_ALWAYS"
                                                     : "MAINSS_SCENARIO_NOTCOMPLETED";
  PrintKey(env, out, key, {});
}

// ---- power, weather, litter and object counts

void PowerOutput(const Env& env, Output& out) { PrintInt(env, out, FloatToIntWrap(env.PowerOutput())); }
void PowerDemand(const Env& env, Output& out) { PrintInt(env, out, FloatToIntWrap(env.PowerDemand())); }
void PowerUse(const Env& env, Output& out) { PrintInt(env, out, FloatToIntWrap(env.PowerUse())); }
// The colour is one packed number, and the shift picks the byte to show. For 0x336699 a shift of
// 16 gives 51, 8 gives 102 and 0 gives 153.
template <int kShift>
void WeatherChannel(const Env& env, Output& out) {
  PrintInt(env, out, static_cast<int32_t>((env.WeatherColour() >> kShift) & 0xFFu));
}
void LitterCount(const Env& env, Output& out) {
  PrintKey(env, out, "IS_LITTER_ITEMS", {env.LitterCount()});
}
void LitterCountPlain(const Env& env, Output& out) { PrintInt(env, out, env.LitterCount()); }
void BuildingCount(const Env& env, Output& out) { PrintInt(env, out, env.CountObjectsOfType(2)); }
void StaffCount(const Env& env, Output& out) {
  int32_t sum = 0;
  // Types 7 to 12 are the six staff types that kStaffRows lists. A new staff type outside this
  // range would be missing from the sum.
  for (int8_t type = 7; type <= 12; ++type) sum = Add(sum, env.CountObjectsOfType(type));
  PrintInt(env, out, sum);
}
void MechanicCount(const Env& env, Output& out) { PrintInt(env, out, env.CountObjectsOfType(8)); }
void GuestBreakdown(const Env& env, Output& out) {
  PrintKey(env, out, "IS_GUEST_COUNT",
           {env.GuestCount(), env.CountGuestsOfGender(false), env.CountGuestsOfGender(true)});
}
void SceneryCount(const Env& env, Output& out) {
  PrintKey(env, out, "IS_SCENERY_OBJECTS", {env.CountSceneryWithoutLitter()});
}
void Apartments(const Env& env, Output& out) { PrintInt(env, out, env.ApartmentCapacity()); }

// ---- guest arrivals and departures

template <int kFigure>
void Flow(const Env& env, Output& out) {
  // Prints the total first and then its two parts: 12 and 8 give 20, 12, 8. The text under
  // FP_GUEST_FORMAT has to take them in that order.
  const int32_t m = env.GuestFlow(kFigure, 0);
  const int32_t f = env.GuestFlow(kFigure, 1);
  PrintKey(env, out, "FP_GUEST_FORMAT", {Add(m, f), m, f});
}
// Shows the unhappy departures, their two parts and their share of the departures in percent. The
// two template arguments must cover the same period: 5 goes with 3 for today and 4 with 1 for the
// totals.
template <int kUnhappy, int kDepartures>
void Unhappy(const Env& env, Output& out) {
  const int32_t u0 = env.GuestFlow(kUnhappy, 0);
  const int32_t u1 = env.GuestFlow(kUnhappy, 1);
  const int32_t u = Add(u0, u1);
  const int32_t d = Add(env.GuestFlow(kDepartures, 0), env.GuestFlow(kDepartures, 1));
  // Without departures the share is 0, which avoids a division by zero. With 10 unhappy out of 40,
  // 10 is divided by about 0.4, giving 25. The float constant is slightly below 0.01, so the
  // quotient lands just above 25 and not just below it.
  const int32_t p =
      d == 0 ? 0 : FloatToIntWrap(u / (d * static_cast<double>(0.01f)));
  PrintKey(env, out, "FP_UNHAPPY_FORMAT", {u, u0, u1, p});
}
// Figure 4 is the running total, so this matches the first number of UN_DEPART_TOTAL and not that
// of today.
void UnhappyLeavers(const Env& env, Output& out) {
  PrintInt(env, out, Add(env.GuestFlow(4, 0), env.GuestFlow(4, 1)));
}

// ---- money

template <int kFigure, bool kRedWhenNegative>
void MoneyFigure(const Env& env, Output& out) {
  // The second template argument decides whether a negative value turns red. In kTable it is set
  // for the incomes other than demolition and fines and for the average profit, and left off for
  // the costs.
  const float value = env.Money(kFigure);
  PrintDollars(env, out, value);
  if (kRedWhenNegative && value < 0) out.colour = kRed;
}
// Derived from today's income and costs each time: 1200 and 1500 give $-300 in red.
void Profit(const Env& env, Output& out) {
  const float income = env.Money(0);
  const float costs = env.Money(6);
  PrintDollars(env, out, static_cast<double>(income) - static_cast<double>(costs));
  if (income - costs < 0) out.colour = kRed;
}
void FineIncome(const Env& env, Output& out) {
  Print(env, out, u"$%d", {FloatToIntWrap(env.Money(14))});
}

// ---- world statistics

template <int kFigure>
void StatisticFigure(const Env& env, Output& out) { PrintInt(env, out, env.Statistic(kFigure)); }
void UniqueBuildings(const Env& env, Output& out) {
  PrintKey(env, out, "PM_5_UNIQUE_FORMAT", {env.Statistic(1)});
}
void BuildTreeCompleted(const Env& env, Output& out) {
  // Shows how many are no longer left, out of the number at the start: 30 unbuilt at startup with
  // 12 left gives 18 and 30.
  const int32_t unbuilt = env.Statistic(9);
  const int32_t left = env.Statistic(3);
  PrintKey(env, out, "PM_BUILD_TREE_FORMAT", {Sub(unbuilt, left), unbuilt});
}
void ObjectivesDone(const Env& env, Output& out) {
  const int32_t count = env.ObjectiveCount();
  int32_t done = 0;
  // Only status 1 counts, so statuses 1, 0, 1, 2 give 2. The second bound stops at the four kept
  // statuses even if the scenario lists more objectives.
  for (int32_t i = 0; i < count && i < kKeptObjectives; ++i)
    if (env.ObjectiveStatus(i) == 1) ++done;
  PrintInt(env, out, done);
}

// ---- build and scenery panels

void BuildDesc(const Env& env, Output& out) {
  ShowKey(env, out, MakeKey("BUILD_DESC_%s", env.BuildingKey(env.SelectedBuilding())).text);
}
void BuildName(const Env& env, Output& out) {
  CopyKey(env, out, MakeKey("BUILDING_NAME_%s", env.BuildingKey(env.SelectedBuilding())).text);
}
// Names the building that the selected one requires. The text is red when the selection cannot be
// built or when no finished building of the required kind stands.
void BuildTree(const Env& env, Output& out) {
  const int32_t b = env.SelectedBuilding();
  const int32_t required = env.BuildingIdOfKey(env.BuildingRequires(b));
  if (required < 0) {
    // No prerequisite ("none") or one the catalog lacks: nothing to name.
    Clear(out);
    if (!env.CanBuild(b)) out.colour = kRed;
    return;
  }
  // Uses the spelling of the table and not that of the prerequisite, since the two are matched
  // without regard to case.
  const char* key_text = env.BuildingKey(required);
  const std::string key = key_text ? key_text : "";  // outlives the calls below
  ShowKey(env, out, MakeKey("BUILD_SNAME_%s", key.c_str()).text);
  if (!env.CanBuild(b) || !env.HasFinishedBuilding(key.c_str())) out.colour = kRed;
}
void BuildHours(const Env& env, Output& out) {
  static constexpr struct {
    const char* name;
    const char* key;
  } kHours[] = {{"ALLHOURS", "BI_HOURS_ALLDAY"},
                {"MORNING", "BI_HOURS_MORNING"},
                {"DAY", "BI_HOURS_DAY"},
                {"EVENING", "BI_HOURS_EVENING"},
                {"NIGHT", "BI_HOURS_NIGHT"}};
  const char* hours = env.BuildingHours(env.SelectedBuilding());
  for (const auto& row : kHours) {
    if (ascii::EqualsNoCase(hours ? hours : "", row.name)) {
      CopyKey(env, out, row.key);
      return;
    }
  }
  // No row matched, so the variable is marked blank; Evaluate then empties the text.
  out.blank = true;
}
void BuildCost(const Env& env, Output& out) {
  const int32_t cost = env.BuildingCost(env.SelectedBuilding());
  PrintInt(env, out, cost);
  // Compared as double, which holds every int32_t exactly, whereas a float would round large
  // costs. Cash equal to the cost is enough and keeps the normal colour.
  if (static_cast<double>(env.PlayerCash()) < cost) out.colour = kRed;
}
void BuildPower(const Env& env, Output& out) {
  // Shows the size without the sign, so -40 prints as 40. The 64-bit type is there because the
  // lowest int32_t has no positive counterpart in 32 bits.
  const int64_t power = env.BuildingPower(env.SelectedBuilding());
  PrintInt(env, out, static_cast<int32_t>(power < 0 ? -power : power));
}
// The mean intensity of the definition's commodity slots; 0 without slots.
float MeanIntensity(const Env& env, int32_t d, bool female) {
  const int32_t n = env.CommodityCount(d);
  if (n <= 0) return 0.0f;
  float sum = 0.0f;
  for (int32_t slot = 0; slot < n; ++slot) sum += env.CommodityIntensity(d, slot, female);
  return sum / static_cast<float>(n);
}
// Depends on the mean and not on single slots: 0.5 and -0.5 cancel out and leave the text empty,
// while 0.5 and 0.0 show it.
template <bool kFemale>
void BuildMenuAppeal(const Env& env, Output& out) {
  if (MeanIntensity(env, env.SelectedBuilding(), kFemale) > 0)
    ShowKey(env, out, "BUILDMENU_APPEAL");
  else
    Clear(out);
}
void SceneryDesc(const Env& env, Output& out) {
  ShowKey(env, out, MakeKey("SP_DESC_%s", env.SceneryKey(env.SelectedScenery())).text);
}
void SceneryCost(const Env& env, Output& out) {
  const int32_t cost = env.SceneryCost(env.SelectedScenery());
  PrintInt(env, out, cost);
  if (static_cast<double>(env.PlayerCash()) < cost) out.colour = kRed;
}

// ---- staff amounts

struct StaffRow {
  int8_t type;
  const char* home;
  const char* singular;
  const char* plural;
};
// The position in this table is the staff filter number, 0 to 5, so rows must not be reordered on
// their own. The type selects the staff to count, and home is the key of the building that
// provides their places.
constexpr StaffRow kStaffRows[] = {
    {11, "CLEANERSHACK", "STAFFB_TITLE_CLEANER", "STAFFB_FILTER_CLEANERS"},
    {10, "BUILDERYARD", "STAFFB_TITLE_BUILDER", "STAFFB_FILTER_BUILDERS"},
    {8, "HANDYMAN", "STAFFB_TITLE_MECHANIC", "STAFFB_FILTER_MECHANICS"},
    {9, "REP", "STAFFB_TITLE_REP", "STAFFB_FILTER_REP"},
    {7, "BAYWATCH", "STAFFB_TITLE_LIFEGUARD", "STAFFB_FILTER_LIFEGUARD"},
    {12, "SECURITY_POST", "STAFFB_TITLE_SECURITY", "STAFFB_FILTER_SECURITY"},
};
void StaffAmounts(const Env& env, Output& out) {
  const int32_t filter = env.StaffFilter();
  // Filter 6 stands for all staff and has no row, so it is handled before the range test, which
  // marks any other number outside 0 to 5 blank.
  if (filter == 6) {
    PrintKey(env, out, "STAFFB_STAFF_ALL", {env.StaffCount()});
    return;
  }
  if (filter < 0 || filter > 5) {
    out.blank = true;
    return;
  }
  const StaffRow& row = kStaffRows[filter];
  const int32_t active = env.ActiveStaffOfType(row.type);
  const int32_t home = env.BuildingIdOfKey(row.home);
  // Places per building times finished buildings: 3 places in each of 2 buildings make 6. A home
  // key missing from the tables gives 0.
  const int32_t capacity =
      home < 0 ? 0 : Mul(env.StaffCapacity(home), env.FinishedBuildingsNamed(row.home));
  // A text lasts only until the next call on the environment: keep a copy.
  const std::u16string title = TextOf(env, active == 1 ? row.singular : row.plural);
  PrintKey(env, out, "STAFFB_HIRED_MAXIMUM", {active, title.c_str(), capacity});
}

// ---- the table

using Formatter = void (*)(const Env&, Output&);
// Ties a key to a plain function pointer. Template formatters are instantiated once for each
// figure, so all rows share one signature and the table can be constexpr.
struct Row {
  const char* key;
  Formatter format;
};
// Evaluate searches from the top and stops at the first equal key, so a second row with the same
// key would not be reached. The numbers in angle brackets are positions in tables behind the
// environment: Flow<2>, for instance, reads today's arrivals from kFlows in GameTextEnv.
constexpr Row kTable[] = {
    {"PlayerMoney", PlayerMoneyPlain},
    {"PlayerMoney$", PlayerMoneyDollars},
    {"PlayerMoneyTitle", PlayerMoneyTitle},
    {"MaxDistance", MaxDistance},
    {"MinDistance", MinDistance},
    {"NumGuests", NumGuests},
    {"NumGuestsTitle", NumGuestsTitle},
    {"Time", Time},
    {"GameDay", GameDay},
    {"GameDayTitle", GameDayTitle},
    {"NextFerryTool", NextFerryTool},
    {"NextFerry", NextFerry},
    {"FerrySchedule", FerrySchedule},
    {"FP_TITLE", FpTitle},
    {"FP_NEXT", FpNext},
    {"FP_SCHEDULE", FpSchedule},
    {"ISLAND_TITLE", Island<0>},
    {"ISLAND_AREA", Island<1>},
    {"ISLAND_WEATHER", Island<2>},
    {"ISLAND_TEMP", Island<3>},
    {"ISLAND_HAZARDS", Island<4>},
    {"ScriptText", ScriptText},
    {"MessageText", MessageText},
    {"MAIN_VERSION", MainVersion},
    {"OB_FILTER_HEADING", BrowserHeading},
    {"OB_GUEST_NUM", BrowserGuests},
    {"OB_BUILDING_NUM", BrowserBuildings},
    {"WORLD_POWER_OUTPUT", PowerOutput},
    {"WORLD_POWER_DEMAND", PowerDemand},
    {"WORLD_POWER_USE", PowerUse},
    {"WEATHER_RED", WeatherChannel<16>},
    {"WEATHER_GREEN", WeatherChannel<8>},
    {"WEATHER_BLUE", WeatherChannel<0>},
    {"LITTER_COUNT", LitterCount},
    {"LITTER_COUNT_NOFORMAT", LitterCountPlain},
    {"BUILDING_COUNT", BuildingCount},
    {"STAFF_COUNT", StaffCount},
    {"GUEST_BREAKDOWN", GuestBreakdown},
    {"SCENERY_COUNT", SceneryCount},
    {"ARRIVALS_TODAY", Flow<2>},
    {"ARRIVALS_TOTAL", Flow<0>},
    {"DEPART_TODAY", Flow<3>},
    {"DEPART_TOTAL", Flow<1>},
    {"UN_DEPART_TODAY", Unhappy<5, 3>},
    {"UN_DEPART_TOTAL", Unhappy<4, 1>},
    {"WORLD_INCOME_$", MoneyFigure<0, true>},
    {"WORLD_INCOME_DEMOLISH_$", MoneyFigure<1, false>},
    {"WORLD_INCOME_FINE_$", MoneyFigure<2, false>},
    {"WORLD_INCOME_ACC_$", MoneyFigure<3, true>},
    {"WORLD_INCOME_ATTRACT_$", MoneyFigure<4, true>},
    {"WORLD_INCOME_RETAIL_$", MoneyFigure<5, true>},
    {"WORLD_COST_$", MoneyFigure<6, false>},
    {"WORLD_COST_CON_$", MoneyFigure<7, false>},
    {"WORLD_COST_WAGES_$", MoneyFigure<9, false>},
    {"WORLD_COST_STOCK_$", MoneyFigure<10, false>},
    {"WORLD_COST_SCEN_$", MoneyFigure<8, false>},
    {"WORLD_PROFIT_$", Profit},
    {"WORLD_PROFIT_AVG_$", MoneyFigure<11, true>},
    {"WORLD_COST_AVG_$", MoneyFigure<12, false>},
    {"WORLD_INCOME_AVG_$", MoneyFigure<13, true>},
    {"BUILD_BUILDING_DESC", BuildDesc},
    {"BUILD_BUILDING_TREE", BuildTree},
    {"BUILD_BUILDING_HOURS", BuildHours},
    {"BUILD_COST_AMOUNT", BuildCost},
    {"BUILD_POWER_AMOUNT", BuildPower},
    {"BUILD_NAME_TEXT", BuildName},
    {"SP_SCENERY_DESC", SceneryDesc},
    {"SP_SCENERY_COST", SceneryCost},
    {"BUILDMENU_MALE", BuildMenuAppeal<false>},
    {"BUILDMENU_FEMALE", BuildMenuAppeal<true>},
    {"SCENARIO_DESCRIPTION", ScenarioDescription},
    {"SCENARIO_OBJECTIVES", ScenarioObjectives},
    {"SCENARIO_TITLE", ScenarioTitle},
    {"SS_CUR_SCENARIO_DESC", CurrentScenarioDesc},
    {"SS_CUR_SCENARIO_TITLE", CurrentScenarioTitle},
    {"SS_CUR_SCENARIO_STATUS", CurrentScenarioStatus},
    {"OBJECTIVES_DONE", ObjectivesDone},
    {"BUILDING_CONSTRUCTED", StatisticFigure<0>},
    {"BUILDING_DIFF_CONSTRUCTED", StatisticFigure<1>},
    {"UNHAPPY_LEAVERS", UnhappyLeavers},
    {"GUEST_PARTYCOUNT", StatisticFigure<4>},
    {"BUILDING_TREE_COMPELETED", BuildTreeCompleted},
    {"GUESTS_DROWNED", StatisticFigure<7>},
    {"MECHANIC_COUNT", MechanicCount},
    {"FINE_INCOME_$", FineIncome},
    {"GUESTS_EATEN", StatisticFigure<8>},
    {"PM_5_UNIQUE", UniqueBuildings},
    {"SHAG_COUNT", StatisticFigure<5>},
    {"PISSED_COUNT", StatisticFigure<6>},
    {"BAR_COUNT", StatisticFigure<2>},
    {"STAFF_AMOUNTS", StaffAmounts},
    {"NUM_APARTMENTS", Apartments},
};
constexpr int kTableSize = static_cast<int>(sizeof kTable / sizeof kTable[0]);
// Adding or removing a row stops the build until this number is changed too.
static_assert(kTableSize == 92);

// Sample keys for the numbered objectives, listed by HandledKey after the table. Evaluate does not
// read them; it accepts whatever follows the prefix.
constexpr const char* kObjectiveSamples[] = {
    "SCENARIO_OBJ_0", "SCENARIO_OBJ_1",  "SCENARIO_OBJ_2",  "SCENARIO_OBJ_3",
    "SCENARIO_OBJ_4", "SCENARIO_OBJ_99", "SCENARIO_OBJ_-1", "SCENARIO_OBJ_"};

constexpr char kObjectivePrefix[] = "SCENARIO_OBJ_";
// Without the terminator the length is 13, so strncmp compares just the visible characters of the
// prefix.
constexpr size_t kObjectivePrefixLength = sizeof kObjectivePrefix - 1;

// The number after the prefix selects the objective. One outside the scenario's count gives an
// empty text and leaves the indent at 0.
void Objective(const Env& env, Output& out, const char* number) {
  const int32_t n = gui_variable_image::Atoi(number);
  // As unsigned, -1 becomes 4294967295 and fails the same test as a number that is too large. This
  // needs a count that is not negative.
  if (static_cast<uint32_t>(n) < static_cast<uint32_t>(env.ObjectiveCount())) {
    // The indent is the width of the progress label plus 35 pixels.
    out.indent = Add(env.TextWidth(TextOf(env, "OBJ_SCENARIO_PROGRESS")), 35);
    PrintKey(env, out, env.ObjectiveKey(n), {});
  } else {
    Print(env, out, u"", {});
  }
}

}  // namespace

// Fills the output for one key: first the table, then the numbered objectives, then the provider.
// The result is true for every key handled here; for other keys it tells whether a provider was
// asked. On false the text holds nothing usable.
bool Evaluate(const char* key, const Env& env, uint32_t colour, Output& output) {
  // These fields are set before a formatter runs, so formatters change them only where they
  // differ. The text is not reset, so a formatter has to write it or set blank.
  output.colour = colour;
  output.indent = 0;
  output.blank = false;
  output.from_provider = false;
  if (!key) key = "";
  for (const Row& row : kTable) {
    // Exact match, including case. A null key has become "" by now, equals no row and goes on to
    // the provider.
    if (std::strcmp(row.key, key) == 0) {
      row.format(env, output);
      if (output.blank) output.text[0] = 0;
      return true;
    }
  }
  // The underscore at the end of the prefix matters: SCENARIO_OBJECTIVES differs from it there, so
  // the two kinds of key cannot be confused.
  if (std::strncmp(key, kObjectivePrefix, kObjectivePrefixLength) == 0) {
    Objective(env, output, key + kObjectivePrefixLength);
    return true;
  }
  // Set before the provider is asked, so it is true even when no provider answers.
  output.from_provider = true;
  const bool answered = env.ProviderText(key, output);
  output.text[kTextCapacity - 1] = 0;  // a provider's text ends within the record
  return answered;
}

// The 8 is the number of entries in kObjectiveSamples and must change with it, here and in
// HandledKey.
int HandledKeyCount() { return kTableSize + 8; }

// Indexes 0 to 91 give the table's keys and 92 to 99 the samples; any other index gives "".
const char* HandledKey(int index) {
  if (index >= 0 && index < kTableSize) return kTable[index].key;
  if (index >= kTableSize && index < kTableSize + 8) return kObjectiveSamples[index - kTableSize];
  return "";
}

}  // namespace vux::gui_variable
