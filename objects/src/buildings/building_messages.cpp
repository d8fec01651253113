// What a building answers: the sale of a commodity (request 35, accept 70 or
// refuse 71, ready 30, finished 50 or server free 83), reports of its staff,
// vehicles, tables and loungers, the new day, repair steps, the toilet's
// smell, the show's end and the end of building work.
//
// Slots, servers and reports come from scripts and saves: a slot outside the
// definition's slots is ignored, a report past a list's capacity is logged and
// not stored, and table-vehicle pairs use only indices both lists hold.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "building_internal.h"
#include "building_work.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "objects/table.h"
#include "objects/vehicle.h"
#include "world/construction.h"
#include "world/feedback.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace building_detail;
using messages::Message;

// Per-branch counters, named after the branch.
#define VUX_BRANCH(name) test::CallCounter("objects.building-receive-message-" name)
// A new BRANCH label must be added here as well, because Find aborts the program the first time an
// unlisted one is reached.
test::CallCounter g_branches[] = {
    VUX_BRANCH("im-ready"),
    VUX_BRANCH("ready-live"),
    VUX_BRANCH("ready-food-ill"),
    VUX_BRANCH("ready-beer-drawn"),
    VUX_BRANCH("ready-own-tables"),
    VUX_BRANCH("ready-own-loungers"),
    VUX_BRANCH("ready-own-beer"),
    VUX_BRANCH("ready-own-event"),
    VUX_BRANCH("ready-own-now"),
    VUX_BRANCH("ready-own-delayed"),
    VUX_BRANCH("ready-other-tables"),
    VUX_BRANCH("ready-other-plain"),
    VUX_BRANCH("ready-other-beer"),
    VUX_BRANCH("request-commod"),
    VUX_BRANCH("request-snorkel"),
    VUX_BRANCH("request-lilo"),
    VUX_BRANCH("request-board"),
    VUX_BRANCH("request-lounger"),
    VUX_BRANCH("request-live"),
    VUX_BRANCH("request-no-stock"),
    VUX_BRANCH("staff-serving"),
    VUX_BRANCH("staff-other"),
    VUX_BRANCH("staff-hidden"),
    VUX_BRANCH("new-day"),
    VUX_BRANCH("repair-more"),
    VUX_BRANCH("repair-done"),
    VUX_BRANCH("repair-notified"),
    VUX_BRANCH("repair-no-power"),
    VUX_BRANCH("flag-polled"),
    VUX_BRANCH("flag-changed"),
    VUX_BRANCH("commod-quality"),
    VUX_BRANCH("commod-rental"),
    VUX_BRANCH("commod-next"),
    VUX_BRANCH("guest-left"),
    VUX_BRANCH("guest-seated"),
    VUX_BRANCH("event-finished"),
    VUX_BRANCH("wait-for-boat"),
    VUX_BRANCH("wait-moved"),
    VUX_BRANCH("price-ok"),
    VUX_BRANCH("price-ok-vehicle"),
    VUX_BRANCH("price-ok-staff"),
    VUX_BRANCH("price-ok-self"),
    VUX_BRANCH("price-ok-queued"),
    VUX_BRANCH("price-not-ok"),
    VUX_BRANCH("price-not-ok-rental"),
    VUX_BRANCH("price-not-ok-freed"),
    VUX_BRANCH("price-not-ok-next"),
    VUX_BRANCH("price-not-ok-swallowed"),
    VUX_BRANCH("vehicle-created"),
    VUX_BRANCH("board-vehicle"),
    VUX_BRANCH("table-created"),
    VUX_BRANCH("lounger-created"),
    VUX_BRANCH("served-ready"),
    VUX_BRANCH("served-ready-delayed"),
    VUX_BRANCH("served-idle"),
    VUX_BRANCH("served-freed-vehicle"),
    VUX_BRANCH("served-freed-staff"),
    VUX_BRANCH("served-boarded"),
    VUX_BRANCH("look-around"),
    VUX_BRANCH("look-spotted"),
    VUX_BRANCH("builders-left-built"),
    VUX_BRANCH("builders-left-removed"),
    VUX_BRANCH("slot-ignored"),
};
#undef VUX_BRANCH

test::CallCounter& Find(const char* branch) {
  // sizeof counts the closing zero, so one is taken off to land on the first letter of the branch
  // name.
  static constexpr std::size_t kPrefix = sizeof "objects.building-receive-message-" - 1;
  for (test::CallCounter& c : g_branches)
    if (std::strcmp(c.name + kPrefix, branch) == 0) return c;
  std::abort();  // every branch counted below is listed above
}
// Each call site finds its counter once.
#define BRANCH(branch)                                          \
  do {                                                         \
    static test::CallCounter& branch_counter = Find(branch);   \
    branch_counter.Count();                                    \
  } while (0)

