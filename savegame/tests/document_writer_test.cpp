/*
 * Tests a save's way from a World in memory to a file and back into a staged load. Three fixtures
 * build on each other: the first assembles a World and builds the document, the second installs a
 * pack in a scratch folder and writes files, the third writes a save and queues it through links
 * that record what was handed over. The fixtures change process-wide state, namely the game
 * context, the watchdog hook, the load links and the current directory, so each TearDown undoes
 * its part before calling its base. Plain tests at the end cover the scenario facts, the scenario
 * number and the readers of phase two.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/os.h"
#include "content/save_load.h"
#include "content_testsupport/fixture_catalog.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "objects/manager.h"
#include "render/map_view.h"
#include "save_test_support.h"
#include "game/fatal_error.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::save_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

// Ordered JSON keeps members in the order they were added, which is what lets the tests check a
// document's order. Plain json would list them sorted by name.
std::vector<std::string> Names(const ordered_json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// A World with the records a save reads: a 128 x 128 island, a player, a
// view and an empty object manager; every service left out is saved empty.
class SaveDocument : public ::testing::Test {
 protected:
  // The view has 32 by 32 blocks, 1024 in all, so 1024 is the lowest block number that the loading
  // tests can expect to be refused.
  SaveDocument() {
    grid.width = grid.height = 128;
    grid.cells.resize(128 * 128);
    // One area, which agrees with the single area that the loading tests' facts state by default.
    grid.beach_areas.resize(1);
    view.across = view.down = 32;
    // The World gets plain pointers to the fixture's members and does not own them here. A test
    // that swaps one must keep the replacement alive while the World is used.
    world->map_grid = &grid;
    world->player = &player;
    world->map_view = &view;
    world->object_manager = objects;
    world->texts.title = "MAINSS_S5_TITLE";
    std::strcpy(world->map_id, "isle_a");
    player.cash = 1.5f;
    source.world = world.get();
    source.scenario = 4;
  }
  // The manager is a raw pointer from CreateManager, so it is freed by hand. The body runs before
  // the members are destroyed, so the World still exists at this point.
  ~SaveDocument() override { object::DestroyManager(objects); }

  // The outcome lands in built, error and count, and the document is the return value. The error
  // is cleared first, so a text found afterwards belongs to this build.
  ordered_json Build(const formats::SaveOrigin& origin) {
    ordered_json document;
    error.clear();
    built = game::BuildSaveDocument(source, origin, Catalog(), 1700000000u, document, &count, error);
    return document;
  }

  std::unique_ptr<world::World> world = std::make_unique<world::World>();
  map::Grid grid;
  player::Player player;
  ui::MapView view;
  object::Manager* objects = object::CreateManager();
  game::SaveSource source;
  std::string error;
  // Starts at a value no test expects from a successful build: an empty manager gives 0, and a
  // build that fails leaves the 99 in place.
  std::uint64_t count = 99;
  bool built = false;
};

TEST_F(SaveDocument, TopLevelHeaderAndSectionsInTheirOrder) {
  // These bits are a NaN, which JSON numbers cannot express. The header therefore holds the text
  // f32: followed by the eight hex digits of the bits.
  world->day_time = std::bit_cast<float>(0x7FC00000u);
  world->guests = 4;
  formats::SaveOrigin origin = Origin();
  // The title key is looked up in the origin's texts. The two escaped bytes are one UTF-8 letter,
  // so the title text must arrive as UTF-8.
  origin.texts["MAINSS_S5_TITLE"] = "\xC3\x8Ele";
  const ordered_json document = Build(origin);
  ASSERT_TRUE(built) << error;
  // The comparison is on the whole list, so a section that is added, dropped or moved fails here.
  EXPECT_EQ(Names(document), (std::vector<std::string>{"format", "version", "header", "world", "player", "map",
                                                       "objects", "managers", "view"}));
  EXPECT_EQ(document["format"], "vux.save");
  EXPECT_EQ(document["version"], 2);
  const ordered_json& header = document["header"];
  EXPECT_EQ(Names(header), (std::vector<std::string>{"saved_at", "scenario", "sandbox", "title", "title_text", "day",
                                                     "day_time", "cash", "guests", "packs", "converted_from"}));
  // The scenario counts from 0 and its key from 1, so scenario 4 is s5.
  EXPECT_EQ(header["scenario"], "s5");
  EXPECT_EQ(header["sandbox"], false);
  EXPECT_EQ(header["title"], "MAINSS_S5_TITLE");
  EXPECT_EQ(header["title_text"], "\xC3\x8Ele");
  EXPECT_EQ(header["day_time"], "f32:7fc00000");
  // Comparing the dumped text also pins how the number is spelled, which a comparison of values
  // would not.
  EXPECT_EQ(header["cash"].dump(), "1.5");
  EXPECT_TRUE(header["converted_from"].is_null());
  EXPECT_EQ(header["packs"].dump(), R"([{"id":"base","content_version":"1.2.0","pack_hash":")" +
                                        testsupport::kSavePackHash + R"("}])");
  EXPECT_EQ(Names(document["managers"]),
            (std::vector<std::string>{"objects", "repair", "cleaning", "weather", "events", "ferry", "feedback",
                                      "messages", "construction", "commodities", "beer"}));
  // The object manager is empty, so a successful build replaces the 99 with 0.
  EXPECT_EQ(count, 0u);
  // The finished document must also pass the validator, and without a single warning.
  std::vector<std::string> warnings;
  EXPECT_TRUE(ValidEngineDocument(document, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
}

// A sandbox game ignores the World's title and forms its key from the scenario number. A campaign
// title that looks like a key is kept as "title". Other titles are plain text in the code page of
// the language and come out as UTF-8: byte 8C under "pl" becomes C5 9A, and byte 81 under "en"
// becomes C2 81. The last title has ten bytes with a zero after KEY_A, and what follows the zero
// is dropped.
TEST_F(SaveDocument, Titles) {
  struct Case {
    bool sandbox;
    int scenario;
    std::string title;
    const char* language;
    const char* scenario_key;
    const char* key;  // null: no "title"
    std::string text;
  } cases[] = {
      {true, 0, "ignored", "en", "sandbox1", "MAINSS_SANDBOX1_TITLE", "MAINSS_SANDBOX1_TITLE"},
      {false, 0, "MAINSS_S1_TITLE", "en", "s1", "MAINSS_S1_TITLE", "MAINSS_S1_TITLE"},
      {false, 2, "Grand Isle", "en", "s3", nullptr, "Grand Isle"},
      {false, 2, "\x81X", "en", "s3", nullptr, "\xC2\x81X"},
      {false, 2, "\x8CX", "pl", "s3", nullptr, "\xC5\x9AX"},
      {false, 2, std::string("KEY_A\0tail", 10), "en", "s3", "KEY_A", "KEY_A"},
  };
  for (const Case& c : cases) {
    source.sandbox = c.sandbox;
    source.scenario = c.scenario;
    world->texts.title = c.title;
    const ordered_json header = Build(Origin(c.language))["header"];
    ASSERT_TRUE(built) << error;
    EXPECT_EQ(header["scenario"], c.scenario_key);
    EXPECT_EQ(header["sandbox"], c.sandbox);
    // For a plain text title the member is missing altogether, not null.
    EXPECT_EQ(header.contains("title"), c.key != nullptr) << c.title;
    if (c.key != nullptr) {
      EXPECT_EQ(header["title"], c.key);
    }
    EXPECT_EQ(header["title_text"], c.text) << c.title;
  }
  // The float is written with the shortest digits that give the same float back. Widened to a
  // double first, it would print as 0.10000000149011612.
  world->day_time = 0.1f;
  EXPECT_EQ(Build(Origin())["header"]["day_time"].dump(), "0.1");
}

TEST_F(SaveDocument, ANegativeGuestCountOrAFailingSectionStopsTheDocument) {
  world->guests = -3;
  Build(Origin());
  EXPECT_FALSE(built);
  EXPECT_EQ(error, "header: negative guest count -3");
  // The guest count is made valid again, otherwise the header would fail first and the World
  // section's own error would not show.
  world->guests = 0;
  // A bool field accepts 0 and 1 only. A 2 is an error rather than being written as true.
  world->paused = 2;
  Build(Origin());
  EXPECT_FALSE(built);
  EXPECT_EQ(error, "World.paused: bool value 2");
  // Neither of the two failed builds touched the count.
  EXPECT_EQ(count, 99u);
}

// The save of a game whose pack is installed in a scratch game directory.
class WriteVuxSaveTest : public SaveDocument {
 protected:
  // The pack must be complete on disk, manifest included, before the directory changes and a test
  // writes a save.
  void SetUp() override {
    testsupport::FixturePack pack(dir.path());
    testsupport::WriteStandardPack(pack);
    testsupport::WriteCatalog(pack);
    testsupport::WriteTextTables(pack);
    pack.WriteManifest();
    previous = fs::current_path();
    // The pack is found by the relative path packs/base, so the scratch folder has to be the
    // current directory.
    fs::current_path(dir.path());
    // The variable is dropped so that the tests do not depend on the environment they are started
    // from.
    unsetenv("VUX_PACK");
    // The context holds a plain pointer to the fixture's World. TearDown clears it before the
    // World is freed.
    game::GetContext().world = world.get();
  }
  void TearDown() override {
    game::GetContext().world = nullptr;
    // With a null hook WatchdogLimit does nothing, so later tests run without the recording
    // lambda.
    g_exchangeWatchdogLimit = nullptr;
    // The old directory is restored while the scratch folder still exists, since the folder's
    // member is destroyed only after TearDown.
    fs::current_path(previous);
  }

  testsupport::TempDir dir;
  fs::path previous;
};

// The hook is a lambda without captures and cannot reach the fixture, so the calls are collected
// in a static list. It outlives a test and has to be cleared before use.
std::vector<int>& WatchdogCalls() {
  static std::vector<int> calls;
  return calls;
}

TEST_F(WriteVuxSaveTest, ASaveLoadsBackAndRaisesTheWatchdogForItsDuration) {
  WatchdogCalls().clear();
  g_exchangeWatchdogLimit = [](int limit) {
    WatchdogCalls().push_back(limit);
    // The hook reports 777 as the limit it replaced. WatchdogLimit must hand the same number back
    // at the end, hence the expected calls 120000 and 777.
    return 777;
  };
  const fs::path file = dir.path() / "savegames" / "save1.vux.save";
  // Starts at 5 so that the 0 expected below proves the writer set it.
  std::uint64_t objects_written = 5;
  ASSERT_TRUE(game::WriteVuxSave(file, 1700000000u, error, &objects_written)) << error;
  EXPECT_EQ(WatchdogCalls(), (std::vector<int>{120000, 777}));
  EXPECT_EQ(objects_written, 0u);
  formats::SaveOrigin origin;
  ASSERT_TRUE(formats::ReadSavePackOrigin("packs/base", origin, error)) << error;
  // The file is read back through the real loader, with the origin taken from the installed pack.
  json engine;
  std::vector<std::string> warnings;
  ASSERT_TRUE(formats::LoadVuxSaveFile(file, origin, 128, engine, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(engine["header"]["saved_at"], 1700000000u);

  // A negative guest count makes the save fail. The limit must be restored on that way out as
  // well.
  world->guests = -1;
  WatchdogCalls().clear();
  EXPECT_FALSE(game::WriteVuxSave(file, 1, error));
  EXPECT_EQ(WatchdogCalls(), (std::vector<int>{120000, 777}));
}

TEST_F(WriteVuxSaveTest, AFailedWriteKeepsThePreviousSaveByteForByte) {
  const fs::path file = dir.path() / "save2.vux.save";
  ASSERT_TRUE(game::WriteVuxSave(file, 1, error)) << error;
  // The bytes are kept in memory, so the later comparison does not rely on the file itself.
  std::string before, read_error;
  ASSERT_TRUE(os::ReadRegularFile(file, os::kSaveLimit, before, read_error)) << read_error;
  // Another day makes the second document differ from the first, so equal bytes afterwards can
  // only be the first save.
  world->game_day = 12;
  {
    // Room for a tenth of the document: the write fails part way.
    testsupport::FileSizeLimit limit(before.size() / 10);
    // The size limit holds for this block only and is lifted before the files are looked at again.
    EXPECT_FALSE(game::WriteVuxSave(file, 2, error));
  }
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  std::string after;
  ASSERT_TRUE(os::ReadRegularFile(file, os::kSaveLimit, after, read_error)) << read_error;
  EXPECT_EQ(after, before);
  std::vector<std::string> left;
  // A failed write must not leave its temporary file behind, so the folder is searched for names
  // with .tmp in them.
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find(".tmp") != std::string::npos; }),
            0);
}

// The records come between "map" and "managers": a record that cannot be made
// is what a save reports, even where a later section fails too, and the
// previous save stays as it was.
TEST_F(WriteVuxSaveTest, ARecordThatCannotBeMadeIsReportedBeforeTheSectionsAfterIt) {
  const fs::path file = dir.path() / "save3.vux.save";
  ASSERT_TRUE(game::WriteVuxSave(file, 1, error)) << error;
  std::string before, read_error;
  ASSERT_TRUE(os::ReadRegularFile(file, os::kSaveLimit, before, read_error)) << read_error;
  // The object lives on the test's stack while the manager lists a pointer to it, so it has to be
  // taken off the list before the test ends.
  object::Base stray("STRAY");
  stray.id = 5;
  stray.type = 21;
  objects->active_others.push_back(&stray);
  // With keyline 0 only the record is bad. With 2 the managers section would fail too, and the
  // record's message must still be the one reported.
  for (const std::uint8_t keyline : {0, 2}) {
    SCOPED_TRACE(int{keyline});
    objects->keyline = keyline;
    Build(Origin());
    EXPECT_FALSE(built);
    EXPECT_EQ(error, "staff 5: no writer for object type 21");
    // The file writer must report the same message as the document builder.
    EXPECT_FALSE(game::WriteVuxSave(file, 2, error));
    EXPECT_EQ(error, "staff 5: no writer for object type 21");
    std::string after;
    ASSERT_TRUE(os::ReadRegularFile(file, os::kSaveLimit, after, read_error)) << read_error;
    EXPECT_EQ(after, before);
  }
  // With the stray object gone the records succeed. The keyline is still 2 from the last round, so
  // now the later section's error comes through.
  objects->active_others.pop_back();
  EXPECT_FALSE(game::WriteVuxSave(file, 2, error));
  EXPECT_EQ(error, "ObjectManager.keyline: bool value 2");
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++names;
  EXPECT_EQ(names, 2u);  // the pack's folder and the save: no temporary file
}

// Without a World in the context the save is refused before a file appears at the path.
TEST_F(WriteVuxSaveTest, NoWorldNoSave) {
  game::GetContext().world = nullptr;
  EXPECT_FALSE(game::WriteVuxSave(dir.path() / "x.vux.save", 1, error));
  EXPECT_EQ(error, "no world");
  EXPECT_FALSE(fs::exists(dir.path() / "x.vux.save"));
}


// ---- loading: phase one ----

struct Handed {
  // Counts the hand-overs since the last reset, so a test can tell a second queueing from a first
  // and a refusal from both.
  int calls = 0;
  std::shared_ptr<game::QueuedLoad> load;
  std::int32_t scenario = -1;
  bool sandbox = false;
};
// The link lambdas capture nothing, so they leave their result in a static. It survives from test
// to test and is reset in SetUp and TearDown.
Handed& HandedOver() {
  static Handed handed;
  return handed;
}
// What the scenario link answers. A test sets it to choose the island that a save is checked
// against.
game::SavedScenario& Facts() {
  static game::SavedScenario facts;
  return facts;
}

// A save of the scratch game written to a file, loaded back through phase
// one with links for a campaign of five scenarios on the fixture's island.
class QueueVuxSaveTest : public WriteVuxSaveTest {
 protected:
  void SetUp() override {
    // The base comes first: the save written at the end of this method needs the installed pack
    // and the World in the context.
    WriteVuxSaveTest::SetUp();
    HandedOver() = Handed{};
    Facts() = game::SavedScenario{1, 0, 0, 32, 32};
    game::LoadLinks links;
    // The link knows the scenarios 0 to 4. It fills in the facts either way, and only its result
    // says whether the number belongs to the campaign.
    links.scenario = [](std::int32_t number, bool, game::SavedScenario& out) {
      out = Facts();
      return number >= 0 && number < 5;
    };
    links.hand_over = [](std::shared_ptr<game::QueuedLoad> load, std::int32_t scenario, bool sandbox) {
      // The old count is read while the new value is built, so the assignment replaces the load
      // and adds one to the count.
      HandedOver() = Handed{HandedOver().calls + 1, std::move(load), scenario, sandbox};
    };
    game::SetLoadLinks(links);
    ASSERT_TRUE(game::WriteVuxSave(file, 1700000000u, error)) << error;
  }
  void TearDown() override {
    game::SetLoadLinks({});
    // This also lets go of the staged load while the base fixture's World and pack are still
    // there.
    HandedOver() = Handed{};
    WriteVuxSaveTest::TearDown();
  }
  // The saved file with `change` applied to its JSON.
  void Change(const std::function<void(json&)>& change) {
    // Plain json sorts members by name, so the rewritten file no longer has the writer's order. A
    // changed save that still loads shows that members are found by name.
    json document;
    ASSERT_TRUE(game::ReadJsonFile(file, document, error)) << error;
    change(document);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << document.dump();
  }

  fs::path file = dir.path() / "slot.vux.save";
};

TEST_F(QueueVuxSaveTest, ASaveThatPassesIsStagedAndHandedOver) {
  ASSERT_TRUE(game::QueueVuxSave(file, error)) << error;
  EXPECT_EQ(HandedOver().calls, 1);
  // Scenario 0 in the hand-over is the key s1 in the header.
  EXPECT_EQ(HandedOver().scenario, 0);
  EXPECT_FALSE(HandedOver().sandbox);
  ASSERT_NE(HandedOver().load, nullptr);
  EXPECT_EQ(HandedOver().load->document["header"]["scenario"], "s1");
  // The read context's lookups are the staged catalog's.
  const json& buildings = HandedOver().load->catalog["buildings"];
  // The list must not be empty, because the next check takes its last entry. That entry has to
  // resolve to its own position, the size minus one.
  ASSERT_FALSE(buildings.empty());
  EXPECT_EQ(HandedOver().load->context.building_index(buildings.back().get<std::string>()),
            static_cast<int>(buildings.size()) - 1);
  // Phase one twice: the same staged document.
  const std::string first = HandedOver().load->document.dump();
  ASSERT_TRUE(game::QueueVuxSave(file, error)) << error;
  EXPECT_EQ(HandedOver().calls, 2);
  EXPECT_EQ(HandedOver().load->document.dump(), first);
  // A save without "view" reads an empty view and loads.
  Change([](json& d) { d.erase("view"); });
  EXPECT_TRUE(game::QueueVuxSave(file, error)) << error;
}

TEST_F(QueueVuxSaveTest, WhatPhaseTwoWouldRefuseIsRefusedBeforeAnythingIsQueued) {
  // Each case pairs a change with the facts the link reports. The first changes no JSON: the save
  // has one area flag while the island is said to have five. Block 1024 is one past the last of 32
  // by 32 blocks. Key s6 means scenario 5, beyond the link's 0 to 4, and s0 would lie below the
  // first.
  const struct {
    std::function<void(json&)> change;
    game::SavedScenario facts;
    std::string error;
  } cases[] = {
      {[](json&) {}, {5, 0, 0, 32, 32}, "map.areas_open: 1 flags for the island's 5 areas"},
      {[](json& d) { d["managers"]["weather"]["light_index"] = 24; }, {1, 0, 0, 32, 32}, "Weather.light_index"},
      {[](json& d) { d["view"]["burn_queue"] = {1024}; }, {1, 0, 0, 32, 32},
       "Quorbix.burn_queue: 1024 is no block of the island"},
      {[](json& d) { d["header"]["scenario"] = "s6"; }, {1, 0, 0, 32, 32}, "header: scenario s6 is not in the campaign"},
      {[](json& d) { d["header"]["scenario"] = "s0"; }, {1, 0, 0, 32, 32}, "header: scenario s0 is not in the campaign"},
      {[](json& d) { d["world"]["speed_level"] = 3; }, {1, 0, 0, 32, 32}, "World.speed_level: 3 outside 0 to 2"},
  };
  for (const auto& c : cases) {
    // The file is written afresh in each round, so the change of one case does not carry over to
    // the next.
    ASSERT_TRUE(game::WriteVuxSave(file, 1700000000u, error)) << error;
    Change(c.change);
    Facts() = c.facts;
    EXPECT_FALSE(game::QueueVuxSave(file, error)) << c.error;
    // Only the start is compared, so a case may leave out the rest of a longer message, as the
    // weather case does.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(HandedOver().calls, 0) << c.error;
  }
}

// Section by section, a member phase two would refuse is refused by phase
// one, before anything is queued: the message names the member.
TEST_F(QueueVuxSaveTest, EachSectionsRefusalComesFromPhaseOne) {
  // Each case puts the text "x" where its section expects a number or a list, so the refusal comes
  // from the member's type.
  const struct {
    const char* section;
    std::function<void(json&)> change;
    const char* member;
  } cases[] = {
      {"construction", [](json& d) { d["managers"]["construction"]["constructions"] = "x"; }, "constructions"},
      {"player", [](json& d) { d["player"]["cash"] = "x"; }, "cash"},
      {"ferry", [](json& d) { d["managers"]["ferry"]["next_boat"] = "x"; }, "next_boat"},
      {"events", [](json& d) { d["managers"]["events"]["next_event"] = "x"; }, "next_event"},
      {"repair", [](json& d) { d["managers"]["repair"]["breakdowns"] = "x"; }, "breakdowns"},
      {"feedback", [](json& d) { d["managers"]["feedback"]["cleaner_messages"] = "x"; }, "cleaner_messages"},
      {"messages", [](json& d) { d["managers"]["messages"]["delayed"] = "x"; }, "delayed"},
      {"cleaning", [](json& d) { d["managers"]["cleaning"]["cleanings"] = "x"; }, "cleanings"},
      {"objects", [](json& d) { d["managers"]["objects"]["next_id"] = "x"; }, "next_id"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(game::WriteVuxSave(file, 1700000000u, error)) << error;
    Change(c.change);
    Facts() = {1, 0, 0, 32, 32};
    EXPECT_FALSE(game::QueueVuxSave(file, error)) << c.section;
    // Only the member's name is looked for, since the wording around it differs between sections.
    EXPECT_NE(error.find(c.member), std::string::npos) << c.section << ": " << error;
    EXPECT_EQ(HandedOver().calls, 0) << c.section;
  }
}

TEST_F(QueueVuxSaveTest, AFileThatIsNoJsonIsRefusedAndNothingIsQueued) {
  // The text stops after the first key, so the file opens but does not parse. The second call
  // below names a file that does not exist and must fail with the system's reason.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"format\": ";
  EXPECT_FALSE(game::QueueVuxSave(file, error));
  EXPECT_EQ(error, "invalid JSON in " + file.string());
  EXPECT_FALSE(game::QueueVuxSave(dir.path() / "none.vux.save", error));
  EXPECT_EQ(error, (dir.path() / "none.vux.save").string() + ": cannot open (No such file or directory)");
  EXPECT_EQ(HandedOver().calls, 0);
}

// Loading from the main menu, no scenario runs to tell the view: the save's
// own rebuild queue says how wide it is, its highest block and one more.
TEST(SavedScenario, TheStatedViewHoldsTheHighestQueuedBlock) {
  // The queue 0, 5, 3 has 5 as its highest block, so the view is 6 blocks across and 1 down.
  // Entries that are no block number, here a text and -4, are passed over, which leaves 0 across.
  const struct {
    json queue;
    std::int32_t across;
  } cases[] = {
      {json::array({0, 5, 3}), 6}, {json::array({0}), 1}, {json::array(), 0}, {json::array({"x", -4}), 0},
  };
  for (const auto& c : cases) {
    const json document = {{"view", {{"burn_queue", c.queue}}}, {"map", {{"areas_open", {true, false}}}}};
    const game::SavedScenario facts = game::StatedScenarioFacts(document);
    EXPECT_EQ(facts.blocks_across, c.across) << c.queue.dump();
    EXPECT_EQ(facts.blocks_down, 1) << c.queue.dump();
    // The number of areas is the number of flags in the map's list.
    EXPECT_EQ(facts.areas, 2u);
  }
}

TEST(SavedScenario, TheNumberAfterTheKeysFirstDigit) {
  // The number in the key counts from 1: sandbox3 gives 2 and s12 gives 11. A missing sandbox
  // member means false. Numbers that do not fit are refused, not wrapped: 2147483648 is one more
  // than a signed 32-bit value holds. A key without digits has its own message.
  const struct {
    json header;
    std::int32_t scenario;
    bool sandbox;
    const char* error;
  } cases[] = {
      {{{"scenario", "sandbox3"}, {"sandbox", true}}, 2, true, ""},
      {{{"scenario", "s12"}}, 11, false, ""},
      {{{"scenario", "s0"}}, 0, false, "header: scenario s0 is not in the campaign"},
      {{{"scenario", "s12345678901234567890"}}, 0, false, "header: scenario s12345678901234567890 is not in the campaign"},
      {{{"scenario", "s2147483648"}}, 0, false, "header: scenario s2147483648 is not in the campaign"},
      {{{"scenario", "tutorial"}}, 0, false, "header: scenario tutorial has no number"},
  };
  for (const auto& c : cases) {
    std::int32_t scenario = 0;
    bool sandbox = false;
    std::string error;
    // An empty error text in a case marks the ones that must succeed.
    EXPECT_EQ(game::SavedScenarioNumber(c.header, scenario, sandbox, error), *c.error == '\0') << c.header;
    EXPECT_EQ(error, c.error);
    if (*c.error == '\0') {
      EXPECT_EQ(scenario, c.scenario);
      EXPECT_EQ(sandbox, c.sandbox);
    }
  }
}

// ---- loading: the readers of phase two ----

struct LoadRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The staged load and the fatal error trap are global, so the test sets both and clears both
// before it ends.
TEST(PhaseTwoReaders, WorkOnlyOnAStagedLoadAndEndTheGameOnARefusal) {
  // The readers end the game when they refuse something. The trap throws instead, so the test can
  // catch the message and go on.
  game::SetFatalErrorTrap([](const char* message) { throw LoadRefused(message); });
  // Nothing is staged yet, so no section counts as readable. The same question is answered with
  // true once a load is set.
  EXPECT_FALSE(game::vux_load::ReadsSection("Weather"));
  auto load = std::make_shared<game::QueuedLoad>();
  load->document = {{"objects", json::array()}};
  // The entries are 0 to 6, so 7 is the first number without one.
  for (std::uint32_t i = 0; i < 7; ++i) load->document["objects"].push_back({{"id", i}, {"kind", "scenery"}});
  load->context = ReadContext();
  game::vux_load::SetCurrentLoad(load);
  EXPECT_TRUE(game::vux_load::ReadsSection("Weather"));
  // Section names are compared with their case.
  EXPECT_FALSE(game::vux_load::ReadsSection("weather"));
  world::World world;
  try {
    game::vux_load::ReadManager("Path", world);
    // Reached only if the reader returned, which means it did not refuse.
    ADD_FAILURE() << "no refusal";
  } catch (const LoadRefused& refused) {
    EXPECT_STREQ(refused.what(), "vux.save load: Path: no section reader");
  }
  const std::unique_ptr<object::SavedObjects> objects = game::vux_load::SavedObjectsReader();
  std::uint8_t type = 0;
  std::string name;
  try {
    objects->ReadObjectHeader(7, type, name);
    ADD_FAILURE() << "no refusal";
  } catch (const LoadRefused& refused) {
    EXPECT_STREQ(refused.what(), "vux.save load: objects: no entry 7");
  }
  game::vux_load::SetCurrentLoad(nullptr);
  EXPECT_FALSE(game::vux_load::ReadsSection("Weather"));
  game::SetFatalErrorTrap(nullptr);
}
}  // namespace
}  // namespace vux::save_test
