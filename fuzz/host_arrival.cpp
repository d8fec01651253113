// Fuzzes guest arrivals: arbitrary arrival records, guest-type counts, object
// list capacities, places and generator values (any int, negative included)
// land on a fake World. Nothing may fault; the landed guests never exceed the
// total, the counts or the 300 a vehicle carries, and each type index lies
// inside the set.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/rand.h"
#include "host/world_test_state.h"
#include "world/ferry.h"

namespace {

const std::uint8_t* g_stream = nullptr;
std::size_t g_left = 0;

// Reads four bytes at a time in the machine's byte order; with fewer left it hands over to
// DrawGameRand. The pointer leads into the fuzzer's buffer, so it is good only while that input is
// being run.
int StreamRand() {
  int value = 0;
  if (g_left >= 4) {
    std::memcpy(&value, g_stream, 4);
    g_stream += 4;
    g_left -= 4;
    return value;
  }
  return vux::game::DrawGameRand();
}

class FuzzWorld : public vux::game::ArrivalHost {
 public:
  std::vector<int> ObjectsNamed(const char* name) override {
    std::vector<int> ids;
    if (std::strcmp(name, "WHARF") == 0) ids.assign(wharves, 1);
    if (std::strcmp(name, "BUSSTOP") == 0) ids.assign(stops, 2);
    return ids;
  }
  int GuestTypeCount() override { return types; }
  int CreateVehicle(const char*) override { return Make(); }
  int CreateGuest(int type_index, int) override {
    // Checks against both the count this world reported and the fixed limit of the set. The count
    // can be 0 or negative, and then any call aborts.
    if (type_index < 0 || type_index >= types || type_index >= vux::ferry::kMaxGuestTypes) std::abort();
    return Make();
  }
  float ResortRating() override { return rating; }
  void SetOpinions(int, const float (&)[8]) override {}
  void PostMessage(int, int, int, float delay) override {
    // Written as a negated range so that NaN fails it too.
    if (!(delay >= 0 && delay <= 2)) std::abort();
  }
  void SetPassengers(int, const std::vector<int>& guests) override {
    if (guests.size() > vux::game::kMaxPassengers) std::abort();
  }
  std::u16string Text(const char*) override { return u"%d %s %n guests"; }
  void AddFeedback(const std::u16string&, int) override {}

  // Vehicles and guests share one run of ids from 0 and then get -1: with a capacity of 4 the ids
  // are 0 to 3, and with 0 even the first creation fails.
  int Make() { return made < capacity ? made++ : -1; }

  int wharves = 0, stops = 0, types = 0, capacity = 0, made = 0;
  float rating = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  FuzzWorld world;
  world.wharves = data[0] % 3;
  world.stops = data[1] % 3;
  // The remainder keeps the sign, giving -23 to 23: a byte of 200 reads as -56 and yields -8.
  world.types = static_cast<int>(static_cast<std::int8_t>(data[2])) % 24;
  world.capacity = data[3] * 4;
  world.rating = static_cast<float>(static_cast<std::int8_t>(data[4])) * 3;
  vux::ferry::Arrival arrival;
  arrival.kind = data[5] & 1;
  std::size_t at = 6;
  // Once fewer than four bytes remain, further calls answer the fallback and leave the position
  // alone; those bytes then go to the generator's stream.
  auto next_int = [&](int fallback) {
    if (at + 4 > size) return fallback;
    int value = 0;
    std::memcpy(&value, data + at, 4);
    at += 4;
    return value;
  };
  arrival.total = next_int(0) % 2000;
  long long sum = 0;
  for (int& count : arrival.per_type) {
    count = next_int(0) % 500;
    // A negative count supplies no guests, so it must not lower the bound tested after the
    // landing.
    sum += count > 0 ? count : 0;
  }
  g_stream = data + at;
  g_left = size - at;
  vux::game::SetGameRand(StreamRand);
  const vux::game::ArrivalResult result = vux::game::LandArrival(world, arrival);
  vux::game::SetGameRand(nullptr);
  if (static_cast<long long>(result.guests.size()) > std::max(arrival.total, 0)) std::abort();
  if (static_cast<long long>(result.guests.size()) > sum) std::abort();
  if (result.guests.size() > vux::game::kMaxPassengers) std::abort();
  return 0;
}
