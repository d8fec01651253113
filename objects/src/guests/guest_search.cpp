// The desire search: the guest's decision of what to do next and where.
// The strongest desire that can be met now wins; a building comes from the
// commodity-provider search, a point from the beach, the sea or a stroll.
// Desires that cannot be met are given up with a thought and a stroll.
#include <climits>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/links.h"
#include "objects/providers.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace guest_detail;

test::CallCounter g_search("objects.guest-search-desire");
test::CallCounter g_repeat("objects.guest-set-repeat-action");

// The building and slot of the latest provider search of any guest; the
// search itself works from its own copy, since the messages it posts may run
// other guests' searches before it reads them.
struct LastProviderSearch {
  std::int32_t building = 0;
  std::int32_t slot = 0;
} g_last_provider_search;

// Both ends are excluded: 9.0 and 18.0 exactly are not daytime.
bool Daytime(float hour) { return hour > 9.0f && hour < 18.0f; }

// Truncates but never goes below 1: strength 0.5 with a maximum of 5 gives 2, strength 0.1 gives
// 1. The negated test also turns NaN into 1, and the INT_MAX check keeps the cast in range.
int RepeatCount(double strength, std::int32_t maximum) {
  const double v = strength * static_cast<double>(maximum);
  if (!(v >= 1.0)) return 1;
  return v >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(v);
}

// A missing definition or an unknown slot gives 0, which RepeatCount turns into a single action.
std::int32_t MaxOf(const Guest& g, int slot) {
  if (g.def == nullptr || slot < 0 || static_cast<std::size_t>(slot) >= g.def->maxima.size()) return 0;
  return g.def->maxima[static_cast<std::size_t>(slot)];
}


// Looks up the building's id by exact key, then asks the service if there is one and the world
// otherwise. Missing parameters, an unknown key or no world all count as not allowed.
bool BuildingAllowedByKey(const char* key) {
  const tables::WorldParams* p = Params();
  if (p == nullptr) return false;
  for (const tables::BuildingDef& b : p->buildings) {
    if (b.key != key) continue;
    if (GetGuestServices().building_allowed) return GetGuestServices().building_allowed(b.id);
    world::World* w = game::GetContext().world;
    return w != nullptr && w->BuildingAllowed(b.id);
  }
  return false;
}

// The service takes precedence over the world. With neither, it returns false and leaves out
// unchanged.
bool RandomWalkPoint(float out[2]) {
  if (GetGuestServices().random_walk_point) return GetGuestServices().random_walk_point(out);
  if (game::GetContext().world == nullptr) return false;
  float xyz[3] = {};
  world::World::RandomWalkPoint(xyz);
  out[0] = xyz[0];
  out[1] = xyz[1];
  return true;
}

// The desire slot whose key names the commodity family of the guest's last
// building slot; -1 when the definition, slot or family is outside the tables.
int RetriedDesire(const Guest& g) {
  const tables::WorldParams* p = Params();
  if (p == nullptr || g.current_type < 0 || static_cast<std::size_t>(g.current_type) >= p->buildings.size()) return -1;
  const tables::BuildingDef& def = p->buildings[static_cast<std::size_t>(g.current_type)];
  const int slot = g.desired_commodity_slot;
  if (slot < 0 || slot >= def.commodity_slot_count || static_cast<std::size_t>(slot) >= def.slot_commodities.size())
    return -1;
  const std::int32_t commodity = def.slot_commodities[static_cast<std::size_t>(slot)];
  if (commodity < 0 || static_cast<std::size_t>(commodity) >= p->commodities.size()) return -1;
  const std::int32_t family = p->commodities[static_cast<std::size_t>(commodity)].family;
  if (family < 0 || static_cast<std::size_t>(family) >= p->commodity_families.size()) return -1;
  const std::string& key = p->commodity_families[static_cast<std::size_t>(family)].key;
  // Upper and lower case are treated alike, and the first matching slot wins.
  for (int d = 0; d < kDesireCount; ++d)
    if (ascii::EqualsNoCase(key, DesireSlotKey(d))) return d;
  return -1;
}

