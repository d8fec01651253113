/*
 * Checks the conversion of the sound script text into a JSON document. The parser tests feed short
 * scripts and a fixed set of known sample and sprite names to ParseSoundScript, then compare the
 * dumped document or the error with its byte position. The conversion tests run ConvertSoundScript
 * on a fixture installation, where the known names come from the sample index and the sprite
 * header, and expect either one schema-valid file in the sink or none at all.
 */
#include "content_testsupport/save_schemas.h"
#include "convert/sound_script.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_assets.h"

namespace vux::convert {
namespace {

using Json = nlohmann::ordered_json;

// Built once on the first call and shared by const reference; a test that needs other names copies
// it first. The names are lower case because script names are lowered before lookup. The sample
// "end" is there on purpose: it lets a block's closing word pass as a sample name.
const SoundNames& Names() {
  static const SoundNames names = [] {
    SoundNames n;
    n.samples = {"splash", "cheer", "gull_cry", "end"};
    n.sprites["gull"] = {"fly", "land"};
    n.sprites["bar"] = {"open"};
    return n;
  }();
  return names;
}

bool Parse(std::string_view text, Json& document, std::string& error) {
  return ParseSoundScript(text, Names(), document, error);
}

TEST(ParseSoundScriptTest, BuildsTheDocumentInItsOrder) {
  Json document;
  std::string error;
  // The blocks come in a different order from the document, which has its own fixed order.
  // MaxVolume is given twice and the later 0.25 wins. Group 07 and group 7 are the same group; no
  // Groups block lists it, so it appears with limit 0. Bar's final 1 and Shop's 0 become loop true
  // and false.
  ASSERT_TRUE(Parse("/ leading comment\n"
                    "BuildingSounds BAR Cheer 0.8 1 Shop splash -2 0 End\n"
                    "OpinionSounds female_fight Group 7 1 splash 1 End\n"
                    "Groups 3 2 End\n"
                    "CrowdSound MaxVolume 0.5 fadetime 1 MAXVOLUME 0.25 End\n"
                    "SpriteSounds Gull Fly Group 07 2 Gull_Cry 0.5 splash 1 land Group 3 1 cheer 0 End\n",
                    document, error))
      << error;
  const Json expected = Json::parse(R"({
    "format": "vux.sound_script", "version": 2,
    "crowd": {"max_volume": 0.25, "fade_time": 1.0},
    "groups": {"group_3": {"limit": 2}, "group_7": {"limit": 0}},
    "sprite_sounds": {"gull": {
      "fly": {"group": "group_7", "sounds": [{"sample": "gull_cry", "volume": 0.5}, {"sample": "splash", "volume": 1.0}]},
      "land": {"group": "group_3", "sounds": [{"sample": "cheer", "volume": 0.0}]}}},
    "building_sounds": {
      "bar": {"sample": "cheer", "volume": 0.8, "loop": true},
      "shop": {"sample": "splash", "volume": -2.0, "loop": false}},
    "events": {"guest_female_fight": {"group": "group_7", "sounds": [{"sample": "splash", "volume": 1.0}]}}
  })");
  // Comparing the dumps makes member order count, and it also tells 1.0 from 1, so a volume
  // written as an integer would fail.
  EXPECT_EQ(document.dump(2), expected.dump(2));
  EXPECT_TRUE(formats::ValidateDocument(testsupport::EmbeddedSchemas(), "vux.sound_script", document, error)) << error;
}

TEST(ParseSoundScriptTest, EmptyScriptHasNoCrowd) {
  // A single slash starts a comment just as two do, running to the end of the line. Without a
  // CrowdSound block the crowd member is left out, while the other sections stay as empty objects.
  for (const char* text : {"", " \r\n\t", "// only a comment", "/a\n/b\n"}) {
    Json document;
    std::string error;
    ASSERT_TRUE(Parse(text, document, error)) << error;
    EXPECT_EQ(document.dump(),
              R"({"format":"vux.sound_script","version":2,"groups":{},"sprite_sounds":{},"building_sounds":{},"events":{}})")
        << text;
  }
}

TEST(ParseSoundScriptTest, OpinionMayHaveNoSamplesAndSemicolonReadsAsZero) {
  Json document;
  std::string error;
  // A count of 0 is accepted for an opinion, though sprite animations refuse it. The semicolon is
  // a token of its own even when it touches a number: "4;" gives the group id 4 and then a limit
  // of 0.
  ASSERT_TRUE(Parse("OpinionSounds Male_Vomit 0 MALE_FIGHT ; End Groups 4; End", document, error)) << error;
  EXPECT_EQ(document["events"]["guest_male_vomit"].dump(), R"({"sounds":[]})");
  EXPECT_EQ(document["events"]["guest_male_fight"].dump(), R"({"sounds":[]})");
  EXPECT_EQ(document["groups"].dump(), R"({"group_4":{"limit":0}})");
}

TEST(ParseSoundScriptTest, RefusesWithTheFindingAndTheBytePosition) {
  // One letter too long: the reader gives up after 51 of them, at byte 7 + 51 = 58, before the
  // text ends at 59.
  const std::string long_token(52, 'a');
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"Foo", "invalid Sounds.mvx command Foo at byte 3"},
      {"groups End", "invalid Sounds.mvx command groups at byte 6"},
      {"Groups 1", "missing or oversized token at byte 8"},
      {"Groups " + long_token, "missing or oversized token at byte 58"},
      {std::string("Groups \0 1", 10), "missing or oversized token at byte 7"},
      {"CrowdSound FadeTime // value\n", "missing or oversized token at byte 29"},
      {"Groups 20 1 End", "invalid group id at byte 9"},
      {"Groups -1 1 End", "invalid group id at byte 9"},
      {"Groups 2 1 02 5 End", "group listed twice at byte 13"},
      {"CrowdSound Volume 1 End", "unrecognized CrowdSound command at byte 17"},
      {"CrowdSound fadetime 1 end", "unrecognized CrowdSound command at byte 25"},
      {"CrowdSound FadeTime inf End", "non-finite value for fade_time at byte 23"},
      {"SpriteSounds crab End", "sprite not found at byte 17"},
      {"SpriteSounds gull End SpriteSounds GULL End", "sprite listed twice at byte 39"},
      {"SpriteSounds gull swim 1 splash 1 End", "animation not found at byte 22"},
      {"SpriteSounds gull fly 1 splash 1 end", "animation not found at byte 36"},
      {"SpriteSounds gull fly 1 splash 1 FLY 1 splash 1 End", "animation listed twice at byte 36"},
      {"SpriteSounds gull fly 0 End", "zero sound count at byte 23"},
      {"SpriteSounds gull fly -3 End", "zero sound count at byte 24"},
      {"SpriteSounds gull fly Group 20 1 splash 1 End", "invalid sound group at byte 30"},
      {"SpriteSounds gull fly 1 waves 1 End", "sample not found at byte 29"},
      {"SpriteSounds gull fly 2 splash 1 End", "missing or oversized token at byte 36"},
      {"SpriteSounds gull fly 1 splash nan End", "non-finite value for sample splash at byte 34"},
      {"OpinionSounds Male_Sunburn 0 End", "unrecognized opinion at byte 26"},
      {"OpinionSounds Male_Vomit 0 male_vomit 0 End", "opinion listed twice at byte 37"},
      {"BuildingSounds bar waves 1 0 End", "building sound not found at byte 24"},
      {"BuildingSounds bar cheer 1 0 Bar cheer 1 0 End", "building listed twice at byte 32"},
      {"BuildingSounds bar cheer 1e999 0 End", "non-finite value for building bar at byte 30"},
  };
  // The position is where reading stopped, normally just past the offending token: in "Groups 20 1
  // End" that is 7 + 2 = 9. Block commands and End match only in their exact case, while the names
  // inside blocks match in any case. That is why a lower-case "end" is looked up as an animation
  // or a CrowdSound command instead of closing the block.
  for (const Case& c : cases) {
    Json document;
    std::string error;
    EXPECT_FALSE(Parse(c.text, document, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ParseSoundScriptTest, BlockAndEntryLimits) {
  std::string sprites;
  // With a repeated name the duplicate check strikes first: a block takes 22 bytes, and the second
  // name ends at 22 + 17 = 39.
  for (int i = 0; i < 31; ++i) sprites += "SpriteSounds gull End ";
  Json document;
  std::string error;
  EXPECT_FALSE(Parse(sprites, document, error));
  EXPECT_EQ(error, "sprite listed twice at byte 39");  // the second block already fails on its name

  // The 31st block fails before its name is read.
  SoundNames many = Names();
  std::string blocks;
  // Distinct names keep the duplicate check quiet, so the block limit itself is reached. The empty
  // animation sets suffice because the blocks list no animations.
  for (int i = 0; i < 31; ++i) {
    many.sprites["s" + std::to_string(i)] = {};
    blocks += "SpriteSounds s" + std::to_string(i) + " End ";
  }
  EXPECT_FALSE(ParseSoundScript(blocks, many, document, error));
  EXPECT_EQ(error.substr(0, 16), "too many sprites");
  // Cuts off the last block, which leaves 30, the largest number accepted.
  blocks.resize(blocks.rfind("SpriteSounds"));
  EXPECT_TRUE(ParseSoundScript(blocks, many, document, error)) << error;

  std::string buildings = "BuildingSounds";
  // Building names need not be known sprites; b0 to b19 parse although Names() lacks them.
  for (int i = 0; i < 20; ++i) buildings += " b" + std::to_string(i) + " cheer 1 0";
  EXPECT_TRUE(Parse(buildings + " End", document, error)) << error;
  // The limit counts buildings across blocks: the 21st is refused even though it stands in a block
  // of its own.
  EXPECT_FALSE(Parse(buildings + " End BuildingSounds extra cheer 1 0 End", document, error));
  EXPECT_EQ(error.substr(0, 18), "too many buildings");
}

// The count decides how many samples are read, so End does not close the block early. With a count
// of 2, "splash 1" and "End 0.5" are the two pairs, and only the final End closes the block.
TEST(ParseSoundScriptTest, SampleCountRunsOverEndWhenASampleIsNamedSo) {
  Json document;
  std::string error;
  // "End" is read as the sample "end" with the volume of the next token.
  ASSERT_TRUE(Parse("SpriteSounds gull fly 2 splash 1 End 0.5 End", document, error)) << error;
  EXPECT_EQ(document["sprite_sounds"]["gull"]["fly"]["sounds"][1].dump(), R"({"sample":"end","volume":0.5})");
}

// ---------------------------------------------------------------------------

MemorySource FixtureSource() {
  // Copies every file of the default installation into a fresh source, so one case cannot affect
  // the next.
  testsupport::FixtureInstall install = testsupport::DefaultFixtureInstall();
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  return source;
}

TEST(ConvertSoundScriptTest, WritesTheValidatedDocument) {
  const MemorySource source = FixtureSource();
  MemorySink sink;
  int count = -1;
  std::string error;
  ASSERT_TRUE(ConvertSoundScript(source, sink, testsupport::EmbeddedSchemas(), count, error)) << error;
  EXPECT_EQ(count, 1);
  const std::optional<std::vector<std::uint8_t>> bytes = sink.Read("sounds/sound_script.json");
  ASSERT_TRUE(bytes.has_value());
  const std::string text(bytes->begin(), bytes->end());
  EXPECT_EQ(text.back(), '\n');
  const Json document = Json::parse(text);
  // Parsing and dumping again must give the same bytes, which fixes the layout: two-space indent,
  // members in written order and one closing newline.
  EXPECT_EQ(text, document.dump(2) + "\n");
  EXPECT_EQ(document["sprite_sounds"]["gull"]["fly"]["sounds"][0]["sample"], "gull_cry");
  EXPECT_EQ(document["building_sounds"]["bar"]["loop"], true);
  EXPECT_EQ(document["groups"].dump(), R"({"group_1":{"limit":2},"group_3":{"limit":0}})");
}

TEST(ConvertSoundScriptTest, FailuresWriteNothing) {
  // A null error stands for a schema refusal. Such scripts parse without complaint, since the
  // parser takes building names as they come, and only validating the finished document stops
  // them.
  struct Case {
    const char* what;
    std::string path;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"script names a missing sample", "Data/Sounds/Sounds.mvx",
       testsupport::Complemented("SpriteSounds gull fly 0 End"), "Sounds.mvx: zero sound count at byte 23"},
      {"schema refuses the building name", "Data/Sounds/Sounds.mvx",
       testsupport::Complemented("BuildingSounds beach-bar cheer 1 0 End"), nullptr},
      {"building name outside ASCII", "Data/Sounds/Sounds.mvx",
       testsupport::Complemented("BuildingSounds caf\xE9 cheer 1 0 End"), nullptr},
      {"sprite header damaged", "Data/Sprites/MVSprite.hdr", std::vector<std::uint8_t>(10, 0),
       "MVSprite.hdr: sprite header: truncated file header"},
      {"index damaged", "Data/Sounds/mvsnd.hdr", std::vector<std::uint8_t>(41, 0),
       "mvsnd.hdr: sample index is empty or not whole records"},
      {"script above 1 MiB", "Data/Sounds/Sounds.mvx", std::vector<std::uint8_t>((1 << 20) + 1, 0xDF),
       "Data/Sounds/Sounds.mvx: larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    MemorySource source = FixtureSource();
    // Adding under an existing path replaces that file, so the rest of the installation stays
    // intact and one input alone is damaged.
    source.Add(c.path, c.bytes);
    MemorySink sink;
    int count = -1;
    std::string error;
    // Validation comes before writing, so each failure must leave the sink empty and count at 0.
    EXPECT_FALSE(ConvertSoundScript(source, sink, testsupport::EmbeddedSchemas(), count, error)) << c.what;
    if (c.error != nullptr) EXPECT_EQ(error, c.error) << c.what;
    else EXPECT_EQ(error.rfind("vux.sound_script schema:", 0), 0u) << error;
    EXPECT_EQ(count, 0) << c.what;
    EXPECT_TRUE(sink.Files().empty()) << c.what;
  }

  MemorySource missing;
  MemorySink sink;
  int count = -1;
  std::string error;
  EXPECT_FALSE(ConvertSoundScript(missing, sink, testsupport::EmbeddedSchemas(), count, error));
  EXPECT_EQ(error,
            "missing installation Data/Sounds/Sounds.mvx, mvsnd.hdr or mvsnd.spf, or Data/Sprites/MVSprite.hdr");
}

}  // namespace
}  // namespace vux::convert
