// Ferry operations on arbitrary boats, clocks and saved departures: every
// arrival stays within the guest list's capacity and no operation crashes.
// An unknown guest key ends the game by design; the trap turns it into an
// exception here and the run goes on with the next input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "game/fatal_error.h"
#include "testsupport/fuzz_input.h"
#include "world/ferry.h"
#include "world/world.h"
#include "world_testsupport/fake_objects.h"

namespace {

struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

vux::world::World* World() {
  static vux::world::World* world = [] {
    vux::game::SetFatalErrorTrap([](const char* m) { throw Fatal(m); });
    vux::testsupport::InstallFakeObjectLinks();
    vux::world::World* w = vux::testsupport::CreateBareWorld(vux::testsupport::SmallParams(), 600);
    vux::testsupport::PopulateStandIns(*w, 3, 4, 2);
    return w;
  }();
  return world;
}

void CheckArrival(const vux::ferry::Arrival& a) {
  if (a.total < 0 || a.total > vux::ferry::kMaxBoatGuests) __builtin_trap();
  for (std::int32_t n : a.per_type) {
    if (n < 0 || n > vux::ferry::kMaxBoatGuests) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace facade = vux::ferry::ferry_facade;
  vux::world::World* w = World();
  vux::ferry::Manager* m = facade::Create();
  vux::testsupport::FuzzInput in(data, size);
  int steps = 0;
  while (in.More() && steps++ < 64) {
    try {
      switch (in.Take<std::uint8_t>() % 9) {
        case 0: {
          vux::ferry::Boat boat = in.Take<vux::ferry::Boat>();
          if (in.Take<std::uint8_t>() & 1) std::strcpy(boat.guest_keywords[0], "woman");
          facade::AddBoatEvent(m, &boat);
          break;
        }
        case 1: {
          vux::ferry::Arrival a;
          if (facade::PopDueBoat(m, &a)) CheckArrival(a);
          break;
        }
        case 2: facade::ResetCursor(m); break;
        case 3: {
          unsigned day = 0;
          facade::GetNextBoatTime(m, in.Take<std::uint8_t>() & 1, &day);
          break;
        }
        case 4: facade::GetBoatTimeToday(m, in.Take<std::int32_t>()); break;
        case 5: facade::RecordLeaving(m, in.Take<std::int32_t>(), in.Take<float>(), in.Take<std::uint8_t>() & 1); break;
        case 6:
          w->game_day = in.Take<std::int32_t>();
          w->day_time = in.Take<float>();
          break;
        case 7:  // saved departures
          m->average_happiness[in.Take<std::uint8_t>() % vux::ferry::kMaxGuestTypes] = in.Take<float>();
          m->happy = in.Take<std::int32_t>();
          m->unhappy = in.Take<std::int32_t>();
          break;
        case 8:  // a saved cursor
          m->cursor = in.Take<std::uint16_t>();
          m->cursor_set = in.Take<std::uint8_t>() & 1;
          break;
      }
    } catch (const Fatal&) {
    }
  }
  facade::Destroy(m);
  return 0;
}
