/*
 * Checks what a building holds once it is built and how it answers questions: beer and prices,
 * queue direction, thoughts, walk points, lights, closing and selection. Each test builds by
 * catalog key in a fresh BuildingWorld and then reads fields or calls building_api. The catalog in
 * Day().params is read during Build, so a test that changes the beers does so first.
 */
#include <gtest/gtest.h>

#include "objects_testsupport/building_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

// The service lambdas of the selection test capture nothing, so they leave their results in these
// two globals.
float g_centred[3] = {};
std::string g_dialog;

TEST(BuildingRecord, WithoutCommoditiesAveragesAreZeroAndNoBeer) {
  BuildingWorld w;
  Building* shop = w.Build("SHOP");
  // Starting from -1 shows that the calls really write the zeros.
  double male = -1.0, female = -1.0;
  building_api::GetAverageMaleIntensity(shop, male);
  building_api::GetAverageFemaleIntensity(shop, female);
  EXPECT_EQ(male, 0.0);
  EXPECT_EQ(female, 0.0);
  EXPECT_EQ(shop->beer, -1);
  EXPECT_EQ(shop->open_status, 1);
  EXPECT_FALSE(building_api::IsSelectable(shop));  // "NONE" as well as "none"
}

TEST(BuildingRecord, BarChoosesDefaultBeerAndPricesItsBeerSlot) {
  BuildingWorld w;
  Building* bar = w.Build("BAR");
  ASSERT_EQ(bar->beer, 0);
  EXPECT_EQ(building_api::BeerSlot(*bar), 1);
  EXPECT_FLOAT_EQ(bar->commodity_cost[1], 0.5f + 1.0f * 0.5f);
  EXPECT_FLOAT_EQ(bar->commodity_price[1], 2.5f);
  EXPECT_FLOAT_EQ(bar->commodity_price[0], 4.0f);  // the burger keeps its catalog price

  building_api::SetBeerType(bar, 7);   // outside the catalog
  building_api::SetBeerType(bar, -1);  // "none" is not a beer either
  EXPECT_EQ(bar->beer, 0);
  EXPECT_FLOAT_EQ(bar->commodity_price[1], 2.5f);

  building_api::SetBeerType(bar, 1);
  EXPECT_FLOAT_EQ(bar->commodity_price[1], 3.0f);
  EXPECT_FLOAT_EQ(bar->commodity_cost[1], 1.5f);
  // Strength acts on the cost alone: it goes from 1.5 to 2.0 while the price stays at 3.0.
  building_api::SetBeerStrength(bar, 1.0f);
  EXPECT_FLOAT_EQ(bar->commodity_cost[1], 2.0f);
  EXPECT_FLOAT_EQ(bar->commodity_price[1], 3.0f);
}

TEST(BuildingRecord, UnavailableBeersLeaveTheCatalogPrices) {
  BuildingWorld w;
  // Done before Build, which picks the beer. With none available the bar has beer -1, and slot 1
  // keeps the catalog's price 1.0 and cost 0.5.
  for (auto& beer : Day().params->beers) beer.available = false;
  Building* bar = w.Build("BAR");
  EXPECT_EQ(bar->beer, -1);
  EXPECT_FLOAT_EQ(bar->commodity_price[1], 1.0f);
  EXPECT_FLOAT_EQ(bar->commodity_cost[1], 0.5f);
}

TEST(BuildingRecord, UnknownKeyEndsTheGame) {
  BuildingWorld w;
  // The fatal error reaches the test as an exception, so the run goes on.
  EXPECT_THROW(w.Build("CASTLE"), FatalErrorSeen);
}

TEST(BuildingRecord, QueueDirectionFollowsTheFourRotationsOnly) {
  BuildingWorld w;
  Building* bar = w.Build("BAR");
  struct Case {
    int rotation;
    float x, y;
  };
  // Rotations do not wrap round: 4 is not treated as 0, and both 4 and -1 give the same direction
  // as 3.
  const Case cases[] = {{0, 16, 16}, {1, 16, -16}, {2, -16, -16}, {3, -16, 16}, {4, -16, 16}, {-1, -16, 16}};
  for (const Case& c : cases) {
    building_api::SetQueueDirectionFromRotation(bar, c.rotation);
    EXPECT_EQ(bar->queue_direction[0], c.x) << c.rotation;
    EXPECT_EQ(bar->queue_direction[1], c.y) << c.rotation;
  }
}