const char* WeatherThought(int state) {
  switch (state) {
    case 0: return "GUEST_THOUGHT_WEATHER_HEAT_WAVE";
    case 2: return "GUEST_THOUGHT_WEATHER_OVERCAST";
    case 3: return "GUEST_THOUGHT_WEATHER_LIGHTRAIN";
    case 4: return "GUEST_THOUGHT_WEATHER_HEAVYRAIN";
    case 5: return "GUEST_THOUGHT_WEATHER_THUNDERSTORM";
    default: return "";
  }
}

// The kind is the number that Act and its helpers store in desired_commodity_slot when activity is
// 1, so the two must be kept in step.
const char* ActivityThought(int kind) {
  switch (kind) {
    case 0: return "GUEST_THOUGHT_HEAD_ACT_STROLL";
    case 1: return "GUEST_THOUGHT_HEAD_ACT_SUNBATHE";
    case 2: return "GUEST_THOUGHT_HEAD_ACT_SWIMMING";
    case 3: return "GUEST_THOUGHT_HEAD_ACT_FIGHTING";
    case 4: return "GUEST_THOUGHT_HEAD_ACT_FLIRTING";
    case 6: return "GUEST_THOUGHT_HEAD_ACT_PEEING";
    case 8: return "GUEST_THOUGHT_HEAD_ACT_VANDALISING";
    default: return "";
  }
}

std::string Joined(const char* prefix, const char* name) { return std::string(prefix) + (name ? name : ""); }