// Counts the messages the building takes on itself, including those dropped for a bad slot;
// g_default counts the ones passed on to Prop.
test::CallCounter g_handled("objects.building-receive-message");
test::CallCounter g_default("objects.building-receive-message-static-default");

enum Commodity { kOther, kLilos, kSnorkel, kSurfboard, kLounger, kLive, kSwimming, kFunslide };

// Keys are compared without regard to case. A slot that leads to no commodity gives kOther, the
// same as an ordinary commodity.
Commodity KindOf(const Building& b, int slot) {
  static constexpr std::pair<const char*, Commodity> kNames[] = {
      {"lilos", kLilos},       {"snorkel", kSnorkel},   {"surfboard", kSurfboard}, {"SUNLNGER", kLounger},
      {"LIVEVENT", kLive},     {"SWIMMING", kSwimming}, {"FUNSLIDE", kFunslide}};
  const tables::CommodityDef* c = CommodityOfSlot(b, slot);
  if (c == nullptr) return kOther;
  for (const auto& [name, kind] : kNames)
    if (ascii::EqualsNoCase(c->key, name)) return kind;
  return kOther;
}

bool InFamily(const Building& b, int slot, std::initializer_list<const char*> families) {
  const tables::CommodityDef* c = CommodityOfSlot(b, slot);
  const tables::CommodityFamilyDef* f = c != nullptr ? FamilyOf(*c) : nullptr;
  if (f == nullptr) return false;
  for (const char* key : families)
    if (ascii::EqualsNoCase(f->key, key)) return true;
  return false;
}

bool SlotOk(const Building& b, std::int32_t slot) { return slot >= 0 && slot < CommoditySlotCount(b); }

// Points straight at the building's counter, so callers change the stock through it. Null means
// the kind is not counted: it can neither run out nor be given back.
std::int32_t* StockOf(Building& b, Commodity kind) {
  switch (kind) {
    case kLilos: return &b.lilos;
    case kSnorkel: return &b.snorkels;
    case kSurfboard: return &b.boards;
    default: return nullptr;
  }
}

// A live event takes its price and cost from the current show slot, so they change when the show
// does. Everything else uses the building's own values per slot.
float PriceOf(const Building& b, int slot, bool cost) {
  if (KindOf(b, slot) == kLive) {
    if (b.events == nullptr) return 0.0f;
    return cost ? b.events->Current().cost : b.events->Current().price;
  }
  if (slot < 0 || slot >= kCommoditySlots) return 0.0f;
  return cost ? b.commodity_cost[slot] : b.commodity_price[slot];
}

// Unlike the shared Post helpers this one carries a float. A negative delay posts at once, while 0
// still goes through the delayed path.
void PostF(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t flags, std::int32_t data,
           float value, float delay) {
  Message m;
  m.sender = sender;
  m.receiver = receiver;
  m.type = type;
  m.flags = flags;
  m.data = data;
  m.float_data = value;
  messages::Handler* h = messages::message_facade::Current();
  if (h == nullptr) return;
  if (delay < 0.0f) messages::message_facade::Post(h, m); else messages::message_facade::PostDelayed(h, m, delay);
}

std::int32_t Self(const Building& b) { return static_cast<std::int32_t>(b.id); }

// Both the type tag and the real class must match, otherwise the answer is null, as it is for an
// unknown id.
template <typename T>
T* Of(std::int32_t id, int type) {
  Base* o = ObjectById(id);
  return o != nullptr && o->type == type ? dynamic_cast<T*>(o) : nullptr;
}

// Index pairs k of `vehicles` and `tables`: only where both lists hold k.
int PairCount(const Building& b) {
  return std::min({std::clamp(b.vehicle_count, 0, kMaxVehicles), std::clamp(b.table_count, 0, kMaxTables)});
}
Furniture* PairedTable(const Building& b, int k) { return Of<Furniture>(b.tables[k], kFurniture); }

