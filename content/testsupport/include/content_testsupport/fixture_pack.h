#pragma once
// A small converted pack for tests, written into a scratch directory.
//
// `WriteStandardPack` writes a valid pack whose documents look like the
// converter's (map "isle_a" with its water sheet, a sprite, the palette
// modifiers, scenarios "s1" and "sandbox1" with their world scripts, the
// campaign, the game and weather parameters) and finally "pack.json" with the
// SHA-256 of every file. A test then breaks one thing: it overwrites or edits
// one file (`Write`, `EditJson`, `Remove`) and calls `WriteManifest` again
// when the manifest matters. The pieces are separate functions so that other
// fixture builders (the catalog, saves) can add their documents to the same
// pack before the manifest is written.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vux::testsupport {

// ---- PNG files --------------------------------------------------------------

// A PNG of one IDAT chunk (filter "Up" on every row, run-length deflate). `colour_type`
// 0 gray, 2 RGB, 3 palette, 4 gray + alpha, 6 RGBA; `bit_depth` 8, or 16 for
// gray (samples big-endian in `pixels`). `palette` (RGB triples) becomes a
// PLTE chunk when not empty. `pixels` must hold the whole image.
std::vector<std::uint8_t> EncodePng(int width, int height, int colour_type, int bit_depth,
                                    std::span<const std::uint8_t> pixels,
                                    std::span<const std::uint8_t> palette = {});
// An 8-bit gray PNG whose pixel (x, y) is `sample(x, y)`.
std::vector<std::uint8_t> GrayPng(int width, int height, const std::function<std::uint8_t(int x, int y)>& sample);

// ---- The pack directory -----------------------------------------------------

class FixturePack {
 public:
  // The pack directory is root/"packs"/id; its mod layer is root/"mod".
  explicit FixturePack(std::filesystem::path root, std::string id = "base");

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& dir() const { return dir_; }
  const std::string& id() const { return id_; }
  std::filesystem::path ModLayer() const { return root_ / "mod"; }
  // A path inside the pack directory.
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return dir_ / relative; }

  // Files inside the pack (parent directories are made as needed).
  void Write(const std::filesystem::path& relative, std::string_view bytes) const;
  void Write(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) const;
  // JSON with two-space indentation and a final line feed, as the converter writes.
  void WriteJson(const std::filesystem::path& relative, const nlohmann::ordered_json& document) const;
  nlohmann::ordered_json ReadJson(const std::filesystem::path& relative) const;
  // Reads a document of the pack, lets `edit` change it and writes it back.
  void EditJson(const std::filesystem::path& relative,
                const std::function<void(nlohmann::ordered_json&)>& edit) const;
  void Remove(const std::filesystem::path& relative) const;
  // A file of the mod layer, which overrides the pack's file of the same path.
  void WriteMod(const std::filesystem::path& relative, std::string_view bytes) const;

  // "pack.json" (format "vux.pack" version 2) listing every regular file below
  // the pack directory except itself, with its SHA-256 and tier.
  void WriteManifest() const;

 private:
  std::filesystem::path root_;
  std::filesystem::path dir_;
  std::string id_;
};

// ---- Maps -------------------------------------------------------------------

// The terrain legend index of cell (x, y) in fixture maps: every index 0..6 occurs.
std::uint8_t FixtureTerrainIndex(int x, int y);
// The height sample of (x, y) in fixture maps.
std::uint8_t FixtureHeight(int x, int y);
// The 4096 x 4096 island pictures: colour (R, G, B) and 16-bit depth of pixel (x, y).
std::array<std::uint8_t, 3> FixtureIslandColor(int x, int y);
std::uint16_t FixtureIslandDepth(int x, int y);
// Their PNG files, encoded once per process.
const std::vector<std::uint8_t>& FixtureIslandColorPng();
const std::vector<std::uint8_t>& FixtureIslandDepthPng();
// The water sheet sample of (x, y) (1920 x 512).
std::uint8_t FixtureWaterSample(int x, int y);

struct MapFixture {
  std::string key = "isle_a";
  std::string water_key = "2";  // "maps/water/<k>.json" and ".png"; empty: no water animation
  bool height = true;           // "height" and height.png (128 x 128)
  bool pictures = true;         // color.png and depth.png (4096 x 4096)
};

// The "vux.map" document as the converter writes it.
nlohmann::ordered_json MapDocument(const MapFixture& map = {});
// The "vux.water_anim" document of a water key.
nlohmann::ordered_json WaterAnimDocument(std::string_view key);
// maps/<key>/ (map.json, terrain.png, height.png, color.png, depth.png) and
// the water document and sheet of the map's water key.
void WriteMap(const FixturePack& pack, const MapFixture& map = {});

// ---- Sprites ----------------------------------------------------------------

