#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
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

std::vector<std::string> Names(const ordered_json& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items()) names.push_back(name);
  return names;
}

// A World with the records a save reads: a 128 x 128 island, a player, a
// view and an empty object manager; every service left out is saved empty.
class SaveDocument : public ::testing::Test {
 protected:
  SaveDocument() {
    grid.width = grid.height = 128;
    grid.cells.resize(128 * 128);
    grid.beach_areas.resize(1);
    view.across = view.down = 32;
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
  ~SaveDocument() override { object::DestroyManager(objects); }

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
  std::uint64_t count = 99;
  bool built = false;
};

TEST_F(SaveDocument, TopLevelHeaderAndSectionsInTheirOrder) {
  world->day_time = std::bit_cast<float>(0x7FC00000u);
  world->guests = 4;
  formats::SaveOrigin origin = Origin();
  origin.texts["MAINSS_S5_TITLE"] = "\xC3\x8Ele";
  const ordered_json document = Build(origin);
  ASSERT_TRUE(built) << error;
  EXPECT_EQ(Names(document), (std::vector<std::string>{"format", "version", "header", "world", "player", "map",
                                                       "objects", "managers", "view"}));
  EXPECT_EQ(document["format"], "vux.save");
  EXPECT_EQ(document["version"], 2);
  const ordered_json& header = document["header"];
  EXPECT_EQ(Names(header), (std::vector<std::string>{"saved_at", "scenario", "sandbox", "title", "title_text", "day",
                                                     "day_time", "cash", "guests", "packs", "converted_from"}));
  EXPECT_EQ(header["scenario"], "s5");
  EXPECT_EQ(header["sandbox"], false);
  EXPECT_EQ(header["title"], "MAINSS_S5_TITLE");
  EXPECT_EQ(header["title_text"], "\xC3\x8Ele");
  EXPECT_EQ(header["day_time"], "f32:7fc00000");
  EXPECT_EQ(header["cash"].dump(), "1.5");
  EXPECT_TRUE(header["converted_from"].is_null());
  EXPECT_EQ(header["packs"].dump(), R"([{"id":"base","content_version":"1.2.0","pack_hash":")" +
                                        testsupport::kSavePackHash + R"("}])");
  EXPECT_EQ(Names(document["managers"]),
            (std::vector<std::string>{"objects", "repair", "cleaning", "weather", "events", "ferry", "feedback",
                                      "messages", "construction", "commodities", "beer"}));
  EXPECT_EQ(count, 0u);
  std::vector<std::string> warnings;
  EXPECT_TRUE(ValidEngineDocument(document, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
}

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
    EXPECT_EQ(header.contains("title"), c.key != nullptr) << c.title;
    if (c.key != nullptr) {
      EXPECT_EQ(header["title"], c.key);
    }
    EXPECT_EQ(header["title_text"], c.text) << c.title;
  }
  world->day_time = 0.1f;
  EXPECT_EQ(Build(Origin())["header"]["day_time"].dump(), "0.1");
}

TEST_F(SaveDocument, ANegativeGuestCountOrAFailingSectionStopsTheDocument) {
  world->guests = -3;
  Build(Origin());
  EXPECT_FALSE(built);
  EXPECT_EQ(error, "header: negative guest count -3");
  world->guests = 0;
  world->paused = 2;
  Build(Origin());
  EXPECT_FALSE(built);
  EXPECT_EQ(error, "World.paused: bool value 2");
  EXPECT_EQ(count, 99u);
}

// The save of a game whose pack is installed in a scratch game directory.
class WriteVuxSaveTest : public SaveDocument {
 protected:
  void SetUp() override {
    testsupport::FixturePack pack(dir.path());
    testsupport::WriteStandardPack(pack);
    testsupport::WriteCatalog(pack);
    testsupport::WriteTextTables(pack);
    pack.WriteManifest();
    previous = fs::current_path();
    fs::current_path(dir.path());
    unsetenv("VUX_PACK");
    game::GetContext().world = world.get();
  }
  void TearDown() override {
    game::GetContext().world = nullptr;
    g_exchangeWatchdogLimit = nullptr;
    fs::current_path(previous);
  }

  testsupport::TempDir dir;
  fs::path previous;
};

std::vector<int>& WatchdogCalls() {
  static std::vector<int> calls;
  return calls;
}

TEST_F(WriteVuxSaveTest, ASaveLoadsBackAndRaisesTheWatchdogForItsDuration) {
  WatchdogCalls().clear();
  g_exchangeWatchdogLimit = [](int limit) {
    WatchdogCalls().push_back(limit);
    return 777;
  };
  const fs::path file = dir.path() / "savegames" / "save1.vux.save";
  std::uint64_t objects_written = 5;
  ASSERT_TRUE(game::WriteVuxSave(file, 1700000000u, error, &objects_written)) << error;
  EXPECT_EQ(WatchdogCalls(), (std::vector<int>{120000, 777}));
  EXPECT_EQ(objects_written, 0u);
  formats::SaveOrigin origin;
  ASSERT_TRUE(formats::ReadSavePackOrigin("packs/base", origin, error)) << error;
  json engine;
  std::vector<std::string> warnings;
  ASSERT_TRUE(formats::LoadVuxSaveFile(file, origin, 128, engine, warnings, error)) << error;
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(engine["header"]["saved_at"], 1700000000u);

  world->guests = -1;
  WatchdogCalls().clear();
  EXPECT_FALSE(game::WriteVuxSave(file, 1, error));
  EXPECT_EQ(WatchdogCalls(), (std::vector<int>{120000, 777}));
}

TEST_F(WriteVuxSaveTest, AFailedWriteKeepsThePreviousSaveByteForByte) {
  const fs::path file = dir.path() / "save2.vux.save";
  ASSERT_TRUE(game::WriteVuxSave(file, 1, error)) << error;
  std::string before, read_error;
  ASSERT_TRUE(os::ReadRegularFile(file, os::kSaveLimit, before, read_error)) << read_error;
  world->game_day = 12;
  {
    // Room for a tenth of the document: the write fails part way.
    testsupport::FileSizeLimit limit(before.size() / 10);
    EXPECT_FALSE(game::WriteVuxSave(file, 2, error));
  }
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  std::string after;
  ASSERT_TRUE(os::ReadRegularFile(file, os::kSaveLimit, after, read_error)) << read_error;
  EXPECT_EQ(after, before);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.find(".tmp") != std::string::npos; }),
            0);
}

TEST_F(WriteVuxSaveTest, NoWorldNoSave) {
  game::GetContext().world = nullptr;
  EXPECT_FALSE(game::WriteVuxSave(dir.path() / "x.vux.save", 1, error));
  EXPECT_EQ(error, "no world");
  EXPECT_FALSE(fs::exists(dir.path() / "x.vux.save"));
}

}  // namespace
}  // namespace vux::save_test
