// Thoughts and notices: the three latest thoughts of a guest, the thoughts
// it leaves with buildings, and the notices the player sees in the ticker.
#include <string>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// Turns what happens to a guest into thoughts, mood losses and ticker notices. A text key is put
// together from a fixed prefix, often a building or commodity name, and a digit from 1 to 3 that
// picks a variant. GuestThought looks the key up and puts the text at the front of the guest's
// three thoughts, and GuestBuildingThought can pass the same text to a building. Notice goes
// through an optional callback in the guest services, and the public methods combine these steps
// with changes to score and opinion.
test::CallCounter g_ill_purchase("objects.guest-add-ill-purchase-thought");
test::CallCounter g_beach_closed("objects.guest-add-commod-beach-closed");
test::CallCounter g_didnt("objects.guest-add-thought-i-didnt");
test::CallCounter g_did_it("objects.guest-add-thought-i-did-it");
test::CallCounter g_no_path("objects.guest-no-path-to-accomadation");
test::CallCounter g_full("objects.guest-add-building-full-thought");
test::CallCounter g_drowning("objects.guest-add-drowning-thought");
test::CallCounter g_demolished("objects.guest-demolished-asleep");
test::CallCounter g_blocked("objects.guest-generate-blocked-message");

// The building an operation needs; an id naming nothing stops the process.
Building* RequiredBuilding(std::int32_t id, const char* counter) {
  Building* b = BuildingById(id);
  // A building without a definition is refused too, so callers may use b->def without a test of
  // their own.
  if (b == nullptr || b->def == nullptr) fatal::UnhandledInput(counter, "the input cannot be handled");
  return b;
}

// A null name leaves the bare key, which is why the result of BuildingKeyOf can be passed in
// unchecked.
std::string WithName(const char* key, const char* name) { return std::string(key) + (name ? name : ""); }

void LowerAll(Guest& g, float amount) {
  for (float& o : g.opinion) {
    // Opinions stop at zero here: 0.3 lowered by 0.4 becomes 0, not -0.1.
    const double v = static_cast<double>(o) - amount;
    o = v > 0.0 ? static_cast<float>(v) : 0.0f;
  }
}

void Notice(const Guest& g, const char16_t* text) {
  // Without a callback the notice is dropped silently.
  if (GetGuestServices().add_notice) GetGuestServices().add_notice(text, static_cast<std::int32_t>(g.id), 5);
}

const char* BuildingKeyOf(std::int32_t def_id) {
  const tables::WorldParams* p = Params();
  // An id outside the table gives null instead of a bad index. The pointer returned otherwise
  // belongs to the table's string and lasts no longer than that.
  if (p == nullptr || def_id < 0 || static_cast<std::size_t>(def_id) >= p->buildings.size()) return nullptr;
  return p->buildings[static_cast<std::size_t>(def_id)].key.c_str();
}

}  // namespace

int GuestThought(Guest& g, const char* key) {
  // A random number of 7 gives 7 % 3 = 1 and so the digit 2. The cast to unsigned keeps the
  // remainder from being negative.
  const std::string full = std::string(key ? key : "") + static_cast<char>('1' + static_cast<unsigned>(game::Rand()) % 3u);
  const int id = TextId(full.c_str());
  // An unknown key leaves the three thoughts as they are, though the random number is already
  // spent.
  if (id == -1) return -1;
  // The oldest entry is overwritten first; in the opposite order the newest thought would fill all
  // the slots.
  g.thoughts[2] = g.thoughts[1];
  g.thoughts[1] = g.thoughts[0];
  g.thoughts[0] = id;
  return id;
}

void GuestBuildingThought(Guest& g, Building* building, int text_id) {
  if (building != nullptr) BuildingAddThought(building, TextOfId(text_id), static_cast<std::int32_t>(g.id));
}

void Guest::AddIllPurchaseThought() {
  Building* b = RequiredBuilding(destination_object, "objects.guest-add-ill-purchase-thought");
  // The guest's thought is made first, as an argument, and its text id then goes to the building,
  // so both show the same variant.
  GuestBuildingThought(*this, b, GuestThought(*this, WithName("GUEST_THOUGHT_NICE_", CommodityOfBuilding(*this, b)).c_str()));
  g_ill_purchase.Count();
}

