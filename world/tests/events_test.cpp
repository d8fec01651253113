/*
 * Plays timed events against a fake world and checks when they start and end, what they change and
 * how they survive loading. Events sit in a table ordered by time; an update moves a cursor past
 * those that are due and keeps the indices of the running ones in a second list, so an insertion
 * or a load has to keep both in step with the table. The main fixture makes its manager and
 * message handler the current ones and records what is delivered to the world. The clock has to be
 * set before each update. The last tests run registered drivers by name, for which a further
 * fixture adds a map pack, a bar and a log tap.
 */
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/call_counter.h"
#include "base/log.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"
#include "weather_fixture.h"
#include "world/placement.h"
#include "world_fixtures.h"

namespace vux::weather_test {
namespace {

using disaster::Event;
using disaster::Manager;
namespace facade = disaster::event_facade;

// Fills in only the timing and leaves the rest at its defaults; tests add what their kind needs.
// The end is the start plus the duration in hours, carried over into later days.
Event MakeEvent(std::int32_t kind, std::uint32_t day, float hour, float duration) {
  Event e;
  e.kind = kind;
  e.day = day;
  e.hour = hour;
  e.duration = duration;
  return e;
}

class EventsTest : public WeatherTest {
 protected:
  void SetUp() override {
    WeatherTest::SetUp();
    // The context holds a plain pointer to a member of this fixture, so TearDown has to clear it
    // before the manager goes away. The same holds for the current message handler.
    game::GetContext().events_manager = &m;
    // The list is static and outlives the fixture object, so entries of an earlier test would
    // otherwise be counted here.
    deliveries.clear();
    // The lambda captures nothing, which is why it writes to a static list. Returning true accepts
    // the placement; tests that need a refusal install one that returns false.
    handler.links.deliver_to_world = [](void*, messages::Message& msg, const char* payload) {
      const auto* p = reinterpret_cast<const world::PlacementPayload*>(payload);
      // The payload is copied, so tests can read it after the call. A null payload is stored as a
      // blank one, which keeps the list at one entry per delivery.
      deliveries.push_back({msg, p ? *p : world::PlacementPayload{}});
      return true;
    };
    messages::message_facade::SetCurrent(&handler);
  }
  void TearDown() override {
    messages::message_facade::SetCurrent(nullptr);
    game::GetContext().events_manager = nullptr;
    WeatherTest::TearDown();
  }
  // Sets the clock, then updates exactly once. Tests that need a start and a later end call it
  // twice.
  void Tick(std::int32_t day, float hour) {
    WeatherTest::At(day, hour);
    facade::Update(&m);
  }
  struct Delivery {
    messages::Message message;
    world::PlacementPayload payload;
  };
  static inline std::vector<Delivery> deliveries;
  Manager m;
};

TEST_F(EventsTest, StartsOnlyOnceTheHourHasPassed) {
  Event e = MakeEvent(disaster::kWaterContamination, 0, 9.0f, 1.0f);
  e.value = 0.25f;
  facade::AddEvent(&m, e);
  Tick(0, 9.0f);
  // The comparison is strict: at exactly 9.0 the event still waits, and it starts a moment later.
  EXPECT_EQ(m.next_event, 0);
  Tick(0, 9.001f);
  EXPECT_EQ(m.next_event, 1);
  EXPECT_FLOAT_EQ(world->water_contamination, 0.25f);
  // The running list holds indices into the event table, not copies, so 0 means the first event.
  EXPECT_EQ(m.current_events, (std::vector<std::int32_t>{0}));
  Tick(0, 10.01f);
  EXPECT_EQ(m.current_event_count, 0);
  EXPECT_FLOAT_EQ(world->water_contamination, 0.0f);
}

TEST_F(EventsTest, EndsAcrossDaysAndForOddDurations) {
  struct Case {
    std::uint32_t day;
    float hour, duration;
    std::int32_t end_day;
    float before, after;  // still running at (end_day, before), ended at (end_day, after)
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // First case: 23.5 plus 1 is 24.5, which is 0.5 on the next day. Second case: a full day ends at
  // the same hour one day later. At exactly the end hour an event still runs.
  const Case cases[] = {{2, 23.5f, 1.0f, 3, 0.5f, 0.51f}, {1, 10.0f, 24.0f, 2, 10.0f, 10.01f}};
  for (const Case& c : cases) {
    // Assigns a fresh manager into the same object, so the pointer held by the context stays
    // valid.
    m = Manager{};
    facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, c.day, c.hour, c.duration));
    Tick(static_cast<std::int32_t>(c.day), c.hour + 0.001f);
    Tick(c.end_day, c.before);
    EXPECT_EQ(m.current_event_count, 1) << c.day;
    Tick(c.end_day, c.after);
    EXPECT_EQ(m.current_event_count, 0) << c.day;
  }
  // A NaN duration ends at the first Update after the start; an endless one never.
  m = Manager{};
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 0, 1.0f, nan));
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 0, 1.0f, std::numeric_limits<float>::infinity()));
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 0, 1.0f, 3e38f));
  Tick(0, 2.0f);
  EXPECT_EQ(m.current_event_count, 3);
  Tick(0, 2.0f);
  // The NaN event at index 0 has ended, and the last entry has moved into its place: that is why 2
  // comes before 1. The order of the running list is not kept when something ends.
  EXPECT_EQ(m.current_events, (std::vector<std::int32_t>{2, 1}));
  // The latest possible day. The infinite duration and the finite 3e38 must both still be running,
  // so an end time beyond the integer range may not wrap round to an early day.
  Tick(std::numeric_limits<std::int32_t>::max(), 23.9f);
  EXPECT_EQ(m.current_event_count, 2);
}

