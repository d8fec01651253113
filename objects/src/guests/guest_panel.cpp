// What hovering, clicking and the guest panel show: the selection levels and
// the panel's variable texts.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "base/game_text.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// OnSelect, ClearSelection and GuestTrySelectAtScreenPoint raise their counter only after the
// check for a missing sprite, so keep that order when adding checks.
test::CallCounter g_on_select("objects.guest-on-select");
test::CallCounter g_reduce("objects.guest-reduce-selection-to-hover");
test::CallCounter g_clear("objects.guest-clear-selection");
test::CallCounter g_try_select("objects.guest-try-select-at-screen-point");
test::CallCounter g_variable_text("objects.guest-get-variable-text");

// The position of a name is the index into Guest::desires, and the spelling is part of the text
// key, compared exactly by NamedValueText. Reordering or respelling an entry changes which key
// reads which value.
constexpr const char* kDesireNames[kDesireCount] = {
    "ACCOMDTN", "ALCOHOL", "AMUSEMENT", "FIRSTAID", "HEADACHE", "MEALS",   "PARTYFUN", "SHOWER",  "SNACKS",
    "SOFTDRNK", "SOUVENIR", "SPORTFUN", "SUNBATHE", "SWIMFUN", "RELEIF",  "WATERFUN", "STROLL",  "LEAVE",
    "VANDAL",   "FIGHT",    "FLIRT",    "UMBRELS",  "SUNTAN",  "HARDSEX", "SLEEP",    "SCARED"};
constexpr const char* kOpinionNames[kOpinionCount] = {"BEAUTY",  "CROWDING",    "TOTTY", "PRICE",
                                                      "VARIETY", "CLEANLINESS", "SAFETY"};
// Indexed directly by Guest::worst, so the order matters and WorstText must keep the index within
// 0 to 10. Entries 4 and 5 give the plain "nothing" text.
constexpr const char* kWorstKeys[11] = {
    "GUEST_THOUGHT_WORST_STINKY_TOILET", "GUEST_THOUGHT_WORST_VOMIT",        "GUEST_THOUGHT_WORST_VANDALISM",
    "GUEST_THOUGHT_WORST_FIGHTING",      "GUEST_THOUGHT_BEST_NOTHING",       "GUEST_THOUGHT_BEST_NOTHING",
    "GUEST_THOUGHT_WORST_QUEUE_CLOSED",  "GUEST_THOUGHT_WORST_QUEUE_BROKEN", "GUEST_THOUGHT_WORST_EATEN",
    "GUEST_THOUGHT_WORST_SHARK",         "GUEST_THOUGHT_WORST_DROWNED"};

// While this is true, OnSelect and ClearSelection change only select_level and leave the sprite's
// own keyline alone. Having no manager counts as off.
bool KeylineSwitch() {
  const Manager* m = game::GetContext().object_manager;
  return m != nullptr && m->keyline != 0;
}

// Rounds toward zero, so -2.7 gives -2. NaN, infinities and magnitudes from 9.2e18 up give 0,
// because converting them to a 64-bit integer would be undefined. The bound lies just under 2^63.
int Truncate(double v) {
  return std::isfinite(v) && std::fabs(v) < 9.2e18 ? static_cast<int>(static_cast<std::int64_t>(v)) : 0;
}

// Our own formats of numbers (never a pack text), written within capacity.
void PrintNumber(char16_t* out, std::size_t capacity, const char* format, double value, bool integer) {
  char buffer[64];
  // The flag must agree with the format: %d needs the truncated int and %.2f needs the double, and
  // a mismatch is undefined behaviour.
  if (integer) std::snprintf(buffer, sizeof buffer, format, Truncate(value));
  else std::snprintf(buffer, sizeof buffer, format, value);
  // Widening char by char is enough here because the formats yield only ASCII digits, signs and
  // symbols.
  std::u16string wide(buffer, buffer + std::strlen(buffer));
  CopyText(out, capacity, wide.c_str());
}

// A pack text used as a format: only the integers the call supplies.
void PrintPackText(char16_t* out, std::size_t capacity, const char16_t* text, const int* values, int count) {
  game_text::FillIntegers(out, capacity, text, values, count);
}

