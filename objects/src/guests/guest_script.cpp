// The guest's side of the "GuestLogic" object script: the native functions
// it calls and the values it reads and writes. Every id and value from the
// script is outside input: an object named by an id is checked for its kind
// before it is used, and a missing current message reads as 0.
#include <cmath>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/providers.h"
#include "scripting/script_runtime.h"
#include "scripting/script_text.h"
#include "scripting/script_types.h"
#include "world/map.h"
#include "world/messages.h"

namespace vux::object {
namespace {

using namespace guest_detail;
using script::ScriptValue;

// CallFunction raises the first counter and then exactly one of the next two, so the first equals
// their sum. The last counts writes to values 57, 58, 59 and 81, which act on the attached sprite
// or on a bin.
test::CallCounter g_call("objects.guest-call-function");
test::CallCounter g_call_delegated("objects.guest-call-function-delegated");
test::CallCounter g_call_inline("objects.guest-call-function-inline");
test::CallCounter g_get("objects.guest-get-value");
test::CallCounter g_set("objects.guest-set-value");
test::CallCounter g_set_external("objects.guest-set-value-external");

// One more than the highest function id, 178, which RunInline handles. A row with an id at or
// above this would write past the table.
constexpr int kFunctionCount = 179;
using Delegate = void (*)(Guest&);
// Indexed by function id. A null entry means that RunInline is asked instead.
Delegate g_delegates[kFunctionCount] = {};

// The row carries its own id, so the order of the rows does not matter and gaps are allowed.
struct DelegateRow {
  int id;
  Delegate run;
};

// Rows whose member is a seam read the seam at the time of the call.
const DelegateRow kDelegateRows[] = {
    {0, [](Guest& g) { if (g_guestSeams.updateDesires) g_guestSeams.updateDesires(g); }},
    {1, [](Guest& g) { if (g_guestSeams.updateOpinions) g_guestSeams.updateOpinions(g); }},
    {2, [](Guest& g) { if (g_guestSeams.updateDrowning) g_guestSeams.updateDrowning(g); }},
    {3, [](Guest& g) { g.SearchDesire(); }},
    {4, [](Guest& g) { if (g_guestSeams.decideSwimAction) g_guestSeams.decideSwimAction(g); }},
    {5, [](Guest& g) { g.AlterDesires(); }},
    {6, [](Guest& g) { g.GetConsumePoint(); }},
    {7, [](Guest& g) { g.RandomizePalette(); }},
    {14, [](Guest& g) { g.GotoDancePoint(); }},
    {15, [](Guest& g) { if (g_guestSeams.findFightPoint) g_guestSeams.findFightPoint(g); }},
    {16, [](Guest& g) { if (g_guestSeams.findFightPerson) g_guestSeams.findFightPerson(g); }},
    {17, [](Guest& g) { g.CreateLitter(); }},
    {18, [](Guest& g) { g.SetSurfacePoint(); }},
    {20, [](Guest& g) { g.RandomizeAttachedPalette(); }},
    {21, [](Guest& g) { g.FindFlirtTarget(); }},
    {24, [](Guest& g) { g.MoveActionPerson(); }},
    {25, [](Guest& g) { g.FaceEachOther(); }},
    {27, [](Guest& g) { g.FindLodging(); }},
    {31, [](Guest& g) { g.MissedDesire(); }},
    {34, [](Guest& g) { if (g_guestSeams.alterPriceOpinion) g_guestSeams.alterPriceOpinion(g); }},
    {35, [](Guest& g) { if (g_guestSeams.alterQueueOpinion) g_guestSeams.alterQueueOpinion(g); }},
    {36, [](Guest& g) { if (g_guestSeams.alterSafetyOpinion) g_guestSeams.alterSafetyOpinion(g); }},
    {42, [](Guest& g) { if (g_guestSeams.lookForVandalItem) g_guestSeams.lookForVandalItem(g); }},
    {43, [](Guest& g) { if (g_guestSeams.vandaliseBin) g_guestSeams.vandaliseBin(g); }},
    {26, [](Guest& g) { g.HeadForBin(); }},
    {38, [](Guest& g) { g.SurfToShore(); }},
    {41, [](Guest& g) { g.GetNextPoolPoint(); }},
    {46, [](Guest& g) { g.LookForBench(); }},
    {49, [](Guest& g) { g.LookForIllPoint(); }},
    {50, [](Guest& g) { g.WalkAlongPath(); }},
    {51, [](Guest& g) { g.WanderBeach(); }},
    {53, [](Guest& g) { g.QueueAtComplaints(); }},
    {54, [](Guest& g) { g.ChooseFunSlideAction(); }},
    {55, [](Guest& g) { g.SetupFunPoolSwim(); }},
    {59, [](Guest& g) { if (g_guestSeams.doSpotOpinion) g_guestSeams.doSpotOpinion(g); }},
    {60, [](Guest& g) { if (g_guestSeams.sendOutFightingMsgs) g_guestSeams.sendOutFightingMsgs(g); }},
    {61, [](Guest& g) { g.GenerateBlockedMessage(); }},
    {62, [](Guest& g) { g.GetSeaEntry(); }},
    {63, [](Guest& g) { g.TellNearbyOfTopless(); }},
    {64, [](Guest& g) { g.StartPathWalk(); }},
    {65, [](Guest& g) { g.WindSurfStraight(); }},
    {66, [](Guest& g) { if (g_guestSeams.updatePurchaseOpinion) g_guestSeams.updatePurchaseOpinion(g); }},
    {67, [](Guest& g) { if (g_guestSeams.updatePriceScore) g_guestSeams.updatePriceScore(g); }},
    {69, [](Guest& g) { g.WalkToWindsurf(); }},
    {71, [](Guest& g) { g.SendOutDeathMessage(); }},
    {76, [](Guest& g) { g.SetupStartValues(); }},
    {77, [](Guest& g) { g.DemolishedAsleep(); }},
    {78, [](Guest& g) { g.QueueAtWharf(); }},
    {79, [](Guest& g) { g.AddDrowningThought(); }},
    {80, [](Guest& g) { g.NoRouteToLodging(); }},
    {82, [](Guest& g) { g.AddBuildingFullThought(); }},
    {83, [](Guest& g) { g.SetupSnogOffset(); }},
    {85, [](Guest& g) { g.AddThoughtIDidnt(); }},
    {86, [](Guest& g) { g.AddThoughtIDidIt(); }},
    {87, [](Guest& g) { g.AddCommodBeachClosed(); }},
    {88, [](Guest& g) { g.HeadForEntryPoint(); }},
    {89, [](Guest& g) { g.GotoWorldUnloadPoint(); }},
    {91, [](Guest& g) { g.AddIllPurchaseThought(); }},
};

// Script value id of each desire name -> desire slot.
int DesireOfValue(int id) {
  // The position is the script's value id less 11: id 11 reads the stroll desire, id 26 relief and
  // id 36 scared. The order is fixed by the scripts, so a new entry cannot go in the middle
  // without renumbering those after it.
  static constexpr int kSlots[26] = {
      kDesireStroll,      kDesireSunbathe, kDesireSwimFun,  kDesireAccommodation, kDesireAlcohol, kDesireAmusement,
      kDesireFirstAid,    kDesirePills,    kDesireMeals,    kDesirePartyFun,      kDesireShower,  kDesireSnacks,
      kDesireSoftDrinks,  kDesireSouvenir, kDesireSportFun, kDesireRelief,        kDesireWaterFun, kDesireLeave,
      kDesireVandal,      kDesireFight,    kDesireFlirt,    kDesireUmbrellas,     kDesireLotion,  kDesireHardSex,
      kDesireSleep,       kDesireScared};
  return id >= 11 && id <= 36 ? kSlots[id - 11] : -1;
}

// All 26 desires can be read, but only these twelve can be written by the script. A write to
// another one, such as 33 for lotion, falls through to Person::SetValue.
bool DesireWritable(int id) {
  switch (id) {
    case 11: case 12: case 13: case 18: case 20: case 21: case 26: case 29: case 30: case 31: case 34: case 35:
      return true;
    default: return false;
  }
}

// ---- value conversions ----

std::int32_t IntOf(int type, int value) {
  const auto bits = static_cast<std::uint32_t>(value);
  switch (type) {
    case script::kFloat: {
      const float f = script::PayloadFloat(bits);
      // Written as a negated comparison so that NaN, which compares false, also gives 0. The limit
      // is 2 to the power 63, beyond which the conversion to 64 bits would be undefined.
      if (!(std::fabs(f) < 9.2233720368547758e18f)) return 0;
      // The fraction is cut off towards zero, so 3.9 gives 3 and -3.9 gives -3. Going through 64
      // bits keeps the low 32 bits of a large value: 4294967296 gives 0.
      return static_cast<std::int32_t>(static_cast<std::int64_t>(f));
    }
    case script::kInteger: return value;
    case script::kText: return 0;
    // Truth values and other kinds count by their low byte alone.
    default: return static_cast<std::uint8_t>(bits);
  }
}

float FloatOf(int type, int value) {
  const auto bits = static_cast<std::uint32_t>(value);
  switch (type) {
    case script::kFloat: return script::PayloadFloat(bits);
    case script::kInteger: return static_cast<float>(bits);
    case script::kText: return 0.0f;
    default: return static_cast<float>(static_cast<std::uint8_t>(bits));
  }
}

std::uint8_t ByteOf(int value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value)); }

