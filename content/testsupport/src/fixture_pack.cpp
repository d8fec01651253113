/*
 * Writes a small game pack to disk: a PNG encoder on top of zlib, the file operations of
 * FixturePack, and builders for the maps, sprites, scripts, scenarios and rules. Pictures come
 * from arithmetic on the pixel position, so a test can call the same functions to compute what a
 * loader should return. Data runs from a document or pixel function through its Write function
 * into the pack directory. WriteManifest hashes what lies on disk at that moment, so it has to run
 * after the last write, and again after a later one that should count.
 */
#include "content_testsupport/fixture_pack.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/sha256.h"
#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace vux::testsupport {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// ---- PNG files --------------------------------------------------------------

namespace {

// Most significant byte first, as PNG stores its integers: 4096 becomes 00 00 10 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The length field counts the data alone, while the checksum covers the type and the data. A chunk
// without data, such as IEND, still has a checksum over its four type bytes.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  // An offset rather than a pointer, because the inserts below may move the buffer.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(4 + data.size()));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// Samples per pixel. A palette picture has one, as it stores an index and its colours live in
// PLTE.
int ChannelsOf(int colour_type) {
  switch (colour_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
  }
  throw std::invalid_argument("EncodePng: unknown colour type");
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, int colour_type, int bit_depth,
                                    std::span<const std::uint8_t> pixels,
                                    std::span<const std::uint8_t> palette) {
  // Bytes per row without the filter byte: the 16-bit island depth needs 4096 * 1 * 2 = 8192, the
  // RGB picture 4096 * 3 * 1 = 12288. The division needs a bit depth of 8 or 16.
  const std::size_t row = static_cast<std::size_t>(width) * ChannelsOf(colour_type) * (bit_depth / 8);
  if (width <= 0 || height <= 0 || pixels.size() != row * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("EncodePng: pixel buffer does not match the size");
  }
  // Filter "Up" on every row and run-length deflate: rows like the one above
  // become zeros, which keeps large regular pictures small and quick to make.
  std::vector<std::uint8_t> raw((row + 1) * static_cast<std::size_t>(height));
  std::uint8_t* at = raw.data();
  for (int y = 0; y < height; ++y) {
    *at++ = 2;
    const std::uint8_t* current = pixels.data() + row * static_cast<std::size_t>(y);
    // The row above the first one counts as all zeros, so its filtered bytes equal the original
    // ones. Reading above here would also run before the start of the buffer.
    if (y == 0) {
      at = std::copy(current, current + row, at);
      continue;
    }
    const std::uint8_t* above = current - row;
    // The difference wraps modulo 256 and the decoder adds it back the same way: 3 below 5 is
    // stored as 254, and 254 + 5 gives 3 again.
    for (std::size_t i = 0; i < row; ++i) *at++ = static_cast<std::uint8_t>(current[i] - above[i]);
  }
  z_stream stream{};
  // Level 1 with Z_RLE looks only for repeats of the previous byte, which is quick and suits the
  // runs of zeros that the filter leaves. Window bits of 15 give the zlib wrapper that IDAT
  // requires.
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) throw std::runtime_error("EncodePng: deflateInit2 failed");
  // deflateBound must come after deflateInit2, since its answer depends on the stream's settings.
  // A buffer of that size lets the single deflate call with Z_FINISH complete, so no loop is
  // needed.
  std::vector<std::uint8_t> packed(deflateBound(&stream, static_cast<uLong>(raw.size())));
  stream.next_in = raw.data();
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  // Runs before the result is checked, so that the compressor's memory is released on the failure
  // path too.
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("EncodePng: deflate failed");

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.push_back(static_cast<std::uint8_t>(bit_depth));
  header.push_back(static_cast<std::uint8_t>(colour_type));
  // The three zeros are the compression method, the filter method and "not interlaced".
  header.push_back(0);
  header.push_back(0);
  header.push_back(0);
  PutChunk(out, "IHDR", header);
  // PNG requires the palette ahead of the image data, so this order matters.
  if (!palette.empty()) PutChunk(out, "PLTE", palette);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

// Calls sample once per pixel, row by row from the top left, which is also the order of the
// buffer.
std::vector<std::uint8_t> GrayPng(int width, int height, const std::function<std::uint8_t(int x, int y)>& sample) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = sample(x, y);
  }
  return EncodePng(width, height, 0, 8, pixels);
}

// ---- The pack directory -----------------------------------------------------

FixturePack::FixturePack(fs::path root, std::string id)
    : root_(std::move(root)), dir_(root_ / "packs" / id), id_(std::move(id)) {
  // Creates the directory at once, because the iterator in WriteManifest throws when it does not
  // exist. The initialisers above rely on the member order root_, dir_, id_: dir_ reads root_
  // after it is set, and reads the parameter id before id_ moves it away.
  fs::create_directories(dir_);
}

