/*
 * Runs whole imports of fixture installations through ImportPack and checks the files, stage
 * names, progress calls and error text that come out. A test changes the shared options_, calls
 * Import on a sink, then looks at that sink, at stages_ and at error_. Options stay set between
 * calls in one test, while stages_ starts empty for each Import. Most cases work in memory; the
 * last test writes packs to disk and opens them with the content readers, so it covers the format
 * as well as the import's own result.
 */
#include "convert/import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "base/sha256.h"
#include "content/catalog.h"
#include "content/embedded_schemas.h"
#include "content/map_pack.h"
#include "content/scenario_load.h"
#include "content/sprite_pack.h"
#include "content/text_table.h"
#include "content/world_params.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/ordered_executor.h"
#include "convert/pack_sink.h"
#include "convert/spool.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"
#include "convert_testsupport/fixture_maps.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

// Hands over the install's map as it stands, so a test that erases or replaces entries must do so
// before the import for the source to see it.
void AddAll(MemorySource& source, const testsupport::FixtureInstall& install) {
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
}

class ImportTest : public testing::Test {
 protected:
  // The digest is computed from the fixture executable, not written out, so the list of known
  // executables follows when that fixture changes.
  ImportTest() {
    demo_digest_ = sha256::Hex(testsupport::FixtureExecutable());
    known_ = {KnownExe{demo_digest_, ExeBuild::kDigital2002_10}};
    options_.known_exes = known_;
    // The callback captures this and stores each name as its own string, because the tests compare
    // the names after ImportPack has returned.
    options_.on_stage = [this](std::string_view stage) { stages_.emplace_back(stage); };
  }

  // Builds a fresh source for each call, so nothing of an earlier install remains. The sink
  // belongs to the caller, who may fill it beforehand to stand for an older pack. error_ is not
  // cleared here; read it only after a false result.
  bool Import(const testsupport::FixtureInstall& install, MemorySink& sink) {
    MemorySource source;
    AddAll(source, install);
    stages_.clear();
    return ImportPack(source, sink, testsupport::EmbeddedSchemas(), options_, error_);
  }

  std::string demo_digest_;
  std::vector<KnownExe> known_;
  ImportOptions options_;
  std::vector<std::string> stages_;
  std::string error_;
};

TEST_F(ImportTest, AFailingStageEndsTheImportWithoutAManifest) {
  MemorySink sink;
  ASSERT_TRUE(sink.WriteText("pack.json", "{}", error_));  // from an earlier import
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  // Takes away one map source that the fourth stage needs, so the three stages before it have
  // already written their files when the import fails.
  install.files.erase(testsupport::kFixtureMapBizPath);
  EXPECT_FALSE(Import(install, sink));
  EXPECT_EQ(error_, "maps: missing map source: data/maps/island1.biz");
  // The failing stage is in the list too: a stage is announced even if it then fails, and no later
  // stage is announced.
  EXPECT_EQ(stages_, (std::vector<std::string>{"gui-tables", "game-parameters", "scripts", "maps"}));
  EXPECT_TRUE(sink.Read("gui/credits.json"));
  EXPECT_TRUE(sink.Read("rules/game_parameters.json"));
  EXPECT_TRUE(sink.Read("maps/island1/terrain.png"));  // written before the island failed
  EXPECT_FALSE(sink.Read("maps/conversion.stamp"));
  // The sink held a manifest at the start, so its absence means the import removed it. A leftover
  // would describe a pack whose files have been partly replaced.
  EXPECT_FALSE(sink.Read("pack.json"));
}

