// A lightning strike: the point, the bolt, guests, buildings and scenery
// around it, the thunderclap, the flash and the next strike.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "render/renderer.h"
#include "weather_internal.h"
#include "world/messages.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather::detail {
namespace {

constexpr int kGuestType = 3;
constexpr int kSceneryType = 1;
constexpr std::uint32_t kScaredState = 13;
constexpr std::int32_t kFleeActionState = 11;
constexpr const char* kThunderclap = "thunderclap";

object::Manager* Objects() {
  world::World* world = CurrentWorld();
  return world ? world->object_manager : nullptr;
}

void Post(std::int32_t receiver, std::int32_t type, std::int32_t data) {
  world::World* world = CurrentWorld();
  if (!world || !world->message_handler) return;
  messages::Message m;
  m.sender = messages::kWorldReceiver;
  m.receiver = receiver;
  m.type = type;
  m.data = data;
  messages::message_facade::Post(world->message_handler, m);
}

// A random point of the area; the 64-bit widths keep wide rectangles defined.
void RandomPoint(Weather& w) {
  // right and bottom are exclusive: with left 10, right 14 and a draw of 7, x is 10 + 7 % 4 = 13.
  // Both widths must be nonzero for the modulo, which Strike checks first. strike_point[2] keeps
  // its earlier value.
  const StrikeArea& a = w.strike_area;
  const std::int64_t x = a.left + static_cast<std::int64_t>(game::Rand()) % (std::int64_t{a.right} - a.left);
  const std::int64_t y = a.top + static_cast<std::int64_t>(game::Rand()) % (std::int64_t{a.bottom} - a.top);
  w.strike_point[0] = static_cast<float>(x);
  w.strike_point[1] = static_cast<float>(y);
}

// The nearby ids may belong to other kinds of object, so they are filtered by type and then by
// guest state. A guest gets its new action state before the two messages are posted; without a
// message handler only the state changes.
void ScareGuests(const std::uint32_t tile[2]) {
  const Links& l = GetLinks();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  object::Manager* manager = Objects();
  if (!l.objects_near_tile || !manager || !objects.type_of) return;
  std::vector<std::int32_t> near;
  l.objects_near_tile(tile[0], tile[1], 4, near);
  for (std::int32_t id : near) {
    if (objects.type_of(*manager, id) != kGuestType) continue;
    if (!l.guest_state || l.guest_state(id) != kScaredState) continue;
    if (l.set_guest_action_state) l.set_guest_action_state(id, kFleeActionState);
    Post(id, 3, 33);
    Post(id, 21, 0);
  }
}

// Walks the footprint in size[0] rows of size[1] steps. Each step moves before it tests, so the
// first tile compared in a row is the neighbour of row_start in direction 0, not row_start itself.
// A 2 by 3 footprint takes at most 6 tests.
bool FootprintHolds(std::int32_t id, const std::uint32_t strike[2]) {
  const Links& l = GetLinks();
  std::uint32_t row_start[2] = {};
  std::int32_t size[2] = {};
  if (!l.building_footprint || !l.neighbour || !l.building_footprint(id, row_start, size)) return false;
  for (std::int32_t r = 0; r < size[0]; ++r) {
    if (r > 0) l.neighbour(row_start, 6, row_start);
    std::uint32_t t[2] = {row_start[0], row_start[1]};
    for (std::int32_t s = 0; s < size[1]; ++s) {
      l.neighbour(t, 0, t);
      if (t[0] == strike[0] && t[1] == strike[1]) return true;
    }
  }
  return false;
}

void DamageFirstBuilding(const std::uint32_t tile[2]) {
  const world::ObjectLinks& objects = world::GetObjectLinks();
  object::Manager* manager = Objects();
  if (!manager || !objects.count || !objects.id_at) return;
  const std::uint32_t count = objects.count(*manager, world::kBuildingList);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t id = objects.id_at(*manager, world::kBuildingList, i);
    if (id < 0 || !FootprintHolds(id, tile)) continue;
    if (GetLinks().building_lightning_damage) GetLinks().building_lightning_damage(id);
    return;
  }
}

void VandaliseScenery(const std::uint32_t tile[2]) {
  const Links& l = GetLinks();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  object::Manager* manager = Objects();
  if (!manager || !objects.count || !objects.id_at || !objects.type_of || !l.scenery_repairable ||
      !l.object_tile || !l.scenery_vandalise) {
    return;
  }
  const std::uint32_t count = objects.count(*manager, world::kOtherList);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t id = objects.id_at(*manager, world::kOtherList, i);
    if (id < 0 || objects.type_of(*manager, id) != kSceneryType || !l.scenery_repairable(id)) continue;
    std::uint32_t at[2] = {};
    if (!l.object_tile(id, at)) continue;
    // Tile coordinates are unsigned, so the differences are taken in 64 bits to allow negative
    // results. The limit of 3 makes a 7 by 7 square: a strike in column 10 reaches columns 7 to
    // 13.
    const std::int64_t dc = std::int64_t{at[0]} - tile[0];
    const std::int64_t dr = std::int64_t{at[1]} - tile[1];
    if (std::llabs(dc) <= 3 && std::llabs(dr) <= 3) l.scenery_vandalise(id);
  }
}