void FixturePack::Write(const fs::path& relative, std::string_view bytes) const { WriteFile(dir_ / relative, bytes); }

void FixturePack::Write(const fs::path& relative, const std::vector<std::uint8_t>& bytes) const {
  WriteFile(dir_ / relative, bytes);
}

// Members keep insertion order, so equal documents give equal bytes and therefore equal hashes.
// dump throws on text that is not valid UTF-8; such a file has to go through Write.
void FixturePack::WriteJson(const fs::path& relative, const ordered_json& document) const {
  WriteFile(dir_ / relative, document.dump(2) + "\n");
}

// Parsing into ordered_json keeps the order of the file, so EditJson does not reshuffle members.
// Malformed JSON throws.
ordered_json FixturePack::ReadJson(const fs::path& relative) const {
  return ordered_json::parse(ReadFile(dir_ / relative));
}

// If edit throws, the file stays as it was, since writing comes last. The manifest keeps the old
// hash until WriteManifest runs again, which a test can use to get a mismatch.
void FixturePack::EditJson(const fs::path& relative, const std::function<void(ordered_json&)>& edit) const {
  ordered_json document = ReadJson(relative);
  edit(document);
  WriteJson(relative, document);
}

// Works for a directory with its contents as well as for a file, and a path that does not exist is
// no error.
void FixturePack::Remove(const fs::path& relative) const { fs::remove_all(dir_ / relative); }

// The mod layer lies beside "packs", not below the pack directory, so WriteManifest does not list
// these files.
void FixturePack::WriteMod(const fs::path& relative, std::string_view bytes) const {
  WriteFile(ModLayer() / relative, bytes);
}

namespace {

// The size check comes first, as the subtraction would wrap around for a text shorter than the
// ending.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Tier as the converter assigns it: media 2, simulation data 1.
int TierOf(std::string_view path) {
  // Must precede the loop, which would put these two in tier 2 for their ".png". So
  // "maps/isle_a/terrain.png" gets 1, while "maps/isle_a/color.png" and "maps/water/2.png" get 2.
  if (path.starts_with("maps/") && (EndsWith(path, "/terrain.png") || EndsWith(path, "/height.png"))) return 1;
  for (std::string_view media : {".png", ".wav", ".mp3", ".mpg", ".ogg"}) {
    if (EndsWith(path, media)) return 2;
  }
  return 1;
}

}  // namespace

void FixturePack::WriteManifest() const {
  // Directory iteration has no fixed order; the map sorts by path, so the same files give the same
  // manifest.
  std::map<std::string, ordered_json> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (!entry.is_regular_file()) continue;
    // generic_string uses forward slashes on every platform, which both the manifest's paths and
    // the tests in TierOf depend on.
    std::string relative = entry.path().lexically_relative(dir_).generic_string();
    // The manifest cannot hold its own hash, and on a second call the previous one is still on
    // disk. Only the file at the top is skipped; a "pack.json" in a subdirectory is listed.
    if (relative == "pack.json") continue;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(entry.path());
    ordered_json file;
    file["sha256"] = vux::sha256::Hex(std::span<const unsigned char>(bytes.data(), bytes.size()));
    file["tier"] = TierOf(relative);
    files.emplace(std::move(relative), std::move(file));
  }
  ordered_json manifest;
  manifest["format"] = "vux.pack";
  manifest["version"] = 2;
  manifest["id"] = id_;
  manifest["title"] = "Fixture pack";
  manifest["content_version"] = "1.0.0";
  manifest["language"] = "en";
  manifest["provenance"] = "converted";
  manifest["import"] = {{"reference", std::string(64, 'a')}};
  manifest["converter"] = "vux-convert 1";
  // Starts as an object so that an empty pack gets {} and not null.
  ordered_json listed = ordered_json::object();
  for (auto& [path, file] : files) listed[path] = std::move(file);
  manifest["files"] = std::move(listed);
  WriteJson("pack.json", manifest);
}

// ---- Maps -------------------------------------------------------------------

std::uint8_t FixtureTerrainIndex(int x, int y) { return static_cast<std::uint8_t>((x * 3 + y) % 7); }

// Wraps at 256 within the 128 x 128 map: (1, 127) gives 255 and (2, 127) gives 0.
std::uint8_t FixtureHeight(int x, int y) { return static_cast<std::uint8_t>((x + 2 * y) & 0xFF); }