// ---- 35: a guest asks for a slot ----
void Request(Building& b, const Message& m) {
  BRANCH("request-commod");
  // A visit counts as soon as the guest asks, even if nothing is available or the price is refused
  // later.
  ++b.visits_today;
  const world::World* w = CurrentWorld();
  if (w != nullptr && w->litter_allowed) ++b.visits_since_cleaned;
  const Commodity kind = KindOf(b, m.data);
  bool available = true;
  if (std::int32_t* stock = StockOf(b, kind)) {
    if (kind == kSnorkel) BRANCH("request-snorkel");
    if (kind == kLilos) BRANCH("request-lilo");
    if (kind == kSurfboard) BRANCH("request-board");
    available = *stock > 0;
    // The item is taken now, before the guest has agreed to the price, so that two guests cannot
    // be promised the last one. Refuse puts it back.
    if (available) --*stock;
  } else if (kind == kLounger) {
    BRANCH("request-lounger");
    // Only checks that some lounger has state 0 and reserves none. ServeOwn searches again when
    // the guest is ready.
    available = false;
    for (int i = 0; i < std::clamp(b.lounger_count, 0, kMaxLoungers) && !available; ++i) {
      const Base* l = ObjectById(b.loungers[i]);
      available = l != nullptr && l->state == 0;
    }
  } else if (kind == kLive) {
    BRANCH("request-live");
  }
  if (!available) {
    BRANCH("request-no-stock");
    PostF(Self(b), m.sender, 74, 0, 0, 0.0f, -1.0f);
    return;
  }
  // The guest answers this offer with 70 to accept or 71 to refuse.
  PostF(Self(b), m.sender, 49, 0, 0, PriceOf(b, m.data, false), -1.0f);
}

// ---- 70: a guest accepts the price ----
void Accept(Building& b, const Message& m) {
  BRANCH("price-ok");
  const std::int32_t guest = m.sender;
  // One kind of server is chosen for the building: its vehicles if it has any, else its staff,
  // else the building itself. If the vehicles are all in use the staff are not tried, and the
  // guest goes to the queue.
  if (b.vehicle_count > 0) {
    for (int i = 0; i < std::min(b.vehicle_count, kMaxVehicles); ++i) {
      if (b.vehicle_in_use[i]) continue;
      // Marked before the guest hears of it, so the next guest to accept gets another vehicle. The
      // vehicle's id travels in the message's data and comes back from the guest when he is ready.
      b.vehicle_in_use[i] = true;
      BRANCH("price-ok-vehicle");
      PostF(Self(b), guest, 30, 0, b.vehicles[i], 0.0f, -1.0f);
      return;
    }
  } else if (b.male_staff + b.female_staff > 0) {
    for (int i = 0; i < StaffCount(b); ++i) {
      if (b.staff_busy[i]) continue;
      b.staff_busy[i] = true;
      BRANCH("price-ok-staff");
      PostF(Self(b), guest, 30, 0, b.staff[i], 0.0f, -1.0f);
      return;
    }
  } else {
    // The comparison is unsigned, so a guest_capacity of -1 becomes 4294967295 and leaves room for
    // any ordinary number of guests. Rental items still in stock count as room even when the
    // capacity is used up.
    const bool room = static_cast<std::uint32_t>(b.current_capacity) < static_cast<std::uint32_t>(b.def->guest_capacity) ||
                      b.lilos > 0 || b.snorkels > 0 || b.boards > 0;
    // With 4 loungers and 3 guests, 3 >= 3 lets the fourth guest in; with 4 guests, 3 >= 4 fails
    // and the next one queues. Without loungers this test is skipped.
    const bool lounger_room = b.lounger_count == 0 || static_cast<std::uint32_t>(b.lounger_count - 1) >=
                                                          static_cast<std::uint32_t>(b.current_capacity);
    if (room && lounger_room) {
      ++b.current_capacity;
      BRANCH("price-ok-self");
      PostF(Self(b), guest, 30, 0, Self(b), 0.0f, -1.0f);
      return;
    }
  }
  if (b.queue != nullptr) {
    BRANCH("price-ok-queued");
    // The slot is stored with the guest, so the price can be worked out when his turn comes.
    BuildingQueueEnqueue(b.queue, guest, m.data, true);
  }
}

// Marks the server free; true when the building's vehicles or staff hold it.
bool FreeServer(Building& b, std::int32_t server) {
  bool found = false;
  // Follows the choice made in Accept: where there are vehicles the server is one of them, and the
  // staff list is not searched.
  if (b.vehicle_count > 0) {
    for (int i = 0; i < std::min(b.vehicle_count, kMaxVehicles); ++i)
      if (b.vehicles[i] == server) b.vehicle_in_use[i] = false, found = true;
    return found;
  }
  for (int i = 0; i < StaffCount(b); ++i)
    if (b.staff[i] == server) b.staff_busy[i] = false, found = true;
  return found;
}

