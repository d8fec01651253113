/*
 * Follows a JSON sound script from loading through playing to release. Several tests fill the
 * tables through fake hosts whose ScriptWorld supplies sprites, samples and objects and records
 * allocations, frees, plays and loops; whatever a load allocated has to come back through
 * Destruct, even after a failure. Later tests use the audio classes themselves: events land in the
 * loop sounds, load errors end in the fatal error trap, and a driven command runs the self check.
 * The last one holds the document against its schema.
 */
#include "audio/scripted_sound.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "audio/loop_sounds.h"
#include "audio/sound.h"
#include "audio_testsupport/fixtures.h"
#include "audio_testsupport/script_hosts.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "testsupport/temp_dir.h"

namespace vux::scripted_sound {
namespace {

using Json = nlohmann::ordered_json;
using audio_testsupport::FakeLoadHost;
using audio_testsupport::FakeRuntimeHost;
using audio_testsupport::ScriptWorld;

Json Sounds(std::initializer_list<const char*> samples) {
  Json list = Json::array();
  for (const char* s : samples) list.push_back({{"sample", s}, {"volume", 0.5}});
  return list;
}

// A valid document over the world below; cases change one part of it.
Json BaseDocument() {
  // GUEST and Walk differ in case from the world's names and still find guest and walk, while
  // group names have to match exactly. The two building keys differ in case alone, and quiet is an
  // event without sounds.
  return Json{{"format", "vux.sound_script"},
              {"version", 2},
              {"crowd", {{"max_volume", 0.5}}},
              {"groups", {{"waves", {{"limit", 2}}}, {"birds", {{"limit", 1}}}}},
              {"sprite_sounds",
               {{"GUEST", {{"Walk", {{"sounds", Sounds({"a", "b", "c"})}}}, {"swim", {{"group", "birds"}, {"sounds", Sounds({"c"})}}}}}}},
              {"building_sounds",
               {{"bar", {{"sample", "a", }, {"volume", 0.8}, {"loop", true}}}, {"BAR", {{"sample", "b"}, {"volume", 1}, {"loop", false}}}}},
              {"events", {{"cheer", {{"group", "waves"}, {"sounds", Sounds({"a", "b", "c"})}}}, {"quiet", {{"sounds", Json::array()}}}}}};
}

ScriptWorld MakeWorld() {
  ScriptWorld world;
  // The position in this list is the animation number used for playing: stand 0, walk 1, swim 2.
  world.sprites["guest"] = {"stand", "walk", "swim"};
  // Enough further sprites that a document with 31 of them is refused for the count and not for an
  // unknown name.
  for (int i = 0; i < 40; ++i) world.sprites["s" + std::to_string(i)] = {"idle"};
  world.samples = {"a", "b", "c"};
  world.objects = {{7, "Bar"}};
  return world;
}

// The tables are constructed before the load, so the destructor can release them even when the
// load failed halfway. A test may have called Destruct already; that leaves empty tables, and the
// second call has nothing to free.
struct Loaded {
  ScriptWorld world = MakeWorld();
  Tables tables;
  std::string error;
  bool ok = false;
  explicit Loaded(const std::string& text) {
    Construct(tables);
    FakeLoadHost host(world);
    ok = LoadDocument(tables, text, host, error);
  }
  ~Loaded() {
    FakeRuntimeHost host(world);
    Destruct(tables, host);
  }
};

TEST(ScriptedSoundLoad, ErrorsStopTheLoadAndEverythingAllocatedIsFreed) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // a prefix of the error text
  };
  // Each call starts from a fresh valid document and returns text, so a case carries just its own
  // change and later edits do not reach it.
  auto with = [](auto change) {
    Json doc = BaseDocument();
    change(doc);
    return doc.dump();
  };
  std::vector<Case> cases = {
      {"valid", BaseDocument().dump(), ""},
      {"no groups or crowd", with([](Json& d) {
         // Dropping the groups means dropping the two references as well, or the load would fail
         // on an undefined group.
         d.erase("groups");
         d.erase("crowd");
         d["events"]["cheer"].erase("group");
         d["sprite_sounds"]["GUEST"]["swim"].erase("group");
       }),
       ""},
      {"parse error", "{\"format\": ", "[json.exception.parse_error"},
      {"not an object", "[1]", "[json.exception.type_error"},
      {"wrong format", with([](Json& d) { d["format"] = "vux.other"; }), "not a sound script document"},
      {"wrong version", with([](Json& d) { d["version"] = 3; }), "not a sound script document"},
      {"no events", with([](Json& d) { d.erase("events"); }), "[json.exception.out_of_range.403] key 'events' not found"},
      {"group in other case", with([](Json& d) { d["events"]["cheer"]["group"] = "Waves"; }),
       "sound script names a group it does not define"},
      {"unknown sprite", with([](Json& d) { d["sprite_sounds"]["ghost"] = Json::object(); }), "sprite not found"},
      {"unknown animation", with([](Json& d) { d["sprite_sounds"]["GUEST"]["fly"] = {{"sounds", Sounds({"a"})}}; }),
       "animation not found"},
      {"silent animation entry", with([](Json& d) { d["sprite_sounds"]["GUEST"]["walk2"] = Json::object(); }),
       "animation not found"},
      {"zero sounds", with([](Json& d) { d["sprite_sounds"]["GUEST"]["stand"] = {{"sounds", Json::array()}}; }),
       "zero sound count"},
      {"missing sample", with([](Json& d) { d["events"]["boo"] = {{"sounds", Sounds({"zzz"})}}; }), "sound not found"},
      {"missing building sample", with([](Json& d) { d["building_sounds"]["pub"] = {{"sample", "zzz"}, {"volume", 1}, {"loop", true}}; }),
       "building sound not found"},
      {"volume not a number", with([](Json& d) { d["events"]["cheer"]["sounds"][1]["volume"] = "loud"; }),
       "[json.exception.type_error.302]"},
      {"sounds not an array", with([](Json& d) { d["events"]["cheer"]["sounds"] = 3; }), "[json.exception.type_error.302]"},
  };
  Json sprites = Json::object();
  for (int i = 0; i < 31; ++i) sprites["s" + std::to_string(i)] = Json::object();
  cases.push_back({"31st sprite", with([&](Json& d) { d["sprite_sounds"] = sprites; }), "too many sprites"});
  // Names s0 to s30 are 31 sprites, one over the limit. The text of that case is already made, so
  // taking s30 out affects just the next one and leaves the largest count that loads.
  sprites.erase("s30");
  cases.push_back({"30 sprites", with([&](Json& d) { d["sprite_sounds"] = sprites; }), ""});
  Json buildings = Json::object();
  // None of these names belongs to an object of the world; the load checks the sample and the
  // count, here 21 against a limit of 20, but not the building name.
  for (int i = 0; i < 21; ++i) buildings["b" + std::to_string(i)] = {{"sample", "a"}, {"volume", 1}, {"loop", false}};
  cases.push_back({"21st building", with([&](Json& d) { d["building_sounds"] = buildings; }), "too many buildings"});

