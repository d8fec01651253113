// The guest record: construction with its random draws, destruction, the
// per-tick bookkeeping and the hand-over of states and messages to the
// "GuestLogic" script.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "base/codepage.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/class_cast.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects_internal.h"
#include "scripting/script_runtime.h"
#include "world/world_links.h"
#include "world/world_params.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// A counter is raised at the start of the method it names, before any early return. The exception
// is g_room_given_back, which counts only the branch of ReceiveMessage that takes a lodger's room
// away.
test::CallCounter g_construct("objects.guest-construct");
test::CallCounter g_destroy("objects.guest-destroy");
test::CallCounter g_update("objects.guest-update");
test::CallCounter g_receive("objects.guest-receive-message");
test::CallCounter g_room_given_back("objects.guest-lodging-demolished");
test::CallCounter g_enter("objects.guest-on-enter-state");
test::CallCounter g_exit("objects.guest-on-exit-state");
test::CallCounter g_send("objects.guest-send-message");
test::CallCounter g_send_delayed("objects.guest-send-message-delayed");
test::CallCounter g_has_state("objects.guest-has-state");
test::CallCounter g_start_values("objects.guest-setup-start-values");

// Living guests by class: slots 0 to 2 hold guests not marked female, 3 to 5 the female ones,
// ordered by attractiveness within each half. The constructor raises a slot and the destructor
// lowers the same one.
std::int32_t g_class_counts[6] = {};

// The result points into the guest_types of the world parameters and is not owned by the guest. It
// is null without parameters or for a key whose id falls outside the table, so users of `def` must
// test it.
const tables::GuestTypeDef* LookUpType(const char* key) {
  const tables::WorldParams* p = Params();
  if (p == nullptr) return nullptr;
  const std::int32_t id = world_params_queries::FindGuestId(p, key);
  if (id < 0 || static_cast<std::size_t>(id) >= p->guest_types.size()) return nullptr;
  return &p->guest_types[static_cast<std::size_t>(id)];
}

// A row missing from a short table reads as 0 at both ends, so the loops over 13 or 7 rows never
// index past the vector.
float RangeLow(const std::vector<tables::Range>& v, std::size_t i) { return i < v.size() ? v[i].low : 0.0f; }
float RangeHigh(const std::vector<tables::Range>& v, std::size_t i) { return i < v.size() ? v[i].high : 0.0f; }

// An hour drawn from (a, b); a range past midnight draws from [a, b + 24]
// and folds the result below 24.
float DrawHour(const tables::Range& range) {
  if (range.low <= range.high) return DrawUniform(range.low, range.high);
  // For a range of 22 to 3 the draw runs from 22 to 27: a draw of 25.5 becomes 1.5, while 23 stays
  // as it is.
  float hour = DrawUniform(range.low, range.high + 24.0f);
  if (hour >= 24.0f) hour = static_cast<float>(static_cast<double>(hour) - 24.0);
  return hour;
}

// min + r mod (max - min + 1); a span of 0 or less gives min, the draw still made.
std::int32_t DrawNights(const tables::GuestTypeDef& t) {
  // Drawn before the span is looked at, so one random number is used up whatever the type holds.
  // With 2 to 5 nights the span is 4, and a draw of 10 gives 2 + 10 % 4 = 4.
  const int r = game::Rand();
  const int span = static_cast<int>(t.nights_max) - static_cast<int>(t.nights_min) + 1;
  return static_cast<std::int32_t>(t.nights_min) + (span > 0 ? static_cast<int>(static_cast<unsigned>(r) % static_cast<unsigned>(span)) : 0);
}

// A key of the name pool, widened and looked up; an empty pool gives "".
std::u16string PoolName(const tables::WorldParams* p, std::size_t start, std::uint32_t count, std::size_t capacity,
                        int r) {
  if (p == nullptr || count == 0) return {};
  // The three kinds of name share one pool, each from its own start. Capping the count at the
  // section's capacity keeps a too large count from reaching into the next section.
  const std::size_t n = count < capacity ? count : capacity;
  const tables::FixedText& entry = p->name_pool[start + static_cast<std::size_t>(static_cast<unsigned>(r)) % n];
  // An entry may fill its fixed field without a terminator, so the length is bounded by the field
  // size.
  const std::string key(entry.data(), strnlen(entry.data(), entry.size()));
  return TextOfKey(key.c_str());
}

// Both random numbers are taken before the parameters are checked, the first for the first name
// and the second for the surname. Without parameters both parts are empty and the name is a single
// space. A null type draws from the male names.
std::u16string DrawName(const tables::GuestTypeDef* t) {
  const int r1 = game::Rand();
  const int r2 = game::Rand();
  const tables::WorldParams* p = Params();
  const bool female = t != nullptr && t->gender == 1;
  std::u16string first =
      female ? PoolName(p, tables::kFemaleNamesStart, p ? p->female_name_count : 0, tables::kMaxFemaleNames, r1)
             : PoolName(p, tables::kMaleNamesStart, p ? p->male_name_count : 0, tables::kMaxMaleNames, r1);
  const std::u16string surname =
      PoolName(p, tables::kSurnamesStart, p ? p->surname_count : 0, tables::kMaxSurnames, r2);
  return first + u" " + surname;
}