// ---- 71: a guest refuses the price ----
void Refuse(Building& b, const Message& m) {
  BRANCH("price-not-ok");
  const std::int32_t server = m.data;
  // For this message the slot is in the flags, because the data holds the server. This undoes the
  // reservation made in Request.
  if (std::int32_t* stock = StockOf(b, KindOf(b, m.flags))) {
    ++*stock;
    BRANCH("price-not-ok-rental");
  }
  // Server 0 means that none was assigned to the guest, so there is nothing to hand on.
  if (server == 0) return;
  std::int32_t next = 0, slot = 0;
  if (b.queue != nullptr && BuildingQueueDequeue(b.queue, next, slot)) {
    const Commodity kind = KindOf(b, slot);
    if (std::int32_t* stock = StockOf(b, kind)) {
      if (*stock > 0) --*stock;
      BRANCH("price-not-ok-swallowed");
    } else if (kind == kLounger) {
      BRANCH("price-not-ok-swallowed");
    } else {
      BRANCH("price-not-ok-next");
      // The next guest takes over the same server, which therefore stays marked as busy.
      PostF(Self(b), next, 30, 0, server, PriceOf(b, slot, false), -1.0f);
    }
    return;
  }
  --b.current_capacity;
  if (FreeServer(b, server)) BRANCH("price-not-ok-freed");
}

// ---- 30: drinks ----
struct Drink {
  // In the messages the effect travels in the flags and the alcohol in the float.
  std::int32_t effect = 0;
  float alcohol = 0.0f;
};

Drink DrawDrink(const Building& b, const tables::BeerDef& beer) {
  // The counter belongs to the game context, so drinks from every bar count together. The first 19
  // keep the beer's own effect; the twentieth gets a random one and sets the counter back to 0.
  std::int32_t& counter = game::GetContext().serving_counter;
  ++counter;
  Drink d{beer.effect, beer.alcohol_strength * b.beer_strength};
  if (counter < 20) return d;
  BRANCH("ready-beer-drawn");
  counter = 0;
  const world::World* w = CurrentWorld();
  const int rating = w != nullptr ? w->ResortRating() : 0;
  // Ratings from 0 to 50 draw effect 1 or 3, higher ones 0, 2 or 4. A missing world counts as
  // rating 0. The alcohol is not touched by the draw.
  if (static_cast<unsigned>(rating) < 51u)
    d.effect = game::Rand() % 2 == 0 ? 1 : 3;
  else
    d.effect = 2 * (game::Rand() % 3);
  return d;
}

void Pay(Building& b, int slot) {
  const float p = PriceOf(b, slot, false), c = PriceOf(b, slot, true);
  if (KindOf(b, slot) == kLive) BRANCH("ready-live");
  // The building's own totals are kept even without a world. With a price of 5 and a cost of 2,
  // income rises by 5, costs and stock costs by 2, and the player's cash by 3.
  b.income_today += p;
  b.cost_today += c;
  world::World* w = CurrentWorld();
  if (w == nullptr) return;
  w->income_today += p;
  // Income is also booked by category. A hotel's sales count as accommodation only for behavior 1
  // or 2, and as retail otherwise; a category not listed here adds to the overall income alone.
  switch (static_cast<tables::BuildingCategory>(b.def->category)) {
    case tables::BuildingCategory::kLeisure: w->attraction_income_today += p; break;
    case tables::BuildingCategory::kFood: w->retail_income_today += p; break;
    case tables::BuildingCategory::kHotel:
      (b.def->behavior == 1 || b.def->behavior == 2 ? w->accommodation_income_today : w->retail_income_today) += p;
      break;
    default: break;
  }
  w->costs_today += c;
  w->stock_cost_today += c;
  // The sum is formed in double and rounded to float once, which loses less when a small price
  // meets a large balance.
  if (w->player != nullptr)
    w->player->cash = static_cast<float>(static_cast<double>(w->player->cash) + p - c);
}

// Takes the first match in the order of the active list, so a second building with the same
// behavior has no influence.
Building* FirstOfKind(int behavior) {
  const Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return nullptr;
  for (Base* o : m->active_buildings) {
    auto* other = dynamic_cast<Building*>(o);
    if (other != nullptr && other->def->behavior == behavior) return other;
  }
  return nullptr;
}

void FoodIllness(Building& b, int slot, std::int32_t guest) {
  const world::World* w = CurrentWorld();
  // Written as a negated comparison, so a contamination that is not a number also ends here.
  if (w == nullptr || !(w->water_contamination > 0.0f) || b.def->behavior == 15 || b.def->behavior == 16) return;
  if (!InFamily(b, slot, {"MEALS", "SNACKS", "ALCOHOL", "SOFTDRNK"})) return;
  double dose = w->water_contamination;
  const Building* cleaner = FirstOfKind(17);
  // An open cleaner in repair state 0 leaves 1 - 0.33 * 3 = 0.01 of the dose, state 1 leaves 0.34,
  // and state 3 leaves all of it. A closed one does not reduce it.
  if (cleaner != nullptr && cleaner->open_status == 0)
    dose *= 1.0 - static_cast<double>(0.33f) * (3 - cleaner->repair_state);
  BRANCH("ready-food-ill");
  if (auto* g = Of<Guest>(guest, kGuest)) GuestAddFoodIll(*g, static_cast<float>(dose));
}

