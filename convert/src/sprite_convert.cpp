/*
 * Turns one parsed sprite into PNG pictures and a JSON document that names them. ConvertSprite
 * writes the palettes first; ConvertAnimation then reads each animation's block and decodes it,
 * and the decoder's frames go through a FramePlacer, which holds one sheet at a time, to the
 * FileStep shared by the whole sprite and on to the caller's writer. A failure stops the sprite,
 * but pictures already handed out are not taken back. Separately, ToneGroupsOfGuestSets numbers
 * sprite names found in guest set scripts.
 */
#include "convert/sprite_convert.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "content/sprite_pack.h"
#include "convert/guest_sets.h"
#include "convert/png_encode.h"
#include "sprite_layout.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;

using sprite_layout::kPixelsPerRunByte;

const char* KindName(std::int32_t type) {
  switch (type) {
    case 1: return "ui";
    case 2: return "special";
    case 3: return "character";
    case 5: return "building";
    // ParseSpriteBank lets through only 1, 2, 3, 5 and 6, so for its records this is type 6.
    default: return "object_variants";
  }
}

// These types use only the first 64 of the 256 stored colours, which sets both the width of the
// palettes picture and "palette_colors".
bool SmallPalette(std::int32_t type) { return type == 3 || type == 6; }

// The plane of a building animation by its key; empty for other sprites.
std::string PlaneOf(std::int32_t type, const std::string& key) {
  if (type != 5) return {};
  if (key == "image") return "color";
  if (key == "depth" || key == "pick" || key == "shadow") return key;
  if (key == "lightmap") return "light";
  return {};
}

// Hands out the sprite's pictures, each name once.
class FileStep {
 public:
  FileStep(const std::string& key, const SpriteFileWriter& write) : prefix_("sprite " + key + ": "), write_(write) {}

  // `own_message` tells whether a failure's text already names the sprite.
  bool Put(const std::string& name, std::vector<std::uint8_t> png, std::string& error) {
    // The two checks below put the prefix in their text, while the writer's text comes without it.
    // The flag is therefore true up to the write and false from there on, and ConvertAnimation
    // reads it to avoid naming the sprite twice.
    own_message_ = true;
    if (png.empty()) {
      error = prefix_ + "cannot encode " + name;
      return false;
    }
    // The name is claimed before the write, so a second picture of that name never reaches the
    // writer and cannot replace the first.
    if (!names_.insert(name).second) {
      error = prefix_ + "two files named " + name;
      return false;
    }
    own_message_ = false;
    return write_(name, std::move(png), error);
  }
  bool own_message() const { return own_message_; }

 private:
  std::string prefix_;
  const SpriteFileWriter& write_;
  std::set<std::string> names_;
  bool own_message_ = false;
};

// Places decoded frames on the sheets of one animation and hands each sheet
// out as soon as its last frame is in.
class FramePlacer {
 public:
  // Layout divides by width, height and the columns it derives, so the animation must have a size
  // and at least one frame. The record and the FileStep are kept by reference and must outlive the
  // placer.
  FramePlacer(const SpriteAnimRecord& anim, const std::string& sheet_stem, FileStep& files)
      : anim_(anim), layout_(sprite_layout::Layout(anim)), stem_(sheet_stem), files_(files) {}

  // Frames must come in ascending order without gaps, because the buffer is cleared at a sheet's
  // first frame and written out at its last. With 20 frames of 1000 x 1000, a sheet takes 4
  // columns by 4 rows, or 16 frames. Frame 17 is then entry 1 of sheet 1, which holds the 4
  // remaining frames in a single row, and frame 19 completes it.
  bool Place(int n, std::span<const std::uint8_t> pixels, std::string& error) {
    const std::uint64_t sheet = n / layout_.per_sheet;
    const std::uint64_t e = n % layout_.per_sheet;
    const std::uint64_t frames = std::min(layout_.per_sheet, anim_.unique_frames - sheet * layout_.per_sheet);
    const std::uint64_t rows = (frames + layout_.columns - 1) / layout_.columns;
    const std::size_t row_bytes = static_cast<std::size_t>(layout_.columns * anim_.width * 2);
    // Zeroing leaves the unused cells of an incomplete last row at zero; without it they would
    // show the previous sheet's frames.
    if (e == 0) buffer_.assign(row_bytes * anim_.height * rows, 0);
    const std::size_t frame_row = std::size_t{anim_.width} * 2;
    const std::size_t top = static_cast<std::size_t>(e / layout_.columns) * anim_.height;
    const std::size_t left = static_cast<std::size_t>(e % layout_.columns) * frame_row;
    for (std::size_t y = 0; y < anim_.height; ++y) {
      // Copied line by line, since one line of the frame is narrower than one line of the sheet.
      // With 4 columns, entry 5 lands in row 1, column 1.
      std::copy_n(pixels.data() + y * frame_row, frame_row, buffer_.data() + (top + y) * row_bytes + left);
    }
    if (e + 1 != frames) return true;
    const std::string name = sheet == 0 ? stem_ + ".png" : stem_ + "_p" + std::to_string(sheet) + ".png";
    sheets_.push_back(name);
    const int width = static_cast<int>(layout_.columns * anim_.width);
    const int height = static_cast<int>(rows * anim_.height);
    // Two bytes a pixel, as in the row sizes above.
    return files_.Put(name, EncodePng(width, height, 2, buffer_), error);
  }

