#include <gtest/gtest.h>

#include "game/rand.h"
#include "objects_testsupport/things_scene.h"

namespace vux::object_test {
namespace {

std::uint64_t RunScene(unsigned seed) {
  ThingWorld world;
  game::SeedGameRand(seed);
  ThingsScene scene = BuildScene(world, 70, 20, 14, 2, 60);
  for (int tick = 0; tick < 1000; ++tick) DriveScene(world, scene, 0.1f);
  return SceneDigest(scene);
}

// The same seed gives the same things, run after run and build after build
// (the constant is the digest every build type must reproduce).
TEST(ThingsDigest, AFixedSeedGivesTheSameDigest) {
  const std::uint64_t first = RunScene(7);
  EXPECT_EQ(RunScene(7), first);
  EXPECT_NE(RunScene(8), first);
  EXPECT_EQ(first, 0xaa701458f8f37dddull) << std::hex << first;
}

}  // namespace
}  // namespace vux::object_test