  for (const Case& c : cases) {
    {
      Loaded loaded(c.text);
      EXPECT_EQ(loaded.ok, c.error.empty()) << c.name << ": " << loaded.error;
      // Compared as a prefix, since the JSON library puts positions and details after the part
      // that matters; an empty one stands for success.
      EXPECT_EQ(loaded.error.substr(0, c.error.size()), c.error) << c.name << ": " << loaded.error;
      FakeRuntimeHost host(loaded.world);
      Destruct(loaded.tables, host);
      EXPECT_EQ(loaded.world.allocations, loaded.world.frees) << c.name;
      EXPECT_EQ(loaded.tables.sprite_count + loaded.tables.event_count + loaded.tables.building_count, 0) << c.name;
    }
  }
}

TEST(ScriptedSoundLoad, EveryFailedAllocationIsReportedAndLeaksNothing) {
  const std::string text = BaseDocument().dump();
  // Fails the first allocation, then the second and so on, with a new world each time. A load that
  // succeeds made fewer allocations than the number to fail, so by then each one has failed once.
  for (std::int64_t fail = 1;; ++fail) {
    ScriptWorld world = MakeWorld();
    world.fail_allocation = fail;
    Tables tables;
    Construct(tables);
    FakeLoadHost load(world);
    std::string error;
    const bool ok = LoadDocument(tables, text, load, error);
    FakeRuntimeHost runtime(world);
    Destruct(tables, runtime);
    EXPECT_EQ(world.allocations, world.frees) << fail;
    if (ok) break;
    EXPECT_EQ(error, "allocation failed") << fail;
    ASSERT_LT(fail, 1000);
  }
}

