// The bot run's tuning tables (VUX_BOT_OPINIONS).
#include "bot_tables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "automation/headless.h"
#include "base/os.h"
#include "content/text_table.h"
#include "content/world_params.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "render/text_table.h"
#include "world/world.h"

namespace vux::test::bot_tables {
namespace {

// A fall smaller than this is rounding, not a drop.
constexpr float kDropMargin = 0.000001f;
// The "wants" line counts a desire only when it is above this value, so one of exactly 0.9f is
// left out.
constexpr float kWantedDesire = 0.9f;
constexpr double kLowOpinion = 0.35;
// Each piece of the "states" and "guest-def" lines.
constexpr std::size_t kPiece = 96;
// AsGuest compares the base's type with this value before it casts, so a base of another type is
// turned away without a cast.
constexpr int kGuestType = 3;
// Indexes into a guest's tolerance array, and the column order of the "tolerances" line. The third
// entry, 10, is summed in sum[2] and printed as tol10, so a change here needs the same change in
// that format string.
constexpr std::array<int, 6> kTolerances = {0, 1, 10, 11, 12, 13};
using Opinions = std::array<double, object::kOpinionCount>;

// What the tables remember for the life of the process.
struct Memory {
  // The readings of the tracker's previous step. Entries stay after a guest is gone.
  std::map<std::uint32_t, std::pair<float, float>> last;  // guest id: variety, crowd
  // Drops counted since the last "variety-drops" line; printing that line empties the map.
  std::map<std::string, int> variety_drops;
  std::set<std::uint32_t> early_reported;
  std::set<std::string> defs_printed;
  // Empty until OpinionsWanted is first called, then its fixed answer.
  std::optional<bool> wanted;
};

// The static is built on the first call, so the tracker and the print functions all work on one
// and the same instance.
Memory& Remembered() {
  static Memory memory;
  return memory;
}

// Gives null for a null base, for another type value, and for an object with the right type value
// that is no Guest. Callers need only the one null test.
const object::Guest* AsGuest(const object::Base* base) {
  return base != nullptr && base->type == kGuestType ? dynamic_cast<const object::Guest*>(base) : nullptr;
}

// Keeps the order of the manager's list and skips entries that are no guests. The pointers are
// borrowed from that list, so the result is for use within the current step and must not be
// stored.
std::vector<const object::Guest*> GuestsOf(const world::World& world) {
  std::vector<const object::Guest*> guests;
  if (world.object_manager == nullptr) return guests;
  for (const object::Base* base : world.object_manager->active_guests) {
    if (const object::Guest* guest = AsGuest(base)) guests.push_back(guest);
  }
  return guests;
}

// The desire the guest wants most now (the first of equal ones), -1 when it
// wants nothing.
int StrongestDesire(const object::Guest& guest) {
  int strongest = -1;
  float value = 0.0f;
  for (int slot = 0; slot < object::kDesireCount; ++slot) {
    // The strict comparison against a start of 0 passes over zero and negative desires and keeps
    // the first of equal ones: 0.4, 0.7, 0.7 gives slot 1.
    if (guest.desires[slot] > value) {
      value = guest.desires[slot];
      strongest = slot;
    }
  }
  return strongest;
}

// Turns the -1 of StrongestDesire into "NONE" before it can reach the key lookup.
const char* DesireName(int slot) {
  // The slot names cover 0 to 25 only.
  return slot >= 0 && slot < object::kDesireCount ? object::DesireSlotKey(slot) : "NONE";
}

std::string TargetKey(const object::Manager& manager, std::int32_t id) {
  for (object::Base* base : manager.active_buildings) {
    // The wanted id is signed, so the building's id is converted before the two are compared.
    if (base == nullptr || static_cast<std::int32_t>(base->id) != id) continue;
    const auto* building = dynamic_cast<const object::Building*>(base);
    // The first building with the id ends the search, even when it has no definition and the
    // answer is "-".
    return building != nullptr && building->def != nullptr ? building->def->key : "-";
  }
  return "-";
}

std::string TextKey(const text::Table* texts, std::int32_t id) {
  if (texts == nullptr || id < 0 || static_cast<std::size_t>(id) >= texts->entries.size()) return "?";
  // Works on a copy, so the table's own key stays whole. Cutting the tail lets numbered variants
  // share one count: "BORED_12" and "BORED_3" both become "BORED". A key made only of digits and
  // '_' ends up empty.
  std::string key = texts->entries[static_cast<std::size_t>(id)].key;
  while (!key.empty() && ((key.back() >= '0' && key.back() <= '9') || key.back() == '_')) key.pop_back();
  return key;
}

// Averages each opinion slot across the guests. An empty list gives zeros, because the division is
// skipped.
Opinions MeanOpinions(const std::vector<const object::Guest*>& guests) {
  Opinions sum{};
  for (const object::Guest* guest : guests) {
    for (int o = 0; o < object::kOpinionCount; ++o) sum[static_cast<std::size_t>(o)] += guest->opinion[o];
  }
  if (!guests.empty()) {
    for (double& value : sum) value /= static_cast<double>(guests.size());
  }
  return sum;
}

// Averages across the slots of one guest, where MeanOpinions averages one slot across many guests.
double MeanOf(const object::Guest& guest) {
  double sum = 0;
  for (const float opinion : guest.opinion) sum += opinion;
  return sum / object::kOpinionCount;
}

// Uses the object manager without a null test: PrintModelTables calls it only when there are
// guests, and GuestsOf finds none without a manager. The two counters are added to, not reset, so
// the caller starts them at 0.
void PrintStates(const world::World& world, int& finished, int& building) {
  std::string line;
  for (object::Base* base : world.object_manager->active_buildings) {
    const auto* b = dynamic_cast<const object::Building*>(base);
    if (b == nullptr) continue;
    // A building still under construction is counted but gets no piece in the line.
    if (object::building_api::HasBuildJob(b)) {
      ++building;
      continue;
    }
    ++finished;
    char piece[kPiece];
    // "C" stands for a non-zero open_status and "P" for closed_for_power. Key "bar", repair state
    // 2, open_status 1 and 5 guests give " bar:r2C g5". A long key is cut to fit the piece, never
    // written past it.
    std::snprintf(piece, sizeof piece, " %s:r%u%s%s g%d", b->def != nullptr ? b->def->key.c_str() : "?",
                  static_cast<unsigned>(b->repair_state), b->open_status != 0 ? "C" : "", b->closed_for_power ? "P" : "",
                  b->guests);
    line += piece;
  }
  SimLog("states%s", line.c_str());
}

void PrintEarlyLeavers(const std::vector<const object::Guest*>& guests) {
  for (const object::Guest* g : guests) {
    // The order of the tests matters: the id is stored only once the guest is leaving early.
    // Inserting first would mark guests as reported who are still staying, and their line would
    // never appear.
    if (g->leaving_early == 0 || !Remembered().early_reported.insert(g->id).second) continue;
    SimLog("early-leaver id=%u happiness=%.2f bed=%d nights=%d opinions=%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", g->id,
           static_cast<double>(g->happiness), g->staying_at, g->nights_to_stay, static_cast<double>(g->opinion[0]),
           static_cast<double>(g->opinion[1]), static_cast<double>(g->opinion[2]), static_cast<double>(g->opinion[3]),
           static_cast<double>(g->opinion[4]), static_cast<double>(g->opinion[5]), static_cast<double>(g->opinion[6]));
  }
}

// Counts guests without a bed, guests leaving early and, for each slot, the guests with a strong
// desire. A guest with several strong desires is counted under each of them.
void PrintBedsAndWants(const std::vector<const object::Guest*>& guests) {
  int no_bed = 0;
  int leaving = 0;
  std::array<int, object::kDesireCount> wants{};
  for (const object::Guest* g : guests) {
    no_bed += g->staying_at == -1 ? 1 : 0;
    leaving += g->leaving_early != 0 ? 1 : 0;
    for (int d = 0; d < object::kDesireCount; ++d) wants[static_cast<std::size_t>(d)] += g->desires[d] > kWantedDesire ? 1 : 0;
  }
  SimLog("beds no-bed=%d leaving-early=%d", no_bed, leaving);
  std::string line;
  for (int d = 0; d < object::kDesireCount; ++d) {
    if (wants[static_cast<std::size_t>(d)] > 0) line += std::string(" ") + DesireName(d) + "=" + std::to_string(wants[static_cast<std::size_t>(d)]);
  }
  SimLog("wants%s", line.c_str());
}

// Prints the drops in key order and then clears them, so a line covers only the time since the one
// before. The last readings are kept, and tracking goes on without a gap.
void PrintVarietyDrops() {
  std::string line;
  for (const auto& [key, count] : Remembered().variety_drops) line += " " + key + "=" + std::to_string(count);
  Remembered().variety_drops.clear();
  SimLog("variety-drops%s", line.c_str());
}

void PrintLowGuests(const std::vector<const object::Guest*>& guests) {
  std::vector<const object::Guest*> low;
  for (const object::Guest* g : guests) {
    if (MeanOf(*g) < kLowOpinion) low.push_back(g);
  }
  // No line is printed when nobody is below the limit.
  if (low.empty()) return;
  const Opinions m = MeanOpinions(low);
  SimLog("low-guests n=%d beauty=%.2f crowd=%.2f totty=%.2f price=%.2f variety=%.2f clean=%.2f safety=%.2f",
         static_cast<int>(low.size()), m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
}

// Divides by the number of guests without a test, so it needs at least one; PrintModelTables sees
// to that.
void PrintTolerances(const world::World& world, const std::vector<const object::Guest*>& guests) {
  std::array<double, kTolerances.size()> sum{};
  for (const object::Guest* g : guests) {
    for (std::size_t i = 0; i < kTolerances.size(); ++i) sum[i] += g->tolerance[kTolerances[i]];
  }
  for (double& value : sum) value /= static_cast<double>(guests.size());
  SimLog("tolerances scenic=%.1f litter=%d tol0=%.2f tol1=%.2f tol10=%.2f tol11=%.2f tol12=%.2f tol13=%.2f",
         static_cast<double>(world.scenic_value), world.litter, sum[0], sum[1], sum[2], sum[3], sum[4], sum[5]);
}

void PrintGuestDef(const tables::GuestTypeDef& def) {
  std::string pieces;
  for (std::size_t o = 0; o < static_cast<std::size_t>(object::kOpinionCount); ++o) {
    // The definition's lists may be shorter than the number of opinions. A slot past the end of a
    // list reads as a default Range instead of out of bounds.
    const auto range = [&](const std::vector<tables::Range>& list) {
      return o < list.size() ? list[o] : tables::Range{};
    };
    const tables::Range start = range(def.opinion_start);
    const tables::Range effect = range(def.opinion_effects);
    const tables::Range tolerance = range(def.tolerances);
    char piece[kPiece];
    std::snprintf(piece, sizeof piece, " o%d=start%.2f-%.2f,eff+%.3f-%.3f,tol%.2f/%.2f", static_cast<int>(o),
                  static_cast<double>(start.low), static_cast<double>(start.high), static_cast<double>(effect.low),
                  static_cast<double>(effect.high), static_cast<double>(tolerance.low),
                  static_cast<double>(tolerance.high));
    pieces += piece;
  }
  SimLog("guest-def %s gender=%d pref=%.2f attractive=%.2f nights=%d-%d%s", def.key.c_str(), def.gender,
         static_cast<double>(def.attractive_preference), static_cast<double>(def.attractive), def.nights_min,
         def.nights_max, pieces.c_str());
}

// Groups the guests by the key of their definition and prints one line for each type. Guests
// without a definition are left out here, though they count in the overall means.
void PrintGuestTypes(const std::vector<const object::Guest*>& guests) {
  std::map<std::string, std::vector<const object::Guest*>> by_type;
  for (const object::Guest* g : guests) {
    if (g->def == nullptr) continue;
    // The insert succeeds only for a new key, so a definition is printed once per process, when
    // its first guest turns up.
    if (Remembered().defs_printed.insert(g->def->key).second) PrintGuestDef(*g->def);
    by_type[g->def->key].push_back(g);
  }
  for (const auto& [key, members] : by_type) {
    double happiness = 0;
    // A key enters the map together with a guest, so no group is empty; front() and the division
    // by the group's size rely on this.
    float most_totty = members.front()->opinion[object::kAttractiveness];
    for (const object::Guest* g : members) {
      happiness += g->happiness;
      most_totty = std::max(most_totty, g->opinion[object::kAttractiveness]);
    }
    const Opinions m = MeanOpinions(members);
    SimLog("guest-type %s n=%d happy=%.2f opinions=%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f max-totty=%.2f", key.c_str(),
           static_cast<int>(members.size()), happiness / static_cast<double>(members.size()), m[0], m[1], m[2], m[3],
           m[4], m[5], m[6], static_cast<double>(most_totty));
  }
}

}  // namespace

bool OpinionsWanted() {
  std::optional<bool>& wanted = Remembered().wanted;
  // Only whether the variable is set counts, not its value, and a later change to the environment
  // has no effect.
  if (!wanted) wanted = os::GetEnv("VUX_BOT_OPINIONS").has_value();
  return *wanted;
}

// A guest with no desire, no target building and no text table gives "NONE@-:?".
std::string VarietyDropKey(const object::Guest& guest, const object::Manager& manager, const text::Table* texts,
                           bool crowd_dropped) {
  return std::string(DesireName(StrongestDesire(guest))) + "@" + TargetKey(manager, guest.destination_object) +
         (crowd_dropped ? "/queue" : "") + ":" + TextKey(texts, guest.thoughts[0]);
}

// Compares each guest's variety and crowd opinions with those of the previous step and counts the
// falls in variety under a descriptive key.
void TrackOpinions(const world::World& world) {
  if (world.object_manager == nullptr) return;
  const text::Table* texts = ui::text_table::Current();
  for (const object::Guest* guest : GuestsOf(world)) {
    const float variety = guest->opinion[object::kVariety];
    const float crowd = guest->opinion[object::kCrowding];
    // Stores the readings of a guest seen for the first time; for a known one it leaves the entry
    // alone and returns it. A new guest has nothing to compare with, so the loop moves on.
    const auto [entry, fresh] = Remembered().last.try_emplace(guest->id, variety, crowd);
    if (fresh) continue;
    const auto [last_variety, last_crowd] = entry->second;
    // A fall from 0.50 to 0.45 counts once; a rise or an unchanged value does not.
    if (variety < last_variety - kDropMargin) {
      ++Remembered().variety_drops[VarietyDropKey(*guest, *world.object_manager, texts, crowd < last_crowd - kDropMargin)];
    }
    // Stored after the comparison and whether or not there was a drop, so the next step measures
    // against this one and not against an earlier peak.
    entry->second = {variety, crowd};
  }
}

void PrintModelTables(const world::World& world) {
  const std::vector<const object::Guest*> guests = GuestsOf(world);
  // Several functions below rely on this guard. Variety drops are not cleared on this path and
  // wait for the next print.
  if (guests.empty()) return;
  int finished = 0;
  int building = 0;
  // Has to run before the "buildings" line, since it fills both counters.
  PrintStates(world, finished, building);
  SimLog("buildings finished=%d under-construction=%d power use=%.0f max=%.0f current=%.0f demand=%.0f", finished,
         building, static_cast<double>(world.power_use), static_cast<double>(world.max_power),
         static_cast<double>(world.current_power), static_cast<double>(world.power_demand));
  SimLog("party count=%d", world.party_count);
  const Opinions m = MeanOpinions(guests);
  SimLog("opinions beauty=%.2f crowd=%.2f totty=%.2f price=%.2f variety=%.2f clean=%.2f safety=%.2f", m[0], m[1], m[2],
         m[3], m[4], m[5], m[6]);
  PrintEarlyLeavers(guests);
  PrintBedsAndWants(guests);
  PrintVarietyDrops();
  PrintLowGuests(guests);
  PrintTolerances(world, guests);
  PrintGuestTypes(guests);
}

}  // namespace vux::test::bot_tables