void Guest::AddCommodBeachClosed() {
  Building* b = RequiredBuilding(destination_object, "objects.guest-add-commod-beach-closed");
  GuestThought(*this, WithName("GUEST_THOUGHT_BEACH_CLOSED_", CommodityOfBuilding(*this, b)).c_str());
  ShowBadBubble(*this);
  opinion[kVariety] -= Loss(*this, kVariety);
  g_beach_closed.Count();
}

void Guest::AddThoughtIDidnt() {
  GuestThought(*this, "GUEST_THOUGHT_DETAINED_FOR_NOTHING");
  // This costs opinion and shows a bad bubble, while AddThoughtIDidIt leaves the mood alone.
  LowerAll(*this, 0.4f);
  ShowBadBubble(*this);
  g_didnt.Count();
}

void Guest::AddThoughtIDidIt() {
  GuestThought(*this, "GUEST_THOUGHT_DETAINED");
  g_did_it.Count();
}

void Guest::NoRouteToLodging() {
  GuestThought(*this, "GUEST_THOUGHT_NO_PATH_ACCOM");
  const float now = GameTime();
  // A reference into the game context, so the time is shared by all guests and not kept per guest.
  float& last = game::GetContext().no_route_tick;
  // The gap is measured from the last call, not from the last notice, because the time is stored
  // below even when nothing was shown. After a notice at 100, calls at 115 and 130 stay quiet, and
  // one at 151 shows again.
  if (now > last + 20.0f) Notice(*this, TextOfKey("TICKER_MSG_GUEST_NO_PATH_TO_ACCOM"));
  ShowBadBubble(*this);
  last = now;
  g_no_path.Count();
}

void Guest::AddBuildingFullThought() {
  Building* b = RequiredBuilding(current, "objects.guest-add-building-full-thought");
  // The id is kept because the building gets the same text further down.
  const int text = GuestThought(*this, WithName("GUEST_THOUGHT_FULL_", b->def->key.c_str()).c_str());
  missed_purchase = 1;
  GuestBadVisitMood(*this);
  GuestBadVisitSound(*this);
  GuestBuildingThought(*this, b, text);
  current_score -= Loss(*this, kCrowding);
  opinion[kCrowding] -= Loss(*this, kCrowding);
  current_score -= Loss(*this, kVariety);
  if (opinion[kCrowding] < 0.0f) {
    opinion[kVariety] = 0.0f;
  } else {
    const double v = static_cast<double>(opinion[kVariety]) - Loss(*this, kVariety);
    opinion[kVariety] = v > 0.0 ? static_cast<float>(v) : 0.0f;
  }
  action_state = 0;
  MissedDesire();
  GuestStateChange(*this, 12);
  g_full.Count();
}

void Guest::AddDrowningThought() {
  GuestThought(*this, IsFemale() ? "GUEST_THOUGHT_FEMALE_DROWNING" : "GUEST_THOUGHT_MALE_DROWNING");
  g_drowning.Count();
}

void Guest::DemolishedAsleep() {
  // The score has no floor here, so 1.0 becomes -0.4, whereas LowerAll below holds the opinions at
  // zero.
  current_score = static_cast<float>(static_cast<double>(current_score) - 1.4);
  missed_purchase = 1;
  GuestBadVisitMood(*this);
  GuestBadVisitSound(*this);
  GuestThought(*this, "GUEST_THOUGHT_DEMOLISHED_ASLEEP");
  LowerAll(*this, 0.2f);
  g_demolished.Count();
}

void Guest::GenerateBlockedMessage() {
  const int r = game::Rand();
  std::string key;
  // A guest with an activity was heading for the sea (slot 2) or the beach; otherwise the text
  // names the building type in current_type.
  if (activity) key = desired_commodity_slot == 2 ? "TICKER_MSG_NO_PATH_SEA" : "TICKER_MSG_NO_PATH_BEACH";
  else key = WithName("TICKER_MSG_NO_PATH_", BuildingKeyOf(current_type));
  // Uses the number drawn at the top: 5 % 3 = 2 gives the digit 3.
  key += static_cast<char>('1' + static_cast<unsigned>(r) % 3u);
  Notice(*this, TextOfKey(key.c_str()));
  g_blocked.Count();
}

}  // namespace vux::object