TEST_F(EventsTest, SharksDrawXThenYAndStopAtAFullList) {
  Event e = MakeEvent(disaster::kSharks, 0, 1.0f, 2.0f);
  // The number of sharks. Each needs two draws, one for x and one for y, hence the six draws
  // counted below.
  e.scale = 3;
  e.rect[0] = 100;
  e.rect[1] = 200;
  e.rect[2] = 110;
  e.rect[3] = 200;  // empty height: the draw is added unreduced
  facade::AddEvent(&m, e);
  game::SeedGameRand(5);
  // Draws the six numbers in advance and then seeds again, so the event repeats the same sequence
  // and the positions can be worked out from it.
  int draws[6];
  for (int& d : draws) d = game::Rand();
  game::SeedGameRand(5);
  const std::uint64_t before = game::RandCalls();
  Tick(0, 1.5f);
  EXPECT_EQ(game::RandCalls() - before, 6u);
  ASSERT_EQ(deliveries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& p = deliveries[static_cast<std::size_t>(i)].payload;
    EXPECT_STREQ(p.key, "Shark");
    EXPECT_EQ(deliveries[static_cast<std::size_t>(i)].message.data, 13);
    // The width is 110 - 100, so x is 100 plus the draw modulo 10. The height is 0, where a modulo
    // would divide by zero, so y is 200 plus the whole draw.
    EXPECT_EQ(world::WordFloat(p.w5), static_cast<float>(100 + draws[2 * i] % 10));
    EXPECT_EQ(world::WordFloat(p.w6), static_cast<float>(200 + draws[2 * i + 1]));
    EXPECT_EQ(p.w3, 110u);
  }
  EXPECT_EQ(m.current_event_count, 1);
  // A huge scale stops at the first refused placement.
  handler.links.deliver_to_world = [](void*, messages::Message&, const char*) { return false; };
  // With this scale a loop that ignored refusals would run over two billion times. Two draws show
  // that it stopped after the first shark.
  e.scale = std::numeric_limits<std::int32_t>::max();
  e.hour = 2.0f;
  facade::AddEvent(&m, e);
  const std::uint64_t start = game::RandCalls();
  Tick(0, 2.5f);
  EXPECT_EQ(game::RandCalls() - start, 2u);
}

TEST_F(EventsTest, SharkEndsTellEverySharkOnceTheListIsTaken) {
  // Objects 80 and 82 have type 13, the number the shark placements carry. Object 81 has another
  // type and must be passed over.
  F().others = {80, 81, 82};
  F().types[80] = F().types[82] = 13;
  F().types[81] = 1;
  handler.links.deliver_to_world = [](void*, messages::Message&, const char*) { return false; };
  facade::AddEvent(&m, MakeEvent(disaster::kSharks, 0, 1.0f, 1.0f));
  facade::AddEvent(&m, MakeEvent(disaster::kSharks, 0, 1.0f, 1.0f));
  Tick(0, 1.5f);
  // Drops whatever the starts posted, so that only messages from the ends are counted: two events
  // times two sharks makes four.
  F().posts.clear();
  Tick(0, 3.0f);
  ASSERT_EQ(F().posts.size(), 4u);
  EXPECT_EQ(F().posts[0].receiver, 80);
  EXPECT_EQ(F().posts[1].receiver, 82);
  EXPECT_EQ(F().posts[0].type, 2);
  EXPECT_EQ(F().posts[2].data, 1);
}