// Blocks of 16 x 16 (colour) and 8 x 8 (depth) pixels: varied enough to tell
// pixels apart, regular enough that the pictures compress to little.
std::array<std::uint8_t, 3> FixtureIslandColor(int x, int y) {
  // Nothing wraps inside the picture: 4095 >> 4 is 255, and the blue value reaches at most (15 +
  // 15) * 8 = 240.
  return {static_cast<std::uint8_t>(x >> 4), static_cast<std::uint8_t>(y >> 4),
          static_cast<std::uint8_t>(((x >> 8) + (y >> 8)) * 8)};
}

// The cast keeps the low 16 bits. From y = 1024 on the product exceeds them, so the depth repeats
// every 1024 rows: (0, 1024) gives 0, just like (0, 0). Use positions less than 1024 rows apart to
// tell rows by their depth.
std::uint16_t FixtureIslandDepth(int x, int y) { return static_cast<std::uint16_t>((x >> 3) + (y >> 3) * 512); }

const std::vector<std::uint8_t>& FixtureIslandColorPng() {
  // The static is initialised on the first call, once even with several threads. The raw pixels
  // (4096 * 4096 * 3 bytes, 48 MiB) are freed when the lambda returns; just the compressed file
  // stays in memory.
  static const std::vector<std::uint8_t> png = [] {
    constexpr int kSize = 4096;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSize) * kSize * 3);
    std::size_t i = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const auto c = FixtureIslandColor(x, y);
        pixels[i++] = c[0];
        pixels[i++] = c[1];
        pixels[i++] = c[2];
      }
    }
    return EncodePng(kSize, kSize, 2, 8, pixels);
  }();
  return png;
}

const std::vector<std::uint8_t>& FixtureIslandDepthPng() {
  static const std::vector<std::uint8_t> png = [] {
    constexpr int kSize = 4096;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSize) * kSize * 2);
    std::size_t i = 0;
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const std::uint16_t d = FixtureIslandDepth(x, y);
        // High byte first, as PNG wants 16-bit samples. Pixel (8, 8) has depth 1 + 512 = 513 and
        // is stored as 2, 1.
        pixels[i++] = static_cast<std::uint8_t>(d >> 8);
        pixels[i++] = static_cast<std::uint8_t>(d);
      }
    }
    return EncodePng(kSize, kSize, 0, 16, pixels);
  }();
  return png;
}

// A checkerboard of 8 x 8 squares: (8, 0) gives 255 and (8, 8) gives 0.
std::uint8_t FixtureWaterSample(int x, int y) { return static_cast<std::uint8_t>(((x / 8) + (y / 8)) & 1 ? 255 : 0); }

ordered_json MapDocument(const MapFixture& map) {
  ordered_json doc;
  doc["format"] = "vux.map";
  doc["version"] = 2;
  // The three sizes belong together: 4096 pixels / 32 per cell = 128 cells, which is also the size
  // of the terrain and height pictures in WriteMap.
  doc["size_px"] = {4096, 4096};
  doc["cell_px"] = 32;
  doc["cells"] = {128, 128};
  doc["event_area"] = {2884, 5054, 3951, 6962};
  doc["terrain"] = "terrain.png";
  static constexpr const char* kTypes[] = {"grass", "sand", "shallow_water", "deep_sea", "shoreline", "rock", "path"};
  ordered_json types = ordered_json::array();
  // The index is the position in kTypes. FixtureTerrainIndex yields 0 to 6, so each terrain sample
  // has an entry here; a change to either count must be made in both.
  for (int i = 0; i < 7; ++i) types.push_back({{"index", i}, {"type", kTypes[i]}});
  doc["terrain_types"] = std::move(types);
  // Both pictures are named whatever map.pictures says. That flag only decides whether WriteMap
  // writes the files, so a map without them still refers to them.
  doc["color"] = "color.png";
  doc["depth"] = "depth.png";
  doc["height_scale"] = map.height ? 0.25 : 0.0;
  if (map.height) doc["height"] = "height.png";
  doc["depth_plane_offset"] = 12;
  doc["depth_slant_offset"] = 16;
  // Relative to "maps" and without an extension: key "2" gives "water/2", for which WriteMap
  // writes "maps/water/2.json" and "maps/water/2.png".
  if (!map.water_key.empty()) doc["water_anim"] = "water/" + map.water_key;
  return doc;
}

ordered_json WaterAnimDocument(std::string_view key) {
  ordered_json doc;
  doc["format"] = "vux.water_anim";
  doc["version"] = 1;
  doc["sheet"] = std::string(key) + ".png";
  // These numbers fix the size of the sheet that WriteMap draws: 15 frames * 128 = 1920 across and
  // 4 masks * 128 = 512 down.
  doc["mask_size"] = {128, 128};
  doc["frames"] = 15;
  doc["masks_per_frame"] = 4;
  doc["rate"] = 7.5;
  return doc;
}

