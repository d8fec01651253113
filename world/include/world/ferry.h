#pragma once
// The ferry timetable (World subsystem 8): the boats the world script
// describes, ordered by hour, the next boat that is due, the boat times the
// GUI shows, and the happiness of the guests who left, which sizes the
// performance boats.
//
// Outside data: boats come from world scripts and saves. A kind-2 random
// count with bound 0 gives 0; a performance boat whose gender sum is not
// positive gives that gender no guests; a boat brings at most 1,500 guests
// (the guest list's capacity); sums run in 64 bits. An unknown kind-2 guest
// key ends the game ("Unrecognized guest type \"%s\" in the gameplay data").
#include <cstdint>
#include <vector>

namespace vux::ferry {

inline constexpr int kBoatEntries = 20;
inline constexpr int kMaxGuestTypes = 20;
inline constexpr std::int32_t kMaxBoatGuests = 1500;

struct Boat {
  std::int32_t guest_info = 0;  // 0 random count, 1 fixed count, 2 listed types, 3 performance
  std::int32_t guest_random[kBoatEntries] = {};
  char guest_keywords[kBoatEntries][64] = {};
  std::int32_t guest_counts[kBoatEntries] = {};
  std::int32_t guests = 0;
  float time = 0.0f;  // hour of arrival
  std::int32_t day = 0;
  std::int32_t time_flags = 0;  // 0 that day, 1 every day, 2 every day from that day, 3 at once
};

struct Arrival {
  std::uint8_t kind = 0;  // 0 regular, 1 performance
  std::int32_t total = 0;
  std::int32_t per_type[kMaxGuestTypes] = {};
};

struct Manager {
  std::vector<Boat> timetable;
  std::size_t cursor = 0;
  bool cursor_set = false;
  std::vector<Boat> performances;
  float average_happiness[kMaxGuestTypes] = {};
  std::int32_t happy = 0;
  std::int32_t unhappy = 0;
  std::int32_t last_performance_size = 0;
  std::int32_t last_performance_departures = 0;
};

// What the ferry reads of the running world; the World fills it (tests fake it).
struct Clock {
  std::int32_t game_day = 0;
  float day_time = 0.0f;
};

}  // namespace vux::ferry

namespace vux::ferry::ferry_facade {

Manager* Create();
void Destroy(Manager* manager);
void AddBoatEvent(Manager* manager, const Boat* boat);
bool PopDueBoat(Manager* manager, Arrival* arrival);
void ResetCursor(Manager* manager);
double GetNextBoatTime(Manager* manager, int today_only, unsigned* day);
double GetBoatTimeToday(Manager* manager, int n);
// The guest's type and happiness come through the object links.
void RecordGuestLeaving(Manager* manager, std::int32_t guest);
// The same with the values given.
void RecordLeaving(Manager* manager, std::int32_t guest_type, float happiness, bool unhappy);

}  // namespace vux::ferry::ferry_facade

namespace vux::ferry {
// Installs the self-check driver on "ferry.manager-pop-due-boat"; true.
bool RegisterFerryTestDriver();
}  // namespace vux::ferry