void ClampVariety(Guest& g) {
  float& v = g.opinion[kVariety];
  v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Sets no upper limit itself; WalkStyle clamps the value at the end of the search.
void RaiseVariety(Guest& g) {
  g.opinion[kVariety] = static_cast<float>(static_cast<double>(g.opinion[kVariety]) + Gain(g, kVariety));
}

// Holds the state of a single search. Run repeatedly takes the strongest desire left with Choose
// and tries it with Act, until one leads somewhere or none remains. The chosen target passes to
// the GoTo methods through the guest's fields and the members here.
class DesireSearch {
 public:
  explicit DesireSearch(Guest& g) : g_(g) {}

  void Run();

 private:
  // kNext tries the next desire, kEnd leaves the loop with a target or after giving up, and
  // kReturn means the guest's new state is already set and Run must do nothing more.
  enum class Step { kNext, kEnd, kReturn };

  void ProviderSearch(int slot);
  void Penalise();
  void MissedThought(int d);
  void GiveUpAndStroll();
  void GoHome();
  void GiveUp(int d);
  int Choose();
  Step Act(int d);
  Step Sunbathe();
  Step Swim();
  Step Sea();
  Step Commodity(int d);
  void GoToBuilding();
  void GoToActivity();
  void WalkStyle();

  Guest& g_;
  // Working copy of the desires. An entry is zeroed once tried, which removes it from this search
  // while the guest's own value stays unless a step clears it.
  float c_[kDesireCount] = {};
  int d_ = -1;
  // Strength of the chosen desire; it sets the repeat count and decides on the desperate walk.
  float q_ = 0.0f;
  int weather_ = 1;
  float hour_ = 0.0f;
  // found_ is also set after giving up, since the guest is then already strolling; gave_up_ tells
  // the two cases apart.
  bool found_ = false, skip_ = false, gave_up_ = false, fight_ = false;
  std::int32_t broken_ = 0, closed_ = 0, beach_closed_ = 0;
  std::int32_t building_ = 0, slot_ = 0;
};

// Overwrites the whole previous answer, including found_ and skip_. Without a grid the search
// starts from tile (0, 0).
void DesireSearch::ProviderSearch(int slot) {
  std::int32_t tile[2] = {0, 0};
  if (map::Grid* grid = game::GetContext().map_grid) {
    const map::Tile t = grid->WorldPointToTile(g_.position[0], g_.position[1]);
    tile[0] = static_cast<std::int32_t>(t.column);
    tile[1] = static_cast<std::int32_t>(t.row);
  }
  const GuestProviderAnswer a = GetGuestServices().find_provider ? GetGuestServices().find_provider(g_, slot, tile)
                                                                 : WorldProviderSearch(g_, slot, tile);
  found_ = a.found;
  skip_ = a.skip;
  broken_ = a.broken;
  closed_ = a.closed;
  beach_closed_ = a.beach_closed;
  building_ = a.building_id;
  slot_ = a.slot;
  g_last_provider_search = {building_, slot_};
}

// Takes one variety loss for each broken, closed or beach-closed provider met, even if another was
// found. With a loss of 0.05 and three such providers, 0.5 falls to 0.35; the result stops at 0.
void DesireSearch::Penalise() {
  const double n = static_cast<double>(broken_) + closed_ + beach_closed_;
  if (n <= 0.0) return;
  const double v = static_cast<double>(g_.opinion[kVariety]) - n * Loss(g_, kVariety);
  g_.opinion[kVariety] = v > 0.0 ? static_cast<float>(v) : 0.0f;
}

// Picks one reason in fixed order: closed, then broken, then beach closed, then simply missed. It
// relies on the results of the latest ProviderSearch, and an unknown building leaves just the
// prefix as the key.
void DesireSearch::MissedThought(int d) {
  const Building* b = BuildingById(building_);
  const char* key = b != nullptr && b->def != nullptr ? b->def->key.c_str() : "";
  std::string text;
  if (closed_ > 0) text = Joined("GUEST_THOUGHT_CLOSED_", key);
  else if (broken_ > 0) text = Joined("GUEST_THOUGHT_BROKEN_", key);
  else if (beach_closed_ > 0)
    text = Joined("GUEST_THOUGHT_BEACH_CLOSED_", b != nullptr && b->def ? GuestCommodityName(*b->def, slot_) : "");
  else text = Joined("GUEST_THOUGHT_MISSED_", DesireSlotKey(d));
  GuestThought(g_, text.c_str());
}

void DesireSearch::GiveUpAndStroll() {
  g_.WalkAlongPath();
  g_.missed_purchase = 1;
  g_.last_bad = 1;
  g_.PlayAnimation("WalkAnimation", 0, -1, 1, nullptr);
  GuestBadVisitMood(g_);
  GuestBadVisitSound(g_);
}

void DesireSearch::GoHome() {
  GuestThought(g_, "GUEST_THOUGHT_GO_HOME");
  GuestStateChange(g_, 41);
}

// The variety loss here comes on top of Penalise: two broken providers cost three losses in all,
// as far as the floor of 0 allows. Clearing the guest's own desire keeps it from winning the next
// search at its old strength.
void DesireSearch::GiveUp(int d) {
  MissedThought(d);
  GiveUpAndStroll();
  found_ = true;
  g_.opinion[kVariety] = static_cast<float>(static_cast<double>(g_.opinion[kVariety]) - Loss(g_, kVariety));
  ClampVariety(g_);
  g_.desires[d] = 0.0f;
  gave_up_ = true;
}

int DesireSearch::Choose() {
  // A missed purchase is retried once, ahead of all other desires; the flag is cleared whether or
  // not the retry is taken. Accommodation is left to the normal choice below.
  if (g_.missed_retry_pending && g_.activity == 0 && g_.current != g_.staying_at) {
    const int d = RetriedDesire(g_);
    g_.missed_retry_pending = 0;
    if (d != kDesireAccommodation) {
      // A retry ignores the current strength, so RepeatCount gives 1 for it.
      q_ = 0.0f;
      return d;
    }
  }
  // Run sends the guest to a building while this is 0, so a value left from the last activity must
  // go; the steps that choose a point set it to 1.
  g_.activity = 0;
  int best = -1;
  float value = 0.0f;
  for (int d = 0; d < kDesireCount; ++d) {
    // Relief competes only above 0.6, however weak the other desires are.
    if (d == kDesireRelief && !(c_[d] > 0.6f)) continue;
    // Only values above 0 can win, and ties go to the lower slot. Once all the others are used up
    // the result is -1, which ends the loop in Run.
    if (c_[d] > value) {
      value = c_[d];
      best = d;
    }
  }
  q_ = value;
  return best;
}

// Needs daytime and weather 0 or 1. A provider is tried first; without one the guest goes to the
// beach, and even with one it does so in one case out of four.
DesireSearch::Step DesireSearch::Sunbathe() {
  if (!Daytime(hour_) || (weather_ != 0 && weather_ != 1)) return Step::kNext;
  ProviderSearch(kDesireSunbathe);
  Penalise();
  bool beach = !found_;
  if (found_ && game::Rand() % 4 == 0 && Daytime(hour_)) beach = true;
  if (beach && g_guestSeams.findSunbathePoint) {
    const GuestPointPair p = g_guestSeams.findSunbathePoint(g_);
    // Uses the second point, the drawn sand tile; the first is only the nearest beach tile.
    g_.walk_points_xyz[0][0] = p.second[0];
    g_.walk_points_xyz[0][1] = p.second[1];
    for (int i = 1; i < 3; ++i) g_.walk_points_xyz[i][0] = g_.walk_points_xyz[i][1] = 0.0f;
    found_ = true;
    g_.activity = 1;
    g_.desired_commodity_slot = 1;
    g_.walk_point = 0;
    g_.destination_object = -1;
  }
  // Applies to both outcomes, the provider and the beach.
  g_.repeat_action = RepeatCount(q_, MaxOf(g_, kDesireSunbathe));
  return found_ ? Step::kEnd : Step::kNext;
}

DesireSearch::Step DesireSearch::Sea() {
  // Swim may come here with a provider already found; the sea replaces that answer.
  found_ = false;
  if (!Daytime(hour_)) return Step::kNext;
  std::optional<GuestPointPair> p;
  if (g_guestSeams.findSwimPoint) p = g_guestSeams.findSwimPoint(g_.position[0], g_.position[1]);
  if (p) {
    // The guest walks to the shore first and then to the swim tile, so the two points must stay in
    // this order.
    g_.walk_points_xyz[0][0] = p->first[0];
    g_.walk_points_xyz[0][1] = p->first[1];
    g_.walk_points_xyz[1][0] = p->second[0];
    g_.walk_points_xyz[1][1] = p->second[1];
    g_.walk_points_xyz[2][0] = g_.walk_points_xyz[2][1] = 0.0f;
    g_.walk_point = 0;
    g_.destination_object = -1;
    g_.activity = 1;
    g_.desired_commodity_slot = 2;
    found_ = true;
    g_.repeat_action = RepeatCount(q_, MaxOf(g_, kDesireSwimFun));
    return Step::kEnd;
  }
  GuestThought(g_, "GUEST_THOUGHT_MISSED_SWIMFUN");
  GiveUpAndStroll();
  found_ = true;
  // A missed swim lowers every opinion by its own loss, down to 0 at the least, whereas GiveUp
  // lowers only variety.
  for (int i = 0; i < kOpinionCount; ++i) {
    const double v = static_cast<double>(g_.opinion[i]) - Loss(g_, i);
    g_.opinion[i] = v > 0.0 ? static_cast<float>(v) : 0.0f;
  }
  g_.desires[kDesireSwimFun] = 0.0f;
  gave_up_ = true;
  return Step::kEnd;
}

DesireSearch::Step DesireSearch::Swim() {
  if (weather_ > 3) return Step::kNext;
  ProviderSearch(kDesireSwimFun);
  if (found_) {
    // One guest in four prefers the sea by day although a provider was found.
    if (game::Rand() % 4 == 0 && Daytime(hour_)) return Sea();
    return Step::kEnd;
  }
  // If no provider was broken or closed, the guest turns to the sea without a penalty. Otherwise
  // it pays first, and goes to the sea only if the answer said to skip.
  if (broken_ + closed_ + beach_closed_ == 0) return Sea();
  Penalise();
  if (skip_) return Sea();
  GiveUp(kDesireSwimFun);
  return Step::kEnd;
}

DesireSearch::Step DesireSearch::Commodity(int d) {
  // Bad weather is treated like a provider answer of skip, without running the search: water fun
  // stops at weather 3, party fun at 4.
  if ((d == kDesireWaterFun && weather_ >= 3) || (d == kDesirePartyFun && weather_ >= 4)) {
    skip_ = true;
    found_ = false;
    broken_ = closed_ = beach_closed_ = 0;
  } else {
    ProviderSearch(d);
    Penalise();
    if (found_) {
      if (g_guestSeams.setRepeatAction) g_guestSeams.setRepeatAction(g_, d, q_);
      return Step::kEnd;
    }
  }
  // A souvenir that cannot be had sends the guest home in each case. Only when the shop is allowed
  // and the answer was not a skip does it also pay for giving up.
  if (d == kDesireSouvenir) {
    if (!BuildingAllowedByKey("SOUVSHOP")) {
      GoHome();
    } else if (skip_) {
      skip_ = false;
      GoHome();
    } else {
      GiveUp(d);
      // Comes after GiveUp, so the thought of going home and state 41 are set last.
      GoHome();
    }
    return Step::kReturn;
  }
  // Without a provider the guest relieves itself on the spot: both walk points are its own
  // position. This comes before the skip test, so a skip does not put it off.
  if (d == kDesireRelief) {
    found_ = true;
    g_.activity = 1;
    g_.desired_commodity_slot = 6;
    g_.walk_point = 0;
    for (int i = 0; i < 2; ++i)
      for (int k = 0; k < 3; ++k) g_.walk_points_xyz[i][k] = g_.position[k];
    g_.destination_object = -1;
    return Step::kEnd;
  }
  if (skip_) {
    skip_ = false;
    // Pills keep the guest's desire, so they can win again in a later search; other skipped
    // desires are cleared on the guest as well.
    if (d == kDesirePills) GuestThought(g_, "GUEST_THOUGHT_HEADACHE_LATER");
    else g_.desires[d] = 0.0f;
    return Step::kNext;
  }
  GiveUp(d);
  return Step::kEnd;
}

// Desires with their own behaviour are handled here; the rest are bought through Commodity.
DesireSearch::Step DesireSearch::Act(int d) {
  switch (d) {
    case kDesireSunbathe: return Sunbathe();
    case kDesireSwimFun: return Swim();
    case kDesireStroll: {
      if (weather_ > 3) return Step::kNext;
      float point[2] = {};
      if (RandomWalkPoint(point)) {
        g_.walk_points_xyz[0][0] = point[0];
        g_.walk_points_xyz[0][1] = point[1];
      }
      g_.desired_commodity_slot = 0;
      g_.walk_point = 0;
      g_.activity = 1;
      found_ = true;
      g_.repeat_action = RepeatCount(q_, MaxOf(g_, kDesireStroll));
      g_.destination_object = -1;
      return Step::kEnd;
    }
    case kDesireVandal:
      g_.desired_commodity_slot = 8;
      g_.activity = 1;
      g_.destination_object = -1;
      GuestStateChange(g_, 51);
      GuestThought(g_, "GUEST_THOUGHT_HEAD_ACT_VANDALISING");
      // State 51 is already set, and continuing in Run would replace it with 13.
      return Step::kReturn;
    case kDesireFight:
      g_.desired_commodity_slot = 3;
      g_.activity = 1;
      g_.destination_object = -1;
      found_ = true;
      GuestStateChange(g_, 31);
      // Ends with kEnd so that GoToActivity still records the fight, while this flag keeps state
      // 31 and stops the walk message.
      fight_ = true;
      return Step::kEnd;
    case kDesireFlirt:
      g_.activity = 1;
      g_.desired_commodity_slot = 4;
      GuestStateChange(g_, 34);
      GuestThought(g_, "GUEST_THOUGHT_HEAD_ACT_FLIRTING");
      return Step::kReturn;
    case kDesireHardSex:
    case kDesireScared:
      // These two are dropped without any action, and the search moves on.
      g_.desires[d] = 0.0f;
      return Step::kNext;
    default: return Commodity(d);
  }
}

void DesireSearch::GoToBuilding() {
  const std::int32_t p = building_;
  const Building* b = BuildingById(p);
  // The last two targets are kept in turn: slot 0, slot 1, slot 0 again. last_activity tells
  // whether the entry is a building id (0) or an activity number (1).
  const int pos = g_.array_pos & 1;
  g_.last_ids[pos] = p;
  g_.last_activity[pos] = 0;
  g_.array_pos = pos ^ 1;
  // The target fields are filled in before message 9 is posted, so its handling finds the new
  // building and slot.
  g_.current = p;
  g_.current_type = b != nullptr && b->def != nullptr ? b->def->id : -1;
  g_.desired_commodity_slot = slot_;
  messages::Message m = MessageToSelf(g_, 9, p);
  m.flags = 1;
  Post(m);
  GuestThought(g_, Joined("GUEST_THOUGHT_HEAD_", b != nullptr && b->def ? GuestCommodityName(*b->def, slot_) : "")
                       .c_str());
  if (d_ != kDesireFight && d_ != kDesireFlirt) RaiseVariety(g_);
}

void DesireSearch::GoToActivity() {
  const int k = g_.desired_commodity_slot;
  GuestThought(g_, ActivityThought(k));
  const int pos = g_.array_pos & 1;
  g_.last_ids[pos] = k;
  g_.last_activity[pos] = 1;
  g_.array_pos = pos ^ 1;
  // A fight posts no move, because it has no walk point of its own.
  if (k == 2 || k == 6 || !fight_) {
    PostMoveToSelf(g_, 8, g_.walk_points_xyz[0][0], g_.walk_points_xyz[0][1]);
  }
  // None of the activities listed raises variety, unlike a visit to a building.
  switch (d_) {
    case kDesireSunbathe: case kDesireSwimFun: case kDesireRelief: case kDesireStroll: case kDesireFight:
    case kDesireFlirt: break;
    default: RaiseVariety(g_);
  }
}

void DesireSearch::WalkStyle() {
  // Relief above 0.8 brings the desperate walk. The normal walk is restored only if the desperate
  // one was in use, so any other walk style stays as it is.
  if (d_ == kDesireRelief && q_ > 0.8f) {
    CopyAnimationName(g_.walk_animation, "D_WALK_DESPERATE");
    CopyAnimationName(g_.stand_animation, game::Rand() % 2 != 0 ? "D_STAND_DESPERATE1" : "D_STAND_DESPERATE2");
  } else if (std::string(g_.walk_animation) == "D_WALK_DESPERATE") {
    CopyAnimationName(g_.walk_animation, "D_WALK_NORMAL");
    CopyAnimationName(g_.stand_animation, "D_STAND_NORMAL");
  }
  // The sprite and current_animation are given the same name, to keep the two in step.
  if (GuestSprite* look = g_.Look()) look->SetAnimByName(g_.walk_animation, GameTime(), g_.position);
  CopyAnimationName(g_.current_animation, g_.walk_animation);
  ClampVariety(g_);
}

void DesireSearch::Run() {
  // Checked once here, since the steps below use the definition and sprite without stopping for
  // missing ones.
  if (g_.def == nullptr || g_.Look() == nullptr || !g_.thought_bubble)
    fatal::UnhandledInput("objects.guest-search-desire", "the guest has no definition, sprite or mood icon");
  g_.has_sat_down = 0;
  // Must be copied before Choose clears the pending flag.
  g_.missed_retry_active = g_.missed_retry_pending;
  weather_ = Services().weather_state ? Services().weather_state() : 1;
  hour_ = DayTime();
  // With no time passing, the guest makes no decision.
  if (!(DeltaTime() > 0.0f)) return;
  // Illness, leaving and bedtime come before any desire, in this order; the first that applies
  // ends the search.
  if (g_guestSeams.startStomachIllness && g_guestSeams.startStomachIllness(g_)) return;
  if (g_guestSeams.checkLeaveResort && g_guestSeams.checkLeaveResort(g_)) return;
  // Copied before the bedtime check, so a change that check makes to the guest's desires does not
  // affect this search.
  for (int i = 0; i < kDesireCount; ++i) c_[i] = g_.desires[i];
  if (g_guestSeams.checkBedTime && g_guestSeams.checkBedTime(g_)) return;
  if (weather_ != 1) GuestThought(g_, WeatherThought(weather_));

  while (!found_) {
    // Some steps do not run a provider search, so counts from the previous desire must not linger.
    broken_ = closed_ = beach_closed_ = 0;
    d_ = Choose();
    if (d_ < 0) {
      // Having no desire left is allowed only when person[11] is above 0; otherwise it is a fatal
      // error.
      if (!(g_.person[11] > 0.0f)) game::FatalError("Guest \"%s\" has no desire to walk to", g_.name);
      GuestStateChange(g_, 57);
      return;
    }
    // Zeroed before the attempt, so each desire is chosen by strength at most once and the loop
    // must end.
    c_[d_] = 0.0f;
    const Step step = Act(d_);
    if (step == Step::kReturn) return;
    if (step == Step::kEnd) break;
  }
  // GiveUpAndStroll has already set the walk and the mood.
  if (gave_up_) return;
  if (!fight_) {
    GuestStateChange(g_, 13);
    if (g_.activity == 0) GoToBuilding();
    else GoToActivity();
  } else {
    GoToActivity();
  }
  WalkStyle();
}

}  // namespace