// The text of a text value; null for any other value or an invalid handle.
const char* TextOf(int type, int value) {
  // Setters that need a text take null as a reason to leave the member unchanged.
  if (type != script::kText) return nullptr;
  return script::text::TextOfHandle(static_cast<std::uint32_t>(value));
}

ScriptValue Int(std::int32_t v) { return {script::kInteger, static_cast<std::uint32_t>(v)}; }
ScriptValue Float(float v) { return {script::kFloat, script::FloatPayload(v)}; }
ScriptValue Truth(bool v) { return {script::kTruth, v ? 1u : 0u}; }
// A null name is replaced by an empty text, so a handle is made in either case.
ScriptValue Text(const char* v) {
  static const char kEmpty[] = "";
  return {script::kText, script::text::ScriptStringHandle(v != nullptr ? v : kEmpty)};
}

// ---- objects named by ids ----

Building* Destination(const Guest& g) { return BuildingById(g.destination_object); }

// In spite of its name, activity_person can hold the id of a guest, a bin or a building. Users
// have to check the kind, through ActivityOfType or ActivityBuilding.
Base* ActivityObject(const Guest& g) { return FindObjectById(g.activity_person); }

Base* ActivityOfType(const Guest& g, unsigned char type) {
  Base* o = ActivityObject(g);
  // This check is what allows ActionFat to use a static cast on the result.
  return o != nullptr && o->type == type ? o : nullptr;
}