TEST_F(EventsTest, BeerShortageSwitchesOnlyItsBarsAndNotBack) {
  AddBuilding(1, "BAR");
  AddBuilding(2, "BAR");
  FindBuilding(1)->beer = 1;
  // This bar already serves the replacement, so it must keep its strength of 0 while the other bar
  // is switched.
  FindBuilding(2)->beer = 2;
  Event e = MakeEvent(disaster::kBeerShortage, 0, 1.0f, 1.0f);
  e.beer = 1;
  e.replacement_beer = 2;
  e.replacement_strength = 0.5f;
  facade::AddEvent(&m, e);
  Tick(0, 1.5f);
  EXPECT_EQ(FindBuilding(1)->beer, 2);
  EXPECT_FLOAT_EQ(FindBuilding(1)->strength, 0.5f);
  EXPECT_FLOAT_EQ(FindBuilding(2)->strength, 0.0f);
  EXPECT_EQ(F().boxes, (std::vector<std::string>{"MessageOKBox:BEER_SHORTAGE_TYPE_LAGER"}));
  Tick(0, 2.5f);
  // The end makes the beer available again and says so, but the bar stays with the replacement.
  EXPECT_EQ(FindBuilding(1)->beer, 2);
  EXPECT_EQ(F().boxes.back(), "MessageOKBox:BEER_RESTORED_TYPE_LAGER");
  EXPECT_EQ(F().beer_availability, (std::vector<std::int32_t>{2, 3}));
}

TEST_F(EventsTest, LightningAndStrikeDriveTheWeather) {
  AddBuilding(9, "POWERGEN");
  Event storm = MakeEvent(disaster::kLightning, 0, 1.0f, 1.0f);
  storm.scale = 4;
  storm.rect[2] = storm.rect[3] = 50;
  Event strike = MakeEvent(disaster::kStrike, 0, 1.0f, 1.0f);
  // Lower case, while the building is a "POWERGEN": the match must ignore case to find building 9.
  strike.target = "powergen";
  Event blind = MakeEvent(disaster::kStrike, 0, 1.0f, 1.0f);
  facade::AddEvent(&m, storm);
  facade::AddEvent(&m, strike);
  facade::AddEvent(&m, blind);
  // Set after the events are added. It comes into play only when the whole timetable has been
  // played.
  m.day_offset = 3;
  Tick(0, 1.5f);
  EXPECT_EQ(w->strike_level, 4u);
  EXPECT_EQ(w->strike_area.right, 50);
  EXPECT_EQ(w->strike_building, 9);
  // Only the storm is listed as running. The two strikes take effect when they start and have no
  // end to wait for, even though they were given a duration.
  EXPECT_EQ(m.current_events, (std::vector<std::int32_t>{0}));
  Tick(0, 2.5f);
  EXPECT_EQ(w->strike_level, 0u);
  EXPECT_EQ(w->strikes, 0);
  // All started and none running: the timetable moves three days on.
  EXPECT_EQ(m.next_event, 0);
  EXPECT_EQ(m.current_day_offset, 3);
  EXPECT_EQ(m.events[2].day, 3u);
}

TEST_F(EventsTest, EarlierEventKeepsCursorAndRunningIndices) {
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 1, 5.0f, 10.0f));
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 2, 5.0f, 10.0f));
  Tick(1, 6.0f);
  // Goes in front of both others. The running event moves from index 0 to 1, and the cursor from 1
  // to 2, so that it still points at the event of day 2. The new event lies behind the cursor and
  // is not started.
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 0, 5.0f, 1.0f));
  EXPECT_EQ(m.events[1].day, 1u);
  EXPECT_EQ(m.current_events, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(m.next_event, 2);
  EXPECT_EQ(m.event_count, 3);
}

// Returns the error text, so an empty string stands for a load without problems.
std::string Load(Manager& m, const char* text) {
  std::string error;
  facade::LoadJson(&m, nlohmann::json::parse(text), error);
  return error;
}

