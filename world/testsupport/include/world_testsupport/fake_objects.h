#pragma once
// Stand-in objects for World tests, benchmarks and fuzz targets that run
// below the object model: a small store behind the World's object links. The
// World holds the store as its object manager (an opaque pointer).
//
// A fake object records what the World did to it (type, state, position,
// footprint, set-up, messages received, updates) and answers the fields the
// World reads (happiness, guest type, building definition, power) from what
// a test put into it.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "world/messages.h"
#include "world/world.h"
#include "world/world_links.h"
#include "content/world_params.h"

namespace vux::testsupport {

struct FakeObject {
  std::int32_t id = -1;
  int type = 0;
  std::string name;
  std::uint32_t state = 0;
  bool dying = false;
  float position[3] = {};
  int width = 0;
  int length = 0;
  bool set_up = false;
  world::BuildingSetUp building;
  std::vector<messages::Message> received;
  std::uint64_t updates = 0;
  // Answers.
  float happiness = 0.0f;
  bool unhappy = false;
  std::int32_t guest_type = -1;
  std::int32_t def = -1;
  bool closed_for_power = false;
  float power_output = 0.0f;
  int shed = 0;
  float intensity[2] = {};
  std::uint32_t walk = 1;  // a little state an update changes
  // Staff jobs: buildings, builders and props.
  std::uint32_t tile[2] = {};
  int rotation = 0;  // -1: no sprite instance
  float placed = 0.0f;
  bool open = true;
  float top[3] = {};
  std::int32_t screen_rect[4] = {};
  bool on_shift = true;
  std::int32_t home = -1;
  std::int32_t number = 0;
  bool in_hut = false;
  std::int32_t nearest_tile[2] = {};
  std::uint32_t prop_flags = 0;
  std::int32_t scenery_def = -1;
  // What the world script reads of guests and buildings.
  float drunkenness = 0.0f;
  float opinions[7] = {};
  std::int32_t repair_state = 0;
  bool user_built = false;
};

struct FakeObjects {
  std::array<std::vector<std::int32_t>, 3> lists;  // buildings, others, guests
  std::map<std::int32_t, FakeObject> objects;
  std::int32_t next_id = 0;
  bool keyline = false;
  // Update, OnExitState and deletion order, for tests.
  std::vector<std::int32_t> removed;
  // Called as an object is removed, before it leaves its list (its exit may
  // mark, add or remove other objects).
  std::function<void(FakeObjects& objects, std::int32_t id)> on_remove;

  FakeObject* Find(std::int32_t id);
  // Adds an object straight to its list (no World counters change).
  FakeObject& Add(int type, const std::string& name);
};

// Installs the fake store's object links (and clears every class entry).
void InstallFakeObjectLinks();
FakeObjects& Fakes(world::World& world);

// A World made without a pack: handler, fake objects, the given world params
// (owned by the World), ferry, feedback and player "Test Player" with 25000;
// the clock at 09:00 of day 0 for `day_length`, which becomes the current
// game parameter "iDAY_LENGTH_IN_SECONDS". Published as the current world.
world::World* CreateBareWorld(std::unique_ptr<tables::WorldParams> params, int day_length);
// Sets "iDAY_LENGTH_IN_SECONDS" in a process-wide store made current.
void SetDayLength(int day_length);
// A small catalog: buildings "bar" (2 commodities, price 1.5 and 3),
// "hotel" (max one), "generator" (power -10), "shop" (requires "bar", power 5);
// scenery "bench" (rating 2.5), "litter"; guest types "man" (male) and
// "woman" (female); staff "lifeguard"; one vehicle, table and beer.
std::unique_ptr<tables::WorldParams> SmallParams();

}  // namespace vux::testsupport

namespace vux::testsupport {

// Stand-ins straight into the lists: `buildings` of the catalog's first two
// kinds, `guests` of both guest types with spread happiness, `others` scenery and staff
// of types 6..9 (no builders, cleaners or security guards).
void PopulateStandIns(world::World& world, int buildings, int guests, int others);
// What the in-world state does around the tick: lands the due boats' guests
// through placement requests and lets a few guests leave by boat.
void RunArrivalsAndDepartures(world::World& world);
// A digest of the World's clock, money and statistics, the ferry, the
// feedback queues and the stand-ins.
std::uint64_t WorldDigest(world::World& world);

}  // namespace vux::testsupport
