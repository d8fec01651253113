// The schema texts against the documents the converter writes and the
// document shapes they must refuse.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "content_testsupport/fixture_pack.h"

namespace vux::formats {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
namespace ts = vux::testsupport;

class SchemaTexts : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test validates against a
  // half-filled registry.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(LoadEmbeddedSchemas(registry_, error)) << error;
    // Direct handles on the shared definitions.
    for (const char* def : {"path", "rect", "range", "key", "text_key", "pack_id"}) {
      // Wraps one shared definition in a schema of its own, so that a bare value can be validated
      // without building a whole document around it. For example, test.key refers to
      // vux.common#/$defs/key. The embedded schemas are loaded first because these references
      // point into them.
      ASSERT_TRUE(registry_.Add(json{{"$id", std::string("test.") + def}, {"$ref", std::string("vux.common#/$defs/") + def}},
                                error))
          << error;
    }
  }

  // Turns the bool and message pair into one string, where empty means valid. Tests can then
  // compare against "" for acceptance, against a full text for a certain refusal, or just for
  // being non-empty.
  std::string Errors(const std::string& id, const ordered_json& document) {
    std::string error;
    return ValidateDocument(registry_, id, document, error) ? std::string() : error;
  }

  json_schema::Registry registry_;
};

// Guards against schemas that are too strict: each document here has to pass unchanged. The
// refusals are covered by the tests further down.
TEST_F(SchemaTexts, ConverterShapedDocumentsAreValid) {
  // A second sprite shape beside the default one, with the building members filled in, so the
  // sprite schema is tried on both.
  ts::SpriteFixture building;
  building.name = "hotel";
  building.kind = "building";
  building.autotile = true;
  building.animations[0].plane = "color";
  // The numbers agree with each other: six entries refer to the frames 0, 1 and 2, each twice,
  // which makes three unique frames.
  building.animations[0].frame_map = {0, 1, 2, 0, 1, 2};
  building.animations[0].unique_frames = 3;
  building.animations[0].rows = 1;
  // Has to stay at or below 127, the maximum that the sprite schema enforces.
  building.animations[0].run_length = 60;
  // An id may occur more than once to cover variants: the second map has an empty water key and no
  // height, and the second sprite is the building from above. Formats without a builder in the
  // fixtures are spelled out as raw JSON. The layouts entry needs its "*" member, since the schema
  // refuses a layout without one.
  const struct {
    const char* id;
    ordered_json document;
  } cases[] = {
      {"vux.map", ts::MapDocument()},
      {"vux.map", ts::MapDocument({.key = "flat", .water_key = "", .height = false})},
      {"vux.water_anim", ts::WaterAnimDocument("2")},
      {"vux.sprite", ts::SpriteDocument({})},
      {"vux.sprite", ts::SpriteDocument(building)},
      {"vux.palette_modifiers", ts::PaletteModifiersDocument()},
      {"vux.scenario", ts::ScenarioDocument("s12", "isle_a")},
      {"vux.campaign", ts::CampaignDocument({"s1", "s2"}, {"sandbox1", "sandbox2"})},
      {"vux.game_parameters", ts::GameParametersDocument()},
      {"vux.weather_parameters", ts::WeatherParametersDocument()},
      {"vux.image", ordered_json::parse(R"({"format": "vux.image", "version": 1, "image": "cursor.png", "hotspot": [0, 0]})")},
      {"vux.map_props", ordered_json::parse(R"({"format": "vux.map_props", "version": 1, "props": {"palm_tree_2": ["palm", "palm_b"]}})")},
      {"vux.font", ordered_json::parse(R"({"format": "vux.font", "version": 1, "name": "arial12", "size": 12, "bold": false,
          "atlas": "arial12.png", "glyphs": {"0041": [0, 0, 7, 12], "20ac": [8, 0, 15, 12]},
          "kerning": [["0041", "20ac", -1]]})")},
      {"vux.gui_layouts", ordered_json::parse(R"({"format": "vux.gui_layouts", "version": 1,
          "layouts": {"in_game": {"*": "in_game.gui", "pl": "in_game_pl.gui", "pt-BR": "in_game_pt.gui"}}})")},
      {"vux.sound_script", ordered_json::parse(R"({"format": "vux.sound_script", "version": 2,
          "crowd": {"max_number": 50, "max_volume": 0.75, "fade_time": 0.2},
          "groups": {"waves": {"limit": 2}},
          "sprite_sounds": {"guest": {"walk": {"group": "waves", "sounds": [{"sample": "step1", "volume": 1}]}}},
          "building_sounds": {"bar": {"sample": "bar_loop", "volume": 0.5, "loop": true}},
          "events": {"party": {"sounds": [{"sample": "cheer", "volume": 1}]}}})")},
  };
  // The document is printed along with the id, because two cases can share an id and the id alone
  // would not tell them apart.
  for (const auto& c : cases) EXPECT_EQ(Errors(c.id, c.document), "") << c.id << "\n" << c.document.dump(2);
}