Building* ActivityBuilding(const Guest& g) { return BuildingById(g.activity_person); }

Building* Lodging(const Guest& g) { return BuildingById(g.staying_at); }

// The destination building's slot at `desired_commodity_slot`; false when
// there is no such building or slot.
bool DestinationSlot(const Guest& g, Building*& b, int& slot) {
  // Both outputs are written even when the answer is false, so they may only be used after a true
  // result. The slot is checked against the declared count and against the vector, as the two
  // lengths are held separately.
  b = Destination(g);
  slot = g.desired_commodity_slot;
  return b != nullptr && b->def != nullptr && slot >= 0 && slot < b->def->commodity_slot_count &&
         static_cast<std::size_t>(slot) < b->def->slot_commodities.size();
}

// Follows the chain from destination slot to commodity to family to key, checking each index on
// the way. Any break in it gives an empty text. The pointer belongs to the world parameters and
// must not be freed.
const char* FamilyKeyOfSlot(const Guest& g) {
  Building* b = nullptr;
  int slot = 0;
  const tables::WorldParams* p = Params();
  if (p == nullptr || !DestinationSlot(g, b, slot)) return "";
  const std::int32_t c = b->def->slot_commodities[static_cast<std::size_t>(slot)];
  if (c < 0 || static_cast<std::size_t>(c) >= p->commodities.size()) return "";
  const std::int32_t f = p->commodities[static_cast<std::size_t>(c)].family;
  if (f < 0 || static_cast<std::size_t>(f) >= p->commodity_families.size()) return "";
  return p->commodity_families[static_cast<std::size_t>(f)].key.c_str();
}

// The first building of that behaviour in the manager's order; -1 none.
std::int32_t FirstBuildingOf(std::int32_t behavior) {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return -1;
  for (Base* o : m->active_buildings) {
    // The type is compared first, so the dynamic cast is made only for objects marked as
    // buildings.
    auto* b = o != nullptr && o->type == kBuilding ? dynamic_cast<Building*>(o) : nullptr;
    if (b != nullptr && b->def != nullptr && b->def->behavior == behavior) return static_cast<std::int32_t>(b->id);
  }
  return -1;
}

// Exactly 0.5 has a grade of its own: 0.6 gives 3, 0.5 gives 2, 0.3 gives 1 and 0.1 gives 0.
int Grade(float v) {
  if (v > 0.5f) return 3;
  if (v == 0.5f) return 2;
  if (v > 0.1f) return 1;
  return 0;
}

// The search starts at 2, above the range that opinions are clamped to when raised, so normally
// some entry wins. On a tie the first index is kept, and index 7 means that none was found.
void LowestOpinion(const Guest& g, int& index, float& value) {
  index = 7;
  value = 2.0f;
  for (int i = 0; i < kOpinionCount; ++i)
    if (g.opinion[i] < value) value = g.opinion[i], index = i;
}

// The same search upwards from -1, so an opinion of 0 can still win. Ties again keep the first
// index.
void HighestOpinion(const Guest& g, int& index, float& value) {
  index = 7;
  value = -1.0f;
  for (int i = 0; i < kOpinionCount; ++i)
    if (g.opinion[i] > value) value = g.opinion[i], index = i;
}

bool ApplyLotionDose(Guest& g) {
  // With two doses and none applied, the first call leaves one dose and answers true. A second
  // call while that dose still counts as applied takes nothing, raises the desire for lotion to 1
  // and answers false.
  if (g.lotion == 0 || g.applied_lotion) {
    g.desires[kDesireLotion] = 1.0f;
    return false;
  }
  g.applied_lotion = 1;
  --g.lotion;
  // Using the last dose succeeds and at once makes the guest want more.
  if (g.lotion == 0) g.desires[kDesireLotion] = 1.0f;
  return true;
}

bool NotOnPath(const Guest& g) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->cells.empty()) return false;
  const std::uint32_t f = grid->GetCellAtWorldPoint(g.position[0], g.position[1]).flags;
  // A cell counts as path when bit 0x02 is set without 0x10, or when either bit of 0x10000080 is
  // set. Flags 0x02 and 0x92 therefore give false and 0x12 gives true. Without a map the answer is
  // false, as if the guest were on a path.
  return (f & 0x12u) != 2 && (f & 0x10000080u) == 0;
}

std::int32_t SeaAreaOf(const Guest& g) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->sea_areas.empty()) return 0;
  // In state 13 the area is taken from the second walk point instead of the place where the guest
  // is now.
  const float* p = g.state == 13 ? g.walk_points_xyz[1] : g.position;
  return static_cast<std::int32_t>(grid->GetSeaAreaOfPoint(p[0], p[1], p[2]));
}

