/*
 * Runs working buildings against a real World record while everything they ask of the outside is
 * caught. The WorkWorld constructor enlarges the catalog, creates a World that points at it, and
 * installs hooks that write to the shared Work() record. A test places objects with Open or Make,
 * drives them with Deliver, then reads the posts through To and the placements through Placed.
 * Teardown runs in a strict order: objects first, then the World's managers, then the World
 * itself.
 */
#pragma once
// Working buildings: the staff world's catalog grown by the buildings that
// run (a generator, a builders' hut, a toilet, a beach hut, a hire hut, a
// water cleaner, an ice stall, a jetski hut with seven vehicles, a cafe with
// tables, a late bar open 22 to 6), a World record with its repair,
// cleaning, construction and feedback managers, and every place request,
// loop sound and dialog closing caught in order.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "objects/building.h"
#include "objects/table.h"
#include "objects/vehicle.h"
#include "objects_testsupport/staff_fixtures.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/feedback.h"
#include "world/placement.h"
#include "world/repair.h"
#include "world/world.h"

namespace vux::object_test {

// The tile and the first two coordinates are two readings of the same payload words, once as raw
// integers and once as floats. The request type tells which reading has meaning.
struct PlaceRequest {
  int type = 0;
  std::string key;
  float xyz[3] = {};
  std::int32_t owner = 0;
  std::int32_t extra = 0;
  std::uint32_t tile[2] = {};  // loungers: the tile in the first two words
};

struct WorkRecord {
  std::vector<PlaceRequest> placed;
  std::vector<std::pair<std::string, std::int32_t>> loops;  // started; "-" stopped
  // The sign carries start or stop, so this works for ids above zero: 7 then -7 means building 7
  // started and then stopped.
  std::vector<std::int32_t> building_sounds;               // started (+id) and stopped (-id)
  std::vector<std::int32_t> closed_dialogs;
  // Input rather than record: a test sets it to make the world_startup service answer true.
  bool startup = false;
};
inline WorkRecord& Work() {
  static WorkRecord record;
  return record;
}

class WorkWorld : public StaffWorld {
 public:
  WorkWorld() {
    // The record outlives each fixture, so whatever an earlier test left in it is dropped here.
    Work() = WorkRecord{};
    game::GetContext().serving_counter = 0;
    tables::WorldParams& p = *Day().params;
    // Grows the catalog in place before the World takes its pointer. Assigning a new catalog to
    // Day().params later would leave world_params dangling.
    GrowCatalog(p);
    world_ = std::make_unique<world::World>();
    world_->object_manager = manager;
    world_->world_params = Day().params.get();
    world_->player = &player_;
    world_->repair = repair::repair_facade::Create();
    world_->cleaning = cleaning::cleaning_facade::Create();
    world_->construction = construction::runtime::Create();
    world_->feedback = feedback::Feedback::Create();
    world_->breakdowns_allowed = true;
    world_->litter_allowed = true;
    game::GetContext().world = world_.get();
    world::ObjectLinks links = world::GetObjectLinks();  // the staff world puts the old ones back
    // An unknown id gives type 0 instead of failing.
    links.type_of = [](object::Manager& m, std::int32_t id) {
      const auto it = m.by_id.find(static_cast<std::uint32_t>(id));
      return it == m.by_id.end() ? 0 : static_cast<int>(it->second->type);
    };
    // Gives -1 both for an unknown id and for an object that is not a building, which the
    // dynamic_cast filters out.
    links.building_def = [](object::Manager& m, std::int32_t id) {
      const auto it = m.by_id.find(static_cast<std::uint32_t>(id));
      const auto* b = it == m.by_id.end() ? nullptr : dynamic_cast<const object::Building*>(it->second);
      return b != nullptr ? b->def->id : -1;
    };
    world::SetObjectLinks(links);
    handler->links.deliver_to_world = [](void*, messages::Message& m, const char* payload) {
      // A message without a payload, or with 0 in data, is accepted but leaves no record. In the
      // others, data holds the request type.
      if (payload == nullptr || m.data == 0) return true;
      const auto* pl = reinterpret_cast<const world::PlacementPayload*>(payload);
      PlaceRequest r;
      r.type = m.data;
      // Reads at most 63 characters, so a key that fills its buffer without a terminator cannot
      // run past it.
      r.key.assign(pl->key, strnlen(pl->key, 63));
      r.xyz[0] = world::WordFloat(pl->w0), r.xyz[1] = world::WordFloat(pl->w1), r.xyz[2] = world::WordFloat(pl->w2);
      r.tile[0] = pl->w0, r.tile[1] = pl->w1;
      r.owner = world::WordInt(pl->w3);
      r.extra = world::WordInt(pl->w4);
      Work().placed.push_back(r);
      return true;
    };
    object::ObjectServices s = object::Services();
    s.world_startup = [] { return Work().startup; };
    object::SetObjectServices(s);
    object::BuildingLinks l;
    // The float and the bool are dropped; tests see just the sample and the id.
    l.start_loop = [](const char* sample, std::int32_t id, float, bool) { Work().loops.emplace_back(sample, id); };
    l.stop_loop = [](std::int32_t id) { Work().loops.emplace_back("-", id); };
    l.start_building_sound = [](std::int32_t id) { Work().building_sounds.push_back(id); };
    l.stop_building_sound = [](std::int32_t id) { Work().building_sounds.push_back(-id); };
    l.close_dialogs_of = [](std::int32_t id) { Work().closed_dialogs.push_back(id); };
    object::SetBuildingLinks(l);
    // Both factories are saved before the registrations below replace them, so the destructor can
    // restore them by type.
    for (unsigned char t : {object::kFurniture, object::kVehicle}) previous_things_[t] = object::GetObjectFactory(t);
    object::RegisterFurnitureFactory();
    object::RegisterVehicleFactory();
  }
  ~WorkWorld() {
    for (auto& [t, f] : previous_things_) object::SetObjectFactory(t, f);
    // Unhooked before the objects are destroyed, so nothing their destructors do through these
    // links reaches the record.
    object::SetBuildingLinks({});
    // The objects go first: their destructors still reach the World's managers.
    object::DestroyManager(manager);
    // The base class destructors still run after this body, so they are given a live, empty
    // manager in place of the destroyed one.
    manager = object::CreateManager();
    game::GetContext().object_manager = manager;
    repair::repair_facade::Destroy(world_->repair);
    cleaning::cleaning_facade::Destroy(world_->cleaning);
    construction::runtime::Destroy(world_->construction);
    feedback::Feedback::Destroy(world_->feedback);
    // The World is freed with the members after this body, so the global pointer must be cleared
    // by now.
    game::GetContext().world = nullptr;
  }

