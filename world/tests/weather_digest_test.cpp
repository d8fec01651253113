// A fixed seed and two game days of storms, sharks and a beer shortage give
// one digest of the weather, the events, the tables, the bolt and the drawing.
#include "weather_fixture.h"
#include "world/placement.h"

namespace vux::weather_test {
namespace {

// The order of the added bytes matters: each byte is XORed in before the multiplication, which
// wraps modulo 2^64, so the same values in another order give another hash.
class Fnv {
 public:
  // Hashes the value's own bytes, so its width counts, and T must be a type without padding or
  // pointers for the result to repeat.
  template <typename T>
  void Add(const T& value) {
    Bytes(&value, sizeof value);
  }
  void Bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001B3ull;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

class WeatherDigestTest : public WeatherTest {
 protected:
  // Plays both days from a fresh seed, weather, event manager and set of fakes, so a second call
  // in the same test starts from the same state as the first.
  std::uint64_t Run() {
    game::SeedGameRand(20261214);
    // The call counter is read here and subtracted at the end, so the digest holds only this run's
    // draws and not what ran earlier.
    const std::uint64_t draws = game::RandCalls();
    game::GetContext().lightning_counter = 0;
    w = weather::runtime::CreateFrom(DefaultParameters(), *world);
    game::GetContext().weather = w.get();
    disaster::Manager m;
    SetRendererSize(320, 240);
    // Resetting the fakes drops the buildings and puts the view back to 800 x 600, so it has to
    // come before the lines that set either.
    F() = Fakes{};
    F().view[0] = 320;
    F().view[1] = 240;
    AddBuilding(1, "BAR");
    FindBuilding(1)->beer = 1;
    FindBuilding(1)->size[0] = FindBuilding(1)->size[1] = 3;
    AddBuilding(2, "HUT");
    F().screen_point[0] = 160;
    F().screen_point[1] = 200;
    handler.links.deliver_to_world = [](void*, messages::Message&, const char*) { return true; };
    messages::message_facade::SetCurrent(&handler);
    weather::runtime::RandomizeRainDrops();
    Schedule(m);
    Fnv digest;
    // A day has 4800 ticks of 0.005 hours, and game time moves half a unit per tick. Tick 6000 is
    // day 1, hour 6.0, game time 3000.
    for (int tick = 0; tick < 2 * 4800; ++tick) {
      world->game_time = tick * 0.5f;
      world->game_day = tick / 4800;
      world->day_time = static_cast<float>(tick % 4800) * 24.0f / 4800.0f;
      weather::runtime::RunSchedule(w.get());
      disaster::event_facade::Update(&m);
      // Rain is drawn on every eighth tick. The state is hashed every 480 ticks (2.4 hours), which
      // makes 20 samples and one more after the loop.
      if (tick % 8 == 0) weather::runtime::DrawRain(w.get());
      if (tick % 480 == 0) Add(digest, m);
    }
    Add(digest, m);
    for (std::uint32_t p : renderer.scene) digest.Add(p);
    digest.Bytes(renderer.light.data(), renderer.light.size());
    digest.Add(game::RandCalls() - draws);
    messages::message_facade::SetCurrent(nullptr);
    return digest.value();
  }

  // Days come from i / 2, so two entries fall on each day: kinds 5 and 4 on day 0, then 3 and 5 on
  // day 1. The strike at 10.5 falls inside the beer shortage that runs from 9 to 13, and both
  // concern building 1.
  void Schedule(disaster::Manager& m) {
    const std::uint32_t kinds[4] = {5, 4, 3, 5};
    const float hours[4] = {6.0f, 14.0f, 3.0f, 10.0f};
    for (int i = 0; i < 4; ++i) {
      weather::WeatherEntry e;
      e.kind = kinds[i];
      e.hour = hours[i];
      e.day = static_cast<std::uint32_t>(i / 2);
      e.modifiers[0] = static_cast<float>(i);
      weather::runtime::InsertEntry(w.get(), e);
    }
    disaster::Event storm;
    storm.kind = disaster::kLightning;
    storm.hour = 6.5f;
    storm.duration = 6.0f;
    storm.scale = 9;
    storm.rect[2] = storm.rect[3] = 40;
    disaster::Event sharks;
    sharks.kind = disaster::kSharks;
    sharks.hour = 8.0f;
    sharks.duration = 3.0f;
    sharks.scale = 3;
    sharks.rect[2] = sharks.rect[3] = 500;
    disaster::Event beer;
    beer.kind = disaster::kBeerShortage;
    beer.day = 1;
    beer.hour = 9.0f;
    beer.duration = 4.0f;
    beer.beer = 1;
    beer.replacement_beer = 2;
    disaster::Event strike;
    strike.kind = disaster::kStrike;
    strike.day = 1;
    strike.hour = 10.5f;
    strike.target = "BAR";
    for (const auto& e : {storm, sharks, beer, strike}) disaster::event_facade::AddEvent(&m, e);
  }

  void Add(Fnv& d, const disaster::Manager& m) {
    const weather::Weather& x = *w;
    // Eighteen rows are enough to cover the different ones: in the lighting rules, rows 17 to 255
    // share the same factors.
    d.Bytes(x.light_tables.data(), 18 * 128 * sizeof(std::uint16_t));
    // A braced list in a range-for must deduce one element type, which is why the fields are
    // grouped by type and not by meaning.
    for (auto v : {x.light_index, x.light_previous_index, x.strike_level, x.next_event, x.event_count, x.rain_sound,
                   x.light_colour, x.manual_colour, x.previous_state, x.state, x.last_colour}) {
      d.Add(v);
    }
    for (auto v : {x.time, x.strike_time, x.flash_time, x.strike_point[0], x.strike_point[1], x.strike_point[2]}) {
      d.Add(v);
    }
    for (auto v : {x.strike_building, x.day_offset, x.current_day_offset, x.rain_channel}) d.Add(v);
    for (auto v : {x.striking_building, x.light_flash, x.strikes, x.manual}) d.Add(v);
    d.Add(x.strike_area);
    d.Bytes(x.desire_modifiers.data(), sizeof x.desire_modifiers);
    if (x.lightning_lightmap) d.Bytes(x.lightning_lightmap.get(), static_cast<std::size_t>(x.lightmap_rows) * 200);
    for (std::int32_t i : m.current_events) d.Add(i);
    for (auto v : {m.next_event, m.event_count, m.current_event_count, m.day_offset, m.current_day_offset}) d.Add(v);
    d.Add(world->water_contamination);
    d.Add(FindBuilding(1)->beer);
    d.Add(F().damaged.size());
    d.Add(F().posts.size());
  }
};

// The last check ties the digest to a recorded constant, so a change in the hashed fields, their
// order or the number of random draws needs a new recording. The check on damaged buildings shows
// that lightning really hit something during the run.
TEST_F(WeatherDigestTest, TwoDaysRepeatExactly) {
  const std::uint64_t first = Run();
  const std::uint64_t second = Run();
  EXPECT_EQ(first, second);
  EXPECT_GT(F().damaged.size(), 0u);
  // The same in every build type and compiler: recorded from a Release build.
  EXPECT_EQ(first, 0xbfa74dfc3b5ea0c0ull) << std::hex << first;
}

}  // namespace
}  // namespace vux::weather_test