void ServeOwn(Building& b, int slot, std::int32_t guest) {
  const std::int32_t self = Self(b);
  // The furniture decides before the commodity does: a bar with tables seats its guest and never
  // reaches the drink branch.
  if (b.table_count > 0) {
    BRANCH("ready-own-tables");
    for (int i = 0; i < std::min(b.table_count, kMaxTables); ++i) {
      Furniture* t = Of<Furniture>(b.tables[i], kFurniture);
      // The search ends at the first table that accepts the guest; if none does, no message is
      // sent.
      if (t != nullptr && ui::TableSeatGuest(*t, guest)) break;
    }
  } else if (b.lounger_count > 0) {
    BRANCH("ready-own-loungers");
    for (int i = 0; i < std::min(b.lounger_count, kMaxLoungers); ++i) {
      const Base* l = ObjectById(b.loungers[i]);
      if (l == nullptr || l->state != 0) continue;
      PostF(self, guest, 48, 0, 0, 0.0f, -1.0f);
      // Sent in the guest's name, so the lounger sees him as the sender. The message after it
      // tells the guest which lounger is his.
      PostF(guest, b.loungers[i], 3, 0, 4, 0.0f, -1.0f);
      PostF(self, guest, 9, 0, b.loungers[i], 0.0f, -1.0f);
      break;
    }
  } else if (InFamily(b, slot, {"ALCOHOL"})) {
    BRANCH("ready-own-beer");
    // A bar without an available beer serves without drawing a drink.
    if (const tables::BeerDef* beer = BeerAt(b.beer)) {
      const Drink d = DrawDrink(b, *beer);
      // The delay of 4 is the serving time; the other branches that use it treat the guest the
      // same way.
      PostF(self, guest, 48, d.effect, self, d.alcohol, 4.0f);
    } else {
      PostF(self, guest, 48, 0, 0, 0.0f, 4.0f);
    }
  } else if (KindOf(b, slot) == kLive) {
    BRANCH("ready-own-event");
    // Being on the list is what gets the guest the messages about the start and the end of the
    // show.
    if (b.events != nullptr) b.events->AddGuest(guest);
    PostF(self, guest, 48, 0, 0, 0.0f, -1.0f);
  } else if (KindOf(b, slot) == kSwimming || KindOf(b, slot) == kFunslide) {
    BRANCH("ready-own-now");
    PostF(self, guest, 48, 0, 0, 0.0f, -1.0f);
  } else {
    BRANCH("ready-own-delayed");
    PostF(self, guest, 48, 0, 0, 0.0f, 4.0f);
  }
}

void ServeByOther(Building& b, std::int32_t server, std::int32_t guest) {
  // The server is a vehicle here, and its index is also the index of its table, so the guest is
  // seated at the table that belongs to it.
  if (b.table_count > 0) {
    BRANCH("ready-other-tables");
    for (int k = 0; k < PairCount(b); ++k)
      if (b.vehicles[k] == server)
        if (Furniture* t = PairedTable(b, k)) ui::TableSeatGuest(*t, guest);
    return;
  }
  const tables::BeerDef* beer = BeerAt(b.beer);
  if (beer == nullptr) {
    BRANCH("ready-other-plain");
    // The order goes to the server and not to the guest, whose id is in the data.
    PostF(Self(b), server, 36, 0, guest, 0.0f, -1.0f);
    return;
  }
  BRANCH("ready-other-beer");
  const Drink d = DrawDrink(b, *beer);
  PostF(Self(b), server, 36, d.effect, guest, d.alcohol, -1.0f);
}

void Ready(Building& b, const Message& m) {
  BRANCH("im-ready");
  // Payment comes first and does not depend on whether a seat, a lounger or a drink is found
  // afterwards.
  Pay(b, m.flags);
  FoodIllness(b, m.flags, m.sender);
  // The data names the server. It is the building's own id when Accept found neither vehicles nor
  // staff to assign.
  if (m.data == Self(b)) ServeOwn(b, m.flags, m.sender); else ServeByOther(b, m.data, m.sender);
}

// ---- 50: finished with a slot ----
void Finished(Building& b, const Message& m) {
  BRANCH("commod-quality");
  if (std::int32_t* stock = StockOf(b, KindOf(b, m.data))) {
    ++*stock;
    BRANCH("commod-rental");
  }
  --b.current_capacity;
  // A building that receives this message must have a queue; a missing one is reported as a fatal
  // error with the states of both sides.
  if (b.queue == nullptr) {
    const Base* sender = ObjectById(m.sender);
    game::FatalError(
        "Building queue got a message it cannot handle\n sender type %d\n sender state %d\n building state %d\n "
        "building %s\n open status %d",
        sender ? sender->type : 0, sender ? static_cast<int>(sender->state) : 0, static_cast<int>(b.state), b.name,
        b.open_status);
  }
  std::int32_t next = 0, slot = 0;
  if (!BuildingQueueDequeue(b.queue, next, slot)) return;
  // Fills the place that was given up a moment ago: with 5 guests the count goes to 4 and back to
  // 5. If nobody is waiting it stays at 4.
  ++b.current_capacity;
  BRANCH("commod-next");
  PostF(Self(b), next, 30, 0, Self(b), PriceOf(b, slot, false), -1.0f);
}

