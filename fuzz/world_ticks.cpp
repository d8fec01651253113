// World ticks from arbitrary saved clock and statistics fields and frame
// times: the clock, the day cycle, the statistics roll, the power balance
// and the ferry cursor must neither crash nor loop, whatever a save holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "testsupport/fuzz_input.h"
#include "world/ferry.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world_testsupport/fake_objects.h"

namespace {

// Global because the frame_delta lambda captures nothing. The tick loop must set it before each
// Update.
float g_frame = 0.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vux::world::World;
  vux::testsupport::FuzzInput in(data, size);
  vux::testsupport::InstallFakeObjectLinks();
  vux::world::HostLinks host;
  host.frame_delta = [] { return g_frame; };
  vux::world::SetHostLinks(host);
  // Clearing the sign bit and turning 0 into 1 keeps the length between 1 and 2147483647, so -1
  // becomes the largest value.
  const std::int32_t length = in.Take<std::int32_t>() & 0x7FFFFFFF;
  World* w = vux::testsupport::CreateBareWorld(vux::testsupport::SmallParams(), length == 0 ? 1 : length);
  vux::testsupport::PopulateStandIns(*w, 2, 3, 2);
  vux::testsupport::Fakes(*w).Add(2, "generator").def = 2;
  // The saved clock and statistics.
  w->game_time = in.Take<float>();
  w->game_day = in.Take<std::int32_t>();
  w->day_time = in.Take<float>();
  w->previous_day_time = in.Take<float>();
  w->last_day_time = in.Take<float>();
  w->next_staff_feedback_time = in.Take<float>();
  w->speed = in.Take<float>();
  w->speed_level = in.Take<std::int32_t>();
  w->paused = in.Take<std::uint8_t>() & 1;
  w->income_today = in.Take<float>();
  w->costs_today = in.Take<float>();
  // The modulo keeps the index inside the history. Under C++17 rules the right side is evaluated
  // first, so the float is read before the index byte.
  w->profit_history[in.Take<std::uint8_t>() % vux::world::kHistoryDays] = in.Take<float>();
  w->today_guest_arrivals[0] = in.Take<std::int32_t>();
  w->guests = in.Take<std::int32_t>();
  w->available_building_count = in.Take<std::int32_t>();
  // An arbitrary count for circuit 0, which the AddCircuitPoint call in the loop then has to cope
  // with.
  w->circuit_point_counts[0] = in.Take<std::int32_t>();
  vux::ferry::Boat boat;
  boat.time = in.Take<float>();
  boat.time_flags = in.Take<std::int32_t>();
  boat.day = in.Take<std::int32_t>();
  // Only the two low bits are kept, giving 0 to 3, while the other boat fields go in unrestricted.
  boat.guest_info = in.Take<std::int32_t>() & 3;
  boat.guests = in.Take<std::int32_t>();
  vux::ferry::ferry_facade::AddBoatEvent(w->ferry, &boat);
  // Runs at most 16 ticks. An input used up by the fields above runs none and only covers setup
  // and teardown.
  for (int tick = 0; tick < 16 && in.More(); ++tick) {
    g_frame = in.Take<float>();
    vux::world::Update(*w);
    // The results of these queries are dropped; they are called to run on the state each tick
    // leaves behind.
    w->Hour();
    w->ResortRating();
    w->BuildingAllowed(in.Take<std::int32_t>());
    w->AddCircuitPoint(0, tick, tick);
    vux::testsupport::RunArrivalsAndDepartures(*w);
  }
  vux::world::Destroy(w);
  return 0;
}