  const std::vector<std::string>& sheets() const { return sheets_; }
  const sprite_layout::Sheets& layout() const { return layout_; }

 private:
  const SpriteAnimRecord& anim_;
  sprite_layout::Sheets layout_;
  std::string stem_;
  FileStep& files_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::string> sheets_;
};

// One picture row per palette, three bytes a colour; colours past the first 64 of a small palette
// are dropped.
std::vector<std::uint8_t> PalettesPicture(const SpriteRecord& sprite) {
  const std::size_t colours = SmallPalette(sprite.type) ? 64 : 256;
  std::vector<std::uint8_t> rgb;
  rgb.reserve(colours * 3 * sprite.palettes.size());
  for (const SpritePalette& p : sprite.palettes) rgb.insert(rgb.end(), p.begin(), p.begin() + colours * 3);
  return EncodePng(static_cast<int>(colours), static_cast<int>(sprite.palettes.size()), 3, rgb);
}

// Tells whether the map says nothing beyond the frame count, in which case the document leaves it
// out. A map of another length than the unique frames never qualifies, even if it starts 0, 1, 2.
bool IsIdentity(const std::vector<std::uint16_t>& map, std::uint16_t unique) {
  if (map.size() != unique) return false;
  for (std::size_t i = 0; i < map.size(); ++i) {
    if (map[i] != i) return false;
  }
  return true;
}

// Must run after decoding, when the placer has its full list of sheets and the map and run length
// are known. "rows" appears only when the frames need more than one sheet's rows.
ordered_json AnimationObject(const SpriteAnimRecord& a, const std::string& key, const std::string& plane,
                             const FramePlacer& placer, const std::vector<std::uint16_t>& frame_map,
                             std::int32_t run_length) {
  ordered_json o = ordered_json::object();
  o["name"] = key;
  if (!plane.empty()) o["plane"] = plane;
  o["directions"] = a.directions;
  o["frames"] = a.frames;
  o["size"] = {a.width, a.height};
  o["hotspot"] = {a.hotspot_x, a.hotspot_y};
  o["sheets"] = placer.sheets();
  o["columns"] = placer.layout().columns;
  if (placer.layout().rows_per_sheet < placer.layout().rows_needed) o["rows"] = placer.layout().rows_per_sheet;
  o["unique_frames"] = a.unique_frames;
  if (run_length != sprite_pack::kDefaultRunLength) o["run_length"] = run_length;
  if (!IsIdentity(frame_map, a.unique_frames)) o["frame_map"] = frame_map;
  return o;
}

// A sheet larger than 4096 x 4096 pixels must be codable from the pixel data
// (at most 128 pixels a run byte), which keeps damaged sizes from asking for
// gigabytes; every layout of distinct stored frames passes.
bool SheetFits(const SpriteAnimRecord& a) {
  // A single frame of 5000 x 5000 has 25,000,000 pixels, above the 16,777,216 of the plain limit,
  // so it needs at least 195,313 bytes of pixel data to pass.
  const std::uint64_t pixels = sprite_layout::FirstSheetPixels(a);
  return pixels <= sprite_layout::kSheetSide * sprite_layout::kSheetSide ||
         pixels <= kPixelsPerRunByte * a.pixel_bytes;
}

// Lives for one sprite and is shared by its animations, so file keys stay distinct across all of
// them. Apart from file_keys it only refers to objects of ConvertSprite and its caller.
struct SpriteContext {
  const SpriteRecord& sprite;
  const std::string& key;
  const SpriteBlockReader& read_block;
  FileStep& files;
  std::set<std::string> file_keys;
};