// ---- 83: a server is free ----
void ServerFree(Building& b, const Message& m) {
  const std::int32_t server = m.sender;
  const int behavior = b.def->behavior;
  // For behaviors 12 to 14 the queue boards its guests as a group, so no single guest is called
  // with message 30.
  if (behavior >= 12 && behavior <= 14) {
    if (b.queue != nullptr) {
      BRANCH("served-boarded");
      BuildingQueueBoardQueuedGuests(b.queue, server);
    }
    return;
  }
  if (b.queue != nullptr && !b.queue->guests.empty()) {
    const Base* s = ObjectById(server);
    if (s != nullptr && s->type == kVehicle) {
      const auto* v = dynamic_cast<const Vehicle*>(s);
      const int seats = v != nullptr && v->definition != nullptr ? v->definition->capacity : 0;
      std::int32_t next = 0, slot = 0;
      // The seat is checked before the queue is touched, so nobody is taken out without a seat.
      // With 2 seats and 3 waiting, two are called and one stays.
      for (int i = 0; i < seats && BuildingQueueDequeue(b.queue, next, slot); ++i) {
        BRANCH("served-ready");
        PostF(Self(b), next, 30, 0, server, PriceOf(b, slot, false), -1.0f);
      }
      return;
    }
    std::int32_t next = 0, slot = 0;
    if (BuildingQueueDequeue(b.queue, next, slot)) {
      BRANCH("served-ready-delayed");
      // Any other server takes a single guest, after a delay of 3. It is not marked free in
      // between, as it goes straight to this guest.
      PostF(Self(b), next, 30, 0, server, PriceOf(b, slot, false), 3.0f);
    }
    return;
  }
  BRANCH("served-idle");
  // Reached only when nobody is waiting, so the server really becomes free for the next Accept.
  const bool vehicles = b.vehicle_count > 0;
  if (!FreeServer(b, server)) return;
  if (vehicles) BRANCH("served-freed-vehicle"); else BRANCH("served-freed-staff");
}

// ---- reports ----
bool Append(std::int32_t* list, std::int32_t& count, int capacity, std::int32_t id, const char* what, const Building& b) {
  // Tables, loungers, vehicles and non-serving staff all pass through here. The count moves only
  // when the id is stored, so it remains the index of the next free entry.
  if (count < 0 || count >= capacity) {
    log::Write("building %s: %s %d not stored, its list holds %d", b.name, what, id, capacity);
    return false;
  }
  list[count++] = id;
  return true;
}

void StaffReport(Building& b, const Message& m) {
  const std::int32_t member = m.sender;
  if (m.data != 0) {
    if (Append(b.non_serve_staff, b.non_serve_staff_count, kMaxStaff, member, "staff member", b)) BRANCH("staff-other");
  } else {
    // The two counts together are the number of serving staff stored, and so the index for the new
    // member. The count raised at the end keeps this true for the next report.
    const int i = b.male_staff + b.female_staff;
    if (i < 0 || i >= kMaxStaff) {
      log::Write("building %s: staff member %d not stored, its list holds %d", b.name, member, kMaxStaff);
      return;
    }
    BRANCH("staff-serving");
    b.staff[i] = member;
    b.staff_busy[i] = false;
    const tables::WorldParams* p = Params();
    // The member's place in the list also selects his staff type in the definition. Beyond the
    // listed types there is none, and he is added to male_staff.
    const std::int32_t type = i < std::min<int>(b.def->staff_type_count, kMaxStaff) ? b.def->staff_types[static_cast<std::size_t>(i)] : -1;
    const bool female = p != nullptr && type >= 0 && static_cast<std::size_t>(type) < p->staff.size() &&
                        p->staff[static_cast<std::size_t>(type)].gender == 1;
    ++(female ? b.female_staff : b.male_staff);
  }
  Base* o = ObjectById(member);
  // Staff who arrive while open_status is 1 are not shown.
  if (b.open_status == 1 && o != nullptr && o->type == kServiceStaff) {
    o->visible = 0;
    BRANCH("staff-hidden");
  }
}

