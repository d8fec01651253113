/*
 * Checks how placement payloads become buildings, guests and scenery, through direct CreateObject
 * calls and through messages to the World. A test fills a payload, has the object created, then
 * finds it among the fakes and reads the values it was set up with. The payload words are raw
 * 32-bit slots whose meaning depends on the type being created, so floats and signed numbers go in
 * through FloatWord and IntWord.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "content/world_params.h"
#include "render/map_view.h"
#include "world/placement.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

using testsupport::FakeObject;

class PlacementTest : public BareWorldTest {
 protected:
  void SetUp() override {
    BareWorldTest::SetUp();
    grid_ = GridOf(Terrain(0x80000001u));
    world->map_grid = grid_.get();
  }
  void TearDown() override {
    // The world only borrows the grid, which the fixture owns, so the pointer is cleared before
    // the base class tears the world down.
    world->map_grid = nullptr;
    BareWorldTest::TearDown();
  }
  static world::PlacementPayload Payload(const char* key) {
    world::PlacementPayload p;
    // A key too long for the field is cut and still ends in a zero.
    std::snprintf(p.key, sizeof p.key, "%s", key);
    return p;
  }
  GridPtr grid_;
};

// The bar covers 2 by 3 tiles; the odd rotations swap that to 3 by 2.
TEST_F(PlacementTest, BuildingFootprintFollowsTheRotation) {
  const struct {
    int rotation, width, length;
  } cases[] = {{0, 2, 3}, {1, 3, 2}, {2, 2, 3}, {3, 3, 2}};
  for (const auto& c : cases) {
    world::PlacementPayload p = Payload("bar");
    // For a building w0 and w1 are tile numbers, w2 is the rotation and w3 to w7 are prices.
    p.w0 = 10;
    p.w1 = 20;
    p.w2 = world::IntWord(c.rotation);
    for (std::uint32_t* w : {&p.w3, &p.w4, &p.w5, &p.w6, &p.w7}) *w = world::FloatWord(-1.0f);
    const std::int32_t id = world::CreateObject(*world, 2, &p);
    ASSERT_GE(id, 0);
    const FakeObject& b = *fakes().Find(id);
    EXPECT_EQ(b.width, c.width) << c.rotation;
    EXPECT_EQ(b.length, c.length) << c.rotation;
    EXPECT_EQ(b.building.rotation, c.rotation);
  }
  EXPECT_EQ(world->buildings, 4);
}

// The upper-case key finds the same bar that the other tests ask for in lower case.
TEST_F(PlacementTest, BuildingPricesBeerAgeAndStart) {
  world::PlacementPayload p = Payload("BAR");
  // A negative price means none was given: slot 0 ends at 1.5, not -1, while slot 1 takes 2.5. The
  // bar has two prices, so the count is 2 although five words are passed.
  const float prices[5] = {-1.0f, 2.5f, -1.0f, -1.0f, -1.0f};
  std::uint32_t* words[5] = {&p.w3, &p.w4, &p.w5, &p.w6, &p.w7};
  for (int i = 0; i < 5; ++i) *words[i] = world::FloatWord(prices[i]);
  p.beer = 0;
  p.strength = 0.4f;
  p.age = 12;
  p.broken = 1;
  auto& beers = world->world_params->beers;
  beers.at(0).available = true;  // as the catalog's beers are once loaded
  const std::int32_t id = world::CreateObject(*world, 2, &p);
  const FakeObject& b = *fakes().Find(id);
  EXPECT_EQ(b.building.price_count, 2);
  EXPECT_EQ(b.building.prices[0], 1.5f);
  EXPECT_EQ(b.building.prices[1], 2.5f);
  EXPECT_EQ(b.building.beer, 0);
  EXPECT_EQ(b.building.strength, 0.4f);
  EXPECT_EQ(b.building.age, 12);
  EXPECT_TRUE(b.building.broken);
  ASSERT_FALSE(b.received.empty());
  EXPECT_EQ(b.received.front().type, 3);
  EXPECT_EQ(b.received.front().data, 1);
  p.beer = 7;  // no such beer
  const FakeObject& other = *fakes().Find(world::CreateObject(*world, 2, &p));
  // A beer index outside the catalog becomes -1 and does not stop the building from being created.
  EXPECT_EQ(other.building.beer, -1);
  // A beer the scenario switched off is not poured either.
  p.beer = 0;
  beers.at(0).available = false;
  const FakeObject& dry = *fakes().Find(world::CreateObject(*world, 2, &p));
  EXPECT_EQ(dry.building.beer, -1);
  // Without a beer the strength of 0.4 is dropped too, but the prices are kept.
  EXPECT_EQ(dry.building.strength, 0.0f);
  EXPECT_EQ(dry.building.prices[1], 2.5f);
}

// The entrance and the serve point stand on the ground under them, whatever
// the turn; without a view they stay at height 0.
TEST_F(PlacementTest, BuildingPointsStandOnTheGroundUnderThem) {
  // A field that climbs both ways, so a point read elsewhere reads another height.
  static const std::uint8_t kSlope[16] = {0, 40, 80, 120, 10, 50, 90, 130, 20, 60, 100, 140, 30, 70, 110, 150};
  ui::MapViewServices services;
  services.has_grid = [] { return true; };
  // kSlope is static, so the lambda can use it without a capture and the heights outlive the call.
  services.height_field = [](ui::MapHeightField* out) {
    *out = {4, 4, kSlope, 1.0f};
    return true;
  };
  ui::SetMapViewServices(services);
  ui::MapView view;
  tables::BuildingDef& bar = world->world_params->buildings.at(0);
  // The offsets differ in both axes and one is negative, so a turn that swaps or mirrors them
  // wrongly lands on another point.
  bar.serve_point = {3, -1};
  bar.entrance_point = {1, 2};
  for (const bool with_view : {true, false}) {
    world->map_view = with_view ? &view : nullptr;
    for (int rotation = 0; rotation < 4; ++rotation) {
      world::PlacementPayload p = Payload("bar");
      p.w0 = 10;
      p.w1 = 20;
      p.w2 = world::IntWord(rotation);
      for (std::uint32_t* w : {&p.w3, &p.w4, &p.w5, &p.w6, &p.w7}) *w = world::FloatWord(-1.0f);
      const world::BuildingSetUp& b = fakes().Find(world::CreateObject(*world, 2, &p))->building;
      ASSERT_TRUE(b.has_entrance);
      const std::pair<tables::ShortPoint, const float*> points[] = {{bar.serve_point, b.serve},
                                                                    {bar.entrance_point, b.entrance}};
      for (const auto& [offset, point] : points) {
        // The width and length are those of the building after its turn, as the footprint test
        // above shows them.
        const auto [x, y] = grid_->GetFootprintOffsetPoint(10, 20, b.width, b.length, offset.x, offset.y,
                                                           static_cast<unsigned>(rotation));
        const auto ground =
            static_cast<float>(view.GetTerrainHeightF(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
        // With ground at 0 the runs with and without a view would expect the same height and prove
        // nothing.
        ASSERT_GT(ground, 0.0f);
        EXPECT_EQ(point[0], x) << rotation;
        EXPECT_EQ(point[1], y) << rotation;
        EXPECT_EQ(point[2], with_view ? ground : 0.0f) << rotation << with_view;
      }
    }
  }
  // The view is a local and the services are global, so both are detached before the test ends.
  world->map_view = nullptr;
  ui::SetMapViewServices({});
}

// PostPlaceCommand creates the guest before it returns, even in a pause, and leaves the pause flag
// as it found it.
TEST_F(PlacementTest, GuestRequestIsAnsweredAtOnceEvenWhilePaused) {
  for (bool paused : {false, true}) {
    world->paused = paused;
    FakeObject& asker = fakes().Add(2, "bar");
    world::PlacementPayload p = Payload("woman");
    // For a guest w0 and w1 are world coordinates as floats, not tile numbers.
    p.w0 = world::FloatWord(100.0f);
    p.w1 = world::FloatWord(200.0f);
    messages::Message m;
    // The sender is who gets the reply, a type 1 message with the new guest's id as its data.
    m.sender = asker.id;
    m.receiver = -2;
    m.data = 3;
    EXPECT_TRUE(world::PostPlaceCommand(m, &p));
    EXPECT_TRUE(world->paused == paused);
    const FakeObject* guest = fakes().Find(fakes().lists[world::kGuestList].back());
    ASSERT_NE(guest, nullptr);
    ASSERT_FALSE(guest->received.empty());
    EXPECT_EQ(guest->received.front().type, 3);
    EXPECT_EQ(guest->received.front().data, 0);
    EXPECT_EQ(guest->position[0], 100.0f);
    EXPECT_EQ(guest->guest_type, 1);
    // The reply follows the pause rule; the arrival comes within two game seconds.
    world->paused = false;
    // Three ticks of one second cover the two-second limit with one to spare.
    for (int i = 0; i < 3; ++i) Tick(1.0f);
    const FakeObject& a = *fakes().Find(asker.id);
    ASSERT_EQ(a.received.size(), 1u);
    EXPECT_EQ(a.received[0].type, 1);
    EXPECT_EQ(a.received[0].data, guest->id);
    int arrivals = 0;
    // The guest has other messages as well, so only type 63 is counted, and it must come exactly
    // once.
    for (const auto& msg : fakes().Find(guest->id)->received) arrivals += msg.type == 63;
    EXPECT_EQ(arrivals, 1);
  }
  EXPECT_EQ(world->guests, 2);
}

TEST_F(PlacementTest, LitterStopsAtFiveHundred) {
  world::PlacementPayload p;
  // The key field holds two names here, at bytes 0 and 32, each at most 31 characters and a
  // closing zero.
  std::snprintf(p.key, 32, "%s", "litter");
  std::snprintf(p.key + 32, 32, "%s", "LitterPuke");
  // One below the limit: the next piece makes 500 and succeeds, and the one after it returns -1
  // and adds no object.
  world->litter = 499;
  EXPECT_GE(world::CreateObject(*world, 1, &p), 0);
  EXPECT_EQ(world->litter, 500);
  const std::size_t before = fakes().objects.size();
  EXPECT_EQ(world::CreateObject(*world, 1, &p), -1);
  EXPECT_EQ(fakes().objects.size(), before);
  messages::Message m;
  m.sender = -2;
  m.data = 1;
  // The message path reports the same refusal as false.
  EXPECT_FALSE(world::CreateObjectFromMessage(*world, m, &p));
  std::snprintf(p.key, 32, "%s", "bench");
  std::snprintf(p.key + 32, 32, "%s", "Bench");
  // The limit counts litter alone, so a bench of the same object type can still be placed.
  EXPECT_GE(world::CreateObject(*world, 1, &p), 0);
  EXPECT_FLOAT_EQ(world->scenic_value, 2.5f);
}

// A type that cannot be created is an ordinary failure, false or -1. An unknown building key is a
// fatal error, which arrives here as an exception.
TEST_F(PlacementTest, UnknownTypesAndKeys) {
  world::PlacementPayload p = Payload("bar");
  messages::Message m;
  m.sender = -2;
  for (int type : {0, 21, -3}) {
    m.data = type;
    EXPECT_FALSE(world::CreateObjectFromMessage(*world, m, &p)) << type;
  }
  EXPECT_EQ(world::CreateObject(*world, 19, &p), -1);
  world::PlacementPayload unknown = Payload("castle");
  try {
    world::CreateObject(*world, 2, &unknown);
    ADD_FAILURE();
  } catch (const FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), "Unrecognized building type \"castle\" in the gameplay data");
  }
}

TEST_F(PlacementTest, WorldMessagesDeleteAndIgnoreReplies) {
  FakeObject& bar = fakes().Add(2, "bar");
  messages::Message m;
  m.sender = 3;
  m.type = 0;
  m.data = bar.id;
  EXPECT_TRUE(world::ReceiveMessage(*world, m, nullptr));
  // Deleting only marks the object as dying, so it can still be found by its id.
  EXPECT_TRUE(fakes().Find(bar.id)->dying);
  m.data = 9999;
  // An id that matches no object still counts as handled, as does the type 1 reply below.
  EXPECT_TRUE(world::ReceiveMessage(*world, m, nullptr));
  m.type = 1;
  EXPECT_TRUE(world::ReceiveMessage(*world, m, nullptr));
}

// The post writes each receiver's id into the message in turn, so afterwards m names the last one
// served.
TEST_F(PlacementTest, ClassPostsGoInListOrderAndKeepTheLastReceiver) {
  const std::int32_t a = fakes().Add(7, "a").id;
  fakes().Add(8, "x");
  const std::int32_t b = fakes().Add(7, "b").id;
  const std::int32_t g = fakes().Add(3, "man").id;
  messages::Message m;
  m.type = 99;
  world::PostMessageToWorldClass(*world, m, 7);
  EXPECT_EQ(m.receiver, b);
  EXPECT_EQ(fakes().Find(a)->received.size(), 1u);
  // Humans take in types 7 and 3 here: a now has its second message, and g is served last.
  world::PostMessageToHumans(*world, m);
  EXPECT_EQ(m.receiver, g);
  EXPECT_EQ(fakes().Find(a)->received.size(), 2u);
}

}  // namespace
}  // namespace vux::world_test