TEST(ScriptedSoundPlay, AnimationsCycleInDocumentOrderAndOnlyTheSpritesOwnNumbersPlay) {
  Loaded loaded(BaseDocument().dump());
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.tables.crowd_max_volume, 0.5f);
  // The document sets the crowd's maximum volume and nothing else there, so these two are
  // defaults.
  EXPECT_EQ(loaded.tables.crowd_max_number, 50.0f);
  EXPECT_EQ(loaded.tables.crowd_fade_time, 0.2f);
  // The document gives sounds to two animations, but the sprite has a slot for each of its three,
  // so the animation number can serve as the index.
  ASSERT_EQ(loaded.tables.sprites[0].animation_count, 3);
  FakeRuntimeHost host(loaded.world);
  const float at[3] = {1, 2, 3};
  // Three sounds for four plays: the fourth starts over at a. Walk has no group, so group and
  // limit are -1; swim below has birds, the second group, at index 1.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(PlaySpriteSound(loaded.tables, "Guest", 1, at, host));
  ASSERT_EQ(loaded.world.plays.size(), 4u);
  const char* expected[] = {"a", "b", "c", "a"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(loaded.world.plays[static_cast<std::size_t>(i)].sample, expected[i]);
  EXPECT_EQ(loaded.world.plays[0].group, -1);
  EXPECT_EQ(loaded.world.plays[0].limit, -1);
  EXPECT_TRUE(PlaySpriteSound(loaded.tables, "guest", 2, at, host));
  EXPECT_EQ(loaded.world.plays.back().group, 1);
  EXPECT_EQ(loaded.world.plays.back().limit, 1);
  // 0 is stand, which exists but has no sounds; 3 is one past the last. The others lie far outside
  // the sprite's animations or before them.
  for (int animation : {0, 3, -1, 100000, 1 << 30}) {
    EXPECT_FALSE(PlaySpriteSound(loaded.tables, "guest", animation, at, host)) << animation;
  }
  EXPECT_FALSE(PlaySpriteSound(loaded.tables, "__missing_sprite__", 0, at, host));
  EXPECT_EQ(loaded.world.plays.size(), 5u);
}

TEST(ScriptedSoundPlay, BuildingsMatchWithoutCaseAndTheFirstWins) {
  Loaded loaded(BaseDocument().dump());
  ASSERT_TRUE(loaded.ok) << loaded.error;
  FakeRuntimeHost host(loaded.world);
  // Object 7 is named Bar, which matches both bar and BAR without case; bar comes first in the
  // document, so its sample a at 0.8 starts.
  StartBuildingSound(loaded.tables, 7, host);
  StartBuildingSound(loaded.tables, 8, host);  // no such object
  StopBuildingSound(9, host);
  ASSERT_EQ(loaded.world.loops.size(), 2u);
  EXPECT_EQ(loaded.world.loops[0], "start a 7 1 0.800000");
  EXPECT_EQ(loaded.world.loops[1], "stop 9");
}

int Negative() { return -7; }

TEST(ScriptedSoundPlay, EventsPickWithTheGeneratorWhateverIntItGives) {
  // A negative remainder is moved up by the count: -7 % 3 = -1 becomes 2, and for the smallest int
  // -2 becomes 1. A count of 0 gives 0 and must not reach a division.
  for (auto [random, count, index] : {std::tuple{-7, 3, 2}, std::tuple{7, 3, 1}, std::tuple{-2147483647 - 1, 3, 1},
                                      std::tuple{5, 0, 0}}) {
    EXPECT_EQ(EventIndex(random, count), index) << random;
  }
  audio::ScriptedSound script;
  script.Construct();
  EXPECT_EQ(audio::CurrentScriptedSound(), &script);
  ScriptWorld world = MakeWorld();
  FakeLoadHost load(world);
  std::string error;
  ASSERT_TRUE(LoadDocument(script.tables, BaseDocument().dump(), load, error)) << error;
  audio::LoopSounds loops;
  loops.Construct(true);
  const float at[3] = {0, 0, 0};
  const std::uint64_t calls = game::RandCalls();
  script.PlayEvent("quiet", at);  // no samples: no number drawn
  script.PlayEvent("Cheer", at);  // names are exact
  EXPECT_EQ(game::RandCalls(), calls);
  EXPECT_TRUE(loops.sprite_sounds.empty());
  // -7 over three sounds picks index 2, which is c. The draw is counted even though the generator
  // is replaced, so the check below can tell that one number was taken.
  game::SetGameRand(Negative);
  script.PlayEvent("cheer", at);
  game::SetGameRand(nullptr);
  EXPECT_EQ(game::RandCalls(), calls + 1);
  ASSERT_EQ(loops.sprite_sounds.size(), 1u);
  EXPECT_STREQ(loops.sprite_sounds[0].name, "c");
  EXPECT_EQ(loops.sprite_sounds[0].group, 0);
  EXPECT_EQ(loops.sprite_sounds[0].limit, 2);
  loops.Destruct();
  FakeRuntimeHost runtime(world);
  // The tables were allocated through the fake host and are freed through it before the script's
  // own Destruct runs.
  Destruct(script.tables, runtime);
  Destruct(script.tables, runtime);  // the second finds nothing
  EXPECT_EQ(world.allocations, world.frees);
  script.Destruct();
  EXPECT_EQ(audio::CurrentScriptedSound(), nullptr);
}