void NewDay(Building& b) {
  if (b.state != 0) return;
  BRANCH("new-day");
  // Source and target overlap, so the copy runs from the back; a forward copy would spread the
  // first value over the array. The oldest of the 64 days drops out.
  std::copy_backward(b.profit_history, b.profit_history + 63, b.profit_history + 64);
  // Has to happen before the next line clears today's profit.
  b.profit_history[0] = b.profit_today;
  b.profit_today = b.income_today = b.cost_today = 0.0f;
  b.visits_today = b.cleaned_today = 0;
  // Raised before the average is formed, so a building whose age was 0 reads one entry and divides
  // by 1.
  ++b.age;
  double sum = 0.0;
  for (int i = 0; i < std::clamp(b.age, 0, 64); ++i) sum += b.profit_history[i];
  if (b.age > 0) b.average_profit = static_cast<float>(sum / b.age);
  for (int s = 0; s < CommoditySlotCount(b); ++s) {
    const auto i = static_cast<std::size_t>(s);
    // The factors build up from day to day: 0.9 leaves 0.9 after one day and 0.81 after two.
    b.commodity_intensity[s][0] *= b.def->slot_daily_intensity_factors[i];
    b.commodity_intensity[s][1] *= b.def->slot_daily_intensity_factors[i];
    b.commodity_price_factor[s] *= b.def->slot_daily_price_factors[i];
  }
}

void RepairStep(Building& b, const Message& m) {
  // One message repairs one step. From state 3 the mechanic gets 91 twice, for 2 and 1, and the
  // third message brings state 0 and the reply 92.
  if (b.repair_state == 3 || b.repair_state == 2) {
    --b.repair_state;
    BRANCH("repair-more");
    PostF(Self(b), m.sender, 91, 0, 0, 0.0f, -1.0f);
    return;
  }
  if (b.repair_state == 1) b.repair_state = 0;
  BRANCH("repair-done");
  PostF(Self(b), m.sender, 92, 0, 0, 0.0f, -1.0f);
  // All claims and calls are dropped together, so the building can be called in for repair again
  // later.
  b.mechanic_claimed = b.called_repairing = b.urgent_repairing = 0;
  b.called_for_inspection = b.called_for_repair = false;
  b.last_repair_day_time = DayTime();
  b.last_repair_day = GameDay();
  // Feedback is given only if the building had really broken down; a repair before that ends
  // silently.
  if (!b.was_broken) return;
  BRANCH("repair-notified");
  if (b.closed_for_power) BRANCH("repair-no-power");
  AddFeedback(b, b.closed_for_power ? "FEEDBACK_BUILDING_REPAIRED_NOPOWER" : "FEEDBACK_BUILDING_REPAIRED");
  b.was_broken = false;
}

void GuestLeft(Building& b, const Message& m) {
  // With tables only the paired vehicles count, because the guest is to be seated at the table
  // with the same index.
  const int count = b.table_count > 0 ? PairCount(b) : std::clamp(b.vehicle_count, 0, kMaxVehicles);
  int k = 0;
  while (k < count && b.vehicles[k] != m.data) ++k;
  // The vehicle named in the data does not belong to this building.
  if (k == count) return;
  BRANCH("guest-left");
  if (b.table_count <= 0) {
    PostF(Self(b), m.sender, 3, 0, 28, 0.0f, -1.0f);
  } else if (Furniture* t = PairedTable(b, k)) {
    BRANCH("guest-seated");
    ui::TableSeatGuest(*t, m.sender);
  }
}

void VehicleReport(Building& b, const Message& m) {
  // Remembered because Append raises the count; this is the index the new vehicle receives.
  const int at = b.vehicle_count;
  if (!Append(b.vehicles, b.vehicle_count, kMaxVehicles, m.sender, "vehicle", b)) return;
  BRANCH("vehicle-created");
  b.vehicle_in_use[at] = false;
  // The place where the vehicle stands becomes a stop on its route.
  if (auto* v = Of<Vehicle>(m.sender, kVehicle)) v->AddRouteStop(v->position[0], v->position[1], v->position[2]);
}

void TableReady(Building& b, const Message& m) {
  for (int k = 0; k < PairCount(b); ++k) {
    // The table is the sender and the guest is in the data. The pair index leads from the table to
    // the vehicle he is to board.
    if (b.tables[k] != m.sender || PairedTable(b, k) == nullptr) continue;
    BRANCH("board-vehicle");
    PostF(Self(b), m.data, 3, 0, 15, 0.0f, -1.0f);
    PostF(Self(b), b.vehicles[k], 36, 0, m.data, 0.0f, -1.0f);
  }
}