TEST_F(EventsTest, LoadJsonRefusesIndicesOutsideTheRebuiltTable) {
  struct Case {
    const char* section;
    const char* error;
  };
  // Each section breaks one rule against a table of two events. A cursor of 3 is refused, but 2
  // would be valid, since it means that everything has started.
  const Case cases[] = {
      {R"({"event_count": 3, "next_event": 1})", "EventManager.event_count: differs from the 2 scripted events"},
      {R"({"event_count": 2, "next_event": 3})", "EventManager.next_event: outside the timetable"},
      {R"({"event_count": 2, "current_events": [0, 2], "current_event_count": 2})",
       "EventManager.current_events[]: outside the timetable"},
      {R"({"event_count": 2, "current_events": [-1]})", "EventManager.current_events[]: outside the timetable"},
      {R"({"event_count": 2, "current_events": [1], "current_event_count": 4})",
       "EventManager.current_event_count: differs from the list's length"},
      {R"({"event_count": 2, "current_events": 1})", "EventManager.current_events: not a list"},
      {R"({"event_count": 2, "day_offset": 1.5})", "EventManager.day_offset: not an integer"},
  };
  for (const Case& c : cases) {
    m = Manager{};
    // The events are added before each load because a section holds only counts, indices and
    // offsets; the table itself has to be there already.
    facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 1, 5.0f, 1.0f));
    facade::AddEvent(&m, MakeEvent(disaster::kBeerShortage, 1, 6.0f, 1.0f));
    EXPECT_EQ(Load(m, c.section), c.error) << c.section;
    // A refused load must still leave the manager usable: cursor within the table, count equal to
    // the list's length, and indices below the event count, as the update that follows relies on
    // them.
    EXPECT_LE(m.next_event, m.event_count);
    EXPECT_EQ(m.current_event_count, static_cast<std::int32_t>(m.current_events.size()));
    for (std::int32_t i : m.current_events) EXPECT_LT(i, m.event_count);
    Tick(9, 1.0f);  // runs without reading past the table
  }
}

TEST_F(EventsTest, LoadJsonRestoresRunningShortageAndShiftsDays) {
  Event beer = MakeEvent(disaster::kBeerShortage, 1, 6.0f, 1.0f);
  beer.beer = 1;
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 1, 5.0f, 1.0f));
  facade::AddEvent(&m, beer);
  EXPECT_EQ(Load(m, R"({"event_count": 2, "next_event": 2, "current_event_count": 1, "current_events": [1],
                        "day_offset": 2, "current_day_offset": 6})"),
            "");
  EXPECT_EQ(m.current_events, (std::vector<std::int32_t>{1}));
  // The running shortage is applied to the beer again, but without the message box that a real
  // start would show.
  EXPECT_EQ(F().beer_availability, (std::vector<std::int32_t>{2}));
  EXPECT_TRUE(F().boxes.empty());
  // Both events were entered for day 1 and move by current_day_offset: 1 + 6 = 7. The day_offset
  // of 2 is not added.
  EXPECT_EQ(m.events[0].day, 7u);
  EXPECT_EQ(m.events[1].day, 7u);
}

TEST(Events, EqualityComparesFloatsAndTargets) {
  Event a;
  Event b;
  EXPECT_TRUE(a == b);
  // A target that was set differs from one that never was, even if its text is empty.
  b.target = "";
  EXPECT_FALSE(a == b);
  a.target = "";
  // A NaN is unequal to itself, so two events that both hold one never compare as equal.
  a.value = b.value = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace vux::weather_test

namespace vux::weather_test {
namespace {

TEST_F(WeatherTest, LifecycleFixtureFillsTheRunningList) {
  ASSERT_TRUE(disaster::RegisterEventTestDrivers());
  disaster::Manager m;
  // This test uses the base fixture, so it has to set the pointer itself and clear it at the end,
  // because the manager is a local variable.
  game::GetContext().events_manager = &m;
  Event beer = MakeEvent(disaster::kBeerShortage, 1, 2.0f, 1.0f);
  beer.beer = 2;
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 1, 1.0f, 1.0f));
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 1, 1.5f, 1.0f));
  facade::AddEvent(&m, beer);
  ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"events.manager-lifecycle-fixture", "1"}));
  // Three events fill 40 entries, so the indices repeat: entry 5 holds 5 % 3 = 2. The shortage has
  // index 2 and stands at 2, 5 and so on up to 38, which makes the 13 availability calls below.
  EXPECT_EQ(m.current_events.size(), 40u);
  EXPECT_EQ(m.current_events[5], 2);
  EXPECT_EQ(m.next_event, 3);
  EXPECT_EQ(m.events[0].day, 4u);
  EXPECT_EQ(F().beer_availability.size(), 13u);  // every third entry is the shortage
  facade::Update(&m);  // the running list stays within the table
  game::GetContext().events_manager = nullptr;
}

}  // namespace
}  // namespace vux::weather_test

