#include <gtest/gtest.h>

#include "world/feedback.h"
#include "world/ferry.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

// Three game days at speed 2 over stand-ins with boats, departures, power
// shedding and missing-staff notices.
std::uint64_t PlayThreeDays() {
  testsupport::InstallFakeObjectLinks();
  world::SetHostLinks(RecordingHost());
  Host() = HostRecord{};
  Host().gui_free = true;
  feedback::Vocabulary v;
  v.missing_staff = {{7, "NO_LIFEGUARD", 11}, {11, "NO_CLEANER", 12}};
  for (int i = 0; i < 26; ++i) v.commodity_keys.push_back("K" + std::to_string(i));
  feedback::SetVocabulary(v);
  game::SeedGameRand(20261214u);
  const std::uint64_t draws_before = game::RandCalls();
  world::World* w = testsupport::CreateBareWorld(testsupport::SmallParams(), 600);
  testsupport::PopulateStandIns(*w, 6, 20, 30);
  testsupport::Fakes(*w).Add(2, "generator").def = 2;
  for (int hour : {8, 12, 17}) {
    ferry::Boat b;
    b.guest_info = hour == 12 ? 0 : 1;
    b.guests = 5;
    b.time = static_cast<float>(hour);
    b.time_flags = 1;
    ferry::ferry_facade::AddBoatEvent(w->ferry, &b);
  }
  world::SetGameSpeedLevel(*w, 1);
  Host().frame = 1.0f / 30.0f;
  while (w->game_day < 3) {
    testsupport::RunArrivalsAndDepartures(*w);
    world::Update(*w);
  }
  // The run did what it is meant to: boats landed guests, some left, notices showed.
  EXPECT_GT(w->total_guest_arrivals[0] + w->total_guest_arrivals[1], 20);
  EXPECT_GT(w->total_guest_departures[0] + w->total_guest_departures[1], 0);
  EXPECT_FALSE(Host().shown.empty());
  EXPECT_EQ(w->game_day, 3);
  const std::uint64_t digest = testsupport::WorldDigest(*w) ^ (game::RandCalls() - draws_before);
  world::Destroy(w);
  world::SetHostLinks({});
  world::SetObjectLinks({});
  return digest;
}

TEST(WorldDigest, ThreeDaysAtSpeedTwoRepeat) {
  const std::uint64_t first = PlayThreeDays();
  const std::uint64_t second = PlayThreeDays();
  EXPECT_EQ(first, second);
  // The same in Debug and Release builds and on every machine.
  EXPECT_EQ(first, 10770352850716140110u) << first;
}

}  // namespace
}  // namespace vux::world_test