  // A building on the tile, in the state it would be in after its start-up
  // (working, with its queue), unless `construct` leaves it as placed.
  object::Building* Open(const char* key, float x = 640.0f, float y = 640.0f) {
    // Sets the state, queue and open status directly, so no tick or message is needed to get
    // there. Call Build instead for a building that should stay as placed.
    object::Building* b = Build(key, x, y);
    b->SetState(0);
    Working(b);
    b->open_status = 0;
    return b;
  }
  // The cast is unchecked, so T must be the class that the factory for this type creates.
  template <typename T>
  T* Make(const char* key, unsigned char type, float x = 600.0f, float y = 600.0f) {
    auto* o = static_cast<T*>(Create(key, type));
    const float xyz[3] = {x, y, 0.0f};
    o->SetPosition(xyz);
    return o;
  }
  // Sends the message to the building as the World's handler would.
  static bool Deliver(object::Base& to, std::int32_t sender, int type, std::int32_t data = 0, std::int32_t flags = 0,
                      float value = 0.0f) {
    // Calls the receiver directly rather than posting, so this message does not appear in
    // Day().posted. The result is the receiver's own answer.
    messages::Message m;
    m.sender = sender;
    m.receiver = static_cast<std::int32_t>(to.id);
    m.type = type;
    m.data = data;
    m.flags = flags;
    m.float_data = value;
    return to.ReceiveMessage(&m);
  }
  // Matches immediate and delayed posts alike; look at delay to tell them apart. The result is a
  // copy and does not grow with later posts.
  std::vector<Posted> To(std::int32_t receiver, int type) const {
    std::vector<Posted> out;
    for (const Posted& p : Day().posted)
      if (p.message.receiver == receiver && p.message.type == type) out.push_back(p);
    return out;
  }
  std::vector<PlaceRequest> Placed(int type) const {
    std::vector<PlaceRequest> out;
    for (const PlaceRequest& r : Work().placed)
      if (r.type == type) out.push_back(r);
    return out;
  }
  // Repair calls of waiting building jobs (a job called again counts again).
  static std::int32_t RepairCalls(world::World& w) {
    // Each waiting job counts once for its first call plus its repeats: two jobs with calls of 0
    // and 2 give 1 + 3 = 4.
    std::int32_t calls = 0;
    for (const repair::WaitingJob& job : w.repair->building_jobs) calls += 1 + job.calls;
    return calls;
  }

  world::World& World() { return *world_; }

