/*
 * Covers the conversion of the game parameter script into JSON, first as a plain text parse and
 * then as a whole install conversion. The parse tests feed short scripts to ParseGameParameters,
 * where the first letter of a key gives the value's type and the rest, in lower case, becomes the
 * JSON name. The install tests put a script into an in-memory source, run ConvertGameParameters
 * through a shared fixture and read the JSON back from an in-memory sink. They also pin down the
 * error texts and that a failed conversion leaves the sink empty.
 */
#include "convert/game_parameters.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_texts.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;

TEST(GameParametersParse, ConvertsEachTypeLetter) {
  // Starts with an entry that must be gone afterwards, since a parse replaces the document instead
  // of merging into it.
  ordered_json parameters = {{"stale", 1}};
  std::string error;
  // The second 'iSPEED' is no error: the first value, 3, stands and 7 is dropped. Names come out
  // in script order, which ordered_json keeps.
  ASSERT_TRUE(ParseGameParameters("'iSPEED' 3\r\n'fGRAVITY' 9.81\r\n'bSOUND_ENABLED' \"true\"\r\n"
                                  "'sDEBUGFONT_NAME' \"Arial Bold\"\r\n'iSPEED' 7\r\n",
                                  parameters, error))
      << error;
  EXPECT_EQ(parameters.dump(), R"({"speed":3,"gravity":9.81,"sound_enabled":true,)"
                               R"("debugfont_name":"Arial Bold"})");
  // The shortest text that reads back to the float nearest 9.81.
  EXPECT_EQ(static_cast<float>(parameters["gravity"].get<double>()), 9.81f);
}

// Integers pass through a float and are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. A bool
// is true for the exact text "true", so "TRUE" and the empty string both give false.
TEST(GameParametersParse, ValuesFollowTheirType) {
  struct Case {
    const char* script;
    ordered_json want;
  } cases[] = {
      {"'iX' 3.9", 3},
      {"'iX' -3.9", -3},
      {"'iX' 2147483520", 2147483520},   // the largest float below 2^31
      {"'iX' -2147483648", -2147483648LL},
      {"'bFLAG' \"TRUE\"", false},
      {"'bFLAG' \"\"", false},
      {"'sNAME' \"caf\xC3\xA9\"", "caf\xC3\xA9"},
      {"'fX' -0", -0.0},
  };
  for (const Case& c : cases) {
    ordered_json parameters;
    std::string error;
    ASSERT_TRUE(ParseGameParameters(c.script, parameters, error)) << c.script << ": " << error;
    // One entry per script lets the value be read through begin() without knowing its name.
    ASSERT_EQ(parameters.size(), 1u) << c.script;
    EXPECT_EQ(parameters.begin().value(), c.want) << c.script;
  }
}

// Integer limits are tested after rounding to float. Near 2^31 floats lie 128 apart below and 256
// apart above, so 2147483647 becomes 2147483648 and is refused, while -2147483904 is the first
// float past the lower limit.
TEST(GameParametersParse, RefusesBadKeysAndValues) {
  // The key is 256 characters with its type letter, and the string below is 256 too; both are too
  // long for the engine's slots.
  const std::string long_key = "i" + std::string(255, 'A');
  const std::string long_string(256, 's');
  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"'iSPEED' 3 'fSPEED' 2", "keys 'iSPEED' and 'fSPEED' both name speed"},
      {"'iSpeed' 3", "key 'iSpeed' has a lower-case letter after its type letter"},
      {"'iSP-EED' 3", "key 'iSP-EED' is not a name the converter can write"},
      {"'i' 3", "key 'i' does not start with a lowercase type letter (b, i, f or s)"},
      {"'xSPEED' 3", "key 'xSPEED' does not start with a lowercase type letter (b, i, f or s)"},
      {"'iA' 1 // don't won't", "key '' does not start with a lowercase type letter (b, i, f or s)"},
      {"'" + long_key + "' 1", "key '" + long_key + "' does not fit the engine's name slot"},
      {"'iX' \"3\"", "key 'iX' is an integer and needs a number"},
      {"'iX' 3000000000", "key 'iX' is outside the 32-bit integer range"},
      {"'iX' 2147483647", "key 'iX' is outside the 32-bit integer range"},  // rounds up to 2^31 as a float
      {"'iX' -2147483904", "key 'iX' is outside the 32-bit integer range"},
      {"'fX' TRUE", "key 'fX' is a float and needs a number"},
      {"'fX' 1000000000000000000000000000000000000000", "key 'fX' is not a finite float"},
      {"'bFLAG' true", "key 'bFLAG' is a bool and needs a quoted value"},
      {"'sNAME' 3", "key 'sNAME' is a string and needs a quoted value"},
      {"'sNAME' \"" + long_string + "\"", "string of 'sNAME' does not fit the engine's value slot"},
      {"'sNAME' \"caf\xE9\"", "string of 'sNAME' is not valid UTF-8"},
      {"'sNAME' \"\xC0\xAF\"", "string of 'sNAME' is not valid UTF-8"},  // overlong
  };
  for (const Case& c : cases) {
    ordered_json parameters;
    std::string error;
    EXPECT_FALSE(ParseGameParameters(c.script, parameters, error)) << c.script;
    // The message is compared in full, so changing its wording in the converter breaks this table.
    EXPECT_EQ(error, c.error);
  }
}

