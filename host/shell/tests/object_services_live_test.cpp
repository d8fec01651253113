// What the objects ask of the running game, answered in the demo resort: a
// destination building's entrance, a bench's seats, the cleaners' claims, a
// guest's dropped litter and the selection marker's brackets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/context.h"
#include "host_testsupport/demo_resort.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "objects/staff.h"
#include "render/renderer.h"
#include "scripting/script_types.h"
#include "world/cleaning.h"
#include "world/placement.h"
#include "world/repair.h"
#include "world/world.h"

namespace vux::host::testing {
namespace {

DemoResortOptions QuickResort() {
  DemoResortOptions options;
  options.settle_frames = 20;
  return options;
}

object::Base* ObjectOf(std::int32_t id) {
  object::Manager* m = game::GetContext().object_manager;
  return m != nullptr && id >= 0 ? object::object_manager::ObjectById(m, static_cast<unsigned>(id)) : nullptr;
}

// A scenery item of the pack's catalog on a tile, made as the World makes
// every object.
std::int32_t PlaceScenery(world::World& w, const char* key, const char* name, std::int32_t x, std::int32_t y) {
  world::PlacementPayload payload;
  std::snprintf(payload.key, 32, "%s", key);
  std::snprintf(payload.key + 32, 32, "%s", name);
  payload.w0 = world::IntWord(x);
  payload.w1 = world::IntWord(y);
  payload.w3 = world::IntWord(-2);
  return world::CreateObject(w, object::kScenery, &payload);
}

TEST(LiveObjectServices, AGuestHeadingForABuildingReadsItsEntranceOrServePoint) {
  DemoResort resort(QuickResort());
  ASSERT_TRUE(resort.ready());
  object::Manager* m = game::GetContext().object_manager;
  ASSERT_NE(m, nullptr);
  ASSERT_FALSE(m->active_guests.empty());
  auto* guest = dynamic_cast<object::Guest*>(m->active_guests.front());
  ASSERT_NE(guest, nullptr);
  int checked = 0;
  for (object::Base* o : m->active_buildings) {
    auto* b = dynamic_cast<object::Building*>(o);
    if (b == nullptr) continue;
    const float* point = b->entrance ? b->entrance_point : b->serve_point;
    // Only a building whose point lies away from its own corner tells them apart.
    if (std::fabs(point[0] - b->position[0]) < 2.0f && std::fabs(point[1] - b->position[1]) < 2.0f) continue;
    guest->destination_object = static_cast<std::int32_t>(b->id);
    script::ScriptValue x{}, y{};
    guest->GetValue(&x, 241, 0);
    guest->GetValue(&y, 242, 0);
    EXPECT_EQ(static_cast<std::int32_t>(x.payload), static_cast<std::int32_t>(point[0])) << b->name;
    EXPECT_EQ(static_cast<std::int32_t>(y.payload), static_cast<std::int32_t>(point[1])) << b->name;
    ++checked;
  }
  EXPECT_GT(checked, 0) << "no building of the demo has a point off its corner";
}

TEST(LiveObjectServices, BenchesSeatGuestsRefundTheirSaleAndClaimsKeepASecondWorkerAway) {
  DemoResort resort(QuickResort());
  ASSERT_TRUE(resort.ready());
  world::World& w = *resort.world();
  const std::int32_t bench = PlaceScenery(w, "BENCH", "BENCH", 60, 60);
  const std::int32_t bin = PlaceScenery(w, "BIN", "BIN", 62, 60);
  ASSERT_GE(bench, 0);
  ASSERT_GE(bin, 0);
  const object::GuestServices& guests = object::GetGuestServices();
  ASSERT_NE(guests.free_seat, nullptr);
  EXPECT_EQ(guests.free_seat(*ObjectOf(bench)), 2) << "a new bench has both seats free";

  // A bench taken away refunds a fifth of its price (40).
  ASSERT_NE(w.player, nullptr);
  const float cash = w.player->cash;
  dynamic_cast<object::Scenery*>(ObjectOf(bench))->RequestRemoval();
  EXPECT_FLOAT_EQ(w.player->cash - cash, 8.0f);

  // A bin one cleaner holds is no job for another, nor for a mechanic.
  ASSERT_NE(w.cleaning, nullptr);
  EXPECT_EQ(cleaning::cleaning_facade::ClaimObject(w.cleaning, bin), cleaning::kBin);
  EXPECT_EQ(cleaning::cleaning_facade::ClaimObject(w.cleaning, bin), -1);
  auto* item = dynamic_cast<object::Scenery*>(ObjectOf(bin));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->cleaner_claimed, 1);
  ASSERT_NE(w.repair, nullptr);
  std::int32_t type = 0;
  item->SetMechanicClaimed(1);
  EXPECT_EQ(repair::repair_facade::ClaimObject(w.repair, bin, &type), -1);
}

TEST(LiveObjectServices, DroppedLitterIsPlacedOnlyOfAKindThePackDefines) {
  DemoResort resort(QuickResort());
  ASSERT_TRUE(resort.ready());
  world::World& w = *resort.world();
  const object::GuestServices& guests = object::GetGuestServices();
  ASSERT_NE(guests.place_litter, nullptr);
  object::Manager* m = game::GetContext().object_manager;
  const auto litter_on_tile = [m] {
    int n = 0;
    for (object::Base* o : m->active_others) {
      int tile[2] = {};
      if (o != nullptr) o->GetTilePosition(tile);
      if (o != nullptr && o->type == object::kScenery && std::strcmp(o->name, "Litter") == 0 && tile[0] == 70 &&
          tile[1] == 64)
        ++n;
    }
    return n;
  };
  const std::int32_t before = w.litter;
  // The demo's catalog has no litter of its own: any scenery key stands in.
  guests.place_litter("BIN", 70, 64, 3);
  EXPECT_EQ(w.litter, before + 1);
  EXPECT_EQ(litter_on_tile(), 1);
  // A kind the catalog lacks would end the game in the World's lookup.
  guests.place_litter("Litterburger", 70, 64, 3);
  EXPECT_EQ(w.litter, before + 1);
  EXPECT_EQ(litter_on_tile(), 1);
}

// Yellow brackets around a selected guest or staff member, drawn into the
// scene at the point.
TEST(LiveObjectServices, SelectionMarkersDrawTheirBracketsIntoTheScene) {
  DemoResort resort(QuickResort());
  ASSERT_TRUE(resort.ready());
  ui::Renderer* r = game::GetContext().renderer;
  ASSERT_NE(r, nullptr);
  ASSERT_GE(r->width, 400);
  ASSERT_GE(r->height, 400);
  r->zoom_scale = 1.0f;
  const std::uint16_t bright = ui::renderer::PackColor(*r, 255, 255, 0);
  const auto colour_at = [r](int x, int y) {
    return static_cast<std::uint16_t>(r->scene[static_cast<std::size_t>(y) * static_cast<std::size_t>(r->width) +
                                               static_cast<std::size_t>(x)] &
                                      0xFFFF);
  };
  object::Manager* m = game::GetContext().object_manager;
  ASSERT_FALSE(m->active_guests.empty());
  auto* guest = dynamic_cast<object::Guest*>(m->active_guests.front());
  ASSERT_NE(guest, nullptr);
  ASSERT_NE(guest->mood_icon, nullptr);
  std::fill(r->scene.begin(), r->scene.end(), 0u);
  // At (200, 200) the top-left bracket's bright line runs from (176, 175) to (192, 175).
  object::GuestDrawSelectionMarker(200, 200, *guest->mood_icon, 0.5f);
  EXPECT_EQ(colour_at(184, 175), bright);
  std::fill(r->scene.begin(), r->scene.end(), 0u);
  const int point[2] = {300, 300};
  object::DrawHappinessMarker(point, 0.5f);
  EXPECT_EQ(colour_at(284, 275), bright);
  // The smile stands inside the brackets.
  int lit = 0;
  for (int y = 279; y < 300; ++y)
    for (int x = 279; x < 300; ++x) lit += colour_at(x, y) != 0 ? 1 : 0;
  EXPECT_GT(lit, 0) << "no smile drawn";
}

}  // namespace
}  // namespace vux::host::testing