TEST_F(ImportTest, TheDemoImportWritesAManifestOverEveryFile) {
  std::string chosen;
  options_.chosen_language = &chosen;
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> progress;
  // The stage view is turned into a string for storage, since the calls are examined only after
  // the import ends.
  options_.progress = [&](std::string_view stage, std::int64_t done, std::int64_t total) {
    progress.emplace_back(std::string(stage), done, total);
  };
  MemorySink sink;
  ASSERT_TRUE(Import(testsupport::DefaultFixtureInstall(), sink)) << error_;
  const std::vector<std::string_view> names = ImportStageNames();
  const std::vector<std::string> all(names.begin(), names.end());
  EXPECT_EQ(stages_, all);
  EXPECT_EQ(chosen, "fr");  // the installed language

  const nlohmann::ordered_json manifest = nlohmann::ordered_json::parse(*sink.Read("pack.json"));
  EXPECT_EQ(manifest["id"], "mirtavale-2002");
  EXPECT_EQ(manifest["language"], "fr");
  std::vector<std::string> listed;
  // ordered_json keeps keys in the order they were written, so this loop yields the manifest's own
  // order and the comparison below checks order as well as content.
  for (const auto& [path, entry] : manifest["files"].items()) listed.push_back(path);
  std::vector<std::string> files = sink.Files();
  // The manifest does not list itself, so it has to leave the sink's list before the two can be
  // equal.
  std::erase(files, "pack.json");
  EXPECT_EQ(listed, files);  // every file, sorted
  EXPECT_TRUE(manifest["files"].contains("text/pl.json"));
  EXPECT_TRUE(manifest["files"].contains("scripts/object/guestlogic.obs"));
  EXPECT_TRUE(manifest["files"].contains("scenarios/sandbox12/scenario.json"));
  EXPECT_TRUE(manifest["files"].contains("scenarios/campaign.json"));
  // back() on an empty vector is undefined, so the test must stop here if no progress was
  // reported.
  ASSERT_FALSE(progress.empty());
  // The last call has done equal to total, and total is the number of files without pack.json,
  // which was erased from the list above.
  EXPECT_EQ(progress.back(), std::make_tuple(std::string("pack"), std::int64_t(files.size()),
                                             std::int64_t(files.size())));
  EXPECT_TRUE(manifest["files"].contains("maps/island1/color.png"));
  EXPECT_TRUE(manifest["files"].contains("maps/conversion.stamp"));
  // The 24 fixture scenarios share one map.
  EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_tuple(std::string("maps"), 0, 24)), progress.end());
  // Progress in this stage counts scenarios, not converted maps: it runs from 0 of 24 to 24 of 24
  // although a single map is behind them.
  EXPECT_NE(std::find(progress.begin(), progress.end(), std::make_tuple(std::string("maps"), 24, 24)), progress.end());

  // The same installation from its CD makes the same pack, byte for byte.
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  // options_ gets a raw pointer, so spool must stay alive until the Import below has returned.
  options_.spool = spool.get();
  MemorySink from_cd;
  ASSERT_TRUE(Import(testsupport::FixtureCd(testsupport::DefaultFixtureInstall()), from_cd)) << error_;
  // The lists must match before the loop dereferences both reads, as a path absent from one sink
  // would give an empty optional.
  ASSERT_EQ(from_cd.Files(), sink.Files());
  for (const std::string& path : sink.Files()) EXPECT_EQ(*from_cd.Read(path), *sink.Read(path)) << path;
}

// A shard runs only the maps and sprites stages, announces none of them, and
// publishes its share of their units: the sink keeps no map, no sprite, no
// stamp and no manifest, so a shard's output never looks like a pack.
TEST_F(ImportTest, AShardMakesOnlyItsShareOfMapsAndSprites) {
  const Shard shard{0, 2};
  std::map<std::string, std::vector<std::uint64_t>> published;
  std::set<std::string> stages_seen;
  UnitExchange exchange;
  exchange.shard = &shard;
  // Called with the finished outputs of one unit; a failure would arrive as text in outputs.error.
  // The map has no lock, so the test relies on publish calls not overlapping even with two jobs.
  exchange.publish = [&](std::string_view kind, std::uint64_t unit, UnitOutputs& outputs) {
    EXPECT_EQ(outputs.error, "");
    published[std::string(kind)].push_back(unit);
  };
  options_.exchange = &exchange;
  options_.jobs = 2;
  options_.progress = [&](std::string_view stage, std::int64_t, std::int64_t) { stages_seen.emplace(stage); };
  MemorySink sink;
  ASSERT_TRUE(sink.WriteText("pack.json", "{}", error_));  // from an earlier import
  EXPECT_TRUE(Import(testsupport::DefaultFixtureInstall(), sink)) << error_;
  EXPECT_TRUE(stages_.empty());
  EXPECT_EQ(stages_seen, (std::set<std::string>{"maps", "sprites"}));
  // This check has to come before the lookups below, because operator[] would add a missing kind
  // and make the size 2 by itself.
  ASSERT_EQ(published.size(), 2u);
  EXPECT_FALSE(published["maps"].empty());
  // Together with the check above, this accepts one to three units: shard 0 must get some work but
  // not all of it. The exact split is left open here.
  EXPECT_LT(published["maps"].size(), 4u);  // of the 4 map units
  EXPECT_FALSE(published["sprites"].empty());
  EXPECT_LT(published["sprites"].size(), 6u);  // of the 6 sprites
  // The empty list also shows that the pack.json put in at the start is gone.
  EXPECT_EQ(sink.Files(), std::vector<std::string>{});
}