// The result points either to a literal or into scratch, so the caller must keep scratch alive and
// unchanged while using the key.
const char* ActivityKey(const Guest& g, std::string& scratch) {
  // States 40 and 41 are tested first, so they win over an activity or a building the guest may
  // also have.
  if (g.state == 40) return "ACTIVITY_ENTERING";
  if (g.state == 41) return "ACTIVITY_LEAVING";
  if (g.activity) {
    switch (g.desired_commodity_slot) {
      case 0: return "ACTIVITY_STROLLING";
      case 1: return "ACTIVITY_SUNBATHING";
      case 2: return "ACTIVITY_SWIMMING";
      case 3: return "ACTIVITY_FIGHTING";
      case 4: return "ACTIVITY_FLIRTING";
      case 6: return "ACTIVITY_PEEING";
      default: return "ACTIVITY_UNKNOWN";
    }
  }
  // These two states read as strolling even when g.current still names a building.
  if (g.state == 58 || g.state == 12) return "ACTIVITY_STROLLING";
  Building* b = BuildingById(g.current);
  if (b == nullptr) return "ACTIVITY_STROLLING";
  // A slot outside the commodity list gives no commodity name.
  const char* name = CommodityOfBuilding(g, b);
  scratch = std::string("ACTIVITY_") + (name ? name : "");
  return scratch.c_str();
}

int StrongestDesire(const Guest& g) {
  int best = 0;
  float value = g.desires[0] > 0.0f ? g.desires[0] : 0.0f;
  for (int i = 1; i < kDesireCount; ++i)
    if (g.desires[i] > value) {
      best = i;
      value = g.desires[i];
    }
  return best;
}

void BuildingNameText(char16_t* out, std::size_t capacity, std::int32_t def_id) {
  const tables::WorldParams* p = Params();
  const bool known = p != nullptr && def_id >= 0 && static_cast<std::size_t>(def_id) < p->buildings.size();
  // An unknown definition, or no parameters at all, leaves the bare prefix as the key, which is
  // still looked up.
  const std::string key =
      std::string("BUILDING_NAME_") + (known ? p->buildings[static_cast<std::size_t>(def_id)].key : std::string());
  CopyText(out, capacity, TextOfKey(key.c_str()));
}

void DayText(char16_t* out, std::size_t capacity, int day) {
  PrintPackText(out, capacity, TextOfKey("STAFF_DAY_TEXT"), &day, 1);
}

void BestText(const Guest& g, char16_t* out, std::size_t capacity) {
  const char* key = "GUEST_THOUGHT_BEST_NOTHING";
  // A best of -2 means there is none. Otherwise, unless the spot flag is set, best_type is taken
  // as a building definition and its name is the whole text. With the flag set, only 4 and 5 have
  // texts of their own.
  if (g.best != -2 && !g.best_spot_opinion) return BuildingNameText(out, capacity, g.best_type);
  if (g.best == 4) key = "GUEST_THOUGHT_BEST_TOPLESS";
  else if (g.best == 5) key = "GUEST_THOUGHT_BEST_WETTSHIRT";
  PrintPackText(out, capacity, TextOfKey(key), nullptr, 0);
}

void WorstText(const Guest& g, char16_t* out, std::size_t capacity) {
  const char* key = "GUEST_THOUGHT_WORST_NOTHING";
  if (g.worst != -2 && !g.worst_spot_opinion) return BuildingNameText(out, capacity, g.worst_type);
  // The range test guards the table: with the spot flag set, 3 gives the fighting text, while 12
  // falls back to the "nothing" text without touching the array.
  if (g.worst != -2) key = g.worst >= 0 && g.worst <= 10 ? kWorstKeys[g.worst] : "GUEST_THOUGHT_BEST_NOTHING";
  PrintPackText(out, capacity, TextOfKey(key), nullptr, 0);
}