bool ActionFat(const Guest& g) {
  auto* other = static_cast<Guest*>(ActivityOfType(g, kGuest));
  // Looks at the sprite of the guest named by activity_person, not at this guest's own.
  const char* name = other != nullptr && other->Look() != nullptr ? other->Look()->SpriteName() : nullptr;
  return name != nullptr && (ascii::EqualsNoCase(name, "SHAZ") || ascii::EqualsNoCase(name, "FAT_BLOKE"));
}

float DayLengthSeconds() {
  int seconds = 0;
  // A missing service and a failed call both give 0. Sunburn then does nothing, while WakeUpTime
  // posts its message with no delay.
  if (GetGuestServices().day_length_seconds && GetGuestServices().day_length_seconds(&seconds)) return static_cast<float>(seconds);
  return 0.0f;
}

// ---- inline functions ----

void AddRide(Guest& g) {
  // Steps to the next of five places and copes with a negative index: 4 gives 10 % 5 = 0, and -1
  // gives 5 % 5 = 0. The index moves before the write, so rides_start is at the newest ride.
  g.rides_start = ((g.rides_start % 5) + 6) % 5;
  g.rides_last[g.rides_start] = g.destination_object;
  // When the start catches up with the end the ring is full, and the end moves on to drop the
  // oldest ride.
  if (g.rides_start == g.rides_end) g.rides_end = ((g.rides_end % 5) + 6) % 5;
}

// Adds the same amount to all opinions and applies only the upper limit of 1, so the amount is
// expected not to be negative. LowerOpinions is the counterpart with a limit of 0.
void RaiseOpinions(Guest& g, double amount) {
  for (float& o : g.opinion) {
    const double v = static_cast<double>(o) + amount;
    o = static_cast<float>(v > 1.0 ? 1.0 : v);
  }
}

void LowerOpinions(Guest& g, double amount) {
  for (float& o : g.opinion) {
    const double v = static_cast<double>(o) - amount;
    o = static_cast<float>(v < 0.0 ? 0.0 : v);
  }
}

// Works only while a message is being received, since current_message is what names the sender.
void FaceSender(Guest& g) {
  if (g.current_message == nullptr || !g.sprite) return;
  Base* sender = FindObjectById(g.current_message->sender);
  if (sender != nullptr) g.sprite->FaceTowards(g.position, sender->position);
}

void Sunburn(Guest& g) {
  const float day = DayLengthSeconds();
  if (!(day > 0.0f)) return;
  // The value counts game hours. With a day of 480 seconds and a tick of 0.5, the loss is 0.5 * 24
  // / 480 = 0.025; weather state 0 doubles it to 0.05, and applied lotion halves it again.
  double d = static_cast<double>(DeltaTime()) * 24.0 / day;
  if (Services().weather_state && Services().weather_state() == 0) d *= 2.0;
  if (g.applied_lotion) d *= 0.5;
  g.sunburn = static_cast<float>(static_cast<double>(g.sunburn) - d);
  // The allowance runs down through 0 and a burn stops at -1. Further exposure at that limit sets
  // the desire for first aid to full again.
  if (g.sunburn < -1.0f) {
    g.sunburn = -1.0f;
    g.desires[kDesireFirstAid] = 1.0f;
  }
}

void WakeUpTime(Guest& g) {
  const double h = DayTime();
  const double wake = g.wake_time;
  // The hours until waking, with midnight crossed if needed: at 23 with waking at 7 this is 1 + 7
  // = 8, at 2 it is 5. With a day of 480 seconds the delays are 160 and 100 seconds.
  const double delay = ((h > wake ? 24.0 - h : -h) + wake) / 24.0 * DayLengthSeconds();
  messages::Message m = MessageToSelf(g, 56, 0);
  m.extra = 43;
  PostDelayed(m, static_cast<float>(delay));
}

void CheckToiletStench(Guest& g) {
  // The hurried walk ends whatever the state of the toilet, so this stands before the checks that
  // may return early.
  if (ascii::EqualsNoCase(g.walk_animation, "D_WALK_DESPERATE")) CopyAnimationName(g.walk_animation, "D_WALK_NORMAL");
  Building* b = Destination(g);
  if (b == nullptr || b->visits_since_cleaned < 25) return;
  const double fall = Loss(g, kCleanliness);
  // clean_score records the full fall even where the opinion is stopped at 0. With a loss of 0.05
  // and an opinion of 0.1 the score is -0.15 and the opinion becomes 0.
  g.clean_score = static_cast<float>(-3.0 * fall);
  const double v = static_cast<double>(g.opinion[kCleanliness]) - 3.0 * fall;
  g.opinion[kCleanliness] = v > 0.0 ? static_cast<float>(v) : 0.0f;
}

void ShowThumbs(Guest& g) {
  int frame = -1;
  // A good result is shown before a bad one. If both flags are set, the bad one stays for the next
  // call.
  if (g.last_good) {
    g.last_good = 0;
    frame = 0;
  } else if (g.last_bad) {
    g.last_bad = 0;
    frame = 1;
  }
  // The flag has been cleared by now, so a result that comes while an icon is still showing is
  // dropped and not kept for later.
  if (frame >= 0 && g.mood_icon_time <= 0.0f) {
    if (g.thought_bubble) g.thought_bubble->SetFrame(frame);
    g.mood_icon_time = 2.0f;
  }
}