namespace vux::weather_test {
namespace {

std::vector<std::string>& BurstLog() {
  // A static inside the function, so that the log tap, which captures nothing, can reach it.
  static std::vector<std::string> lines;
  return lines;
}

// The bar, the beers and the map pack with its event area that the burst needs.
class EventsBurstTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    ASSERT_TRUE(disaster::RegisterEventTestDrivers());
    testsupport::MapFixture map;
    map.water_key = "";
    map.height = false;
    map.pictures = false;
    testsupport::WriteMap(pack_, map);
    old_cwd_ = std::filesystem::current_path();
    // The working directory belongs to the whole process, so the old one is kept and set again in
    // TearDown, before the temporary directory is removed.
    std::filesystem::current_path(tmp_.path());
    std::snprintf(world->map_id, sizeof world->map_id, "%s", "isle_a");
    AddBuilding(5, "BAR");
    // The driver looks for a bar that serves a beer; with -1 it gives up, as the last test shows.
    FindBuilding(5)->beer = 1;
    BurstLog().clear();
    log::SetTap([](const char* line) { BurstLog().push_back(line); });
  }
  void TearDown() override {
    // The tap is taken off first, so lines logged during the rest of the clean-up are not
    // collected.
    log::SetTap(nullptr);
    std::filesystem::current_path(old_cwd_);
    EventsTest::TearDown();
  }
  // The return type must be void, because a failing ASSERT_TRUE returns without a value.
  static void Burst() { ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"events.manager-update", "1"})); }
  static bool Logged(const std::string& text) {
    for (const std::string& line : BurstLog()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The order of these members matters: the pack is built from the path of the temporary
  // directory, so the directory must be declared first. It is then also destroyed after the pack.
  testsupport::TempDir tmp_;
  testsupport::FixturePack pack_{tmp_.path()};
  std::filesystem::path old_cwd_;
  // While this exists, a fatal error arrives as a FatalErrorSeen exception that a test can catch.
  world_test::TrapFatalErrors trap_;
};

TEST_F(EventsBurstTest, BurstPlaysEveryKindThenPutsTheTimetableAndClockBack) {
  // One ordinary event and an offset that is not zero give the burst something of the player's
  // timetable to put back.
  facade::AddEvent(&m, MakeEvent(disaster::kWaterContamination, 2, 8.0f, 1.0f));
  m.day_offset = 4;
  // A full copy from before the burst. The comparison afterwards covers each event field by field
  // through the equality operator.
  const disaster::Manager scripted = m;
  At(1, 7.0f);
  Burst();
  EXPECT_FALSE(Logged("FAILED")) << BurstLog().back();
  EXPECT_TRUE(m.events == scripted.events);
  EXPECT_EQ(m.next_event, 0);
  EXPECT_EQ(m.event_count, 1);
  EXPECT_TRUE(m.current_events.empty());
  EXPECT_EQ(m.day_offset, 4);
  EXPECT_EQ(world->game_day, 1);
  EXPECT_EQ(world->day_time, 7.0f);
  // What the events did on the way: three sharks in the map's event area, the
  // bar switched to the next beer for good, the beer short and back, the
  // thunder level up and down, and the day-long contamination over on the second day.
  ASSERT_EQ(deliveries.size(), 3u);
  EXPECT_EQ(deliveries[0].payload.w3, 3951u);
  EXPECT_EQ(deliveries[0].payload.w4, 6962u);
  EXPECT_EQ(FindBuilding(5)->beer, 2);
  EXPECT_EQ(FindBuilding(5)->strength, 1.0f);
  EXPECT_EQ(F().beer_availability, (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(w->strike_level, 0u);
  EXPECT_EQ(world->water_contamination, 0.0f);
}

TEST_F(EventsBurstTest, BurstSaysWhatItMisses) {
  // Each failing case undoes its change before the next one, so every burst is stopped by one
  // cause only.
  game::GetContext().events_manager = nullptr;
  Burst();
  EXPECT_TRUE(Logged("autotest: FAILED event driver needs gameplay"));
  game::GetContext().events_manager = &m;
  FindBuilding(5)->beer = -1;
  Burst();
  EXPECT_TRUE(Logged("autotest: FAILED event driver needs a bar"));
  FindBuilding(5)->beer = 1;
  std::snprintf(world->map_id, sizeof world->map_id, "%s", "nowhere");
  try {
    Burst();
    // Reached only if the burst returns normally; a fatal error leaves the try block before this
    // line.
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    EXPECT_NE(std::string(e.what()).find("map.json"), std::string::npos) << e.what();
  }
  // Holds for all three attempts together: none of them got as far as placing a shark.
  EXPECT_TRUE(deliveries.empty());
}

}  // namespace
}  // namespace vux::weather_test