TEST(BuildingRecord, ThoughtIdsAndWalkPointsOutsideTheirRangeAnswerNothing) {
  BuildingWorld w;
  Building* bar = w.Build("BAR");
  BuildingAddThought(bar, u"dear", 41);
  BuildingAddThought(bar, u"cheap", 42);
  // The newest thought comes first, so index 0 is 42, added last. An index out of range answers 0.
  EXPECT_EQ(building_api::GetThoughtObjectId(bar, 0), 42);
  EXPECT_EQ(building_api::GetThoughtObjectId(bar, 1), 41);
  EXPECT_EQ(building_api::GetThoughtObjectId(bar, -1), 0);
  EXPECT_EQ(building_api::GetThoughtObjectId(bar, 2), 0);

  float point[2] = {-7.0f, -7.0f};
  EXPECT_FALSE(building_api::GetWalkPoint(bar, point, -1));
  EXPECT_FALSE(building_api::GetWalkPoint(bar, point, 2));
  // A refused index leaves the caller's point as it was.
  EXPECT_EQ(point[0], -7.0f);
  EXPECT_TRUE(building_api::GetWalkPoint(bar, point, 1));
  Building* shop = w.Build("SHOP");
  EXPECT_FALSE(building_api::GetWalkPoint(shop, point, -1));  // count - 1 without walk points
}

TEST(BuildingRecord, LightsGoOnAndOffWithinTheirHour) {
  BuildingWorld w;
  // The values are drawn at random for each building, so forty are built to test the ranges:
  // lights on at 20 and off at 6, each within half an hour, and a repair interval of 1 to 8.
  for (int i = 0; i < 40; ++i) {
    Building* b = w.Build("SHOP");
    EXPECT_GE(b->lights_on, 19.5f);
    EXPECT_LE(b->lights_on, 20.5f);
    EXPECT_GE(b->lights_off, 5.5f);
    EXPECT_LE(b->lights_off, 6.5f);
    EXPECT_GE(b->repair_interval, 1);
    EXPECT_LE(b->repair_interval, 8);
  }
}

TEST(BuildingRecord, ClosedDuringHoursCountsBothBounds) {
  BuildingWorld w;
  Building* shop = w.Build("SHOP");  // hours 20 to 4
  struct Case {
    float hour;
    bool user, power, closed;
  };
  // The hours run past midnight, so 22 is inside and 5 is outside, and both 20 and 4 count as
  // inside. Either flag is enough, but without a flag the answer is false even at 22.
  const Case cases[] = {{22.0f, true, false, true}, {4.0f, false, true, true}, {20.0f, true, false, true},
                        {5.0f, true, false, false}, {22.0f, false, false, false}};
  for (const Case& c : cases) {
    Day().day_time = c.hour;
    shop->user_closed = c.user;
    shop->closed_for_power = c.power;
    EXPECT_EQ(BuildingIsUserOrPowerClosedDuringHours(shop), c.closed) << c.hour;
  }
}

TEST(BuildingRecord, SelectionOpensTheDialogAndCentresTheCamera) {
  BuildingWorld w;
  ObjectServices s = Services();
  s.show_dialog = [](const char* name, std::int32_t) { g_dialog = name; };
  s.centre_camera = [](const float xyz[3]) { std::copy(xyz, xyz + 3, g_centred); };
  // Answers yes only when asked about a demolition job, which makes the first selection open
  // DemolishBuilding.
  s.has_job = [](std::int32_t, bool demolish) { return demolish; };
  SetObjectServices(s);
  Building* bar = w.Build("BAR", 320.0f, 192.0f);
  bar->OnSelect(1, 1);
  EXPECT_EQ(g_dialog, "DemolishBuilding");
  EXPECT_EQ(bar->select_level, 1u);
  EXPECT_EQ(g_centred[0], 320.0f);
  EXPECT_EQ(g_centred[1], 192.0f);
  // Without this service the building counts as having no job, so the second selection opens the
  // bar's own menu and raises the select level to 2.
  s.has_job = nullptr;
  SetObjectServices(s);
  bar->OnSelect(1, 0);
  EXPECT_EQ(g_dialog, "BarMenu");
  EXPECT_EQ(bar->select_level, 2u);
}

}  // namespace
}  // namespace vux::object_test
