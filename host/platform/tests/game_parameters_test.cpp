/*
 * Checks how a JSON document becomes the linked list of typed entries that the game's getters
 * search by name. The first tests call FromJson on a local store, with good values, refused
 * documents and the exact size limits. The fixture tests go through Construct, which finds the
 * document in the selected pack and publishes the store as the current one until Destruct. Entries
 * are allocated through a GameEnv, so a filled store has to be cleared explicitly.
 */
#include "game/game_parameters.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/context.h"
#include "game/game_parameters_json.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vux::game::GameParameters;
using vux::game_parameters_construct::FromJson;
using vux::game_parameters_construct::GameEnv;

// Supplies the format and version that FromJson insists on, so a case that uses it can fail only
// because of its parameters.
json Document(json parameters) {
  return json{{"format", "vux.game_parameters"}, {"version", 1}, {"parameters", std::move(parameters)}};
}

// Clears the entries on each way out of a test, including the early return of a failed ASSERT. It
// uses the same GameEnv that the entries were made with.
struct Loaded {
  GameParameters store;
  ~Loaded() { vux::game_parameters_construct::Clear(store, GameEnv()); }
};

TEST(GameParameters, ValuesBecomeTypedEntries) {
  Loaded loaded;
  std::string error;
  const json document = json::parse(
      R"({"format":"vux.game_parameters","version":1,"parameters":{"day_length_in_seconds":600,"sound_enabled":true,
          "debugfont_name":"Arial","zoom":1.0,"2nd_try":-2147483648,"big":2147483647}})");
  ASSERT_TRUE(FromJson(loaded.store, document, GameEnv(), error)) << error;
  // These starting values differ from the expected results, so a getter that reports success
  // without writing is caught.
  int number = -1;
  std::uint8_t flag = 0;
  const char* text = nullptr;
  // The stored name is a type letter followed by the key in upper case: day_length_in_seconds with
  // an integer value becomes iDAY_LENGTH_IN_SECONDS. Booleans take b, strings s and floats f.
  EXPECT_TRUE(vux::game::game_parameters::GetInt(&loaded.store, &number, "iDAY_LENGTH_IN_SECONDS"));
  EXPECT_EQ(number, 600);
  EXPECT_TRUE(vux::game::game_parameters::GetBool(&loaded.store, &flag, "bSOUND_ENABLED"));
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(vux::game::game_parameters::GetString(&loaded.store, &text, "sDEBUGFONT_NAME"));
  EXPECT_STREQ(text, "Arial");
  // A key may start with a digit, since the type letter goes in front of it. The value is the
  // lowest 32-bit integer.
  EXPECT_TRUE(vux::game::game_parameters::GetInt(&loaded.store, &number, "i2ND_TRY"));
  EXPECT_EQ(number, -2147483648);
  // 1.0 is a float entry; no integer of that name exists.
  EXPECT_FALSE(vux::game::game_parameters::GetInt(&loaded.store, &number, "iZOOM"));
  // The value is still the one from i2ND_TRY: a failed lookup leaves the caller's variable alone.
  EXPECT_EQ(number, -2147483648);
  ASSERT_TRUE(vux::game::game_parameters::GetString(&loaded.store, &text, "fZOOM"));
  EXPECT_EQ(text, nullptr);  // the getters do not check the type letter
  // Walks the list by hand to read the float field itself; 1.0 has an exact float form, so plain
  // equality is enough.
  const vux::game::GameParameterEntry* zoom = loaded.store.head;
  while (zoom != nullptr && std::string(zoom->name) != "fZOOM") zoom = zoom->next;
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->float_value, 1.0f);
  // Lookup is case-sensitive, so the lower-case spelling of an existing entry is not found.
  EXPECT_FALSE(vux::game::game_parameters::GetInt(&loaded.store, &number, "iday_length_in_seconds"));
}