void Thunder() {
  const Links& l = GetLinks();
  const std::int32_t channel = l.find_channel ? l.find_channel(kThunderclap) : -1;
  if (channel != -1) {
    if (l.start_channel) l.start_channel(channel);
    return;
  }
  const std::int32_t played = l.play ? l.play(kThunderclap, 1, 0.0f) : -1;
  if (played != -1 && l.set_channel_volume) l.set_channel_volume(played, 0.8f);
}

// Clears the target, so a named building is aimed at for one strike only. With a nonzero level a
// new strike is timed from the present moment; at zero nothing stays pending.
void Rearm(Weather& w) {
  w.striking_building = 0;
  w.strikes = 0;
  if (w.strike_level != 0) {
    w.strikes = 1;
    w.strike_time = NextStrikeTime(GameTime(), w.strike_level);
  }
}

bool LivingTarget(const Weather& w, float out[3]) {
  return w.striking_building && GetLinks().building_position && GetLinks().building_position(w.strike_building, out);
}

}  // namespace

// A living target takes precedence over the area, so an empty area matters only without one. Both
// paths settle strike_point before the tile is derived from it, and guests, buildings and scenery
// are all judged by that one tile. Rearm comes last because the lines before it clear strikes,
// which it may set again.
void Strike(Weather& w) {
  float target[3] = {};
  const bool living = LivingTarget(w, target);
  const bool empty = w.strike_area.right == w.strike_area.left || w.strike_area.bottom == w.strike_area.top;
  if (!living && empty) {
    // Nowhere to strike (a target demolished, no area): the strike is dropped.
    Rearm(w);
    return;
  }
  if (living) {
    w.strike_point[0] = target[0];
    w.strike_point[1] = target[1];
    w.strike_point[2] = target[2];
    if (GetLinks().building_lightning_damage) GetLinks().building_lightning_damage(w.strike_building);
  } else {
    RandomPoint(w);
  }
  runtime::CreateLightningBolt(&w);
  std::uint32_t tile[2] = {};
  if (GetLinks().world_point_to_tile) GetLinks().world_point_to_tile(w.strike_point[0], w.strike_point[1], tile);
  ScareGuests(tile);
  DamageFirstBuilding(tile);
  VandaliseScenery(tile);
  w.striking_building = 0;
  w.strikes = 0;
  Thunder();
  w.flash_time = GameTime();
  w.light_flash = 1;
  w.light_colour = 0;
  Rearm(w);
}

}  // namespace vux::weather::detail

namespace vux::weather::runtime {

// Draws the bolt from the last row to row 0 as a chain of slanted segments with a random sideways
// jitter. The width grows on the way: with h at 600, b = 300 gives 15 pixels and b = 600 gives 30.
void CreateLightningBolt(Weather* weather) {
  counters::create_bolt.Count();
  if (!weather) return;
  ui::Renderer* r = detail::CurrentRenderer();
  const std::int32_t h = r ? r->height : 0;
  const std::size_t rows = h > 0 ? static_cast<std::size_t>(h) : 0;
  // The extra byte keeps the array from having zero length, and it is made before the height
  // check, so a lightmap exists even without a renderer. make_unique zeroes it, which leaves
  // undrawn pixels at 0.
  weather->lightning_lightmap = std::make_unique<std::uint8_t[]>(rows * kBoltWidth + 1);
  weather->lightmap_rows = static_cast<std::int32_t>(rows);
  if (h < 1) return;
  std::uint8_t* image = weather->lightning_lightmap.get();
  std::int32_t& jitter = game::GetContext().lightning_counter;
  std::int32_t b = 0;
  std::int64_t c = 100;
  while (b < h) {
    std::int32_t r1 = 0, e = 0;
    // Rejecting e below -9 keeps length at 1 or more, so the slope can be divided by it.
    do {
      r1 = game::Rand();
      e = game::Rand() % 50;
    } while (e < -9);
    const std::int32_t length = e + 10;
    const double grow = static_cast<double>(b) / h * 0.5 + 0.5;
    const std::int64_t tx = detail::Trunc(grow * (r1 % 100)) + 50;
    const float slope = static_cast<float>(static_cast<double>(tx - c) / length);
    std::int64_t offset = 0;
    // offset is measured from the segment's start, so truncation does not add up from row to row.
    // From c = 100 to tx = 90 over 20 rows the slope is -0.5, offset ends at -10 and c becomes 90.
    for (std::int32_t j = 1; j <= length; ++j) {
      offset = detail::Trunc(static_cast<double>(slope) * j);
      const std::int32_t r3 = game::Rand();
      b += 1;
      const double scale = static_cast<double>(b) / h * 0.5 + 0.5;
      const std::int64_t moved = jitter + detail::Trunc(scale * (r3 % 5 - 2));
      jitter = static_cast<std::int32_t>(std::clamp<std::int64_t>(moved, -15, 15));
      const std::int64_t width = detail::Trunc(b / (h * 0.5) * 15.0);
      const std::int64_t start = c + offset + jitter;
      std::uint8_t* row = image + static_cast<std::size_t>(h - b) * kBoltWidth;
      for (std::int64_t x = std::max<std::int64_t>(start, 0); x < std::min<std::int64_t>(start + width, kBoltWidth);
           ++x) {
        row[x] = 17;
      }
      // The exit has to be inside the segment: one more step would make the row index h - b
      // negative.
      if (b == h) return;
    }
    c += offset;
  }
}

}  // namespace vux::weather::runtime