void WriteMap(const FixturePack& pack, const MapFixture& map) {
  const fs::path dir = fs::path("maps") / map.key;
  pack.WriteJson(dir / "map.json", MapDocument(map));
  pack.Write(dir / "terrain.png", GrayPng(128, 128, FixtureTerrainIndex));
  if (map.height) pack.Write(dir / "height.png", GrayPng(128, 128, FixtureHeight));
  if (map.pictures) {
    pack.Write(dir / "color.png", FixtureIslandColorPng());
    pack.Write(dir / "depth.png", FixtureIslandDepthPng());
  }
  if (!map.water_key.empty()) {
    // Maps that share a water key write the same two files with the same bytes, so their order
    // does not matter.
    pack.WriteJson(fs::path("maps/water") / (map.water_key + ".json"), WaterAnimDocument(map.water_key));
    pack.Write(fs::path("maps/water") / (map.water_key + ".png"), GrayPng(1920, 512, FixtureWaterSample));
  }
}

// ---- Sprites ----------------------------------------------------------------

std::pair<std::uint8_t, std::uint8_t> FixtureSpritePixel(int anim, int u, int x, int y) {
  // A transparent border column on the left of every other row and a
  // transparent hole, so that rows hold several runs.
  if ((x == 0 && (y & 1) == 0) || (x == 2 && y == 1)) return {0, 0};
  // The index stays below 64 and so fits the smaller palettes too. Animation 1, frame 2 at (3, 1)
  // gives 11 + 10 + 3 + 3 = 27 with alpha 255.
  return {static_cast<std::uint8_t>((anim * 11 + u * 5 + x + 3 * y) % 64), 255};
}

// In 256-colour palettes the red value wraps, so entry 64 has red 0 like entry 0; the green value
// still tells the entries of one row apart.
std::array<std::uint8_t, 3> FixturePaletteColor(int p, int c) {
  return {static_cast<std::uint8_t>(c * 4), static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(p * 40 + c)};
}

int FixturePaletteColors(std::string_view kind) {
  return kind == "character" || kind == "object_variants" ? 64 : 256;
}

namespace {

int UniqueFrames(const SpriteAnimFixture& a) { return a.unique_frames > 0 ? a.unique_frames : a.directions * a.frames; }

// Rounds up, so that a partly filled last row counts. The default animation has 2 * 3 = 6 frames
// in 2 columns and gets 3 rows. The columns must be positive, as they are a divisor here.
int RowsPerPage(const SpriteAnimFixture& a) {
  return a.rows > 0 ? a.rows : (UniqueFrames(a) + a.columns - 1) / a.columns;
}

// Also rounds up. The default animation fits one page; with rows = 1 a page holds 2 frames, and 6
// frames need 3 pages.
int PageCount(const SpriteAnimFixture& a) {
  const int per_page = a.columns * RowsPerPage(a);
  return (UniqueFrames(a) + per_page - 1) / per_page;
}

// Used for the document's list and for the files themselves, so the two cannot drift apart.
std::string SheetName(const SpriteFixture& s, const SpriteAnimFixture& a, int page) {
  return s.name + "." + a.name + "." + std::to_string(page) + ".png";
}

}  // namespace

// Members at their default are left out instead of written, which lets a fixture cover a reader's
// handling of absent members. "unique_frames" is written even when it is derived.
ordered_json SpriteDocument(const SpriteFixture& sprite) {
  ordered_json doc;
  doc["format"] = "vux.sprite";
  doc["version"] = 1;
  doc["name"] = sprite.name;
  doc["kind"] = sprite.kind;
  if (sprite.tone_group != 0) doc["tone_group"] = sprite.tone_group;
  doc["pixels"] = "indexed";
  doc["palettes"] = sprite.name + ".palettes.png";
  doc["palette_colors"] = FixturePaletteColors(sprite.kind);
  doc["palette_count"] = sprite.palette_count;
  if (sprite.kind == "building") doc["depth_extents"] = {1, 2, 3, 4};
  ordered_json anims = ordered_json::array();
  for (const SpriteAnimFixture& a : sprite.animations) {
    ordered_json anim;
    anim["name"] = a.name;
    if (!a.plane.empty()) anim["plane"] = a.plane;
    anim["directions"] = a.directions;
    anim["frames"] = a.frames;
    anim["size"] = {a.width, a.height};
    anim["hotspot"] = {a.hotspot_x, a.hotspot_y};
    ordered_json sheets = ordered_json::array();
    for (int page = 0; page < PageCount(a); ++page) sheets.push_back(SheetName(sprite, a, page));
    anim["sheets"] = std::move(sheets);
    anim["columns"] = a.columns;
    if (a.rows > 0) anim["rows"] = a.rows;
    anim["unique_frames"] = UniqueFrames(a);
    if (a.run_length != 127) anim["run_length"] = a.run_length;
    if (!a.frame_map.empty()) anim["frame_map"] = a.frame_map;
    anims.push_back(std::move(anim));
  }
  doc["animations"] = std::move(anims);
  if (sprite.autotile) {
    ordered_json masks = ordered_json::array();
    // The -1 case is tested first: mask 4 gives -1 although 4 % 3 is 1, and mask 5 gives 2.
    for (int m = 0; m < 256; ++m) masks.push_back(m % 5 == 4 ? -1 : m % 3);
    doc["autotile"] = {{"masks", std::move(masks)}, {"full", 1}};
  }
  return doc;
}