// The terms are added in double precision in this fixed order, and the total is scaled by the
// float value of one seventh. Another order or a division by 7 could change the last bits of the
// result.
float SeventhOfSum(const float (&o)[kOpinionCount]) {
  double sum = 0.0;
  for (int i : {kBeauty, kCrowding, kAttractiveness, kPrice, kVariety, kCleanliness, kSafety}) sum += o[i];
  return static_cast<float>(sum * static_cast<double>(1.0f / 7.0f));
}

// Hours of recovery: two of burn per game day, none without a day length.
void RecoverSunburn(Guest& g, float dt) {
  // Only a negative value is a burn, so zero, positive values and NaN are left alone. At two per
  // game day a burn of -1 is gone after half a day, and the clamp below keeps recovery from
  // running past 0.
  if (!(g.sunburn < 0.0f)) return;
  int day = 0;
  if (GetGuestServices().day_length_seconds) GetGuestServices().day_length_seconds(&day);
  if (day <= 0) return;
  const double v = static_cast<double>(g.sunburn) + 2.0 * dt / day;
  g.sunburn = static_cast<float>(v < 0.0 ? v : 0.0);
}

}  // namespace

// Both limits belong to the middle class: 0.26 and 0.74 give 1, 0.25 gives 0 and 0.75 gives 2.
int AttractivenessClass(float value) { return value < 0.26f ? 0 : (value > 0.74f ? 2 : 1); }

std::int32_t GuestClassCount(int index) { return index >= 0 && index < 6 ? g_class_counts[index] : 0; }

// The order of the random draws is part of the behaviour: preferences, opinions, nights, bed time,
// wake time, then the name. Moving one shifts the numbers that the later ones receive. Without a
// type the preference and opinion draws are skipped, but the others are still made.
Guest::Guest(const char* key) : Person(key) {
  g_construct.Count();
  def = LookUpType(key);
  game::GetContext().last_guest_definition = def;
  for (std::size_t i = 0; i < 13; ++i)
    person[i] = def ? DrawUniform(RangeLow(def->preferences, i), RangeHigh(def->preferences, i)) : 0.0f;
  for (std::size_t i = 0; i < 7; ++i) {
    // Tolerances are stored as pairs, low at the even index and high at the odd one, so row 3
    // fills entries 6 and 7.
    tolerance[2 * i] = def ? RangeLow(def->tolerances, i) : 0.0f;
    tolerance[2 * i + 1] = def ? RangeHigh(def->tolerances, i) : 0.0f;
  }
  // This list sets which opinion gets which random draw, while the row of opinion_start is picked
  // by the opinion's own constant. Sorting the list would keep the ranges but change the drawn
  // values.
  for (int o : {kCleanliness, kCrowding, kAttractiveness, kPrice, kVariety, kSafety, kBeauty}) {
    const auto i = static_cast<std::size_t>(o);
    opinion[o] = def ? DrawUniform(RangeLow(def->opinion_start, i), RangeHigh(def->opinion_start, i)) : 0.0f;
  }
  missed_purchase = 1;
  // Happiness starts as the mean of the seven opinions, so this has to follow the loop that draws
  // them.
  happiness = SeventhOfSum(opinion);
  // The comma expression uses up one random number even without a type, as DrawNights does with
  // one.
  nights_to_stay = def ? DrawNights(*def) : (game::Rand(), 0);
  day_arrived = GameDay();
  bed_time = DrawHour(def ? def->sleep_time : tables::Range{});
  wake_time = DrawHour(def ? def->wake_time : tables::Range{});
  game::Context& context = game::GetContext();
  ++context.live_guests;
  // A female guest with attractiveness 0.8 gets 3 + 2 = 5, a male one with 0.5 gets 0 + 1 = 1, and
  // a guest without a type lands in slot 0. The index is kept so that the destructor can find the
  // slot again.
  class_index_ = 3 * (def && def->gender == 1 ? 1 : 0) + AttractivenessClass(def ? def->attractive : 0.0f);
  ++g_class_counts[class_index_];
  // Without the service or the program `logic` is null. The guest then still lives and updates,
  // but the script calls in this class are skipped.
  logic = GetGuestServices().find_program ? GetGuestServices().find_program("GuestLogic") : nullptr;
  desires[kDesireLotion] = -1.0f;
  cash = def ? def->money : 0.0f;
  display_name = DrawName(def);
  CopyAnimationName(walk_animation, "D_WALK_NORMAL");
  CopyAnimationName(stand_animation, "D_STAND_NORMAL");
  destination_object = -1;
  sunburn = def ? def->sunburn_time : 0.0f;
  time_arrived = DayTime();
  if (GetGuestServices().create_sprite) {
    mood_icon.reset(GetGuestServices().create_sprite("UI3_hud_smile"));
    thought_bubble.reset(GetGuestServices().create_sprite("UI3_thoughtbubble"));
  }
  // Starts the idle clock that Update measures, so a new guest is not taken for one that has stood
  // still for a long time.
  last_update = GameTime();
}