std::string g_fatal;
void Throwing(const char* message) {
  g_fatal = message;
  throw std::runtime_error(message);
}

TEST(ScriptedSoundLoad, GameLoadEndsTheGameWithThePath) {
  testsupport::TempDir dir;
  audio::ConfigureScriptedSound(dir.path().u16string() + u"/");
  game::SetFatalErrorTrap(Throwing);
  audio::ScriptedSound script;
  script.Construct();
  EXPECT_THROW(script.Load(), std::runtime_error);
  EXPECT_EQ(g_fatal, "sound script: " + (dir / "packs/base/sounds/sound_script.json").string() +
                        ": cannot open (No such file or directory)");
  dir.Write("packs/base/sounds/sound_script.json", "{\"format\": \"x\", \"version\": 2}");
  EXPECT_THROW(script.Load(), std::runtime_error);
  EXPECT_NE(g_fatal.find("sound_script.json: not a sound script document"), std::string::npos) << g_fatal;
  game::SetFatalErrorTrap(nullptr);
  script.Destruct();
}

// This compares the name exactly, so the document of the self check spells guest in lower case.
bool Animations(const char* sprite, std::vector<std::string>& names) {
  if (std::string(sprite) != "guest") return false;
  names = {"stand", "walk", "swim"};
  return true;
}
const char* ObjectName(int id) { return id == 7 ? "bar" : nullptr; }
// Id 8 is live but has no name, so the list also holds an object that can match no building.
void LiveIds(std::vector<int>& ids) { ids.insert(ids.end(), {7, 8}); }

std::vector<std::string>* g_lines = nullptr;
void Tap(const char* message) {
  if (g_lines) g_lines->push_back(message);
}

TEST(ScriptedSoundSelfCheck, RoundsLoadPlayDispatchAndDestructCleanly) {
  testsupport::TempDir dir;
  for (const char* sample : {"a", "b", "c"}) {
    dir.Write(std::string("packs/base/sounds/") + sample + ".wav", audio_testsupport::Pcm16(1, 8000, {1, 2}));
  }
  Json doc = BaseDocument();
  doc["sprite_sounds"] = {{"guest", {{"walk", {{"sounds", Sounds({"a", "b", "c"})}}}}}};
  dir.Write("packs/base/sounds/sound_script.json", doc.dump());
  audio::ConfigureSamples(dir.path().u16string() + u"/");
  audio::ConfigureScriptedSound(dir.path().u16string() + u"/");
  audio::SetScriptedSoundWorld({Animations, ObjectName, nullptr, nullptr, LiveIds});
  audio::Sound sound;
  sound.Construct(0);  // the bank answers even with sound off
  audio::ScriptedSound running;
  // Becomes the current script before the command runs; the self check has to put it back after
  // its rounds.
  running.Construct();
  std::vector<std::string> lines;
  g_lines = &lines;
  log::SetTap(Tap);
  ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"ui.scripted-sound-checks", "2"}));
  log::SetTap(nullptr);
  g_lines = nullptr;
  for (const std::string& line : lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("calls-delta=2"), std::string::npos) << lines.back();
  EXPECT_EQ(audio::CurrentScriptedSound(), &running);  // restored
  running.Destruct();
  sound.Destruct();
  audio::SetScriptedSoundWorld({});
}

// The converter writes an event without sounds; the reader loads it, so the
// schema accepts it too. An animation still needs a sound.
TEST(ScriptedSoundSchema, EventsMayBeSilentAnimationsMayNot) {
  json_schema::Registry registry;
  std::string error;
  ASSERT_TRUE(formats::LoadEmbeddedSchemas(registry, error)) << error;
  Json doc = BaseDocument();
  // Upper-case sprite and building names are taken out, leaving a document that validates; the
  // empty sound list added further down is then the one possible cause of the error.
  doc["sprite_sounds"] = {{"guest", {{"walk", {{"sounds", Sounds({"a"})}}}}}};
  doc["building_sounds"].erase("BAR");
  const std::vector<std::string> errors = registry.Validate("vux.sound_script", doc);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  doc["sprite_sounds"]["guest"]["stand"] = {{"sounds", Json::array()}};
  EXPECT_FALSE(registry.Validate("vux.sound_script", doc).empty());
}

}  // namespace
}  // namespace vux::scripted_sound