void WriteSprite(const FixturePack& pack, const SpriteFixture& sprite) {
  const fs::path dir = "sprites";
  pack.WriteJson(dir / (sprite.name + ".json"), SpriteDocument(sprite));

  const int colors = FixturePaletteColors(sprite.kind);
  std::vector<std::uint8_t> palettes;
  // One picture row per palette and one pixel per colour, so the default sprite gets a 64 x 2
  // picture.
  for (int p = 0; p < sprite.palette_count; ++p) {
    for (int c = 0; c < colors; ++c) {
      const auto rgb = FixturePaletteColor(p, c);
      palettes.insert(palettes.end(), rgb.begin(), rgb.end());
    }
  }
  pack.Write(dir / (sprite.name + ".palettes.png"), EncodePng(colors, sprite.palette_count, 2, 8, palettes));

  for (std::size_t ai = 0; ai < sprite.animations.size(); ++ai) {
    const SpriteAnimFixture& a = sprite.animations[ai];
    const int unique = UniqueFrames(a);
    const int per_page = a.columns * RowsPerPage(a);
    for (int page = 0; page < PageCount(a); ++page) {
      const int first = page * per_page;
      // The last page holds what is left. Five frames in 2 columns and 2 rows put 4 on page 0 and
      // 1 on page 1, whose sheet is then one row high instead of two.
      const int count = std::min(per_page, unique - first);
      const int rows = (count + a.columns - 1) / a.columns;
      const int width = a.columns * a.width;
      const int height = rows * a.height;
      // Filled with zeros, so cells after the last frame of a page stay transparent. The sheet
      // keeps its full width even then.
      std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 2, 0);
      for (int e = 0; e < count; ++e) {
        // Frames fill a row from left to right before the next one starts. With 2 columns of 5 x 4
        // cells, frame 5 of a page begins at (5, 8).
        const int ox = (e % a.columns) * a.width;
        const int oy = (e / a.columns) * a.height;
        for (int y = 0; y < a.height; ++y) {
          for (int x = 0; x < a.width; ++x) {
            // first + e is the frame number across all pages, so a frame's pixels do not depend on
            // how the sheets are split.
            const auto [index, alpha] = FixtureSpritePixel(static_cast<int>(ai), first + e, x, y);
            const std::size_t at = (static_cast<std::size_t>(oy + y) * width + ox + x) * 2;
            pixels[at] = index;
            pixels[at + 1] = alpha;
          }
        }
      }
      // Colour type 4 carries the palette index in the gray sample and the opacity in the alpha
      // sample, two bytes per pixel.
      pack.Write(dir / SheetName(sprite, a, page), EncodePng(width, height, 4, 8, pixels));
    }
  }
}

// Nothing wraps for 12 tables of 64 colours (at most 220 and 252), so all entries differ.
std::array<std::uint8_t, 3> FixtureModifierColor(int table, int c) {
  return {static_cast<std::uint8_t>(table * 20), static_cast<std::uint8_t>(c * 4), static_cast<std::uint8_t>(255 - c)};
}

ordered_json PaletteModifiersDocument() {
  ordered_json doc;
  doc["format"] = "vux.palette_modifiers";
  doc["version"] = 1;
  doc["image"] = "palette_modifiers.png";
  doc["colors"] = 64;
  doc["tables"] = 12;
  return doc;
}

void WritePaletteModifiers(const FixturePack& pack) {
  pack.WriteJson("sprites/palette_modifiers.json", PaletteModifiersDocument());
  std::vector<std::uint8_t> pixels;
  // The 12 rows and 64 columns repeat "tables" and "colors" of the document; change them together.
  for (int t = 0; t < 12; ++t) {
    for (int c = 0; c < 64; ++c) {
      const auto rgb = FixtureModifierColor(t, c);
      pixels.insert(pixels.end(), rgb.begin(), rgb.end());
    }
  }
  pack.Write("sprites/palette_modifiers.png", EncodePng(64, 12, 2, 8, pixels));
}