// Each case fixes the explicit choice, the preferred language, the ini text and whether text
// tables exist, then expects either a chosen language or an error raised before the first stage.
TEST_F(ImportTest, LanguageIsSettledBeforeAnyStage) {
  struct Case {
    const char* name;
    std::optional<std::string> language;
    std::optional<std::string> preferred;
    std::string ini;  // empty: no Mirtavale.ini
    bool drop_texts;
    std::string error;  // empty: succeeds with `chosen`
    std::string chosen;
  };
  // The cases pin the order of choice: the explicit language, then the installed one if it has a
  // table, then the preferred one. With Language=1 and "pl" preferred the result is "fr"; with
  // Language=3, whose language has no table, it falls back to "pl". An explicit language without a
  // table is an error, not a reason to fall back.
  const Case cases[] = {
      {"explicit without table", "de", std::nullopt, "", false,
       "your copy of the game has no texts in the language \"de\"; choose another language", ""},
      {"explicit wins", "pl", "fr", "", false, "", "pl"},
      {"no ini", std::nullopt, std::nullopt, "", false,
       "Mirtavale.ini has no valid Language.Language; choose the language", ""},
      {"installed language preferred", std::nullopt, "pl", "[Language]\r\nLanguage=1\r\n", false, "", "fr"},
      {"preferred when installed one is absent", std::nullopt, "pl", "[Language]\r\nLanguage=3\r\n", false, "",
       "pl"},
      {"no tables at all", std::nullopt, "fr", "", true, "your copy of the game has no text tables", ""},
      {"installed language without table", std::nullopt, std::nullopt, "[Language]\r\nLanguage=0\r\n", false,
       "your copy of the game has no texts in the language \"en\"; choose another language", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
    // The ini goes first in every case, so an empty ini field means no file at all and not the
    // fixture's default one.
    install.files.erase("Mirtavale.ini");
    if (!c.ini.empty()) install.Set("Mirtavale.ini", c.ini);
    if (c.drop_texts) {
      install.files.erase("Data/text_french.mvx");
      install.files.erase("Data/text_polish.mvx");
    }
    // A marker that no import would produce, so the checks below can tell whether a failed import
    // wrote to the caller's string.
    std::string chosen = "unchanged";
    options_.chosen_language = &chosen;
    // options_ outlives the loop pass, so both languages are assigned even when empty; otherwise a
    // case would inherit the choice of the one before it.
    options_.language = c.language;
    options_.preferred_language = c.preferred;
    MemorySink sink;
    // An empty expected error stands for success, so this one comparison covers both kinds of
    // case.
    EXPECT_EQ(Import(install, sink), c.error.empty()) << error_;
    if (!c.error.empty()) {
      EXPECT_EQ(error_, c.error);
      EXPECT_TRUE(stages_.empty());
      EXPECT_EQ(chosen, "unchanged");
    } else {
      EXPECT_EQ(chosen, c.chosen);
      EXPECT_EQ(stages_.size(), 15u);
    }
  }
}

TEST_F(ImportTest, WithoutExecutableTheFirstStageFails) {
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  install.files.erase("Mirtavale.exe");
  // The text tables go as well, yet the expected error names the executable: the import reaches
  // its first stage and fails there, under that stage's name.
  install.files.erase("Data/text_french.mvx");
  install.files.erase("Data/text_polish.mvx");
  options_.preferred_language = "fr";
  MemorySink sink;
  EXPECT_FALSE(Import(install, sink));
  EXPECT_EQ(error_, "gui-tables: Mirtavale.exe not found");
}

TEST_F(ImportTest, ACdNeedsASpoolAndAHeader) {
  MemorySink sink;
  // No spool is set yet, and the import refuses instead of going on without one.
  EXPECT_FALSE(Import(testsupport::FixtureCd(testsupport::DefaultFixtureInstall()), sink));
  EXPECT_EQ(error_, "a CD import needs a spool");
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  // With the spool in place, the next failure can only come from the header's content.
  options_.spool = spool.get();
  testsupport::FixtureInstall cd;
  cd.Set("data1.hdr", "not a cabinet");
  EXPECT_FALSE(Import(cd, sink));
  EXPECT_FALSE(error_.empty());
  EXPECT_TRUE(stages_.empty());
  // Both failed imports used this one sink, so the check covers the two of them.
  EXPECT_TRUE(sink.Files().empty());
}

TEST_F(ImportTest, AnUnknownExecutableFailsThePackStage) {
  // Clears the list that the constructor filled, which leaves the fixture executable's digest
  // without a match.
  options_.known_exes = {};
  MemorySink sink;
  EXPECT_FALSE(Import(testsupport::DefaultFixtureInstall(), sink));
  // The message carries the digest the import computed, so demo_digest_ must be the hash of the
  // same bytes that the default installation holds as Mirtavale.exe.
  EXPECT_EQ(error_, "pack: Mirtavale.exe is not a supported Mirtavale.exe (sha256 " + demo_digest_ + ")");
  EXPECT_FALSE(sink.Read("pack.json"));
}

TEST_F(ImportTest, TheSpritesStageKeepsItsStampOnlyWithoutAnExchange) {
  MemorySink sink;
  ASSERT_TRUE(Import(testsupport::DefaultFixtureInstall(), sink)) << error_;
  EXPECT_TRUE(sink.Read("sprites/gull.json"));
  EXPECT_TRUE(sink.Read("sprites/conversion.stamp"));

  // A coordinator fetches every sprite; the stamp would claim work done elsewhere.
  int fetched = 0;
  UnitExchange exchange;
  // With fetch set and no shard, the import acts as coordinator: it asks for each unit's outputs
  // and writes what it is given. Returning true means the unit was delivered.
  exchange.fetch = [&fetched](std::string_view kind, std::uint64_t unit, UnitOutputs& outputs) {
    if (kind == "maps") {  // the maps stage coordinates through the same exchange
      outputs.files.push_back({"maps/fetched" + std::to_string(unit) + ".bin", {1}});
      return true;
    }
    EXPECT_EQ(kind, "sprites");
    // Files are numbered by the order of the calls, not by unit, so each call adds a different
    // path and the final count equals the number of sprites asked for.
    outputs.files.push_back({"sprites/fetched" + std::to_string(fetched++) + ".txt", {}});
    return true;
  };
  options_.exchange = &exchange;
  MemorySink coordinated;
  ASSERT_TRUE(Import(testsupport::DefaultFixtureInstall(), coordinated)) << error_;
  EXPECT_EQ(fetched, 6);
  EXPECT_TRUE(coordinated.Read("sprites/fetched1.txt"));
  EXPECT_FALSE(coordinated.Read("sprites/conversion.stamp"));
}

TEST_F(ImportTest, PreparingTheSpriteDataOnlyReadsIt) {
  // In this mode the import returns true after its check without announcing a stage or writing a
  // file, so success says nothing about a pack being there.
  options_.prepare_sprite_data = true;
  MemorySink sink;
  ASSERT_TRUE(Import(testsupport::DefaultFixtureInstall(), sink)) << error_;
  EXPECT_TRUE(stages_.empty());
  EXPECT_TRUE(sink.Files().empty());
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  install.files.erase("Data/Sprites/MVSprite.dat");
  EXPECT_FALSE(Import(install, sink));
  // The text ends right after "under " because nothing follows it for an in-memory source.
  EXPECT_EQ(error_, "no readable Data/Sprites/MVSprite.dat under ");
}

}  // namespace
}  // namespace vux::convert

