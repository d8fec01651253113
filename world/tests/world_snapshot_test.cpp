/*
 * Checks what the snapshot emitters write for the world, its grid and its managers. Each test
 * fills a plain object by hand, passes it to an emitter and looks the entries up by field name and
 * position. Emitters append to the snapshot they are given, so several calls on one snapshot build
 * a single text in call order. The digest of that text then counts the lines that fall into each
 * section.
 */
#include "world/world_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/section_digest.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/map.h"
#include "world/repair.h"
#include "world/weather.h"
#include "world/world.h"
#include "world_testsupport/snapshot_entries.h"

namespace vux::world_snapshot {
namespace {

using world_test::CountField;
using world_test::FieldNames;
using world_test::FindField;
using world_test::ValueInt;
using world_test::ValueText;
using Names = std::vector<std::string>;

TEST(WorldSnapshotEmitters, WorldFieldsSplitIntoWorldAndEconomy) {
  auto world = std::make_unique<world::World>();
  std::memset(world->map_id, 'M', sizeof world->map_id);  // a full field, no terminator
  world->objective_status = {1, 2, 3, 4};
  WorldSnapshot s;
  EmitWorldFields(s, *world, 7);
  ASSERT_EQ(s.Entries().size(), 70u);
  // The text comes out in lower case, and reading stops at the field's 256 bytes although no zero
  // byte ends it.
  EXPECT_EQ(ValueText(s, 1), std::string(256, 'm'));
  // This array takes one entry per element, so its fourth value lies three entries after the
  // first.
  EXPECT_EQ(CountField(s, "objective_status"), 4u);
  EXPECT_EQ(ValueInt(s, FindField(s, "objective_status") + 3), 4);
  EXPECT_EQ(s.Entries().back().field, "script_state");
  // The script state is not read from the world: it is the 7 passed to the emitter, written as the
  // last entry.
  EXPECT_EQ(ValueInt(s, s.Entries().size() - 1), 7);
  EXPECT_EQ(s.Value(s.Entries()[FindField(s, "available_buildings")]).size(), 512u);
  EXPECT_EQ(s.Value(s.Entries()[FindField(s, "script_variables")]).size(), 128u);
  EXPECT_EQ(s.Value(s.Entries()[FindField(s, "today_unhappy_departures")]).size(), 8u);
  const SectionDigests digests = DigestSections(s.Text());
  // The two counts add up to the 70 entries, 55 + 15, so no entry falls outside these two
  // sections.
  EXPECT_EQ(digests[static_cast<std::size_t>(WorldSection::kWorld)].fields, 55u);
  EXPECT_EQ(digests[static_cast<std::size_t>(WorldSection::kEconomy)].fields, 15u);
}

TEST(WorldSnapshotEmitters, GridWritesEachAreaThenEveryCellsFlagsAndHeight) {
  map::Grid grid;
  grid.width = grid.height = 128;
  grid.cells.resize(128 * 128);
  grid.cells[5].flags = 0xdeadbeefu;
  grid.cells[5].height = 7;
  grid.island_size = 99;
  map::Area closed;
  closed.closed = 1;
  // One open and one closed beach show that the written value is the reverse of the closed field:
  // 1 for the first, 0 for the second.
  grid.beach_areas = {map::Area{}, closed};
  grid.sea_areas = {closed};
  WorldSnapshot s;
  EmitGrid(s, grid);
  EXPECT_EQ(FieldNames(s, 0, 5), (Names{"class", "island_size", "beach_areas_open[]", "beach_areas_open[]",
                                        "sea_areas_open[]"}));
  EXPECT_EQ(ValueInt(s, 2), 1);
  EXPECT_EQ(ValueInt(s, 3), 0) << "a closed beach";
  EXPECT_EQ(ValueInt(s, 4), 0);
  ASSERT_EQ(s.Entries().size(), 5u + 2 * 16384);
  // Five entries come before the cells and each cell takes two, so the flags of cell n are at 5 +
  // 2n and its height at 6 + 2n. The ASSERT checks stop at the first wrong cell instead of
  // reporting thousands.
  for (std::size_t i = 5; i < s.Entries().size(); i += 2) {
    ASSERT_EQ(s.Entries()[i].field, "flags[]");
    ASSERT_EQ(s.Entries()[i].type, snapshot_type::kCellFlags);
    ASSERT_EQ(s.Entries()[i + 1].field, "heights[]");
    ASSERT_EQ(s.Value(s.Entries()[i + 1]).size(), 2u);
  }
  // Cell 5 has its flags at entry 15 and its height at entry 16. The value is cast back to
  // unsigned because 0xdeadbeef reads as a negative 32-bit number.
  EXPECT_EQ(static_cast<std::uint32_t>(ValueInt(s, 5 + 2 * 5)), 0xdeadbeefu);
  EXPECT_EQ(ValueInt(s, 6 + 2 * 5), 7);

  // A grid whose cells fall short of its size writes the cells it has.
  grid.cells.resize(10);
  WorldSnapshot short_grid;
  EmitGrid(short_grid, grid);
  EXPECT_EQ(CountField(short_grid, "flags[]"), 10u);
}

TEST(WorldSnapshotEmitters, NextBoatIsTheCursorsIndexOrMinusOne) {
  struct Case {
    const char* name;
    bool set;
    std::size_t cursor;
    std::int32_t expected;
  };
  // An unset cursor gives -1 even though its index is 0, so it can't be taken for the first boat.
  // With three boats the last index is 2, so a cursor of 3 gives -1 as well.
  for (const Case& c : {Case{"unset", false, 0, -1}, Case{"at the third boat", true, 2, 2},
                        Case{"past the last boat", true, 3, -1}}) {
    ferry::Manager ferry;
    ferry.timetable.resize(3);
    ferry.cursor_set = c.set;
    ferry.cursor = c.cursor;
    WorldSnapshot s;
    EmitFerry(s, ferry);
    EXPECT_EQ(ValueInt(s, FindField(s, "next_boat")), c.expected) << c.name;
  }
}

TEST(WorldSnapshotEmitters, BoatKeywordsAreReadWithinTheirFields) {
  ferry::Manager ferry;
  ferry.timetable.resize(1);
  ferry::Boat& boat = ferry.timetable[0];
  std::memset(boat.guest_keywords[0], 'K', 64);  // 64 bytes, no terminator
  std::strcpy(boat.guest_keywords[1], "Old Man");
  WorldSnapshot s;
  EmitFerry(s, ferry);
  // One boat writes all of its 20 keyword slots, used or not.
  EXPECT_EQ(CountField(s, "guest_keywords[]"), 20u);
  const std::size_t first = FindField(s, "guest_keywords[]");
  EXPECT_EQ(ValueText(s, first), std::string(64, 'k'));
  // A key is written in lower case with an underscore for the space.
  EXPECT_EQ(ValueText(s, first + 1), "old_man");
  EXPECT_EQ(ValueText(s, first + 2), "") << "an empty slot";
}

TEST(WorldSnapshotEmitters, EmptyServicesWriteZeroCountsAndTheirCounters) {
  repair::Manager repair;
  // One counter is set while there are no jobs, to show that counters are written independently of
  // the job lists.
  repair.breakdowns = 4;
  cleaning::Manager cleaning;
  construction::Manager construction;
  struct Case {
    const char* name;
    std::function<void(WorldSnapshot&)> emit;
    Names fields;
  };
  const Case cases[] = {
      {"repair", [&](WorldSnapshot& s) { EmitRepair(s, repair); },
       {"class", "building_jobs", "scenery_jobs", "active_jobs", "breakdowns", "vandalisms", "active_count"}},
      {"cleaning", [&](WorldSnapshot& s) { EmitCleaning(s, cleaning); },
       {"class", "jobs", "active_jobs", "cleanings", "active_count"}},
      {"construction", [&](WorldSnapshot& s) { EmitConstruction(s, construction); },
       {"class", "jobs", "constructions", "builders"}},
  };
  for (const Case& c : cases) {
    WorldSnapshot s;
    c.emit(s);
    EXPECT_EQ(FieldNames(s), c.fields) << c.name;
    // Entry 0 is the class name, which is not a number. The breakdowns counter is left out because
    // it holds 4, and it is checked on its own below.
    for (std::size_t i = 1; i < s.Entries().size(); ++i) {
      if (s.Entries()[i].field == "breakdowns") continue;
      EXPECT_EQ(ValueInt(s, i), 0) << c.name << " " << i;
    }
  }
  WorldSnapshot s;
  EmitRepair(s, repair);
  EXPECT_EQ(ValueInt(s, FindField(s, "breakdowns")), 4);
}

TEST(WorldSnapshotEmitters, FeedbackTextsAreWideOrNormalisedKeys) {
  feedback::Manager feedback;
  feedback.pending.push_back({3, true, u"Hi!", ""});
  // The explicit length of 13 keeps the zero byte and the tail in the string; without it the
  // string would end at "Low Cash" and the cut would not be tested.
  feedback.pending.push_back({4, false, u"", std::string("Low Cash\0tail", 13)});
  feedback.history.push_back({5, 2, 9.5f, true, std::u16string(u"ab\0cd", 5), ""});
  WorldSnapshot s;
  EmitFeedback(s, feedback);
  const auto& e = s.Entries();
  const std::size_t wide = FindField(s, "wide");
  // Only the low byte of the value is compared.
  EXPECT_EQ(ValueInt(s, wide) & 0xFF, 1);
  EXPECT_EQ(e[wide + 1].type, snapshot_type::kText16);
  // Wide text is written as two bytes per unit, low byte first, so three letters take six bytes.
  EXPECT_EQ(ValueText(s, wide + 1), std::string("H\0i\0!\0", 6));
  // Each search starts after the previous hit, which steps through the messages in the order they
  // were written.
  const std::size_t narrow = FindField(s, "wide", wide + 1);
  EXPECT_EQ(ValueInt(s, narrow) & 0xFF, 0);
  EXPECT_EQ(e[narrow + 1].type, snapshot_type::kText);
  EXPECT_EQ(ValueText(s, narrow + 1), "low_cash") << "a key ends at its first zero byte";
  const std::size_t shown = FindField(s, "wide", narrow + 1);
  EXPECT_EQ(ValueText(s, shown + 1), std::string("a\0b\0", 4)) << "a text ends at its first zero unit";
  EXPECT_EQ(FieldNames(s, shown + 2, shown + 3), Names{"cleaner_messages"});
  EXPECT_EQ(s.Value(e[FindField(s, "suppressed")]).size(), 400u);
}

TEST(WorldSnapshotEmitters, RosterWritesAtMostItsFiftyPlaces) {
  using Case = std::pair<std::uint32_t, std::size_t>;
  // A count of 60 is cut to the 50 places, and 0x80000000, which is negative as a signed number,
  // lists nobody. The builders field still shows the count as it was given.
  for (const auto& [count, listed] : {Case{60, 50}, Case{3, 3}, Case{0, 0}, Case{0x80000000u, 0}}) {
    construction::Manager construction;
    construction.count = count;
    WorldSnapshot s;
    EmitConstruction(s, construction);
    EXPECT_EQ(static_cast<std::uint32_t>(ValueInt(s, FindField(s, "builders"))), count);
    EXPECT_EQ(CountField(s, "staff"), listed) << count;
    EXPECT_EQ(CountField(s, "manual"), listed) << count;
  }
}

TEST(WorldSnapshotEmitters, EventsAndWeatherContinueTheBlockBeforeThem) {
  ferry::Manager ferry;
  disaster::Manager events;
  events.current_events = {2, 5};
  construction::Manager construction;
  construction.count = 1;
  construction.jobs.push_back(std::make_unique<construction::Job>());
  auto weather = std::make_unique<weather::Weather>();
  WorldSnapshot s;
  // The order of these calls matters: events write no class entry of their own and take the
  // ferry's class name, and weather does the same after construction.
  EmitFerry(s, ferry);
  EmitEvents(s, events);
  EmitConstruction(s, construction);
  EmitWeather(s, *weather);
  const std::size_t unhappy = FindField(s, "departures.unhappy");
  EXPECT_EQ(FieldNames(s, unhappy + 1, unhappy + 2), Names{"next_event"});
  EXPECT_EQ(s.Entries()[unhappy + 1].class_name, "FerryManager");
  const std::size_t manual = FindField(s, "manual");
  EXPECT_EQ(FieldNames(s, manual + 1, manual + 2), Names{"light_index"});
  EXPECT_EQ(s.Entries().back().class_name, "ConstructionManager");
  // The ten directions come from the one job added above.
  EXPECT_EQ(CountField(s, "work_points[].dir"), 10u);

  const SectionDigests digests = DigestSections(s.Text());
  const auto lines = [&](WorldSection section) { return digests[static_cast<std::size_t>(section)].fields; };
  // The ferry: class, two empty boat lists, next boat, three departures; the
  // events: six counters and the two running events.
  EXPECT_EQ(lines(WorldSection::kFerry), 7u + 8u);
  // Weather has a section of its own in the digest, although its entries carry the construction
  // manager's class name.
  EXPECT_EQ(lines(WorldSection::kWeather), 28u);
  // The search starts past the ferry's entries, as the ferry has a class entry too. The
  // construction section runs from its class entry up to and including manual.
  const std::size_t construction_class = FindField(s, "class", unhappy);
  EXPECT_EQ(lines(WorldSection::kConstruction), static_cast<std::uint32_t>(manual + 1 - construction_class));
}

}  // namespace
}  // namespace vux::world_snapshot
