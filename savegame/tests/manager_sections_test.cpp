/*
 * Tests the JSON sections of the managers: ferry, weather, events, repair, cleaning, messages,
 * feedback, construction, and the commodity and beer counters. The usual course is to fill a
 * record with values that are easy to lose, write it, check the JSON for them, and send it through
 * a shared write, read and write comparison. Copies of the written section are then altered to see
 * what the readers refuse and with which message. The weather, events and construction sections
 * also have a check function that reads a section without being given a live manager.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "save_test_support.h"
#include "savegame/world_save.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/weather.h"

namespace vux::save_test {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Writes, reads into a fresh record and writes again: the two texts agree.
template <class Record, class WriteFn, class ReadFn>
void ExpectRoundTrip(const Record& record, WriteFn write, ReadFn read) {
  // Texts are compared instead of records, so the records need no equality operator. A field that
  // the writer leaves out goes unnoticed here and needs a check of its own.
  ordered_json first, second;
  std::string error;
  ASSERT_TRUE(write(record, first, error)) << error;
  auto back = std::make_unique<Record>();
  // The conversion to plain json sorts the members, so the reader has to find them by name.
  ASSERT_TRUE(read(json(first), *back, error)) << error;
  ASSERT_TRUE(write(*back, second, error)) << error;
  EXPECT_EQ(second.dump(), first.dump());
}

// Boats differ only in their hour. The other fields are set so that a keyword, a count and a
// random value have to survive the trip.
ferry::Boat Boat(float hour) {
  ferry::Boat boat;
  boat.guest_info = 2;
  boat.time = hour;
  std::strcpy(boat.guest_keywords[0], "tourist_m");
  boat.guest_counts[0] = 30;
  boat.guest_random[3] = 1;
  return boat;
}

TEST(FerrySection, BoatsCursorAndDepartures) {
  ferry::Manager m;
  m.timetable = {Boat(8), Boat(12), Boat(16)};
  m.cursor = 1;
  m.cursor_set = true;
  m.performances = {Boat(20)};
  m.average_happiness[19] = 0.5f;
  // The field is unsigned in the JSON, so -1 is written as 4294967295, and the round trip must
  // bring the same bits back.
  m.unhappy = -1;
  const auto context = WriteContext();
  const auto reading = ReadContext();
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteFerryJson(m, context, out, error)) << error;
  EXPECT_EQ(out["next_boat"], 1);
  // The keyword list is written at its full length of 20, unused places included, so that
  // positions are kept.
  EXPECT_EQ(out["boats"][0]["guest_keywords"].size(), 20u);
  EXPECT_EQ(out["boats"][0]["guest_keywords"][0], "tourist_m");
  EXPECT_EQ(out["departures"]["unhappy"], 4294967295u);
  ExpectRoundTrip(
      m, [&](const ferry::Manager& r, ordered_json& o, std::string& e) { return world_save::WriteFerryJson(r, context, o, e); },
      [&](const json& s, ferry::Manager& r, std::string& e) { return world_save::ReadFerryJson(s, reading, r, e); });

  // The timetable has three boats, so cursor 3 stands past the last one. The values 2 and 3 are
  // taken as they are, while -1 and a missing member both give 3. Numbers outside that range, here
  // 4 and -5, give 0.
  struct Case {
    json next;
    std::size_t cursor;
  } cases[] = {{-1, 3}, {3, 3}, {4, 0}, {-5, 0}, {2, 2}, {nullptr, 3}};
  for (const Case& c : cases) {
    json section = json(out);
    // Null in a case stands for a missing member, so the member is removed and not set to null.
    if (c.next.is_null()) {
      section.erase("next_boat");
    } else {
      section["next_boat"] = c.next;
    }
    ferry::Manager back;
    ASSERT_TRUE(world_save::ReadFerryJson(section, reading, back, error)) << error;
    // The cursor counts as set even when the save has no next_boat.
    EXPECT_TRUE(back.cursor_set);
    EXPECT_EQ(back.cursor, c.cursor) << c.next.dump();
  }
}

TEST(FerrySection, KeywordsAreCutToTheirFieldAndRefusedPastIt) {
  ferry::Manager m;
  m.timetable = {Boat(8)};
  // With no zero byte inside the 64, the writer must stop by itself. It writes 63, which leaves
  // room for the closing zero, and the reader refuses a text of 64.
  std::memset(m.timetable[0].guest_keywords[1], 'k', 64);  // no zero byte
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteFerryJson(m, WriteContext(), out, error)) << error;
  EXPECT_EQ(out["boats"][0]["guest_keywords"][1], std::string(63, 'k'));
  json section = json(out);
  section["boats"][0]["guest_keywords"][1] = std::string(64, 'k');
  ferry::Manager back;
  EXPECT_FALSE(world_save::ReadFerryJson(section, ReadContext(), back, error));
  EXPECT_EQ(error, "FerryManager.guest_keywords[]: text of 64 bytes");
}

TEST(WeatherSection, StatesFloatsAndTheRoundTrip) {
  auto w = std::make_unique<weather::Weather>();
  // State 5 has a name and is written as "thunderstorm". The 9 of the previous state is written as
  // a plain number.
  w->state = 5;
  w->previous_state = 9;
  w->strike_area.right = -1;
  // The top bit is set, so a signed conversion on the way would show up in the round trip.
  w->manual_colour = 0x80000000u;
  // A NaN goes into the last of the 26 modifiers and is written as text with its exact bits.
  w->desire_modifiers[25] = std::bit_cast<float>(0x7FC00000u);
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteWeatherJson(*w, out, error)) << error;
  EXPECT_EQ(out["state"], "thunderstorm");
  EXPECT_EQ(out["previous_state"], 9);
  EXPECT_EQ(out["strike_area"]["right"], 4294967295u);
  EXPECT_EQ(out["desire_modifiers"][25], "f32:7fc00000");
  EXPECT_EQ(out["lightning_lightmap"], false);
  EXPECT_TRUE(world_save::CheckWeatherJson(json(out), 0, error)) << error;
  // The reader hands the lightmap flag back beside the record, so the lambda takes it and drops it
  // to fit the common signature.
  ExpectRoundTrip(*w, world_save::WriteWeatherJson, [](const json& section, weather::Weather& back, std::string& e) {
    std::uint8_t lightmap = 0;
    return weather::runtime::ReadJson(back, section, lightmap, e);
  });

  // State names must match exactly. The f32: prefix must be in lower case, while its hex digits
  // may be in either. A light index of 24 is one past the top of its range, and an event count of
  // 3 exceeds the two events passed to the check. A fixed list must have its full length.
  struct Case {
    const char* key;
    json value;
    const char* error;
  } cases[] = {
      {"state", "storm", "Weather.state: no state \"storm\""},
      {"state", "thunderstorm", ""},
      {"time", "F32:7fc00000", "Weather.time: not a float"},
      {"time", "f32:7FC00000", ""},
      {"light_index", 24, "Weather.light_index: 24 outside 0 to 23"},
      {"event_count", 3, "Weather.event_count: 3 outside 0 to 2"},
      {"desire_modifiers", json::array(), "Weather.desire_modifiers: not a list of 26"},
  };
  for (const Case& c : cases) {
    json section = json(out);
    section[c.key] = c.value;
    // The result is not looked at, because the error text tells both outcomes apart: the check
    // clears it, so empty means accepted.
    world_save::CheckWeatherJson(section, 2, error);
    EXPECT_EQ(error, c.error) << c.key;
  }
  // The dry run reads the cursor against the scenario's schedule.
  json section = json(out);
  // The event count itself is valid here, so the refusal comes from the cursor alone: 3 lies
  // beyond a schedule of two.
  section["event_count"] = 2;
  section["next_event"] = 3;
  EXPECT_FALSE(world_save::CheckWeatherJson(section, 2, error));
  EXPECT_EQ(error, "Weather.next_event: beyond the schedule");
  EXPECT_FALSE(world_save::CheckWeatherJson(json::array(), 2, error));
  EXPECT_EQ(error, "Weather.section is not an object");
}

TEST(EventsSection, TheCheckReadsAgainstTheScenariosTable) {
  disaster::Manager m;
  // The event count in the section must equal the size of this table, so both are 3.
  m.events.resize(3);
  m.event_count = 3;
  m.next_event = 1;
  m.current_events = {0, 2};
  m.current_event_count = 2;
  m.current_day_offset = 14;
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteEventsJson(m, out, error)) << error;
  // Comparing the whole text pins the members and their order. The events themselves are not among
  // them.
  EXPECT_EQ(out.dump(),
            R"({"next_event":1,"event_count":3,"current_event_count":2,"current_events":[0,2],"day_offset":0,)"
            R"("current_day_offset":14})");
  EXPECT_TRUE(world_save::CheckEventsJson(json(out), 3, error)) << error;
  ExpectRoundTrip(m, world_save::WriteEventsJson, [](const json& section, disaster::Manager& back, std::string& e) {
    // The table is not part of the save, and the reader checks against the events the manager
    // already has. A fresh record therefore gets its three events first.
    back.events.resize(3);
    return disaster::event_facade::ReadJson(&back, section, e);
  });
  // The same section is refused against a scenario with two events, since it says 3.
  EXPECT_FALSE(world_save::CheckEventsJson(json(out), 2, error));
  EXPECT_EQ(error, "EventManager.event_count: differs from the 2 scripted events");
  json section = json(out);
  // With three events the valid entries are 0 to 2, so 5 is refused although the count of current
  // events still fits.
  section["current_events"] = {0, 5};
  EXPECT_FALSE(world_save::CheckEventsJson(section, 3, error));
  EXPECT_EQ(error, "EventManager.current_events[]: outside the timetable");
  // An empty list is left out of the section altogether.
  m.current_events.clear();
  m.current_event_count = 0;
  ASSERT_TRUE(world_save::WriteEventsJson(m, out, error));
  EXPECT_FALSE(out.contains("current_events"));
}

TEST(RepairSection, JobTypesByName) {
  repair::Manager m;
  // Each job list gets a different type, so a mix-up between the type names would show.
  m.building_jobs = {{3, 2, 1.5f, 4.0f, true, repair::kBreakdown}};
  m.scenery_jobs = {{4, 0, 0.0f, 0.0f, false, repair::kWatering}};
  m.active_jobs = {{5, true, false, repair::kInspection}};
  m.breakdowns = 1;
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteRepairJson(m, out, error)) << error;
  EXPECT_EQ(out["building_jobs"][0]["type"], "breakdown");
  EXPECT_EQ(out["scenery_jobs"][0]["type"], "watering");
  ExpectRoundTrip(m, world_save::WriteRepairJson, world_save::ReadRepairJson);
  json section = json(out);
  // The manager's own name is no job type and must not be accepted as one.
  section["building_jobs"][0]["type"] = "repair";
  repair::Manager back;
  EXPECT_FALSE(world_save::ReadRepairJson(section, back, error));
  EXPECT_EQ(error, "RepairManager.type: no state \"repair\"");
  // A section that is not an object is refused before a field is touched, so the 9 must still be
  // there afterwards.
  back.breakdowns = 9;
  EXPECT_FALSE(world_save::ReadRepairJson(json::array(), back, error));
  EXPECT_EQ(error, "RepairManager.section is not an object");
  EXPECT_EQ(back.breakdowns, 9);
}

TEST(CleaningAndMessageSections, RoundTrips) {
  cleaning::Manager cleaning;
  cleaning.jobs = {{999, 1, 2.5f, false}};
  cleaning.active_jobs = {{3, true, true}};
  cleaning.cleanings = 4;
  ExpectRoundTrip(cleaning, world_save::WriteCleaningJson, world_save::ReadCleaningJson);
  messages::Handler handler;
  messages::Message m;
  // A negative sender has to keep its sign through the round trip.
  m.sender = -2;
  m.receiver = 3;
  m.extra = 9;
  m.time = 3.5f;
  handler.pending = {m};
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteMessagesJson(handler, out, error));
  // The writer's order is checked from the end: time comes second to last and extra last.
  std::vector<std::string> names;
  for (const auto& [name, value] : out["delayed"][0].items()) names.push_back(name);
  EXPECT_EQ(names.back(), "extra");
  EXPECT_EQ(names[names.size() - 2], "time");
  ExpectRoundTrip(handler, world_save::WriteMessagesJson, world_save::ReadMessagesJson);
  messages::Handler back;
  // A message with only a sender is accepted, and its missing extra reads as 0.
  ASSERT_TRUE(world_save::ReadMessagesJson(json{{"delayed", {{{"sender", 1}}}}}, back, error));
  EXPECT_EQ(back.pending.at(0).extra, 0);
}

TEST(FeedbackSection, TextsMasksAndLimits) {
  feedback::Manager m;
  // One message carries wide text and the other a narrow key, so both kinds go through the writer
  // and the reader.
  m.pending.push_back({2, true, u"Zo\u00eb is happy", ""});
  m.history.push_back({-2, 3, 1.5f, false, u"", "MSG_KEY"});
  m.staff_masks[1] = 0x80000000u;
  m.suppressed[99] = 7;
  const auto context = WriteContext();
  const auto reading = ReadContext();
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteFeedbackJson(m, context, out, error)) << error;
  // The mask 0x80000000 is written as a signed number, hence -2147483648. Reading it back must
  // restore the same bits, which is checked below.
  EXPECT_EQ(out["cleaner_messages"], -2147483648);
  EXPECT_EQ(out["history"][0]["text"], "MSG_KEY");
  ExpectRoundTrip(
      m, [&](const feedback::Manager& r, ordered_json& o, std::string& e) { return world_save::WriteFeedbackJson(r, context, o, e); },
      [&](const json& s, feedback::Manager& r, std::string& e) { return world_save::ReadFeedbackJson(s, reading, r, e); });
  feedback::Manager back;
  ASSERT_TRUE(world_save::ReadFeedbackJson(json(out), reading, back, error));
  EXPECT_EQ(back.staff_masks[1], 0x80000000u);

  // Texts past what reads back are cut when written and refused when read.
  m.pending[0].text = std::u16string(512, u'w');
  m.history[0].key = std::string(128, 'K');
  ASSERT_TRUE(world_save::WriteFeedbackJson(m, context, out, error)) << error;
  // One unit is kept for the closing zero: 512 wide units are cut to 511, and 128 bytes to 127.
  EXPECT_EQ(out["pending"][0]["text"], std::string(511, 'w'));
  EXPECT_EQ(out["history"][0]["text"], std::string(127, 'K'));
  // Wide texts are measured in units and narrow ones in bytes, each with its own limit. The last
  // text is three bytes of UTF-8 for a single character that the pack's code page does not have,
  // so it is refused for its content and not for its length.
  struct Case {
    const char* list;
    bool wide;
    std::string text;
    const char* error;
  } cases[] = {
      {"pending", true, std::string(512, 'w'), "FeedbackManager.text: text of 512 units"},
      {"pending", true, std::string(511, 'w'), ""},
      {"history", false, std::string(128, 'K'), "FeedbackManager.text: text of 128 bytes"},
      {"history", false, "\xE4\xB8\x80", "FeedbackManager.text: text outside the pack's code page"},
  };
  for (const Case& c : cases) {
    json section = json(out);
    // The flag decides how the reader takes the text, so it is set together with the text.
    section[c.list][0]["wide"] = c.wide;
    section[c.list][0]["text"] = c.text;
    world_save::ReadFeedbackJson(section, reading, back, error);
    EXPECT_EQ(error, c.error) << c.list << " " << c.text.size();
  }
  json short_list = json(out);
  // The list has a fixed length of 100. An empty one is refused rather than filled up with zeros.
  short_list["suppressed"] = json::array();
  EXPECT_FALSE(world_save::ReadFeedbackJson(short_list, reading, back, error));
  EXPECT_EQ(error, "FeedbackManager.suppressed: not a list of 100");
}

// Makes a manager with one job and a roster of the given size. The count may go past the builder
// array on purpose, while the loop stops at the array's end: for 51, the count says 51 and 50
// entries are filled.
std::unique_ptr<construction::Manager> Jobs(std::uint32_t roster) {
  auto m = std::make_unique<construction::Manager>();
  auto job = std::make_unique<construction::Job>();
  job->building = 1;
  job->builders = 2;
  job->hoardings = {{1, 2, 3, 4}};
  // Each point gets its index as x, so a point that moved to another place would show.
  for (int i = 0; i < construction::kWorkPoints; ++i) job->work_points[i] = {static_cast<std::uint32_t>(i), 7, -1};
  // The owner 11 is also the first value of each builder filled in below.
  job->work_point_owners[0] = 11;
  m->jobs.push_back(std::move(job));
  m->constructions = 5;
  m->count = roster;
  for (std::uint32_t i = 0; i < std::min(roster, construction::kMaxBuilders); ++i) m->builders[i] = {11, 1, 2, 1, true};
  return m;
}

TEST(ConstructionSection, JobsRosterAndOwners) {
  ordered_json out;
  std::string error;
  ASSERT_TRUE(world_save::WriteConstructionJson(*Jobs(1), out, error)) << error;
  ASSERT_EQ(out["jobs"][0]["work_points"].size(), 10u);
  EXPECT_EQ(out["jobs"][0]["work_points"][9].dump(), R"({"x":9,"y":7,"dir":-1})");
  EXPECT_EQ(out["jobs"][0]["work_point_owners"][0], 11);
  EXPECT_EQ(out["builders"][0]["status"], "unavailable");
  std::vector<std::string> names;
  for (const auto& [name, value] : out.items()) names.push_back(name);
  // The list is complete: the roster's count is not written as a member of its own.
  EXPECT_EQ(names, (std::vector<std::string>{"jobs", "constructions", "builders"}));
  EXPECT_TRUE(world_save::CheckConstructionJson(json(out), error)) << error;
  ExpectRoundTrip(*Jobs(1), world_save::WriteConstructionJson,
                  [](const json& section, construction::Manager& back, std::string& e) {
                    // The reader does not bring the owners back. Without the owner set below, the
                    // second text would differ from the first.
                    if (!construction::runtime::ReadJson(back, section, e)) return false;
                    // The owners come back by the load's last step.
                    back.jobs.at(0)->work_point_owners[0] = 11;
                    return true;
                  });

  // A roster of 50 is the largest that can be written and checked. One more fails on both sides
  // with the same message.
  ASSERT_TRUE(world_save::WriteConstructionJson(*Jobs(50), out, error));
  EXPECT_TRUE(world_save::CheckConstructionJson(json(out), error)) << error;
  EXPECT_FALSE(world_save::WriteConstructionJson(*Jobs(51), out, error));
  EXPECT_EQ(error, "ConstructionManager.builders: 51 over 50");
  // After the refusal the section holds the bare number 51 where the list would be, and the job
  // has no owners. The output of a failed write is therefore not a usable section.
  EXPECT_EQ(out["builders"], 51);
  EXPECT_FALSE(out["jobs"][0].contains("work_point_owners"));
  json section = json(out);
  section["builders"] = json::array();
  // The entries carry only a staff number, which is enough, since the list is refused for its
  // length.
  for (int i = 0; i < 51; ++i) section["builders"].push_back({{"staff", i}});
  EXPECT_FALSE(world_save::CheckConstructionJson(section, error));
  EXPECT_EQ(error, "ConstructionManager.builders: 51 over 50");

  // Three work points read; the others are zeros.
  json three = json(out);
  // The section comes from the failed write above, so the number in place of the builders is
  // replaced by an empty list before it is read.
  three["builders"] = json::array();
  three["jobs"][0]["work_points"] = {{{"x", 1}}, {{"x", 2}}, {{"x", 3}}};
  construction::Manager scratch;
  ASSERT_TRUE(construction::runtime::ReadJson(scratch, three, error)) << error;
  EXPECT_EQ(scratch.jobs[0]->work_points[2].x, 3u);
  EXPECT_EQ(scratch.jobs[0]->work_points[3].x, 0u);
  // No owner was read, and a place without one holds -1, not 0.
  EXPECT_EQ(scratch.jobs[0]->work_point_owners[0], -1);
}

TEST(CommoditiesAndBeer, Counters) {
  std::uint32_t complaints[26] = {};
  // The value sits in the last of the 26 places, so a list that is one short would lose it.
  complaints[25] = 7;
  ordered_json commodities, beer;
  world_save::WriteCommoditiesJson(std::span<const std::uint32_t, 26>(complaints), commodities);
  world_save::WriteBeerJson(19, beer);
  EXPECT_EQ(commodities["complaints"].size(), 26u);
  EXPECT_EQ(commodities["complaints"][25], 7);
  // The beer section is this single counter and nothing else.
  EXPECT_EQ(beer.dump(), R"({"served":19})");
}

}  // namespace
}  // namespace vux::save_test