Guest::~Guest() {
  g_destroy.Count();
  attached.reset();
  mood_icon.reset();
  thought_bubble.reset();
  // The remembered index is used instead of working the class out again, so the count stays
  // balanced even if `def` has changed since construction.
  if (class_index_ >= 0) --g_class_counts[class_index_];
  --game::GetContext().live_guests;
}

bool Guest::IsFemale() const { return def != nullptr && def->gender == 1; }

// The sprite is asked for its guest form first, and the slower dynamic cast is only a fallback.
// The pointer is borrowed from `sprite`, and is null for a missing sprite or one of another kind.
GuestSprite* Guest::Look() const {
  if (sprite == nullptr) return nullptr;
  if (GuestSprite* look = sprite->AsGuestSprite()) return look;
  return dynamic_cast<GuestSprite*>(sprite.get());
}

// The gaps are 2 to 4, 6 to 11, 20 and everything above 64.
bool Guest::HasState(unsigned s) {
  g_has_state.Count();
  return s == 0 || s == 1 || s == 5 || (s >= 12 && s <= 19) || (s >= 21 && s <= 64);
}

bool Guest::OnEnterState(unsigned s) {
  g_enter.Count();
  if (logic) ScriptProgramRunOnEntry(*logic, this, static_cast<int>(s));
  return true;
}

// The script is told the state still held in `state`, so this has to run before the new state is
// written there.
bool Guest::OnExitState() {
  g_exit.Count();
  if (logic) ScriptProgramRunOnExit(*logic, this, static_cast<int>(state));
  return true;
}

// Hands the message straight to the script program, without Post and without setting
// current_message. A guest without a program drops it.
void Guest::Send(messages::Message message) {
  g_send.Count();
  if (logic) ScriptProgramSendMessage(*logic, this, message);
}

void Guest::SendDelayed(messages::Message message, float delay) {
  g_send_delayed.Count();
  if (logic) ScriptProgramSendMessageDelayed(*logic, this, message, delay);
}

// The script asks for this through function 76. It replaces the sunburn allowance set by the
// constructor with the type's starting value, and a guest without a type keeps what it has.
void Guest::SetupStartValues() {
  g_start_values.Count();
  if (def == nullptr) return;
  drunk = def->start_drunk;
  desires[kDesireRelief] = def->start_bladder;
  food_ill = def->start_ill;
  sunburn = def->start_sunburn;
  desires[kDesireVandal] = def->start_vandalise;
  desires[kDesireFight] = def->start_fight;
  desires[kDesireFlirt] = def->start_flirt;
}

bool Guest::Update() {
  g_update.Count();
  const float dt = DeltaTime();
  const float now = GameTime();
  RecoverSunburn(*this, dt);
  if (moving) {
    last_update = now;
  } else if (now - last_update > 100.0f) {
    if (state == 35) {
      attached.reset();
      GuestStateChange(*this, 12);
    } else {
      last_update = now;
    }
  }
  if (mood_icon_time > 0.0f) mood_icon_time = mood_icon_time - dt > 0.0f ? mood_icon_time - dt : 0.0f;
  debug_break = 0;
  if (!Person::Update()) game::FatalError("Update of guest \"%s\" failed", name);
  if (state == 13 && drunk > 0.75f) {
    // Dropping below the 0.75 limit keeps the next tick from posting message 55 again. The delay
    // runs from 10 for a draw of 0 to 20 for a draw of 32767.
    drunk = 0.7f;
    const double delay = 10.0 + 10.0 * game::Rand() / 32767.0;
    PostDelayed(MessageToSelf(*this, 55, 0), static_cast<float>(delay));
  }
  if (just_littered && time_littered + 10.0f < now) just_littered = 0;
  if (offence_state != 0 && time_of_offence + 20.0f < now) offence_state = 0;
  // The script runs last, so it sees the litter and offence flags after they have expired, and the
  // state as Person::Update left it.
  if (logic) ScriptProgramRunOnUpdate(*logic, this, static_cast<int>(state));
  return true;
}