// ---- Scripts, scenarios and the campaign --------------------------------------

void WriteWorldScript(const FixturePack& pack, std::string_view id, std::string_view text) {
  // The header line is added here, so text must hold only the script that follows it.
  pack.Write(fs::path("scenarios") / std::string(id) / "world.wsc", "#vux-script 1 world\n" + std::string(text));
}

void WriteObjectScript(const FixturePack& pack, std::string_view name, std::string_view text) {
  pack.Write(fs::path("scripts/object") / (std::string(name) + ".obs"), "#vux-script 1 object\n" + std::string(text));
}

ordered_json ScenarioDocument(std::string_view id, std::string_view map_key) {
  // Only the prefix decides the kind: any id that does not begin with "sandbox" becomes a campaign
  // scenario.
  const bool sandbox = id.starts_with("sandbox");
  ordered_json doc;
  doc["format"] = "vux.scenario";
  doc["version"] = 1;
  doc["id"] = id;
  doc["kind"] = sandbox ? "sandbox" : "campaign";
  doc["title"] = "SCENARIO_TITLE";
  doc["description"] = "SCENARIO_DESCRIPTION";
  doc["objectives_title"] = "SCENARIO_OBJECTIVES";
  doc["status_texts"] = {{"title", "STATUS_TITLE"},
                         {"area", "STATUS_AREA"},
                         {"temperature", "STATUS_TEMP"},
                         {"weather", "STATUS_WEATHER"},
                         {"hazards", "STATUS_HAZARDS"}};
  doc["menu_texts"] = {{"title", "MENU_TITLE"}, {"description", "MENU_DESC"}};
  doc["map"] = map_key;
  doc["start_view"] = {1200, -340};
  // WriteCatalog creates this file; WriteStandardPack does not, so a test that follows this path
  // has to call WriteCatalog too. Likewise WriteGuestSet called with the name below writes
  // "guests/standard.json".
  doc["catalog"] = "catalog/index.json";
  doc["guests"] = "standard";
  doc["available_buildings"] = {"bar", "hotel_small"};
  doc["objectives"] = ordered_json::array({{{"text", "OBJECTIVE_0"}}, {{"text", "OBJECTIVE_1"}}});
  doc["messages"] = {"MSG_HOT", "MSG_COLD"};
  doc["tilesets"] = {{"pavement", "pathtile_10"}, {"beach_edge", "pathtile_10b"}};
  doc["radar"] = {{"image", "radar_isle_a"}, {"pos", {600, 420}}};
  doc["pictures"] = {{"large", {{"sprite", "ui3_fe_is_pics_large"}, {"frame", 0}}},
                     {"load", {{"sprite", "ui3_fe_is_pics_small"}, {"frame", 0}}},
                     {"save", {{"sprite", "ui3_fe_is_pics_small"}, {"frame", 0}}}};
  doc["progress_dialog"] = "LoadingProgress";
  doc["script"] = "world.wsc";
  return doc;
}

void WriteScenario(const FixturePack& pack, std::string_view id, std::string_view map_key) {
  pack.WriteJson(fs::path("scenarios") / std::string(id) / "scenario.json", ScenarioDocument(id, map_key));
  // A Start block with nothing in it. To give the scenario a script of its own, call
  // WriteWorldScript with the same id afterwards, which replaces this file.
  WriteWorldScript(pack, id, "Start\n{\n}\n");
}

ordered_json CampaignDocument(const std::vector<std::string>& campaign, const std::vector<std::string>& sandboxes) {
  ordered_json doc;
  doc["format"] = "vux.campaign";
  doc["version"] = 1;
  ordered_json entries = ordered_json::array();
  for (const std::string& id : campaign) entries.push_back({{"scenario", id}});
  doc["campaign"] = std::move(entries);
  doc["unlock"] = "sequential";
  ordered_json first = ordered_json::array();
  // front() on an empty vector is undefined, hence the check. Without campaign scenarios both
  // availability lists are empty arrays.
  if (!campaign.empty()) first.push_back(campaign.front());
  doc["initially_available"] = first;
  doc["always_available"] = first;
  doc["sandbox_unlock"] = "campaign_completed_or_always";
  ordered_json boxes = ordered_json::array();
  for (const std::string& id : sandboxes) boxes.push_back({{"scenario", id}});
  doc["sandboxes"] = std::move(boxes);
  doc["scenario_screen"] = "images/screens/scenarioscreen.png";
  return doc;
}