namespace vux::convert {
namespace {

// A demo pack on disk (the fixture installation's and the demo resort's):
// every document with a schema validates, and the game's own readers take
// the texts, the catalog, every sprite, the campaign, every scenario and the
// maps they name.
TEST_F(ImportTest, TheDemoPackIsReadByTheGame) {
  // Lives outside the loop to carry the text count from the first pass to the second, so the
  // fixture installation has to come before the resort.
  std::size_t fixture_texts = 0;
  for (const bool resort : {false, true}) {
    SCOPED_TRACE(resort ? "demo resort" : "fixture installation");
    // Declared before the sink, so the sink is destroyed first and the directory is still there
    // when that happens.
    testsupport::TempDir dir;
    std::unique_ptr<PackSink> sink = OpenDirectorySink(dir.path());
    MemorySource source;
    AddAll(source, resort ? testsupport::DemoResortInstall() : testsupport::DefaultFixtureInstall());
    ASSERT_TRUE(ImportPack(source, *sink, testsupport::EmbeddedSchemas(), options_, error_)) << error_;

    // Documents of these formats are skipped. Any other JSON file must pass validation, so a new
    // format without a schema has to be added here.
    const std::set<std::string> without_schema = {"vux.feedback_vocabulary", "vux.object_script_vocabulary",
                                                  "vux.world_script_vocabulary"};
    int validated = 0;
    for (const std::string& path : sink->Files()) {
      if (!path.ends_with(".json")) continue;
      SCOPED_TRACE(path);
      std::ifstream in(dir / path);
      const nlohmann::ordered_json document = nlohmann::ordered_json::parse(in);
      // value() throws on anything but a JSON object, so a document with an array at its top would
      // fail the test here.
      const std::string format = document.value("format", "");
      if (without_schema.count(format) != 0) continue;
      std::string error;
      EXPECT_TRUE(formats::ValidateDocument(testsupport::EmbeddedSchemas(), format, document, error)) << error;
      ++validated;
    }
    // A lower bound, which keeps the loop from passing because it found nothing to validate and
    // leaves room for more documents.
    EXPECT_GE(validated, 23);

    EXPECT_EQ(text_load::PackLanguage(dir.path()), "fr");
    std::vector<text::Entry> entries;
    std::string error;
    ASSERT_TRUE(text_load::LoadPack(dir.path(), "fr", entries, error)) << error;
    // The resort carries the words of every screen besides the fixture's
    // texts and its scenario's eight.
    if (!resort) fixture_texts = entries.size();
    // With the 2 entries of the fixture pass, the resort must have more than 2 + 8 + 500 = 510.
    if (resort) EXPECT_GT(entries.size(), fixture_texts + 8 + 500);
    else EXPECT_EQ(entries.size(), 2u);

    tables::WorldParams params;
    EXPECT_TRUE(catalog::LoadPack(dir.path(), params, error)) << error;

    std::vector<std::string> sprites;
    ASSERT_TRUE(sprite_pack::ListSprites(dir / "sprites", sprites, error)) << error;
    EXPECT_FALSE(sprites.empty());
    for (const std::string& name : sprites) {
      sprite_pack::Sprite sprite;
      // EXPECT lets the loop go on, so one run names every sprite that cannot be read.
      EXPECT_TRUE(sprite_pack::ReadSprite(dir / "sprites", name, false, sprite, error, sprite_pack::kWithPalettes))
          << name << ": " << error;
    }

    scenario_load::Campaign campaign;
    ASSERT_TRUE(scenario_load::LoadCampaign(dir.path(), campaign, error)) << error;
    // Joins both kinds of scenario into one list, so the loop below loads all 24 of them in the
    // same way.
    std::vector<std::string> ids = campaign.campaign_scenarios;
    ids.insert(ids.end(), campaign.sandbox_scenarios.begin(), campaign.sandbox_scenarios.end());
    EXPECT_EQ(ids.size(), 24u);
    for (const std::string& id : ids) {
      SCOPED_TRACE(id);
      scenario_load::Setup setup;
      // Must stop on failure, because the map and water paths used next come out of setup.
      ASSERT_TRUE(scenario_load::LoadPack(dir.path(), id, setup, error)) << error;
      // Every map a scenario names is in the pack and reads back.
      std::vector<std::uint32_t> words;
      EXPECT_TRUE(map_pack::ReadTerrainWords(dir.path(), setup.legacy_grid_path, words, error)) << error;
      std::vector<std::uint8_t> water;
      EXPECT_TRUE(map_pack::ReadWaterSheet(dir.path(), setup.legacy_water_path, water, error)) << error;
    }
    map_pack::IslandPlanes planes;
    // The loop above reads only terrain words and water, so the island's planes are checked here,
    // once for each pack.
    EXPECT_TRUE(map_pack::ReadIslandPlanes(dir.path(), "island1", planes, error)) << error;
  }
}

}  // namespace
}  // namespace vux::convert
