/*
 * Gives each test a new jobs world with the random generator seeded to 1, and short accessors that
 * reach its manager, cells and fake objects through the one world pointer. A test may call
 * TearDown and SetUp itself to start afresh, but references taken from the old world end with it.
 */
#pragma once
// A resort with the staff-job services over fake objects.
#include <gtest/gtest.h>

#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/footprint.h"
#include "world/map.h"
#include "world/repair.h"
#include "world_fixtures.h"
#include "world_testsupport/jobs_world.h"

namespace vux::jobs_test {

class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::SeedGameRand(1);
    world = testsupport::CreateJobsWorld();
  }
  void TearDown() override {
    // The world goes first, then the links are set back to empty so that none carries over to the
    // next test.
    world::Destroy(world);
    world::SetHostLinks({});
    world::SetObjectLinks({});
  }
  testsupport::FakeObjects& fakes() { return testsupport::Fakes(*world); }
  // The id must exist, since the result of Find is dereferenced unchecked.
  testsupport::FakeObject& obj(std::int32_t id) { return *fakes().Find(id); }
  construction::Manager* cm() { return world->construction; }
  map::GridCell& cell(std::uint32_t x, std::uint32_t y) { return world->map_grid->CellAt(x, y); }
  // Messages of a type the object received.
  std::vector<messages::Message> Got(std::int32_t id, std::int32_t type) {
    std::vector<messages::Message> out;
    for (const auto& m : obj(id).received) {
      if (m.type == type) out.push_back(m);
    }
    return out;
  }
  // A hut with `n` builders on shift (crew numbers 1..n).
  std::vector<std::int32_t> Crew(int n) {
    const std::int32_t hut = testsupport::AddJobBuilding(*world, testsupport::kHut, 5, 5).id;
    std::vector<std::int32_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(testsupport::AddStandInBuilder(*world, hut, i + 1).id);
    return ids;
  }

  world::World* world = nullptr;
  world_test::TrapFatalErrors trap;
};

}  // namespace vux::jobs_test