TEST_F(SchemaTexts, PathDefinition) {
  // A path is made of segments joined by single slashes, with lower-case letters, digits, dots,
  // underscores and hyphens. A segment that is exactly "." or ".." is refused wherever it stands,
  // first, middle or last. "..a/b" passes because its first segment merely begins with two dots.
  // Backslashes, spaces, an empty value and a slash at either end are refused as well.
  const struct {
    const char* value;
    bool valid;
  } cases[] = {
      {"maps/isle_a/terrain.png", true}, {"a.b-c_d", true},   {"..a/b", true},     {"Maps/x.png", false},
      {"a/../b", false},                 {"a/./b", false},     {"..", false},       {"./a", false},
      {"a/.", false},                    {"/a/b", false},      {"a\\b", false},     {"a//b", false},
      {"a/", false},                     {"", false},          {"a b", false},
  };
  for (const auto& c : cases) {
    // Compares acceptance alone, so the wording of the message can change without touching this
    // table.
    EXPECT_EQ(Errors("test.path", c.value).empty(), c.valid) << '"' << c.value << '"';
  }
}

TEST_F(SchemaTexts, SharedDefinitions) {
  // A rectangle has four entries: a negative second entry and a fifth entry are both refused.
  EXPECT_EQ(Errors("test.rect", ordered_json{0, 0, 4, 4}), "");
  EXPECT_NE(Errors("test.rect", ordered_json{0, -1, 4, 4}), "");
  EXPECT_NE(Errors("test.rect", ordered_json{0, 0, 4, 4, 4}), "");
  // The two ends of a range are not compared with each other, so 5 before 2 is valid. Code that
  // reads a range cannot rely on the schema for ascending order.
  EXPECT_EQ(Errors("test.range", ordered_json{5, 2}), "");
  EXPECT_NE(Errors("test.range", ordered_json{5}), "");
  // Keys are narrower than text keys: an upper-case letter already disqualifies a key, while a
  // text key may contain capitals, spaces, dots and hyphens, but no slash.
  EXPECT_EQ(Errors("test.key", "bar_2"), "");
  EXPECT_NE(Errors("test.key", "Bar"), "");
  EXPECT_EQ(Errors("test.text_key", "UI Text.Title-2"), "");
  EXPECT_NE(Errors("test.text_key", "a/b"), "");
  // A hyphen is fine inside a pack id but not as its first character.
  EXPECT_EQ(Errors("test.pack_id", "mirtavale-2002"), "");
  EXPECT_NE(Errors("test.pack_id", "-base"), "");
}