void PostNearestSea(Guest& g, bool first) {
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || grid->sea_areas.empty()) return;
  // The search gives two points: function 47 takes the first and function 37 the second. Without
  // sea areas no message is posted.
  const GuestPointPair p = GuestFindNearestSeaPoint(g.position[0], g.position[1]);
  const float* point = first ? p.first : p.second;
  PostMoveToSelf(g, 11, point[0], point[1]);
}

// False means only that the id is unknown, which CallFunction treats as fatal. A function that
// finds no message, object or service therefore still has to return true.
bool RunInline(Guest& g, int id) {
  const messages::Message* msg = g.current_message;
  switch (id) {
    case 8: FaceSender(g); return true;
    case 9: {
      if (GetGuestServices().play_sample) GetGuestServices().play_sample("toilet1", g.position);
      return true;
    }
    case 10: AddRide(g); return true;
    case 11: g.visible = 0; return true;
    case 12: g.visible = 1; return true;
    case 19:
      if (msg == nullptr) return true;
      // One seventh of the message's value goes to each opinion, so 0.7 raises each of them by
      // about 0.1.
      RaiseOpinions(g, static_cast<double>(msg->float_data) * static_cast<double>(1.0f / 7.0f));
      GuestThought(g, "GUEST_THOUGHT_TALKED_TO_REP");
      return true;
    case 22:
      // With even draws 3 comes up in a third of the cases, 8 in two ninths and 2 in four ninths.
      // A second random number is used only when the first does not choose 3.
      if (game::Rand() % 3 == 0) g.action_state = 3;
      else g.action_state = game::Rand() % 3 == 0 ? 8 : 2;
      return true;
    case 23: {
      if (!g_guestSeams.findSunbathePoint) return true;
      // Of the two points found, the second is stored and walked to. The height of the stored walk
      // point is left as it was.
      const GuestPointPair p = g_guestSeams.findSunbathePoint(g);
      g.walk_points_xyz[0][0] = p.second[0];
      g.walk_points_xyz[0][1] = p.second[1];
      g.walk_point = 0;
      PostMoveToSelf(g, 8, p.second[0], p.second[1]);
      return true;
    }
    case 28: {
      g.walk_point = 0;
      float point[2] = {};
      // If no point is offered the old coordinates stay, although walk_point has already gone back
      // to 0.
      if (GetGuestServices().random_walk_point && GetGuestServices().random_walk_point(point)) {
        g.walk_points_xyz[0][0] = point[0];
        g.walk_points_xyz[0][1] = point[1];
        g.walk_points_xyz[0][2] = 0.0f;
      }
      return true;
    }
    case 29:
    case 30:
      if (GuestSprite* look = g.Look()) look->SetLit(id == 30);
      return true;
    case 32: WakeUpTime(g); return true;
    // Lowers the lodging's count but keeps staying_at, so the guest still knows its lodging.
    // Function 70 gives up both.
    case 33:
      if (Building* b = Lodging(g)) --b->guests;
      return true;
    case 37: PostNearestSea(g, false); return true;
    case 39:
      if (Building* b = ActivityBuilding(g)) ++b->boards;
      return true;
    case 40:
      if (Building* b = ActivityBuilding(g)) ++b->lilos;
      return true;
    case 44: Sunburn(g); return true;
    case 45:
      // The bin gets message 3 with data 0, the type that GuestStateChange uses to ask for a new
      // state. An id that names anything other than scenery is ignored.
      if (Base* bin = ActivityOfType(g, kScenery)) {
        messages::Message m;
        m.sender = static_cast<std::int32_t>(g.id);
        m.receiver = static_cast<std::int32_t>(bin->id);
        m.type = 3;
        m.data = 0;
        Post(m);
      }
      return true;
    case 47: PostNearestSea(g, true); return true;
    case 48: {
      const double v = static_cast<double>(g.opinion[kSafety]) - Loss(g, kSafety);
      g.opinion[kSafety] = v > 0.0 ? static_cast<float>(v) : 0.0f;
      return true;
    }
    case 52: ShowThumbs(g); return true;
    case 56:
      if (msg != nullptr) RaiseOpinions(g, msg->float_data);
      return true;
    case 57:
      if (msg != nullptr) LowerOpinions(g, msg->float_data);
      return true;
    case 58: CheckToiletStench(g); return true;
    case 68: {
      // The choice between 1 and 2 uses the first random number and the delay the second. The
      // delay runs from 7 for a draw of 0 to 30 for a draw of 32767.
      messages::Message m = MessageToSelf(g, 60, game::Rand() % 2 == 0 ? 1 : 2);
      m.flags = 1;
      m.extra = 62;
      const double r = game::Rand();
      PostDelayed(m, static_cast<float>(7.0 + 23.0 * r / 32767.0));
      return true;
    }
    case 70:
      if (g.staying_at != -1) {
        if (Building* b = Lodging(g)) --b->guests;
        // Clearing the id makes a second call do nothing, and tells ReceiveMessage that the room
        // has already been returned.
        g.staying_at = -1;
      }
      return true;
    case 72: GuestThought(g, g.IsFemale() ? "GUEST_THOUGHT_PULLED_FEMALE" : "GUEST_THOUGHT_PULLED_MALE"); return true;
    case 73:
      GuestThought(g, g.IsFemale() ? "GUEST_THOUGHT_SEX_FEMALE" : "GUEST_THOUGHT_SEX_MALE");
      if (GetGuestServices().raise_statistic) GetGuestServices().raise_statistic("romance_count");
      return true;
    case 74: GuestThought(g, "GUEST_THOUGHT_DUMPED"); return true;
    case 75: GuestThought(g, "GUEST_THOUGHT_GETLOST"); return true;
    case 81: GuestThought(g, "GUEST_THOUGHT_THIS_IS_CRAP"); return true;
    case 84:
      g.offence_state = 2;
      // Update compares this time with the clock and drops the offence after 20 units.
      g.time_of_offence = GameTime();
      return true;
    case 90:
      // The same frame that ShowThumbs uses for a bad result, but shown at once, even over an icon
      // that is still running.
      if (g.thought_bubble) g.thought_bubble->SetFrame(1);
      g.mood_icon_time = 2.0f;
      return true;
    // Drops the delayed messages waiting for this guest, which includes a wake-up posted by
    // function 32.
    case 178:
      if (messages::Handler* h = messages::message_facade::Current())
        messages::message_facade::ClearDelayedForReceiver(*h, static_cast<std::int32_t>(g.id));
      return true;
    default: return false;
  }
}