TEST(GameParameters, RefusedDocumentsLeaveAnEmptyStore) {
  // The type letter counts towards the name limit: 254 letters plus one make 255, which fits with
  // the ending null in 256 bytes, while 255 letters are one too many.
  const std::string key254(254, 'k');
  const std::string key255(255, 'k');
  // The integer cases lie one past either end of the 32-bit range, and the string case is one
  // character over the 255 that the edge check below accepts.
  const struct {
    json document;
    std::string message;
  } cases[] = {
      {json{{"format", "vux.game_parameters"}, {"version", 2}, {"parameters", json::object()}},
       "not an vux.game_parameters version 1 document"},
      {json{{"format", "vux.game_parameters"}, {"parameters", json::object()}},
       "not an vux.game_parameters version 1 document"},
      {json{{"format", "vux.game_parameter"}, {"version", 1}, {"parameters", json::object()}},
       "not an vux.game_parameters version 1 document"},
      {Document({{"ok", 1}, {"Day", 1}}), "parameter name 'Day' is not lowercase snake_case"},
      {Document({{"day length", 1}}), "parameter name 'day length' is not lowercase snake_case"},
      {Document({{"big", 2147483648LL}}), "parameter 'big' does not fit an integer"},
      {Document({{"low", -2147483649LL}}), "parameter 'low' does not fit an integer"},
      {Document({{"s", std::string(256, 'x')}}), "string of parameter 's' does not fit the engine's value slot"},
      {Document({{"n", nullptr}}), "parameter 'n' is not a boolean, integer, float or string"},
      {Document({{"a", json::array()}}), "parameter 'a' is not a boolean, integer, float or string"},
      {Document({{"", 1}}), "parameter name '' does not fit the engine's name slot"},
      {Document({{key255, 1}}), "parameter name '" + key255 + "' does not fit the engine's name slot"},
  };
  for (const auto& test : cases) {
    Loaded loaded;
    // An entry is present before loading, so the empty list afterwards proves that a refusal also
    // removes what the store held earlier.
    vux::game_parameters_construct::Add(loaded.store, "iOLD", 0, 1, 0, nullptr, GameEnv());
    std::string error;
    EXPECT_FALSE(FromJson(loaded.store, test.document, GameEnv(), error)) << test.document.dump();
    EXPECT_EQ(error, test.message);
    EXPECT_EQ(loaded.store.head, nullptr);
  }
  Loaded edge;
  std::string error;
  EXPECT_TRUE(FromJson(edge.store, Document({{key254, 1}, {"s", std::string(255, 'x')}}), GameEnv(), error)) << error;
  // The JSON object is sorted by key, and the head is the k entry: the letter i plus 254 times k.
  EXPECT_EQ(std::string(edge.store.head->name).size(), 255u);
}

// Construct reads the selected pack below the working directory.
class GameParametersPackTest : public testing::Test {
 protected:
  // The old directory has to be saved before the change. VUX_PACK is removed so that a value from
  // the caller's environment cannot select another pack.
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
    unsetenv("VUX_PACK");
  }
  // Runs before dir_ is destroyed, so the process is no longer inside the temporary directory when
  // that goes away.
  void TearDown() override { fs::current_path(previous_); }
  vux::testsupport::TempDir dir_;
  fs::path previous_;
};

TEST_F(GameParametersPackTest, ConstructMakesTheStoreCurrentAndDestructClearsIt) {
  const vux::testsupport::FixturePack pack(dir_.path());
  vux::testsupport::WriteRules(pack);
  pack.WriteMod("rules/game_parameters.json",
                R"({"format":"vux.game_parameters","version":1,"parameters":{"day_length_in_seconds":42}})");
  // Construct builds the store in memory the caller provides, so the buffer needs the type's
  // alignment. No C++ destructor runs for it; Destruct has to be called by hand.
  alignas(GameParameters) unsigned char storage[sizeof(GameParameters)];
  // The value read back below comes from the pack's JSON document, not from a script at this path.
  GameParameters* store = vux::game::game_parameters::Construct(storage, "data/script/gameparameters.pis");
  EXPECT_EQ(vux::game::game_parameters::Current(), store);
  EXPECT_EQ(vux::game::GetContext().game_parameters, store);
  int day = 0;
  EXPECT_TRUE(vux::game::game_parameters::GetInt(store, &day, "iDAY_LENGTH_IN_SECONDS"));
  EXPECT_EQ(day, 42);  // the mod layer's copy wins
  vux::game::game_parameters::Destruct(storage);
  // The current pointer must be dropped here, or it would keep pointing into this function's stack
  // buffer.
  EXPECT_EQ(vux::game::game_parameters::Current(), nullptr);
}

TEST_F(GameParametersPackTest, MissingDocumentEndsTheGame) {
  // Loading failure exits the process, so gtest runs the statement in a child process and checks
  // its exit code. The working directory is a new temporary one in which no pack was written.
  EXPECT_EXIT(vux::game::game_parameters::Construct(new GameParameters, "x"), testing::ExitedWithCode(1), "");
}

}  // namespace