void WriteCampaign(const FixturePack& pack, const std::vector<std::string>& campaign,
                   const std::vector<std::string>& sandboxes) {
  pack.WriteJson("scenarios/campaign.json", CampaignDocument(campaign, sandboxes));
}

ordered_json FeedbackVocabularyDocument() {
  ordered_json doc;
  doc["format"] = "vux.feedback_vocabulary";
  doc["version"] = 1;
  ordered_json keys = ordered_json::array();
  for (int i = 0; i < 26; ++i) keys.push_back("FEEDBACK_" + std::to_string(i));
  doc["commodity_keys"] = std::move(keys);
  doc["message_types"] = ordered_json::array({{{"word", "MESS_TYPE_STAFF"}, {"type", 7}},
                                              {{"word", "MESS_TYPE_WORLD"}, {"silences", "world"}},
                                              {{"word", "MESS_TYPE_OBJECT"}, {"silences", "object"}}});
  // "type" repeats the word of the first message type above, so renaming one means renaming the
  // other.
  doc["missing_staff"] =
      ordered_json::array({{{"class", "Lifeguard"}, {"key", "FEEDBACK_NO_LIFEGUARD"}, {"type", "MESS_TYPE_STAFF"}}});
  doc["professions"] = ordered_json::array({{{"name", "lifeguard"}, {"hire_type", 0}}});
  return doc;
}

void WriteFeedbackVocabulary(const FixturePack& pack) {
  pack.WriteJson("scripts/feedback_vocabulary.json", FeedbackVocabularyDocument());
}

// ---- Rules --------------------------------------------------------------------

ordered_json GameParametersDocument() {
  ordered_json doc;
  doc["format"] = "vux.game_parameters";
  doc["version"] = 1;
  // The values cover integers, text, booleans and a fraction, so a reader meets each of these JSON
  // types.
  doc["parameters"] = {{"day_length_in_seconds", 600},
                       {"debugfont_size", 12},
                       {"debugfont_name", "Courier"},
                       {"sound_enabled", true},
                       {"play_movie", false},
                       {"night_day_enabled", true},
                       {"camera_speed", 1.5}};
  return doc;
}

ordered_json WeatherParametersDocument() {
  ordered_json doc;
  doc["format"] = "vux.weather_parameters";
  doc["version"] = 2;
  ordered_json keys = ordered_json::array();
  for (int hour = 0; hour < 24; ++hour) {
    // Hours 10 to 16 are white and the other seventeen share one darker colour, so the light
    // changes between 9 and 10 and between 16 and 17. Each key is an [hour, colour] pair.
    const int color = hour >= 10 && hour <= 16 ? 0xFFFFFF : 0x4B4B64;
    keys.push_back({hour, color});
  }
  doc["light_keys"] = std::move(keys);
  // Six entries here and eight more from the loop make fourteen.
  ordered_json states = {0, 0, 0x181810, 0x303020, 0x505040, 0};
  for (int i = 0; i < 8; ++i) states.push_back(0xFFFFFF);
  doc["state_colors"] = std::move(states);
  return doc;
}

void WriteRules(const FixturePack& pack) {
  pack.WriteJson("rules/game_parameters.json", GameParametersDocument());
  pack.WriteJson("rules/weather_parameters.json", WeatherParametersDocument());
}

// ---- The whole pack -------------------------------------------------------------

void WriteStandardPack(const FixturePack& pack) {
  // The default map has the key "isle_a", which is also the default map of the scenarios below.
  WriteMap(pack);
  WriteSprite(pack);
  WritePaletteModifiers(pack);
  WriteScenario(pack, "s1");
  WriteScenario(pack, "sandbox1");
  WriteCampaign(pack, {"s1"}, {"sandbox1"});
  WriteFeedbackVocabulary(pack);
  WriteRules(pack);
  // Has to stay last: a file written after it would be missing from the list, or listed with an
  // old hash.
  pack.WriteManifest();
}