// Turns the provider search's output parameters into one answer: its retry flag becomes skip and
// its other count becomes broken. Without a world or providers the default answer is returned.
GuestProviderAnswer WorldProviderSearch(const Guest& g, int slot, const std::int32_t tile[2]) {
  GuestProviderAnswer a;
  world::World* w = game::GetContext().world;
  if (w == nullptr || w->providers == nullptr) return a;
  int building_slot = 0, other = 0, closed = 0, beach = 0;
  char found = 0, retry = 0;
  a.building_id = commodity_providers::FindProvider(w->providers, building_slot, found, other, closed, beach, retry,
                                                    g.def != nullptr ? g.def->gender : 0, slot, tile, g.current,
                                                    static_cast<int>(g.id));
  a.slot = building_slot;
  a.found = found != 0;
  a.skip = retry != 0;
  a.broken = other;
  a.closed = closed;
  a.beach_closed = beach;
  return a;
}

void Guest::SearchDesire() {
  g_search.Count();
  // A fresh object for each call, so nothing but the guest's own fields carries over to the next
  // search.
  DesireSearch(*this).Run();
}

void Guest::SetRepeatAction(int slot, float strength) {
  g_repeat.Count();
  // Slots 4, 12, 13, 16 and those above 20 are not counted: they keep the present repeat_action,
  // except that 0 becomes 1 below.
  const bool counted = (slot >= 0 && slot <= 3) || (slot >= 5 && slot <= 11) || slot == 14 || slot == 15 ||
                       (slot >= 17 && slot <= 20);
  if (counted) repeat_action = RepeatCount(strength, MaxOf(*this, slot));
  if (repeat_action == 0 || repeat_action == 1) repeat_action = 1;
}

}  // namespace vux::object