bool Guest::ReceiveMessage(messages::Message* m) {
  g_receive.Count();
  // Handling one message can lead to another being received inside it. The outer message is kept
  // and put back at the end, which also stops current_message from pointing at a local copy after
  // the return.
  messages::Message* previous = current_message;
  messages::Message copy = *m;
  if (std::isnan(copy.float_data)) copy.float_data = std::numeric_limits<float>::quiet_NaN();
  current_message = &copy;
  // These three types do not count as activity, so they leave the idle clock in Update running.
  if (m->type != 45 && m->type != 63 && m->type != 73) last_update = GameTime();
  // The spot results are cleared before the script sees message 38, so scores from an earlier
  // round cannot mix with the new ones.
  if (m->type == 38) {
    best_spot_opinion = worst_spot_opinion = 0;
    best = worst = -2;
    best_score = worst_score = 0.0f;
  }
  bool handled = logic != nullptr && ScriptProgramRunOnReceipt(*logic, this, *m);
  // Person gets the message only when the script is missing or did not handle it.
  if (!handled) handled = Person::ReceiveMessage(m);
  // The lodging is being pulled down (44 from it): a lodger whose script
  // kept the room, being away from it, gives it up all the same, so that
  // the demolition, which waits for its lodgers, ends.
  if (m->type == 44 && staying_at != -1 && m->sender == staying_at) {
    g_room_given_back.Count();
    if (Building* lodging = BuildingById(staying_at); lodging != nullptr && lodging->guests > 0) --lodging->guests;
    // As a guest who found no room: no nights left, gone by the evening.
    staying_at = -1;
    nights_to_stay = 0;
    time_to_leave = 21.0f;
  }
  current_message = previous;
  return handled;
}

// Asks for the change by posting message 3 to the guest instead of writing `state`, so the change
// goes through the normal receipt of messages.
void GuestStateChange(Guest& guest, int new_state) { Post(MessageToSelf(guest, 3, new_state)); }

namespace {

Guest* GuestOf(Manager& m, std::int32_t id) {
  // A negative id is turned into null before the conversion to unsigned, where -1 would become a
  // very large id.
  return ClassCast<Guest>(id < 0 ? nullptr : object_manager::ObjectById(&m, static_cast<unsigned>(id)));
}

float HappinessOf(Manager& m, std::int32_t id) {
  const Guest* g = GuestOf(m, id);
  return g ? g->happiness : 0.0f;
}

// As World::ResortRating adds HappinessOf over the list's ids: an object
// without an id is not counted, one found by its id that is no guest adds 0.
// The records are asked for ahead (their first line, then the happiness of a
// guest): the guests are rarely in the cache when the rating is drawn.
double HappinessSum(Manager& m, int list, std::uint32_t* counted) {
  // The record's first line is asked for 16 places ahead. Eight places ahead the cast can then
  // read the object's kind from memory already on its way, and ask for the line with the
  // happiness.
  constexpr std::size_t kFirstAhead = 16;
  constexpr std::size_t kHappinessAhead = 8;
  // An unknown list number selects no vector, so both the sum and the count come out as 0.
  const std::vector<Base*>* objects = list == world::kGuestList      ? &m.active_guests
                                      : list == world::kBuildingList ? &m.active_buildings
                                      : list == world::kOtherList    ? &m.active_others
                                                                     : nullptr;
  const std::size_t size = objects != nullptr ? objects->size() : 0;
  double sum = 0.0;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (i + kFirstAhead < size) __builtin_prefetch((*objects)[i + kFirstAhead]);
    if (i + kHappinessAhead < size) {
      if (const Guest* guest = ClassCast<Guest>((*objects)[i + kHappinessAhead])) __builtin_prefetch(&guest->happiness);
    }
    const Base* o = (*objects)[i];
    const std::int32_t id = o != nullptr ? static_cast<std::int32_t>(o->id) : -1;
    if (id < 0) continue;
    ++n;
    sum += HappinessOf(m, id);
  }
  *counted = n;
  return sum;
}

}  // namespace

void RegisterGuestClass() {
  SetObjectFactory(kGuest, [](const char* name) -> std::unique_ptr<Base> { return std::make_unique<Guest>(name); });
  // The present links are fetched, changed and stored back as a whole, so the entries not set here
  // keep their values.
  world::ObjectLinks links = world::GetObjectLinks();
  links.guest_happiness = HappinessOf;
  links.guest_happiness_sum = HappinessSum;
  links.happiness_summed = HappinessOf;
  links.guest_unhappy = [](Manager& m, std::int32_t id) {
    const Guest* g = GuestOf(m, id);
    return g != nullptr && g->leaving_early != 0;
  };
  // The result is -1 both for an id that names no guest and for a guest without a type.
  links.guest_type = [](Manager& m, std::int32_t id) {
    const Guest* g = GuestOf(m, id);
    return g != nullptr && g->def != nullptr ? g->def->id : -1;
  };
  world::SetObjectLinks(links);
}

}  // namespace vux::object
