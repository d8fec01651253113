// The lighting and rain-scatter drivers: they drive their function and put
// back everything they changed.
#include <cstdlib>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "weather_fixture.h"

namespace vux::weather_test {
namespace {

// The log tap below captures nothing, so it reaches the lines through this function. They outlive
// a single test, which is why SetUp clears them.
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}

class WeatherDriverTest : public WeatherTest {
 protected:
  void SetUp() override {
    WeatherTest::SetUp();
    ASSERT_TRUE(weather::RegisterTestDrivers());
    Lines().clear();
    // The tap is set last, so lines logged while the fixture and the drivers are set up are not
    // collected.
    log::SetTap([](const char* m) { Lines().push_back(m); });
  }
  void TearDown() override {
    log::SetTap(nullptr);
    WeatherTest::TearDown();
  }
  // The assertion ends only this helper, not the calling test. It expects true even for a driver
  // that cannot run, as that failure is reported through the log.
  static void Drive(const char* driver, const char* count) {
    ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {driver, count}));
  }
  // The counter's calls, as the harness reports them.
  static std::uint64_t Calls(const char* counter) {
    // The report arrives through the tap, so the newest line is the one to read. The 6 skips
    // "calls=", so "calls=64" gives 64; a line without it gives 0.
    test::ExecuteCallCounterCommand("call-report", {counter});
    const std::string& line = Lines().back();
    const auto at = line.find("calls=");
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + 6, nullptr, 10);
  }
  // Searches the whole log, since other lines may follow the wanted one.
  bool Logged(const std::string& text) const {
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(WeatherDriverTest, LightingDriverRunsEveryPassAndPutsTheWeatherBack) {
  // The state changed at 10.0 and the clock stands at 10.1, within the quarter hour in which the
  // lighting rules still blend both states, so both have to survive the driver.
  At(3, 10.1f, 55.0f);
  w->state = 3;
  w->previous_state = 1;
  w->time = 10.0f;
  w->strikes = 1;
  w->strike_level = 2;
  w->strike_time = 1.0f;  // due, but a driver strikes nothing
  w->state_colors[3] = 0x303020;
  renderer.is555 = 0;
  weather::runtime::CreateLightningBolt(w.get());
  // One update before the snapshot brings the tables and the last colour in line with this
  // weather, so the comparison afterwards has settled values to hold against.
  weather::runtime::UpdateLighting(w.get());
  const std::uint8_t* bolt = w->lightning_lightmap.get();
  const auto tables = w->light_tables;
  const auto keys = w->light_keys;
  const std::uint32_t last_colour = w->last_colour;
  // The counter also holds earlier calls, such as the update just above, so only the difference is
  // checked.
  const std::uint64_t before = Calls("weather.update-lighting");
  Drive("weather.update-lighting-driver", "64");
  EXPECT_EQ(Calls("weather.update-lighting") - before, 64u);
  EXPECT_TRUE(F().damaged.empty());
  EXPECT_EQ(renderer.scene_invalidated, 1);  // a pass drew its zeroed bolt in the fourth flash phase
  EXPECT_TRUE(w->light_tables == tables);
  EXPECT_EQ(w->light_keys[7].colour, keys[7].colour);
  // Comparing the pointer asks for the very same buffer back, not an equal copy.
  EXPECT_EQ(w->lightning_lightmap.get(), bolt);
  EXPECT_EQ(w->lightmap_rows, 600);
  EXPECT_EQ(w->state, 3u);
  EXPECT_EQ(w->previous_state, 1u);
  EXPECT_EQ(w->strikes, 1);
  EXPECT_EQ(w->last_colour, last_colour);
  EXPECT_EQ(world->day_time, 10.1f);
  EXPECT_EQ(world->game_time, 55.0f);
  EXPECT_EQ(renderer.is555, 0u);
}

TEST_F(WeatherDriverTest, RainScatterDriverVisitsEverySizeAndPutsTheDropsBack) {
  F().view[0] = 640;
  F().view[1] = 480;
  weather::runtime::RandomizeRainDrops();
  const auto drops = weather::runtime::RainDrops();
  const std::uint64_t before = Calls("weather.randomize-rain-drops");
  Drive("weather.randomize-rain-drops-driver", "2");
  // Eight sizes in each of two passes make 16 scatters. Entry 0 of the recorded sizes is the
  // probe, so entries 1 and 8 are the first and the last size of the first pass.
  EXPECT_EQ(Calls("weather.randomize-rain-drops") - before, 16u);
  ASSERT_EQ(F().view_sizes.size(), 18u);  // the probe, eight sizes twice, the way back
  EXPECT_EQ(F().view_sizes[1], (std::array<std::int32_t, 2>{800, 600}));
  EXPECT_EQ(F().view_sizes[8], (std::array<std::int32_t, 2>{641, 479}));
  EXPECT_EQ(F().view_sizes.back(), (std::array<std::int32_t, 2>{640, 480}));
  EXPECT_EQ(F().view[0], 640);
  EXPECT_EQ(F().view[1], 480);
  EXPECT_TRUE(weather::runtime::RainDrops() == drops);
}

// What a case removes is not put back before the next, so the scatter driver runs while the
// renderer is still missing and must nevertheless name the map view. TearDown resets the links.
TEST_F(WeatherDriverTest, DriversSayWhatTheyMiss) {
  struct Case {
    const char* driver;
    void (*remove)();
    const char* message;
  };
  const Case cases[] = {
      {"weather.update-lighting-driver", [] { game::GetContext().renderer = nullptr; },
       "autotest: FAILED call-drive weather.update-lighting-driver: no weather, world or renderer"},
      {"weather.randomize-rain-drops-driver",
       [] {
         weather::Links l = weather::GetLinks();
         l.set_view_size = [](std::int32_t, std::int32_t) { return false; };
         weather::SetLinks(l);
       },
       "autotest: FAILED call-drive weather.randomize-rain-drops-driver: no map view"},
  };
  for (const Case& c : cases) {
    c.remove();
    Drive(c.driver, "1");
    EXPECT_TRUE(Logged(c.message)) << c.driver;
  }
}

}  // namespace
}  // namespace vux::weather_test
