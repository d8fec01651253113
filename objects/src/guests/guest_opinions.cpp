// Opinions: how a guest judges the resort every two seconds, at each visit
// and when it spots something, and the bedtime and leaving checks.
#include <cstring>
#include <string>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/providers.h"

namespace vux::object {
namespace {

using namespace guest_detail;

test::CallCounter g_update_opinions("objects.guest-update-opinions");
test::CallCounter g_price_opinion("objects.guest-alter-price-opinion");
test::CallCounter g_queue_opinion("objects.guest-alter-queue-opinion");
test::CallCounter g_safety_opinion("objects.guest-alter-safety-opinion");
test::CallCounter g_spot("objects.guest-do-spot-opinion");
test::CallCounter g_purchase("objects.guest-update-purchase-opinion");
test::CallCounter g_price_score("objects.guest-update-price-score");
test::CallCounter g_bed_time("objects.guest-check-bed-time");
test::CallCounter g_leave("objects.guest-check-leave-resort");

// These are the single-precision values of 1/12, 0.04 and 1/7 written out as doubles. Exact
// fractions would change the results slightly.
constexpr double kTwelfth = 0.0833333358168602;
constexpr double kFourHundredth = 0.03999999910593033;
constexpr double kSeventh = 0.1428571492433548;

// A walk and stand pair with the numbers for its speed, drawn as Rand % m - s + base. The sad and
// drunk rows give 27 to 33, the normal row 53 to 67.
struct WalkStyle {
  const char* walk;
  const char* stand;
  int m, s, base;
};
constexpr WalkStyle kSad = {"d_walk_sad", "d_stand_sad", 7, 3, 30};
constexpr WalkStyle kDrunk = {"d_walk_drunk", "d_stand_drunk", 7, 3, 30};
constexpr WalkStyle kNormal = {"d_walk_normal", "d_stand_normal", 15, 7, 60};

struct SpotKind {
  const char* thought;
  const char* male_sound;
  const char* female_sound;
};
// Indexed by the event kind from the message, so the order must match the cases in
// ApplySpottedEvent. A null sound stays silent. The two keys that end in an underscore, kinds 6
// and 7, get a commodity name added.
constexpr SpotKind kSpotKinds[11] = {
    {"GUEST_THOUGHT_TOILET_STENCH", "guest_male_stench", "guest_female_stench"},
    {"GUEST_THOUGHT_VOMIT", "guest_male_vomit", "guest_female_vomit"},
    {"GUEST_THOUGHT_VANDALISM", "guest_male_vandalism", "guest_female_vandalism"},
    {"GUEST_THOUGHT_FIGHT", "guest_male_fight", "guest_female_fight"},
    {"GUEST_THOUGHT_TOPLESS", "guest_male_topless", nullptr},
    {"GUEST_THOUGHT_WET_T_SHIRT", "guest_male_wet_shirt", nullptr},
    {"GUEST_THOUGHT_QUEUE_CLOSED_", "guest_male_queue_closed", "guest_female_queue_closed"},
    {"GUEST_THOUGHT_QUEUE_BROKEN_", nullptr, nullptr},
    {"GUEST_THOUGHT_EATEN", nullptr, nullptr},
    {"GUEST_THOUGHT_RUN_FROM_SHARK", nullptr, nullptr},
    {"GUEST_THOUGHT_DROWNED", nullptr, nullptr},
};

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// Floor0 and Min1 bound just the end that a fall or a rise can cross, and take doubles so that the
// step is rounded to float once, at the end.
float Floor0(double v) { return v > 0.0 ? static_cast<float>(v) : 0.0f; }
float Min1(double v) { return v < 1.0 ? static_cast<float>(v) : 1.0f; }

Building* Destination(const Guest& g) { return BuildingById(g.destination_object); }

// "GUEST_THOUGHT_X_" + commodity; a commodity that names nothing leaves the bare key.
std::string WithName(const char* key, const char* name) { return std::string(key) + (name ? name : ""); }

void AddBuildingThought(Guest& g, Building* b, const std::string& key) {
  GuestBuildingThought(g, b, GuestThought(g, key.c_str()));
}

void GoodVisitMood(Guest& g) {
  g.last_good = 0;
  // A bubble that is still running keeps its frame and its remaining time.
  if (g.mood_icon_time <= 0.0f) {
    if (g.thought_bubble) g.thought_bubble->SetFrame(0);
    g.mood_icon_time = 2.0f;
  }
}

void StepBeauty(Guest& g) {
  const float scenic = GetGuestServices().scenic_value ? GetGuestServices().scenic_value() : 0.0f;
  // The opinion rises above the high tolerance, falls below the low one and stays put in between.
  // Without a scenery callback the value is 0.
  if (scenic > HighTolerance(g, kBeauty)) g.opinion[kBeauty] = Min1(static_cast<double>(g.opinion[kBeauty]) + Gain(g, kBeauty));
  else if (scenic < LowTolerance(g, kBeauty))
    g.opinion[kBeauty] = Floor0(static_cast<double>(g.opinion[kBeauty]) - Loss(g, kBeauty));
}

void StepAttractiveness(Guest& g) {
  if (g.def == nullptr) return;
  const int c = AttractivenessClass(g.def->attractive_preference);
  // Picks the block of counts to read: a female guest uses the entries from 0 on, other guests
  // those from 3 on. A male guest of class 1 therefore reads entry 4.
  const int other = g.IsFemale() ? 0 : 1;
  const std::int32_t live = game::GetContext().live_guests;
  // The share of live guests in that class, for example 10 of 40 gives 0.25. With no live guests
  // it is 0, which avoids the division.
  const double ratio = live != 0 ? static_cast<double>(GuestClassCount(3 * other + c)) / live : 0.0;
  float& a = g.opinion[kAttractiveness];
  if (ratio < LowTolerance(g, kAttractiveness)) a = Floor0(static_cast<double>(a) - Loss(g, kAttractiveness));
  else if (ratio > HighTolerance(g, kAttractiveness)) a = Min1(static_cast<double>(a) + Gain(g, kAttractiveness));
}

void StepCleanliness(Guest& g) {
  const auto litter = static_cast<float>(GetGuestServices().litter_count ? GetGuestServices().litter_count() : 0);
  float& c = g.opinion[kCleanliness];
  // Works the other way round from beauty: much litter lowers the opinion and little raises it.
  if (litter > HighTolerance(g, kCleanliness)) c = Floor0(static_cast<double>(c) - Loss(g, kCleanliness));
  else if (litter < LowTolerance(g, kCleanliness)) c = Min1(static_cast<double>(c) + Gain(g, kCleanliness));
}

// Used in place of the normal steps once variety is used up. Six opinions fall and variety stays
// as it is. With a loss of 0.12, the first three drop by 0.01 per round and the other three by
// 0.0048.
void DecayAll(Guest& g) {
  for (int o : {kBeauty, kAttractiveness, kCleanliness})
    g.opinion[o] = Floor0(static_cast<double>(g.opinion[o]) - Loss(g, o) * kTwelfth);
  for (int o : {kCrowding, kSafety, kPrice})
    g.opinion[o] = Floor0(static_cast<double>(g.opinion[o]) - Loss(g, o) * kFourHundredth);
}

void ChooseWalkStyle(Guest& g) {
  // A guest with the desperate walk keeps it whatever its mood or drunkenness.
  if (ascii::EqualsNoCase(g.walk_animation, "D_WALK_DESPERATE")) return;
  // Drunkenness is tested first, so a guest that is both drunk and unhappy walks as a drunk.
  const WalkStyle& row = g.drunk >= 0.5f ? kDrunk : (g.happiness < 0.4f ? kSad : kNormal);
  // Leaving here while the style is unchanged keeps the speed steady. Otherwise a new one would be
  // drawn in every opinion round.
  if (std::strcmp(g.walk_animation, row.walk) == 0) return;
  CopyAnimationName(g.walk_animation, row.walk);
  CopyAnimationName(g.stand_animation, row.stand);
  // A Rand value of 20 in the normal row gives 5 - 7 + 60 = 58. The force limit below is a third
  // of that, about 19.3.
  const int speed = static_cast<int>(static_cast<unsigned>(game::Rand()) % static_cast<unsigned>(row.m)) - row.s + row.base;
  g.max_velocity = static_cast<float>(speed);
  g.max_force = static_cast<float>(speed) * 0.33333334f;
}

// The long-queue reaction, shared with the full-building thought.
void GiveUpOnQueue(Guest& g, bool clamp) {
  // Each loss is taken twice: from the score of this visit and from the lasting opinion.
  g.current_score -= Loss(g, kCrowding);
  g.opinion[kCrowding] -= Loss(g, kCrowding);
  g.current_score -= Loss(g, kVariety);
  // Reads the crowding opinion before it is clamped: below zero it wipes out variety altogether.
  // With 0.05 and a loss of 0.1 it is -0.05, so variety becomes 0 and later rounds use DecayAll.
  g.opinion[kVariety] = g.opinion[kCrowding] < 0.0f ? 0.0f
                                                    : Floor0(static_cast<double>(g.opinion[kVariety]) - Loss(g, kVariety));
  g.action_state = 0;
  g.MissedDesire();
  GuestStateChange(g, 12);
  // Has to wait until here because the variety step needs the negative value. A caller that passes
  // false clamps the opinion itself.
  if (clamp) g.opinion[kCrowding] = Clamp01(g.opinion[kCrowding]);
}

void RecordWorst(Guest& g, int kind, float s, float w) {
  if (s < g.worst_score) {
    // A 1 marks the record as an event kind. UpdatePurchaseOpinion stores 0 when the record holds
    // the guest's current place, so readers need this flag to tell what the number in worst means.
    g.worst_spot_opinion = 1;
    g.worst = kind;
    g.worst_score = w;
  }
}

// Applies kind k's change to the opinions and the best and worst records.
void ApplySpottedEvent(Guest& g, int k) {
  // Changes the opinions without bounds; ReactToSpottedEvent clamps them afterwards.
  float* o = g.opinion;
  const float lc = Loss(g, kCleanliness), lb = Loss(g, kBeauty), ls = Loss(g, kSafety), lr = Loss(g, kCrowding);
  switch (k) {
    case 0: o[kCleanliness] -= lc; RecordWorst(g, k, -lc, -lc); break;
    case 1: o[kCleanliness] -= lc; RecordWorst(g, k, -lc, lc); break;
    case 2: {
      o[kBeauty] -= lb;
      o[kCleanliness] -= lc;
      o[kSafety] -= ls;
      // Three opinions suffer at once, and the sum is what counts for the record: losses of 0.1,
      // 0.05 and 0.2 give -0.35.
      const float s = -lc - lb - ls;
      RecordWorst(g, k, s, s);
      break;
    }
    case 3: o[kSafety] -= ls; RecordWorst(g, k, -ls, -ls); break;
    case 4:
    case 5: {
      // Kinds 4 and 5 raise an opinion and so compete for the best record; the other kinds can
      // only touch the worst.
      const float gain = Gain(g, kAttractiveness);
      o[kAttractiveness] += gain;
      if (gain > g.best_score) {
        g.best_spot_opinion = 1;
        g.best = k;
        g.best_score = gain;
      }
      break;
    }
    case 6:
    case 7: o[kCrowding] -= lr; RecordWorst(g, k, -lr, -lr); break;
    default: {
      // Kinds 8 to 10 arrive here and cost twice the safety loss.
      o[kSafety] = static_cast<float>(static_cast<double>(o[kSafety]) - 2.0 * ls);
      RecordWorst(g, k, static_cast<float>(-2.0 * ls), static_cast<float>(-2.0 * lr));
      break;
    }
  }
}

}  // namespace

void GuestBadVisitMood(Guest& g) {
  // Read before last_good is cleared below, because the bubble's frame depends on the earlier
  // value.
  const bool good_on_entry = g.last_good != 0;
  g.last_bad = 1;
  if (g.last_good) g.last_good = 0;
  else g.last_bad = 0;
  if (g.mood_icon_time <= 0.0f) {
    if (g.thought_bubble) g.thought_bubble->SetFrame(good_on_entry ? 0 : 1);
    g.mood_icon_time = 2.0f;
  }
}

void GuestBadVisitSound(Guest& g) {
  if (GetGuestServices().play_sound_event)
    GetGuestServices().play_sound_event(g.IsFemale() ? "guest_female_purchase_bad" : "guest_male_purchase_bad",
                                        g.position);
}

void GuestGoodVisitSound(Guest& g) {
  if (GetGuestServices().play_sound_event)
    GetGuestServices().play_sound_event(g.IsFemale() ? "guest_female_purchase_good" : "guest_male_purchase_good",
                                        g.position);
}

void Guest::UpdateOpinions() {
  g_update_opinions.Count();
  // In these four states the guest judges nothing, and its happiness and walk stay as they were.
  if (state != 37 && state != 38 && state != 40 && state != 41) {
    // With variety practically at zero, surroundings no longer count and the opinions just decay.
    if (opinion[kVariety] < 0.000001f) {
      DecayAll(*this);
    } else {
      StepBeauty(*this);
      StepAttractiveness(*this);
      StepCleanliness(*this);
    }
    double sum = 0.0;
    for (float o : opinion) sum += o;
    // Happiness is the mean of the seven opinions, equally weighted: five at 1 and two at 0 give
    // about 0.71. It must be set before ChooseWalkStyle, which reads it.
    happiness = static_cast<float>(sum * kSeventh);
    ChooseWalkStyle(*this);
  }
  // Books the next round in two seconds. It stands outside the state test so that the rounds go on
  // while judging is paused. An extra call from elsewhere would add a second timer message.
  PostDelayed(MessageToSelf(*this, 63, 0), 2.0f);
}

void Guest::AlterQueueOpinion() {
  g_queue_opinion.Count();
  Building* b = Destination(*this);
  if (destination_object == -1 || b == nullptr || b->def == nullptr) return;
  const float low = LowTolerance(*this, kCrowding);
  // A building without a queue limit uses the low tolerance, cut to a whole number, as the length.
  // A tolerance of 2.5 gives 2, which counts as short, while 3.0 gives 3, which changes nothing.
  const double n = b->def->max_queue != 0 ? static_cast<double>(b->queue ? b->queue->guests.size() : 0)
                                          : static_cast<double>(static_cast<std::int64_t>(low));
  if (n < low) {
    // The gain is only noted here. The opinion itself rises in UpdatePurchaseOpinion, once the
    // visit has gone through.
    queue_score += Gain(*this, kCrowding);
    action_state = 1;
  } else if (n > HighTolerance(*this, kCrowding)) {
    AddBuildingThought(*this, b, WithName("GUEST_THOUGHT_LONG_", CommodityOfBuilding(*this, b)));
    // Tells UpdatePurchaseOpinion to keep the negative score collected here and not replace it
    // with the sum of the visit's parts.
    missed_purchase = 1;
    GuestBadVisitMood(*this);
    GuestBadVisitSound(*this);
    GiveUpOnQueue(*this, false);
  } else {
    action_state = 1;
  }
  // GiveUpOnQueue was told not to clamp, so a negative crowding opinion is brought back to 0 here.
  opinion[kCrowding] = Clamp01(opinion[kCrowding]);
}

void Guest::AlterSafetyOpinion() {
  g_safety_opinion.Count();
  Building* b = Destination(*this);
  if (destination_object == -1 || b == nullptr) return;
  // A lower repair state is better: 0 gives 0.99, 1 gives 0.66, 2 gives 0.33 and 3 gives 0.
  const double v = (3 - b->repair_state) * static_cast<double>(0.33f);
  if (v >= LowTolerance(*this, kSafety)) {
    action_state = 1;
    if (v > HighTolerance(*this, kSafety)) safety_score = Gain(*this, kSafety);
  } else {
    AddBuildingThought(*this, b, WithName("GUEST_THOUGHT_UNSAFE_", CommodityOfBuilding(*this, b)));
    GuestBadVisitMood(*this);
    GuestBadVisitSound(*this);
    current_score -= Loss(*this, kSafety);
    missed_purchase = 1;
    action_state = 0;
    opinion[kSafety] -= Loss(*this, kSafety);
    MissedDesire();
    // Turning away from its own lodging makes the guest leave the resort early. Any other unsafe
    // building just sends it back to state 12.
    if (staying_at == destination_object) {
      leaving_early = 1;
      GuestThought(*this, "GUEST_THOUGHT_THIS_IS_CRAP");
      GuestStateChange(*this, 41);
    } else {
      GuestStateChange(*this, 12);
    }
  }
  opinion[kSafety] = Clamp01(opinion[kSafety]);
}

void Guest::UpdatePriceScore() {
  g_price_score.Count();
  Building* b = Destination(*this);
  if (b == nullptr) return;
  const double p = commodity_providers::SlotPrice(b, desired_commodity_slot);
  const double r = commodity_providers::SlotReferencePrice(b, desired_commodity_slot);
  // Without a reference price the ratio is the price plus 1, which avoids dividing by zero: free
  // gives 1 and a price of 3 gives 4.
  const double ratio = r > 0.0 ? p / r : p + 1.0;
  if (!(ratio < LowTolerance(*this, kPrice))) return;
  price_score = Gain(*this, kPrice);
  // The price opinion rises at once, unlike queue and safety, whose gains wait for the purchase.
  // That is why UpdatePurchaseOpinion adds price_score to the score but not to the opinion.
  opinion[kPrice] = Min1(static_cast<double>(opinion[kPrice]) + Gain(*this, kPrice));
  GoodVisitMood(*this);
  AddBuildingThought(*this, b, WithName("GUEST_THOUGHT_CHEAP_", CommodityOfBuilding(*this, b)));
}

void Guest::AlterPriceOpinion() {
  g_price_opinion.Count();
  Building* b = Destination(*this);
  if (b == nullptr || current_message == nullptr) return;
  const double r = commodity_providers::SlotReferencePrice(b, desired_commodity_slot);
  // The price to judge comes with the message, not from the building. A price of 6 against a
  // reference of 4 gives 1.5, which is too dear for a high tolerance of 1.25.
  const double v = current_message->float_data;
  const double ratio = r > 0.0 ? v / r : v + 1.0;
  if (!(ratio > HighTolerance(*this, kPrice))) return;
  missed_purchase = 1;
  opinion[kPrice] -= Loss(*this, kPrice);
  current_score -= Loss(*this, kPrice);
  GuestBadVisitMood(*this);
  GuestBadVisitSound(*this);
  AddBuildingThought(*this, b, WithName("GUEST_THOUGHT_EXSPENSIVE_", CommodityOfBuilding(*this, b)));
  if (opinion[kPrice] < 0.0f) opinion[kPrice] = 0.0f;
}

void Guest::UpdatePurchaseOpinion() {
  g_purchase.Count();
  // A missed purchase already holds its losses in current_score, so the sum and the opinion gains
  // are skipped. The score still goes on to the best and worst records below.
  if (missed_purchase) {
    missed_purchase = 0;
  } else {
    Building* b = activity ? nullptr : BuildingById(current);
    current_score = static_cast<float>(static_cast<double>(clean_score) + queue_score + price_score + safety_score);
    if (clean_score < 0.0f) {
      if (!activity) AddBuildingThought(*this, b, "GUEST_THOUGHT_TOILET_STENCH");
      GuestBadVisitMood(*this);
    } else {
      // The visit is merely nice when neither the queue nor the safety brought a gain. A cheap
      // price alone does not make it excellent.
      const bool nice = (queue_score > safety_score ? queue_score : safety_score) <= 0.0f;
      if (!activity)
        AddBuildingThought(*this, b, WithName(nice ? "GUEST_THOUGHT_NICE_" : "GUEST_THOUGHT_EXCELLENT_",
                                              CommodityOfDefinition(*this, current_type)));
      if (!nice) {
        GoodVisitMood(*this);
        GuestGoodVisitSound(*this);
      }
    }
    opinion[kCrowding] = Min1(static_cast<double>(opinion[kCrowding]) + queue_score);
    opinion[kSafety] = Min1(static_cast<double>(opinion[kSafety]) + safety_score);
  }
  // The parts belong to one visit and must not leak into the next.
  clean_score = queue_score = price_score = safety_score = 0.0f;
  if (!activity) {
    // The two records are tried in turn, so one visit changes at most one of them. Activities
    // leave both alone.
    if (current_score > best_score) {
      best_spot_opinion = 0;
      best = current;
      best_type = current_type;
      best_score = current_score;
    } else if (current_score < worst_score) {
      worst_spot_opinion = 0;
      worst = current;
      worst_type = current_type;
      worst_score = current_score;
    }
  }
  // Cleared on both paths, so the losses of a missed visit are counted once.
  current_score = 0.0f;
}

void Guest::ReactToSpottedEvent() {
  g_spot.Count();
  if (current_message == nullptr) return;
  const int k = current_message->data;
  // Kinds come from message data: only the table's kinds change anything.
  if (k < 0 || k > 10) return;
  if (k == 5 && IsFemale()) return;
  // In these states kinds 0 to 7 are ignored, while 8 to 10 still take effect.
  if (k <= 7 && (state == 22 || state == 23 || state == 54 || state == 55)) return;
  ApplySpottedEvent(*this, k);
  if (thought_bubble) thought_bubble->SetFrame(k == 4 || k == 5 ? 0 : 1);
  mood_icon_time = 2.0f;
  std::string key = kSpotKinds[k].thought;
  if (k == 6 || k == 7) {
    // For the two queue kinds, activity_person holds a building's id, from which the commodity
    // that completes the text key is found.
    const Building* b = BuildingById(activity_person);
    key = WithName(key.c_str(), CommodityOfBuilding(*this, b));
    GuestStateChange(*this, 12);
  }
  GuestThought(*this, key.c_str());
  // ApplySpottedEvent leaves its results unbounded, so the whole set is brought back to 0..1 here.
  for (float& o : opinion) o = Clamp01(o);
  const char* sound = IsFemale() ? kSpotKinds[k].female_sound : kSpotKinds[k].male_sound;
  if (sound != nullptr && GetGuestServices().play_sound_event) GetGuestServices().play_sound_event(sound, position);
}

namespace {
// Tells whether t lies strictly between bed and wake time. Bed 1 and wake 9 fit in one day, so 3
// counts. Bed 22 and wake 8 run past midnight, so 23 and 3 both count. The hours after midnight do
// not count on day 0, and equal times never match.
bool IsBedTime(float b, float w, float t, std::int32_t d) {
  if (b < w) return b < t && t < w && d != 0;
  if (b > w) return t > b || (t < w && d != 0);
  return false;
}
}  // namespace

bool Guest::CheckBedTime() {
  g_bed_time.Count();
  const float w = wake_time;
  if (!IsBedTime(bed_time, w, DayTime(), GameDay())) return false;
  if (nights_to_stay == 0) return false;
  // The night is used up before the lodging is looked for. After the last one, the leaving time
  // falls one to three hours past waking: a wake time of 8 gives 9 to 11.
  if (--nights_to_stay == 0)
    time_to_leave = static_cast<float>(static_cast<double>(w) + 1.0 + 2.0 * game::Rand() / 32767.0);
  Building* lodging = BuildingById(staying_at);
  // The lodging no longer exists, so the guest leaves early. True is still returned, because its
  // state has changed.
  if (lodging == nullptr) {
    GuestStateChange(*this, 41);
    leaving_early = 1;
    GuestThought(*this, "GUEST_THOUGHT_NO_SPACE");
    return true;
  }
  // The last two places are kept in turn: the entry named by array_pos is overwritten, then
  // array_pos moves to the other. Any value but 1 counts as 0.
  const int at = array_pos == 1 ? 1 : 0;
  last_activity[at] = 0;
  last_ids[at] = staying_at;
  array_pos = 1 - at;
  const char* first = lodging->def ? GuestCommodityName(*lodging->def, 0) : nullptr;
  GuestThought(*this, WithName("GUEST_THOUGHT_HEAD_", first).c_str());
  GuestStateChange(*this, 13);
  // Set after the state change, so the lodging stands as the present place whatever that change
  // did to these fields.
  current = staying_at;
  current_type = lodging->def ? lodging->def->id : 0;
  desired_commodity_slot = 0;
  activity = 0;
  messages::Message m = MessageToSelf(*this, 9, staying_at);
  m.flags = 1;
  Post(m);
  return true;
}

bool Guest::CheckLeaveResort() {
  g_leave.Count();
  // An unhappy guest, at 0.25 or below, skips this block and leaves at once, even when its stay is
  // not over.
  if (happiness > 0.25f) {
    if (!leave_due) {
      if (nights_to_stay == 0 && time_to_leave < DayTime()) {
        // A normal departure takes two checks. The first marks it as due, raises the wish for a
        // souvenir to its full value and returns false, so the guest has time to act on it. A
        // later check sends it home.
        leave_due = 1;
        desires[kDesireSouvenir] = 1.0f;
      }
      return false;
    }
    GuestThought(*this, "GUEST_THOUGHT_GO_HOME");
    GuestStateChange(*this, 41);
    return true;
  }
  GuestStateChange(*this, 41);
  GuestThought(*this, "GUEST_THOUGHT_THIS_IS_CRAP");
  leaving_early = 1;
  return true;
}

}  // namespace vux::object
