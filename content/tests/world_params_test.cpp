#include "content/world_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using namespace vux::tables;

TEST(WorldParams, FreshRecordIsEmpty) {
  auto p = std::make_unique<WorldParams>();
  EXPECT_EQ(p->commodity_family_count + p->commodity_count + p->opening_hours_count + p->building_count +
                p->desire_count + p->staff_count + p->guest_type_count + p->vehicle_count + p->event_count +
                p->beer_count + p->fine_count + p->table_count + p->scenery_count,
            0u);
  EXPECT_EQ(p->male_name_count + p->female_name_count + p->surname_count, 0u);
  for (const FixedText& name : p->name_pool) ASSERT_EQ(std::memcmp(name.data(), FixedText{}.data(), name.size()), 0);
  EXPECT_TRUE(p->buildings.empty());
  EXPECT_TRUE(p->desire_slots.empty());
  EXPECT_TRUE(p->guest_types.empty());
}

TEST(WorldParams, RecordDefaults) {
  const BuildingDef b;
  EXPECT_EQ(b.slot_commodities.size(), kBuildingCommoditySlots);
  EXPECT_EQ(b.slot_intensities.size(), kBuildingCommoditySlots);
  EXPECT_EQ(b.slot_costs.size(), kBuildingCommoditySlots);
  EXPECT_EQ(b.vehicles.size(), 5u);
  EXPECT_EQ(b.vehicle_place_offsets.size(), 5u);
  EXPECT_EQ(b.events.size(), 5u);
  EXPECT_EQ(b.table_positions.size(), 10u);
  EXPECT_TRUE(b.animations.empty());
  EXPECT_EQ(b.footprint, nullptr);
  const GuestTypeDef g;
  EXPECT_EQ(g.preferences.size(), 13u);
  EXPECT_EQ(g.opinion_start.size(), 7u);
  EXPECT_EQ(g.tolerances.size(), 7u);
  EXPECT_EQ(g.maxima.size(), 26u);
}

TEST(WorldParams, MoveCopiesTheFixedPartAndMovesTheTables) {
  auto source = std::make_unique<WorldParams>();
  source->building_count = 1;
  source->buildings.resize(1);
  source->buildings[0].footprint = std::make_shared<BuildingFootprint>();
  const BuildingFootprint* footprint = source->buildings[0].footprint.get();
  std::strcpy(source->name_pool[kSurnamesStart].data(), "Smith");
  source->surname_count = 1;

  auto target = std::make_unique<WorldParams>();
  target->scenery_count = 3;
  target->scenery.resize(3);
  *target = std::move(*source);
  EXPECT_EQ(target->building_count, 1u);
  EXPECT_EQ(target->scenery_count, 0u);
  EXPECT_TRUE(target->scenery.empty());
  EXPECT_EQ(target->buildings[0].footprint.get(), footprint);  // moved, not copied
  EXPECT_STREQ(target->name_pool[kSurnamesStart].data(), "Smith");
  EXPECT_EQ(target->surname_count, 1u);
}

}  // namespace