TEST(GameParametersParse, KeepsWhatConvertedBeforeAFailure) {
  ordered_json parameters;
  std::string error;
  // Both iSPEED and fSPEED come down to the name speed, so the fourth entry fails after three have
  // been stored.
  EXPECT_FALSE(ParseGameParameters("'iA' 1 'iB' 2 'iSPEED' 3 'fSPEED' 4", parameters, error));
  EXPECT_EQ(parameters.dump(), R"({"a":1,"b":2,"speed":3})");
  // An empty script succeeds, and it clears the three entries left by the failed parse to an empty
  // object, not to null.
  ASSERT_TRUE(ParseGameParameters("", parameters, error));
  EXPECT_EQ(parameters.dump(), "{}");
}

// Runs the whole conversion in memory. The source and sink live as long as one test, so repeated
// Convert calls within a test see what earlier steps added.
class GameParametersInstall : public ::testing::Test {
 protected:
  bool Convert() { return ConvertGameParameters(source_, sink_, testsupport::EmbeddedSchemas(), error_); }
  void Script(std::string_view text) {
    // The path's case differs from the Data/Script/GameParameters.pis that the converter names, so
    // each use also exercises the lookup without case.
    source_.Add("data/SCRIPT/gameparameters.PIS", std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  ordered_json Read(const char* path) {
    const auto bytes = sink_.Read(path);
    // A file that was not written reads as JSON null, so a comparison on it fails instead of
    // crashing here.
    if (!bytes) return nullptr;
    const std::string text(bytes->begin(), bytes->end());
    // Written files must end with a closing brace and a newline.
    EXPECT_TRUE(text.ends_with("}\n"));
    return ordered_json::parse(text);
  }

  MemorySource source_;
  MemorySink sink_;
  std::string error_;
};

TEST_F(GameParametersInstall, WritesParametersAndTheFixedWeather) {
  for (const auto& [path, bytes] : testsupport::DefaultFixtureInstall().files) source_.Add(path, bytes);
  ASSERT_TRUE(Convert()) << error_;
  const ordered_json parameters = Read("rules/game_parameters.json");
  EXPECT_EQ(parameters.dump(), R"({"format":"vux.game_parameters","version":1,"parameters":{)"
                               R"("day_length_in_seconds":600,"guest_walk_speed":1.25,"show_intro":true,)"
                               R"("sound_enabled":false,"resort_name":"Mirtavale"}})");
  const ordered_json weather = Read("rules/weather_parameters.json");
  // The 24 keys run from 0 to 23; the three sampled below each start with their own index.
  ASSERT_EQ(weather["light_keys"].size(), 24u);
  EXPECT_EQ(weather["light_keys"][0], ordered_json::parse("[0, 4934500]"));
  EXPECT_EQ(weather["light_keys"][12], ordered_json::parse("[12, 16777215]"));
  EXPECT_EQ(weather["light_keys"][23], ordered_json::parse("[23, 4934500]"));
  EXPECT_EQ(weather["state_colors"].size(), 14u);
  EXPECT_EQ(weather["state_colors"][2], 1579024);
}

TEST_F(GameParametersInstall, ScriptIsFoundWithoutCase) {
  Script("'iSPEED' 2");
  ASSERT_TRUE(Convert()) << error_;
  EXPECT_EQ(Read("rules/game_parameters.json")["parameters"]["speed"], 2);
}

TEST_F(GameParametersInstall, FailuresNameTheScriptAndWriteNothing) {
  // Nothing has been added to the source yet, so the lookup itself fails.
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "missing installation Data/Script/GameParameters.pis");

  Script("'iSPEED' 3\n'fSPEED' 1.5\n");
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "GameParameters.pis: keys 'iSPEED' and 'fSPEED' both name speed");
  // The parser had already stored speed when the clash came up, yet neither JSON file may reach
  // the sink.
  EXPECT_TRUE(sink_.Files().empty());

  // One byte over the 1048576-byte cap. This error comes from the reading step and spells the path
  // as the source holds it, unlike the parse error above.
  Script(std::string(kGameParametersCap + 1, ' '));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "data/SCRIPT/gameparameters.PIS: larger than 1048576 bytes");
}

}  // namespace
}  // namespace vux::convert