 private:
  // New entries go at the end of their lists, so the ids and indexes of the existing entries stay
  // valid.
  static void GrowCatalog(tables::WorldParams& p) {
    for (auto& s : p.staff) {
      std::string kind = s.key;
      // The cast to unsigned char is needed because toupper is undefined for negative values other
      // than EOF.
      for (char& c : kind) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      s.script = kind == "SECURITY" ? "SECURITYGUARD" : kind;
      s.gender = s.key == "cleaner" ? 1 : 0;
    }
    // Added after the loop above, which would otherwise replace its script "Serve" with the
    // upper-case key.
    tables::StaffDef waiter = StaffDefinition("waiter", 10, 12);
    waiter.id = static_cast<std::int32_t>(p.staff.size());
    waiter.script = "Serve";
    p.staff.push_back(waiter);
    // Finds a family by key and appends one just when none matches, so asking twice for a key
    // gives the same id.
    const auto family = [&](const char* key) {
      for (const auto& f : p.commodity_families)
        if (f.key == key) return f.id;
      const auto id = static_cast<std::int32_t>(p.commodity_families.size());
      p.commodity_families.push_back({id, key, key});
      return id;
    };
    // Appends without looking for an existing key, so call it once for each commodity.
    const auto commodity = [&](const char* key, const char* fam) {
      const auto id = static_cast<std::int32_t>(p.commodities.size());
      p.commodities.push_back({id, key, key, family(fam)});
      return id;
    };
    const std::int32_t snorkel = commodity("snorkel", "WATERFUN");
    const std::int32_t toilet = commodity("TOILET", "AMUSEMNT");
    const std::int32_t lounger = commodity("SUNLNGER", "WATERFUN");
    const std::int32_t ride = commodity("JETSKI", "WATERFUN");
    // The id 3 is what LATEBAR passes below, and the hours 22 to 6 run past midnight.
    p.opening_hours.push_back({3, "LATE", 22.0f, 6.0f});
    tables::VehicleDef jetski;
    jetski.key = "JETSKIVEHICLE";
    jetski.capacity = 2;
    p.vehicles.push_back(jetski);
    tables::TableDef table;
    table.key = "TABLE4";
    table.chair_directions = {0, 2, 4, 6};
    table.chair_count = 4;
    table.chair_sprite = "none";
    p.tables.push_back(table);
    // The returned reference points into the vector, and the next call may move its elements.
    // Finish setting up one building before adding another, as the blocks below do.
    auto add = [&](const char* key, int behavior, std::vector<std::int32_t> slots, int hours) -> tables::BuildingDef& {
      tables::BuildingDef d;
      d.id = static_cast<std::int32_t>(p.buildings.size());
      d.key = key;
      d.menu = "BuildingMenu";
      d.width = d.height = 2;
      d.behavior = behavior;
      d.opening_hours = hours;
      d.max_queue = 3;
      d.guest_capacity = 2;
      d.commodity_slot_count = static_cast<std::int32_t>(slots.size());
      for (std::size_t i = 0; i < slots.size(); ++i) {
        d.slot_commodities[i] = slots[i];
        d.slot_prices[i] = 3.0f;
        d.slot_costs[i] = 1.0f;
        d.slot_daily_intensity_factors[i] = 1.0f;
        d.slot_daily_price_factors[i] = 1.0f;
      }
      d.male_staff_file = "builder";
      d.female_staff_file = "cleaner";
      p.buildings.push_back(std::move(d));
      return p.buildings.back();
    };
    add("GENERATOR", 27, {}, 0).power = -100;
    tables::BuildingDef& hut = add("BUILDERHUT", 7, {}, 0);
    hut.staff_type_count = 1;
    hut.staff_types[0] = 1;  // builder
    hut.staff_max = 50;      // the catalog does not bound it
    add("TOILET", 18, {toilet}, 0);
    add("BEACHHUT", 3, {lounger}, 0);
    add("SNORKELHUT", 21, {snorkel}, 0);
    add("WATERCLEANER", 17, {}, 0);
    add("ICESTALL", 15, {3}, 0);  // burgers (MEALS)
    tables::BuildingDef& jetty = add("JETSKIHUT", 19, {ride}, 0);
    jetty.vehicle_count = 7;
    for (std::size_t i = 0; i < 5; ++i) {
      jetty.vehicles[i] = 0;
      // Vehicle i is offset by i along the first axis and given direction i, so vehicle 3 gets {3,
      // 0} and direction 3.
      jetty.vehicle_place_offsets[i] = {static_cast<std::int32_t>(i), 0};
      jetty.vehicle_place_directions[i] = static_cast<std::int32_t>(i);
    }
    tables::BuildingDef& cafe = add("CAFE", 22, {3}, 0);
    cafe.table_count = 2;
    // Both tables use definition 0; the second is shifted by 32 so that they do not share a
    // position.
    cafe.tables = {0, 0};
    cafe.table_positions[1] = {32.0f, 0.0f};
    add("LATEBAR", 22, {3, 0}, 3).failure_percent = 5;
    tables::BuildingDef& bar = add("STAFFBAR", 22, {3, 0}, 0);
    bar.staff_type_count = 2;
    // The waiter was the last staff entry pushed, so this index holds as long as nothing is added
    // to the staff after it.
    bar.staff_types[0] = static_cast<std::int32_t>(p.staff.size()) - 1;  // waiters
    bar.staff_types[1] = 0;                                              // a cleaner: female
    bar.staff_max = 2;
  }

  std::unique_ptr<world::World> world_;
  player::Player player_;
  std::map<unsigned char, object::ObjectFactory> previous_things_;
};

}  // namespace vux::object_test