void SetWalkSpeed(Guest& g, int type, int value) {
  if (type == script::kText) return;
  const std::int32_t w = IntOf(type, value);
  // Values from -3 to 3 would make the range below 0, and the remainder would then divide by zero.
  // Such a speed is ignored and the old one kept.
  if (w >= -3 && w <= 3) return;
  const std::int32_t range = w / 4;
  // Spreads the speed around the value asked for: 40 gives a range of 10 and an offset from -5 to
  // 4, so the guest walks at 35 to 44.
  const std::int32_t j = static_cast<std::int32_t>(game::Rand()) % range - w / 8;
  const float v = FloatOf(type, value);
  const float speed = v + static_cast<float>(j);
  g.max_velocity = speed;
  g.max_force = static_cast<float>(static_cast<double>(speed) * static_cast<double>(1.0f / 3.0f));
}

void SetAttachedSprite(Guest& g, const char* name) {
  // The old sprite goes first, so afterwards the guest carries the new one or none. "NONE" is also
  // the text GetValue returns for an empty hand.
  g.attached.reset();
  if (ascii::EqualsNoCase(name, "NONE")) return;
  if (GetGuestServices().create_sprite) g.attached.reset(GetGuestServices().create_sprite(name));
}

void SetAttachedAnimation(Guest& g, const char* text) {
  if (!g.attached) return;
  const char* name = text;
  int anim_type = 0;
  // The marker chooses how the animation plays and is cut off with whatever stands before it: 8
  // and 6 are the lengths of the two markers. "Reverse_" is looked for first, so it wins if both
  // occur.
  if (const char* r = std::strstr(text, "Reverse_")) {
    anim_type = 1;
    name = r + 8;
  } else if (const char* c = std::strstr(text, "Clamp_")) {
    anim_type = 2;
    name = c + 6;
  }
  g.attached->SetAnimType(anim_type);
  g.attached->SetAnimByName(name, GameTime(), g.position);
}

}  // namespace

// The table is emptied before it is filled, so calling this again gives the same result. The
// return value lets a static variable trigger the call.
bool RegisterGuestScriptDelegates() {
  for (Delegate& d : g_delegates) d = nullptr;
  for (const DelegateRow& row : kDelegateRows) g_delegates[row.id] = row.run;
  return true;
}

void Guest::CallFunction(int id) {
  // The table fills itself on first use where start-up has not filled it.
  static const bool registered = RegisterGuestScriptDelegates();
  (void)registered;
  g_call.Count();
  // The table is asked first, so a row with the same id as a case in RunInline would hide that
  // case. The bounds are checked here because the id comes from the script.
  if (id >= 0 && id < kFunctionCount && g_delegates[id] != nullptr) {
    g_call_delegated.Count();
    g_delegates[id](*this);
    return;
  }
  g_call_inline.Count();
  if (!RunInline(*this, id)) game::FatalError("A script called a function guests do not have");
}