// The "GUEST_DESIRE_<name>" and "GUEST_OPINION_<name>" rows; false for other keys.
bool NamedValueText(const Guest& g, const char* key, char16_t* out, std::size_t capacity) {
  // sizeof counts the terminating zero, so one is taken off to get the prefix length.
  constexpr std::size_t kDesirePrefix = sizeof("GUEST_DESIRE_") - 1;
  constexpr std::size_t kOpinionPrefix = sizeof("GUEST_OPINION_") - 1;
  if (std::strncmp(key, "GUEST_DESIRE_", kDesirePrefix) == 0) {
    for (int i = 0; i < kDesireCount; ++i)
      if (std::strcmp(key + kDesirePrefix, kDesireNames[i]) == 0) {
        // The pills row is capped at 1 for display, so 1.4 prints as 1.00. The other desires print
        // as stored.
        const float v = i == kDesirePills && g.desires[i] > 1.0f ? 1.0f : g.desires[i];
        PrintNumber(out, capacity, "%.2f", v, false);
        return true;
      }
  }
  if (std::strncmp(key, "GUEST_OPINION_", kOpinionPrefix) == 0) {
    for (int i = 0; i < kOpinionCount; ++i)
      if (std::strcmp(key + kOpinionPrefix, kOpinionNames[i]) == 0) {
        PrintNumber(out, capacity, "%.2f", g.opinion[i], false);
        return true;
      }
  }
  // An unknown suffix also ends here. GetVariableText relies on that for GUEST_OPINION_OVERALL,
  // which has the opinion prefix but no entry in the table.
  return false;
}

}  // namespace

// The buffer must have room for kGuestTextCapacity characters, since no size is passed in.
void Guest::GetVariableText(const char* key, char16_t* out) { GetVariableText(key, out, kGuestTextCapacity); }

void Guest::GetVariableText(const char* key, char16_t* out, std::size_t capacity) {
  g_variable_text.Count();
  // A null key becomes an empty one, which matches no row and ends at the fatal error below.
  if (key == nullptr) key = "";
  const auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };
  if (is("GUEST_NAME")) return CopyText(out, capacity, display_name.c_str());
  if (is("GUEST_CURRENTACTIVITY")) {
    // Declared here so that the key built by ActivityKey outlives the lookup.
    std::string scratch;
    return CopyText(out, capacity, TextOfKey(ActivityKey(*this, scratch)));
  }
  if (is("GUEST_DESIRE") || is("GUEST_DESIRE_0")) {
    // The row shows the name of the strongest desire, not its value; the values come from
    // NamedValueText.
    const std::string k = std::string("GUEST_DESIRE_") + DesireSlotKey(StrongestDesire(*this));
    return CopyText(out, capacity, TextOfKey(k.c_str()));
  }
  // Covers GUEST_THOUGHT_0 to GUEST_THOUGHT_2, where a stored -1 is an empty slot and gives an
  // empty text.
  for (int i = 0; i < 3; ++i) {
    const char thought_key[] = {'G', 'U', 'E', 'S', 'T', '_', 'T', 'H', 'O', 'U', 'G', 'H', 'T', '_',
                                static_cast<char>('0' + i), 0};
    if (is(thought_key)) return CopyText(out, capacity, thoughts[i] == -1 ? u"" : TextOfId(thoughts[i]));
  }
  if (is("GUEST_BEST_TODAY")) return BestText(*this, out, capacity);
  if (is("GUEST_WORST_TODAY")) return WorstText(*this, out, capacity);
  if (NamedValueText(*this, key, out, capacity)) return;
  if (is("GUEST_OPINION_OVERALL")) {
    double sum = 0.0;
    for (float o : opinion) sum += o;
    // The factor is one seventh, for the average of the seven opinions: if each is 0.5, the sum
    // 3.5 prints as 0.50.
    return PrintNumber(out, capacity, "%.2f", static_cast<float>(sum * 0.1428571492433548), false);
  }
  if (is("GUEST_ILL")) return PrintNumber(out, capacity, "%.2f", food_ill, false);
  if (is("GUEST_DRUNK") || is("GUEST_DRUNK_LEVEL")) return PrintNumber(out, capacity, "%.2f", drunk, false);
  // Burn is held as a negative number, so the sign is turned and the result capped at 1: -0.4
  // prints 0.40, -3 prints 1.00, and zero or more prints 0.00.
  if (is("GUEST_SUNBURNT_LEVEL"))
    return PrintNumber(out, capacity, "%.2f", sunburn >= 0.0f ? 0.0f : (-sunburn > 1.0f ? 1.0f : -sunburn), false);
  if (is("GUEST_OXYGEN_LEVEL")) return PrintNumber(out, capacity, "%d", oxygen, true);
  // The percentage is cut, not rounded: 0.756 shows as 75%.
  if (is("GUEST_HAPPY_PERCENT")) return PrintNumber(out, capacity, "%d%%", static_cast<double>(happiness) * 100.0, true);
  if (is("GUEST_HAPPY_VALUE")) return PrintNumber(out, capacity, "%.2f", happiness, false);
  if (is("GUEST_CASH")) return PrintNumber(out, capacity, "$%d", cash, true);
  if (is("GUEST_ARRIVED")) return DayText(out, capacity, day_arrived + 1);
  // Days are shown counting from one, as for the arrival: two nights left on game day 4 shows day
  // 7.
  if (is("GUEST_DEPART")) return DayText(out, capacity, nights_to_stay + GameDay() + 1);
  game::FatalError("A script read unrecognized guest variable \"%s\"", key);
}