// The GUI manager's panel and button sprites and a layout for each screen of the game's
// states: each names the dialogs its state opens, without fonts or pictures.
void WriteGameGuiAssets(const FixturePack& pack) {
  const std::pair<const char*, int> sprites[] = {{"ui3_scanner_paneldown", 1}, {"ui3_progress_paneldown", 1},
                                                 {"ui3_scanner_upbutton", 4}, {"ui3_progress_downbutton", 4}};
  for (const auto& [name, frames] : sprites) {
    SpriteFixture sprite;
    sprite.name = name;
    sprite.kind = "ui";
    sprite.palette_count = 1;
    SpriteAnimFixture anim;
    // One direction and one column stack the frames vertically: a button with 4 frames gets a 16 x
    // 32 sheet, a panel a 16 x 8 one. The animation keeps the default name "idle".
    anim.directions = 1;
    anim.frames = frames;
    anim.width = 16;
    anim.height = 8;
    anim.columns = 1;
    sprite.animations = {anim};
    WriteSprite(pack, sprite);
  }
  const std::pair<const char*, const char*> layouts[] = {
      {"intro", "DialogItem HalvornLogo(0,0,800,600,none,1,0) {\r\n}\r\n"
                "DialogItem FrontScreen(0,0,800,600,none,2,0) {\r\n}\r\n"},
      {"main_menu", "DialogItem MainMenu(200,100,600,500,none,3,0) {\r\n}\r\n"
                    "DialogItem ScenarioScreen(100,50,700,550,none,4,0) {\r\n}\r\n"},
      {"reset_menu", "DialogItem LoadingScreen1(0,0,800,600,none,5,0) {\r\n}\r\n"
                     "DialogItem LoadingScreen2(0,0,800,600,none,6,0) {\r\n}\r\n"},
      {"game_won", "DialogItem GameWon(0,0,800,600,none,7,0) {\r\n}\r\n"},
      {"in_game", "DialogItem ExitGame(250,200,550,400,none,8,0) {\r\n}\r\n"},
  };
  // The text ends inside two open objects, which the "}}" in the last write closes. It is put
  // together by hand without escaping, so a layout name must not contain quotes or backslashes.
  std::string index = R"({"format": "vux.gui_layouts", "version": 1, "layouts": {)";
  bool first = true;
  for (const auto& [name, script] : layouts) {
    // Adds an entry such as "intro": {"*": "intro.gui"}; the flag keeps a comma from appearing
    // before the first one, which JSON would reject.
    index += std::string(first ? "" : ", ") + "\"" + name + "\": {\"*\": \"" + name + ".gui\"}";
    first = false;
    pack.Write(std::string("gui/") + name + ".gui", std::string("#vux-gui 1\n") + script);
  }
  pack.Write("gui/layouts.json", index + "}}");
}

// Adds to a pack that already holds the standard files; it does not write those itself.
void WriteGameCreationAssets(const FixturePack& pack) {
  WriteTextTables(pack);
  // One byte for each of the 32 x 24 pixels, since EncodePng throws if the count differs. The six
  // frames are identical.
  const std::vector<std::uint8_t> gray(32 * 24, 0x40);
  for (int i = 0; i < 6; ++i) pack.Write("images/haze/" + std::to_string(i) + ".png", EncodePng(32, 24, 0, 8, gray));
  // Eight 32 x 32 shapes side by side, each in its own colour.
  std::vector<std::uint8_t> sheet(256 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 256; ++x) sheet[static_cast<std::size_t>(y * 256 + x)] = static_cast<std::uint8_t>(x / 32 + 1);
  std::vector<std::uint8_t> palette(256 * 3);
  // Wraps modulo 256. Entry 1 takes bytes 3 to 5 and becomes (21, 28, 35).
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
  pack.Write("images/cursor.png", EncodePng(256, 32, 3, 8, sheet, palette));
  // One short silent sample: the sound bank wants at least one.
  std::string wav("RIFF....WAVEfmt ", 16);
  // WAV numbers are little-endian, the reverse of PutU32 above.
  auto put32 = [&wav](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  auto put16 = [&wav](std::uint16_t v) { for (int i = 0; i < 2; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  // The format chunk: 16 bytes long, PCM, one channel, 22050 samples per second, 22050 * 2 = 44100
  // bytes per second, 2 bytes per sample frame, 16 bits per sample.
  put32(16);
  put16(1);
  put16(1);
  put32(22050);
  put32(44100);
  put16(2);
  put16(16);
  wav += "data";
  // The size of the data chunk, which must equal the number of zero bytes appended next: 64 bytes
  // are 32 samples.
  put32(64);
  wav.append(64, '\0');
  // The RIFF size leaves out its own first 8 bytes, so it is known only once the file is complete:
  // 108 bytes in total give 100. It replaces the four dots at offsets 4 to 7.
  const std::uint32_t riff = static_cast<std::uint32_t>(wav.size() - 8);
  for (int i = 0; i < 4; ++i) wav[static_cast<std::size_t>(4 + i)] = static_cast<char>((riff >> (8 * i)) & 0xFF);
  pack.Write("sounds/click.wav", wav);
  WriteGameGuiAssets(pack);
  // Needed even if the standard pack already wrote one, because that list does not cover the files
  // added above.
  pack.WriteManifest();
}

}  // namespace vux::testsupport