struct SpriteAnimFixture {
  std::string name = "idle";
  std::string plane;  // empty: no "plane"
  int directions = 2;
  int frames = 3;
  int width = 5;
  int height = 4;
  int hotspot_x = 2;
  int hotspot_y = -1;
  int columns = 2;
  int rows = 0;           // 0: no "rows" (one page holds every frame row)
  int unique_frames = 0;  // 0: directions * frames
  std::vector<int> frame_map;  // empty: no "frame_map" (identity)
  int run_length = 127;        // 127: no "run_length"
};

struct SpriteFixture {
  std::string name = "fixture_guy";
  std::string kind = "character";  // palette size 64; "ui", "special", "building": 256
  int palette_count = 2;
  int tone_group = 0;              // 0: no "tone_group"
  bool autotile = false;           // "autotile": mask m -> frame m % 3 (-1 for m % 5 == 4), full 1
  std::vector<SpriteAnimFixture> animations = {SpriteAnimFixture{}};
};

// Pixel (palette index, alpha) of unique frame `u` of animation `anim` at (x, y)
// in the fixture sheets; transparent pixels are (0, 0).
std::pair<std::uint8_t, std::uint8_t> FixtureSpritePixel(int anim, int u, int x, int y);
// Colour (R, G, B) of entry `c` of palette row `p` in the fixture palettes picture.
std::array<std::uint8_t, 3> FixturePaletteColor(int p, int c);
// Colours per palette of a kind text (64 for "character" and "object_variants", else 256).
int FixturePaletteColors(std::string_view kind);
// The "vux.sprite" document of a fixture sprite; sheets are named
// "<name>.<anim>.<page>.png" and the palettes "<name>.palettes.png".
nlohmann::ordered_json SpriteDocument(const SpriteFixture& sprite);
// sprites/<name>.json, its palettes picture and its sheets.
void WriteSprite(const FixturePack& pack, const SpriteFixture& sprite = {});
// sprites/palette_modifiers.json and the 64 x 12 picture (colour c of table t
// is FixtureModifierColor(t, c)).
std::array<std::uint8_t, 3> FixtureModifierColor(int table, int c);
nlohmann::ordered_json PaletteModifiersDocument();
void WritePaletteModifiers(const FixturePack& pack);

// ---- Scripts, scenarios and the campaign --------------------------------------

// "scenarios/<id>/world.wsc" and "scripts/object/<name>.obs" with their header lines.
void WriteWorldScript(const FixturePack& pack, std::string_view id, std::string_view text);
void WriteObjectScript(const FixturePack& pack, std::string_view name, std::string_view text);

// The "vux.scenario" document as the converter writes it (ids "s<n>" are
// campaign scenarios, "sandbox<n>" sandboxes).
nlohmann::ordered_json ScenarioDocument(std::string_view id, std::string_view map_key = "isle_a");
// scenarios/<id>/scenario.json and its world script.
void WriteScenario(const FixturePack& pack, std::string_view id, std::string_view map_key = "isle_a");
// The "vux.campaign" document ("unlock" "sequential", sandbox rule
// "campaign_completed_or_always", the first scenario initially and always available).
nlohmann::ordered_json CampaignDocument(const std::vector<std::string>& campaign,
                                        const std::vector<std::string>& sandboxes);
void WriteCampaign(const FixturePack& pack, const std::vector<std::string>& campaign,
                   const std::vector<std::string>& sandboxes);

// "scripts/feedback_vocabulary.json" as the converter writes it (26 commodity
// keys, typed and scope message types, one missing-staff row, the professions).
nlohmann::ordered_json FeedbackVocabularyDocument();
void WriteFeedbackVocabulary(const FixturePack& pack);

// ---- Rules --------------------------------------------------------------------

nlohmann::ordered_json GameParametersDocument();
nlohmann::ordered_json WeatherParametersDocument();
// rules/game_parameters.json and rules/weather_parameters.json.
void WriteRules(const FixturePack& pack);

// ---- The whole pack -------------------------------------------------------------

// Map "isle_a" (water "2"), sprite "fixture_guy", the palette modifiers,
// scenarios "s1" and "sandbox1" on "isle_a", the campaign of those two, the
// feedback vocabulary, the rules, and the manifest.
void WriteStandardPack(const FixturePack& pack);
// What creating the game loads beside the standard pack: the text tables,
// the six haze frames, the cursor sheet, one sound sample and the GUI assets
// below; the manifest is written again.
void WriteGameCreationAssets(const FixturePack& pack);
// The GUI manager's radar and progress panel and button sprites, and
// "gui/layouts.json" with a layout ("#vux-gui 1", "*" only) for each screen of
// the game's states ("intro", "main_menu", "reset_menu", "game_won",
// "in_game") holding the dialogs that state opens; no fonts or pictures. The
// manifest is not written.
void WriteGameGuiAssets(const FixturePack& pack);

}  // namespace vux::testsupport