// Only the low byte of each argument counts. A zero select is a hover, which can only raise level
// 0 to 1; a nonzero one is a click, which takes level 0 or 1 to 2, and level 2 back to 0.
void Guest::OnSelect(unsigned select, unsigned centre) {
  if (!sprite) fatal::UnhandledInput("objects.guest-on-select", "guest without a sprite");
  g_on_select.Count();
  const std::uint32_t level = select_level;
  const bool keyline_switch = KeylineSwitch();
  if ((select & 0xFFu) == 0) {
    if (level != 0) return;
    select_level = 1;
    if (!keyline_switch) sprite->SetKeyline(1);
    return;
  }
  // While the selection check runs, levels and keylines still change, but no dialog is opened or
  // closed and the camera is not centred.
  const bool checking = GuestSelectionCheckRunning();
  if (level == 2) {
    if (!checking && GetGuestServices().close_dialogs) GetGuestServices().close_dialogs(*this);
    select_level = 0;
    if (!keyline_switch) sprite->SetKeyline(0);
    return;
  }
  if (level != 0 && level != 1) return;
  // The class is cleared before this guest gets level 2, as it may itself be among those cleared.
  if (Manager* m = game::GetContext().object_manager) object_manager::ClearSelectionByClass(m, kGuest);
  if (!checking && Services().show_dialog) Services().show_dialog("GuestPanel", static_cast<std::int32_t>(id));
  select_level = 2;
  if (!keyline_switch && sprite) sprite->SetKeyline(1);
  // This uses the level from before the clearing, so a guest that was already hovered is selected
  // without moving the camera.
  if ((centre & 0xFFu) != 0 && level == 0) {
    if (Services().stop_following) Services().stop_following();
    if (!checking && Services().centre_camera) Services().centre_camera(position);
  }
}

// The keyline is left as it is, since OnSelect sets it to 1 for both hover and selection.
void Guest::ReduceSelectionToHover() {
  g_reduce.Count();
  if (select_level == 2) select_level = 1;
}

void Guest::ClearSelection() {
  // With the global keyline on, the sprite isn't touched, so a guest without one is accepted here
  // but not below.
  if (KeylineSwitch()) {
    g_clear.Count();
    select_level = 0;
    return;
  }
  if (!sprite) fatal::UnhandledInput("objects.guest-clear-selection", "no sprite and no global keyline: the old code crashed");
  g_clear.Count();
  select_level = 0;
  sprite->SetKeyline(0);
}

bool GuestTrySelectAtScreenPoint(Guest& g, int* point) {
  if (!g.sprite) fatal::UnhandledInput("objects.guest-try-select-at-screen-point", "guest without a sprite");
  g_try_select.Count();
  std::int32_t screen[2] = {};
  if (Services().world_to_screen) Services().world_to_screen(g.position, screen);
  std::int32_t ox = 0, oy = 0;
  // When no opaque pixel is found, both offsets go back to zero, so the anchor rests on the
  // projected position and the sprite offsets alone.
  if (!g.sprite->FindFirstOpaque(ox, oy)) ox = oy = 0;
  const int anchor[2] = {screen[0] + ox + g.sprite->DrawOffsetX(),
                         screen[1] + oy + (g.Look() ? g.Look()->AnimationHotspotY() : 0)};
  const bool hit = point != nullptr && HitTestSelectionRegion(anchor, point);
  // A hit acts as a click without centring, so hitting an already selected guest deselects it.
  if (hit) g.OnSelect(1, 0);
  return hit;
}

}  // namespace vux::object