bool ConvertAnimation(SpriteContext& c, std::size_t position, ordered_json& animations, std::string& error) {
  const SpriteAnimRecord& a = c.sprite.animations[position];
  const std::string prefix = "sprite " + c.key + ": ";
  const std::string key = ascii::ToLower(a.name);
  if (!ascii::IsKey(key)) {
    error = prefix + "animation \"" + a.name + "\" is not a content key";
    return false;
  }
  const std::string plane = PlaneOf(c.sprite.type, key);
  const bool no_indices = plane == "pick" || plane == "shadow";
  std::string file_key = key;
  // A repeated key gets its position added: a second "walk" at position 3 is stored as "walk_3",
  // while the document still names it "walk". Both forms are remembered, so a later animation
  // really called "walk_3" is renamed too.
  if (c.file_keys.contains(key)) file_key = key + "_" + std::to_string(position);
  c.file_keys.insert(key);
  c.file_keys.insert(file_key);
  // Has to come before the placer is built, whose layout divides by these values.
  if (a.width == 0 || a.height == 0 || a.unique_frames == 0) {
    error = prefix + "animation " + key + " has no size or no frames";
    return false;
  }
  FramePlacer placer(a, c.key + "/" + file_key, c.files);
  // Checked before the block is read and before the placer allocates its first sheet.
  if (!SheetFits(a)) {
    const sprite_layout::Sheets s = placer.layout();
    error = prefix + "animation " + key + ": sheets of " + std::to_string(s.columns * a.width) + " x " +
            std::to_string(s.rows_per_sheet * a.height) + " pixels are too large";
    return false;
  }
  std::vector<std::uint8_t> block;
  std::string message;
  if (!c.read_block(a, block, message)) {
    error = prefix + message;
    return false;
  }
  std::vector<std::uint16_t> frame_map;
  std::int32_t run_length = 0;
  const SpriteFrameSink place = [&placer](int n, std::span<const std::uint8_t> pixels, std::string& e) {
    return placer.Place(n, pixels, e);
  };
  if (!DecodeSpriteAnim(a, block, no_indices, frame_map, run_length, place, message)) {
    // A failure may come from the decoder or, through the sink, from FileStep; only a FileStep
    // text that already names the sprite goes without the prefix.
    error = c.files.own_message() ? message : prefix + message;
    return false;
  }
  animations.push_back(AnimationObject(a, key, plane, placer, frame_map, run_length));
  return true;
}

void StartDocument(const SpriteRecord& sprite, const std::string& key, std::int32_t tone_group,
                   ordered_json& document) {
  document = ordered_json::object();
  document["format"] = "vux.sprite";
  document["version"] = 1;
  document["name"] = key;
  document["kind"] = KindName(sprite.type);
  if (tone_group != 0) document["tone_group"] = tone_group;
  document["pixels"] = "indexed";
}

}  // namespace

bool ConvertSprite(const SpriteRecord& sprite, const SpriteBlockReader& read_block,
                   const SpriteFileWriter& write_file, ordered_json& document, std::string& error,
                   std::int32_t tone_group) {
  const std::string key = ascii::ToLower(sprite.name);
  if (!ascii::IsKey(key)) {
    error = "sprite \"" + sprite.name + "\": the name is not a content key";
    return false;
  }
  // Without a palette the palettes picture would have no rows.
  if (sprite.palettes.empty()) {
    error = "sprite " + key + ": no palette";
    return false;
  }
  StartDocument(sprite, key, tone_group, document);
  FileStep files(key, write_file);
  if (!files.Put(key + ".palettes.png", PalettesPicture(sprite), error)) return false;
  document["palettes"] = key + ".palettes.png";
  document["palette_colors"] = SmallPalette(sprite.type) ? 64 : 256;
  document["palette_count"] = sprite.palettes.size();
  if (sprite.type == 5) document["depth_extents"] = sprite.depth_extents;
  SpriteContext context{sprite, key, read_block, files, {}};
  ordered_json animations = ordered_json::array();
  for (std::size_t i = 0; i < sprite.animations.size(); ++i) {
    if (!ConvertAnimation(context, i, animations, error)) return false;
  }
  // Attached only once every animation has succeeded, so after a failure the document has no
  // "animations".
  document["animations"] = std::move(animations);
  return true;
}

// The set sorts the names and drops repeats, so the numbering does not depend on the order of the
// scripts. The first four names get groups 1 to 4: from d, a, e, c, b come a = 1 to d = 4, and e
// gets no entry. On failure the map is left empty.
bool ToneGroupsOfGuestSets(const std::vector<std::vector<std::uint8_t>>& scripts,
                           std::map<std::string, std::int32_t>& groups, std::string& error) {
  groups.clear();
  std::set<std::string> names;
  for (const std::vector<std::uint8_t>& stored : scripts) {
    std::string text(stored.size(), '\0');
    // The scripts are stored with every bit inverted: 0xBE becomes 0x41, the letter A.
    std::transform(stored.begin(), stored.end(), text.begin(), [](std::uint8_t b) { return static_cast<char>(~b); });
    ordered_json document;
    std::string message;
    if (!ParseGuestSet(text, document, message)) {
      error = "guest set: " + message;
      return false;
    }
    for (const ordered_json& type : document["types"]) names.insert(type["sprite"].get<std::string>());
  }
  std::int32_t group = 1;
  for (const std::string& name : names) {
    if (group > 4) break;
    groups[name] = group++;
  }
  return true;
}

}  // namespace vux::convert