void LookAround(Building& b) {
  BRANCH("look-around");
  // Below 26 visits nothing is posted, not even the next check, so the repetition ends here.
  if (b.visits_since_cleaned < 26) return;
  int tile[2];
  b.GetTilePosition(tile);
  bool any = false;
  for (const Base* o : object_manager::GetObjectsNearTile(game::GetContext().object_manager, tile[0], tile[1], 2)) {
    if (o == nullptr || o->type != kGuest) continue;
    PostF(Self(b), static_cast<std::int32_t>(o->id), 73, 0, 0, 0.0f, -1.0f);
    any = true;
  }
  if (any) BRANCH("look-spotted");
  // The building reminds itself to look again after a delay of 2, and goes on until
  // visits_since_cleaned is below 26.
  PostF(Self(b), Self(b), 84, 0, 0, 0.0f, 2.0f);
}

void BuildersLeft(Building& b, const Message& m) {
  if (m.data == 40) {
    BRANCH("builders-left-built");
    // The open state is settled before the construction is closed and before the building gets its
    // own message 3.
    BuildingUpdateOpenState(&b);
    world::World* w = CurrentWorld();
    if (w != nullptr && w->construction != nullptr) construction::runtime::FinishBuild(w->construction, Self(b));
    // Type 3 is not among the types ReceiveMessage handles itself, so it ends up with Prop. Data 0
    // follows a finished building, data 3 any other departure of the builders.
    PostF(Self(b), Self(b), 3, 0, 0, 0.0f, -1.0f);
  } else {
    BRANCH("builders-left-removed");
    PostF(Self(b), Self(b), 3, 0, 3, 0.0f, -1.0f);
  }
}

void FlagPolled(Building& b) {
  BRANCH("flag-polled");
  // An influence_area of -1 means there is no flag to update.
  if (b.influence_area == -1) return;
  BRANCH("flag-changed");
  ShowSeaFlag(b);
}

// Messages whose slot must name one of the definition's slots.
bool SlotIgnored(const Building& b, const Message& m) {
  // For 30 and 71 the slot is in the flags, since the data names the server; the other three carry
  // it in the data. A new message with a slot must be added here, or its handler receives the slot
  // unchecked.
  switch (m.type) {
    case 30: case 71: return !SlotOk(b, m.flags);
    case 35: case 50: case 70: return !SlotOk(b, m.data);
    default: return false;
  }
}

}  // namespace

// Returns true for each type in the first list, even when the slot is bad and nothing is done;
// other types get the answer of Prop, and null gives false.
bool Building::ReceiveMessage(messages::Message* message) {
  if (message == nullptr) return false;
  const Message& m = *message;
  switch (m.type) {
    // This list and the switch below must name the same types. One missing here goes to Prop and
    // never reaches its handler; one missing below is accepted without effect.
    case 30: case 35: case 37: case 38: case 39: case 47: case 50: case 52: case 59: case 69: case 70: case 71:
    case 76: case 78: case 80: case 81: case 83: case 84: case 98:
      break;
    default:
      g_default.Count();
      return Prop::ReceiveMessage(message);
  }
  g_handled.Count();
  if (SlotIgnored(*this, m)) {
    BRANCH("slot-ignored");
    return true;
  }
  switch (m.type) {
    case 30: Ready(*this, m); break;
    case 35: Request(*this, m); break;
    case 37: StaffReport(*this, m); break;
    case 38: NewDay(*this); break;
    case 39: RepairStep(*this, m); break;
    case 47: FlagPolled(*this); break;
    case 50: Finished(*this, m); break;
    case 52: GuestLeft(*this, m); break;
    case 59:
      BRANCH("event-finished");
      // This is the step that moves the programme on. Update sends 59 to its own building when a
      // show was missed on a closed stage.
      if (events != nullptr) events->AdvanceSlot();
      break;
    case 69:
      BRANCH("wait-for-boat");
      if (def->behavior < 12 || def->behavior > 14) BRANCH("wait-moved");
      // The last argument is false for behaviors 12 to 14, the same group that ServerFree boards
      // from the queue, and true for all others.
      if (queue != nullptr) BuildingQueueEnqueue(queue, m.sender, 0, def->behavior < 12 || def->behavior > 14);
      break;
    case 70: Accept(*this, m); break;
    case 71: Refuse(*this, m); break;
    case 76: VehicleReport(*this, m); break;
    case 78: TableReady(*this, m); break;
    case 80:
      if (Append(tables, table_count, kMaxTables, m.sender, "table", *this)) BRANCH("table-created");
      break;
    case 81:
      if (Append(loungers, lounger_count, kMaxLoungers, m.sender, "lounger", *this)) BRANCH("lounger-created");
      break;
    case 83: ServerFree(*this, m); break;
    case 84: LookAround(*this); break;
    case 98: BuildersLeft(*this, m); break;
    default: break;
  }
  return true;
}

}  // namespace vux::object