TEST_F(SchemaTexts, RefusedDocuments) {
  using Edit = std::function<void(ordered_json&)>;
  // A complete valid manifest from which the cases remove or change members. The first case
  // validates it unedited, which shows that later refusals come from the edit and not from the
  // base.
  const ordered_json manifest = ordered_json::parse(R"({"format": "vux.pack", "version": 2, "id": "base",
      "title": "Base", "content_version": "1.0.0", "provenance": "converted", "language": "en",
      "import": {"reference": "0000000000000000000000000000000000000000000000000000000000000000"},
      "converter": "vux-convert 1", "files": {"maps/isle_a/map.json": {"sha256":
      "0000000000000000000000000000000000000000000000000000000000000000", "tier": 1}}})");
  // Messages locate the problem with a JSON pointer after the schema id; an empty pointer means
  // the document itself. A slash inside a member name is escaped as ~1, so the file key ../x
  // appears as /files/..~1x. Limits are tried one step outside: run_length 128 against a maximum
  // of 127, and 23 light keys where 24 are needed.
  const struct {
    const char* id;
    ordered_json base;
    Edit edit;
    // Null asks for some refusal without fixing its text; any other text must match exactly.
    const char* expected;  // empty: valid
  } cases[] = {
      {"vux.pack", manifest, [](ordered_json&) {}, ""},
      {"vux.pack", manifest, [](ordered_json& d) { d.erase("language"); d.erase("import"); d.erase("converter"); }, ""},
      {"vux.pack", manifest, [](ordered_json& d) { d["extra"] = 1; }, "vux.pack schema:\n  /extra: unrecognized property"},
      {"vux.pack", manifest, [](ordered_json& d) { d.erase("files"); }, "vux.pack schema:\n  : missing property \"files\""},
      {"vux.pack", manifest, [](ordered_json& d) { d["format"] = "vux.map"; },
       "vux.pack schema:\n  /format: expected \"vux.pack\", got \"vux.map\""},
      {"vux.pack", manifest, [](ordered_json& d) { d["files"]["../x"] = d["files"]["maps/isle_a/map.json"]; },
       "vux.pack schema:\n  /files/..~1x: string \"../x\" does not match "
       "^(?!.*(^|/)\\.\\.?(/|$))[a-z0-9_.-]+(/[a-z0-9_.-]+)*$"},
      {"vux.weather_parameters", ts::WeatherParametersDocument(), [](ordered_json& d) { d["light_keys"].erase(0); },
       "vux.weather_parameters schema:\n  /light_keys: fewer than 24 items"},
      {"vux.weather_parameters", ts::WeatherParametersDocument(), [](ordered_json& d) { d["light_keys"][3].push_back(1); },
       "vux.weather_parameters schema:\n  /light_keys/3: more than 2 items"},
      {"vux.sprite", ts::SpriteDocument({}), [](ordered_json& d) { d.erase("palettes"); },
       "vux.sprite schema:\n  : matches none of oneOf (first branch: : missing property \"palettes\")"},
      {"vux.sprite", ts::SpriteDocument({}),
       [](ordered_json& d) {
         // Changing pixels is not enough: with the palette members still present the document is
         // refused, as the next case shows. The three erasures below complete the switch to the
         // form without palettes.
         d["pixels"] = "rgba";
         d.erase("palettes");
         d.erase("palette_colors");
         d.erase("palette_count");
       },
       ""},
      {"vux.sprite", ts::SpriteDocument({}), [](ordered_json& d) { d["pixels"] = "rgba"; }, nullptr},
      {"vux.sprite", ts::SpriteDocument({}), [](ordered_json& d) { d["animations"][0]["run_length"] = 128; },
       "vux.sprite schema:\n  /animations/0/run_length: value 128 above maximum 127"},
      {"vux.map", ts::MapDocument(), [](ordered_json& d) { d["event_area"][2] = 4294967295u; },
       "vux.map schema:\n  /event_area/2: value 4294967295 above maximum 2147483647"},
      {"vux.scenario", ts::ScenarioDocument("s1"), [](ordered_json& d) { d["map"] = "../isle_a"; }, nullptr},
      {"vux.scenario", ts::ScenarioDocument("s1"), [](ordered_json& d) { d["pictures"]["large"] = "images/large.png"; }, ""},
      {"vux.scenario", ts::ScenarioDocument("s1"), [](ordered_json& d) { d["objectives"][0]["extra"] = "X"; },
       "vux.scenario schema:\n  /objectives/0/extra: unrecognized property"},
      {"vux.campaign", ts::CampaignDocument({"s1"}, {"sandbox1"}), [](ordered_json& d) { d["unlock"] = "all"; }, ""},
      {"vux.campaign", ts::CampaignDocument({"s1"}, {"sandbox1"}), [](ordered_json& d) { d["campaign"] = ordered_json::array(); },
       "vux.campaign schema:\n  /campaign: fewer than 1 items"},
      {"vux.game_parameters", ts::GameParametersDocument(), [](ordered_json& d) { d["parameters"]["Day"] = 1; }, nullptr},
      {"vux.game_parameters", ts::GameParametersDocument(), [](ordered_json& d) { d["parameters"]["list"] = {1}; },
       "vux.game_parameters schema:\n  /parameters/list: expected type [\"boolean\",\"integer\",\"number\",\"string\"], got [1]"},
      {"vux.map_props", ordered_json::parse(R"({"format": "vux.map_props", "version": 1, "props": {"a": ["b", "b"]}})"),
       [](ordered_json&) {}, "vux.map_props schema:\n  /props/a: items 0 and 1 are equal"},
      {"vux.gui_layouts", ordered_json::parse(R"({"format": "vux.gui_layouts", "version": 1, "layouts": {"a": {"fr": "a_fr.gui"}}})"),
       [](ordered_json&) {}, "vux.gui_layouts schema:\n  /layouts/a: missing property \"*\""},
  };
  for (const auto& c : cases) {
    // The edit works on a copy, since the table is const and its base documents must stay as
    // declared.
    ordered_json document = c.base;
    c.edit(document);
    const std::string errors = Errors(c.id, document);
    // Has to come before the comparison, because comparing a std::string with a null character
    // pointer is undefined.
    if (c.expected == nullptr) {
      EXPECT_NE(errors, "") << document.dump(2);
    } else {
      EXPECT_EQ(errors, c.expected) << document.dump(2);
    }
  }
}

}  // namespace
}  // namespace vux::formats