// Desires are answered first, then the guest's own values, and ids not listed go to Person. Values
// taken from the message are real only while ReceiveMessage is running.
void Guest::GetValue(script::ScriptValue* out, int id, long index) {
  g_get.Count();
  const messages::Message* msg = current_message;
  const int desire = DesireOfValue(id);
  if (desire >= 0) {
    *out = Float(desires[desire]);
    return;
  }
  Building* b = nullptr;
  int slot = 0;
  switch (id) {
    case 0: *out = Int(msg ? msg->sender : 0); return;
    case 1: *out = Int(vehicle); return;
    case 2: *out = Float(opinion[kBeauty]); return;
    case 3: *out = Int(walk_point); return;
    case 4: *out = Text(walk_animation); return;
    case 5: *out = Int(msg ? msg->data : 0); return;
    case 6: *out = Float(msg ? msg->float_data : 0.0f); return;
    case 7: *out = Truth(fidget != 0); return;
    case 8: *out = Text(FamilyKeyOfSlot(*this)); return;
    case 9: *out = Float(drunk); return;
    case 10: *out = Float(cash); return;
    case 37:
      *out = Float(DestinationSlot(*this, b, slot) ? static_cast<float>(SlotPrice(*b, slot)) : 0.0f);
      return;
    case 38: *out = Float(static_cast<float>(oxygen)); return;
    case 39: *out = Text(DestinationSlot(*this, b, slot) ? GuestCommodityName(*b->def, slot) : ""); return;
    case 40: *out = Int(desired_commodity_slot); return;
    case 41: *out = Float(opinion[kPrice]); return;
    case 43: *out = Int(msg ? msg->flags : 0); return;
    case 44: *out = Float(happiness); return;
    // The slot's reference price times the upper end of the guest's price tolerance: 5 with a
    // tolerance of 1.2 gives 6. Without a valid slot it is 0.
    case 45:
      *out = Float(DestinationSlot(*this, b, slot)
                       ? static_cast<float>(SlotReferencePrice(*b, slot) * HighTolerance(*this, kPrice))
                       : 0.0f);
      return;
    case 46: *out = Truth(activity != 0); return;
    case 50: *out = Truth(stop_action != 0); return;
    case 51:
    case 52: {
      // Only three walk points exist, so an index outside 0 to 2 reads as 0. Id 51 gives x and id
      // 52 gives y.
      const int i = walk_point >= 0 && walk_point < 3 ? walk_point : -1;
      *out = Float(i < 0 ? 0.0f : walk_points_xyz[i][id - 51]);
      return;
    }
    case 53: *out = Int(event); return;
    case 56: *out = Int(Look() ? Look()->Dir() : 0); return;
    case 57: {
      const char* name = attached ? attached->SpriteName() : nullptr;
      *out = Text(name != nullptr ? name : "NONE");
      return;
    }
    case 60: *out = Int(repeat_action); return;
    case 61: *out = Text(current_animation); return;
    case 64: *out = Int(action_state); return;
    case 65: *out = Int(fight_person); return;
    case 66:
    // Both ids run the same search: 66 returns which opinion is lowest and 67 its grade. Ids 68
    // and 69 do the same for the highest.
    case 67: {
      int i = 7;
      float v = 0.0f;
      LowestOpinion(*this, i, v);
      *out = Int(id == 66 ? i : Grade(v));
      return;
    }
    case 68:
    case 69: {
      int i = 7;
      float v = 0.0f;
      HighestOpinion(*this, i, v);
      *out = Int(id == 68 ? i : Grade(v));
      return;
    }
    case 70: *out = Int(activity_person); return;
    case 72: *out = Truth(just_littered != 0); return;
    case 73: *out = Truth(ActionFat(*this)); return;
    case 75: {
      // Behaviour 12 is preferred, and 13 is tried only when no such building exists.
      const std::int32_t wharf = FirstBuildingOf(12);
      *out = Int(wharf != -1 ? wharf : FirstBuildingOf(13));
      return;
    }
    case 76: {
      const double v = def ? static_cast<double>(def->litter) * 10.0 : 0.0;
      *out = Int(std::fabs(v) < 2147483648.0 ? static_cast<std::int32_t>(v) : 0);
      return;
    }
    case 77: *out = Int(FirstBuildingOf(1)); return;
    case 78: *out = Int(staying_at); return;
    // The message's data is passed on as a text handle just as it stands.
    case 79: *out = {script::kText, msg ? static_cast<std::uint32_t>(msg->data) : 0u}; return;
    case 80: *out = Truth(def != nullptr && def->gender == 0); return;
    case 81: {
      Base* bin = ActivityOfType(*this, kScenery);
      *out = Int(bin != nullptr && GetGuestServices().scenery_items ? GetGuestServices().scenery_items(*bin) : 0);
      return;
    }
    // Reading this value changes the guest: it uses up a dose or raises the desire for lotion. A
    // script that reads it twice does not get the same answer twice.
    case 82: *out = Truth(ApplyLotionDose(*this)); return;
    case 83: *out = Truth(applied_lotion != 0); return;
    case 85: *out = Float(food_ill); return;
    case 86: *out = Truth(ill != 0); return;
    // The illness lost in this one tick, not the rate.
    case 87:
      *out = Float(static_cast<float>(static_cast<double>(DeltaTime()) * (def ? def->decay_illness : 0.0f)));
      return;
    case 90: *out = Truth(leaving_early != 0); return;
    case 91: *out = Int(FirstBuildingOf(14)); return;
    case 92: *out = Truth(topless != 0); return;
    case 93: *out = Int(msg ? msg->extra : 0); return;
    case 94: *out = Int(lotion); return;
    case 95: *out = Int(times_blocked); return;
    case 96: *out = Truth(NotOnPath(*this)); return;
    case 97: {
      b = Destination(*this);
      *out = Int(b != nullptr && b->events != nullptr ? b->events->GetActiveEventId() : 0);
      return;
    }
    case 98: {
      b = Destination(*this);
      *out = Int(b != nullptr && b->sprite ? 7 - 2 * b->sprite->Direction() : 0);
      return;
    }
    case 99: *out = Int(SeaAreaOf(*this)); return;
    case 100: *out = Truth(missed_purchase != 0); return;
    case 101: *out = Int(offence_state); return;
    case 102: *out = Int(0); return;
    // True means that the slot cannot be used. It asks about the object in `current`, not about
    // destination_object as the other slot values do.
    case 103: *out = Truth(!IsSlotUsable(current, desired_commodity_slot)); return;
    case 104: *out = Truth(GuestIsEntryPointClear(*this)); return;
    case 105: *out = Float(sunburn); return;
    default: Person::GetValue(out, id, index); return;
  }
}

void Guest::SetValue(int id, long index, int type, int value) {
  g_set.Count();
  if (id == 57 || id == 58 || id == 59 || id == 81) g_set_external.Count();
  const int desire = DesireOfValue(id);
  // A desire that may not be written does not stop here but ends in Person::SetValue, since the
  // switch has no case for ids 11 to 36.
  if (desire >= 0 && DesireWritable(id)) {
    const float v = FloatOf(type, value);
    // Relief alone is capped at 1. The other desires take the value as given.
    desires[desire] = desire == kDesireRelief && v > 1.0f ? 1.0f : v;
    return;
  }
  switch (id) {
    case 1: vehicle = IntOf(type, value); return;
    case 2: opinion[kBeauty] = FloatOf(type, value); return;
    case 3: walk_point = IntOf(type, value); return;
    case 4:
      if (const char* t = TextOf(type, value)) CopyAnimationName(walk_animation, t);
      return;
    case 7: fidget = ByteOf(value); return;
    case 9: drunk = FloatOf(type, value); return;
    case 10: cash = FloatOf(type, value); return;
    case 38: oxygen = IntOf(type, value); return;
    case 40: desired_commodity_slot = IntOf(type, value); return;
    case 41: opinion[kPrice] = FloatOf(type, value); return;
    case 44: happiness = FloatOf(type, value); return;
    case 46: activity = ByteOf(value); return;
    case 50: stop_action = ByteOf(value); return;
    case 51:
    case 52:
      // A write through an index outside the three walk points is dropped, as it would land in
      // other members.
      if (walk_point >= 0 && walk_point < 3) walk_points_xyz[walk_point][id - 51] = FloatOf(type, value);
      return;
    case 53: event = IntOf(type, value); return;
    case 55:
      if (const char* t = TextOf(type, value)) CopyAnimationName(stand_animation, t);
      return;
    case 56: {
      GuestSprite* look = Look();
      if (look == nullptr) return;
      int dir = IntOf(type, value);
      // Adding 8 first turns small negative turns round: -1 gives 7 and 9 gives 1. For -20 the
      // remainder is -4, which the next line brings to 4.
      dir = (dir + 8) % 8;
      if (dir < 0) dir += 8;  // a value far below -8 still faces a real direction
      const int last = look->AnimationDirections() - 1;
      // The animation may have fewer than eight directions: with four of them a direction of 6
      // becomes 3, and with one or none it becomes 0.
      look->SetDir(dir > last ? (last > 0 ? last : 0) : dir);
      return;
    }
    case 57:
      if (const char* t = TextOf(type, value)) SetAttachedSprite(*this, t);
      return;
    case 58:
      if (const char* t = TextOf(type, value)) SetAttachedAnimation(*this, t);
      return;
    case 59:
      // "MyDir" is the only text accepted, and it turns the attached sprite the way the guest
      // faces. It needs both the attached sprite and a guest sprite.
      if (const char* t = TextOf(type, value); t != nullptr && attached && Look() != nullptr &&
                                                 ascii::EqualsNoCase(t, "MyDir"))
        attached->SetDir(Look()->Dir());
      return;
    case 60: repeat_action = IntOf(type, value); return;
    case 62: attached_offset_x = IntOf(type, value); return;
    case 63: attached_offset_y = IntOf(type, value); return;
    case 64: action_state = IntOf(type, value); return;
    case 65: fight_person = IntOf(type, value); return;
    case 70: activity_person = IntOf(type, value); return;
    case 71: SetWalkSpeed(*this, type, value); return;
    case 72: just_littered = ByteOf(value); return;
    case 81: {
      Base* bin = ActivityOfType(*this, kScenery);
      // The fill level belongs to the bin, so it is set through a service, and only if
      // activity_person names scenery.
      if (bin != nullptr && GetGuestServices().set_bin_fill) GetGuestServices().set_bin_fill(*bin, IntOf(type, value));
      return;
    }
    case 83: applied_lotion = ByteOf(value); return;
    case 85: food_ill = FloatOf(type, value); return;
    case 86: ill = ByteOf(value); return;
    case 90: leaving_early = ByteOf(value); return;
    case 92: topless = ByteOf(value); return;
    case 94: lotion = IntOf(type, value); return;
    case 95: times_blocked = IntOf(type, value); return;
    case 100: missed_purchase = ByteOf(value); return;
    case 105: sunburn = FloatOf(type, value); return;
    // Values that can be read but have no case here, such as 78 for the lodging, also go to
    // Person.
    default: Person::SetValue(id, index, type, value); return;
  }
}

}  // namespace vux::object
