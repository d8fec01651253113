#pragma once
// One sprite of the sprite archive in its pack form: a "vux.sprite" version 1
// document, an RGB picture of its palettes ("<key>.palettes.png", one row per
// palette, 64 colours wide for character and object-variant sprites, else
// 256) and, per animation, gray + alpha sheets of its unique frames
// ("<key>/<file key>.png", then "_p1", "_p2", ...) at most 4096 pixels a side
// unless a single frame is larger. Keys are the archive's names with A to Z
// lowered; a second animation whose key was already taken gets the file key
// "<key>_<position>". Works on one sprite at a time, without shared state.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "convert/sprite_bank.h"

namespace vux::convert {

// Fills `block` with the animation's whole block of "MVSprite.dat".
using SpriteBlockReader =
    std::function<bool(const SpriteAnimRecord& anim, std::vector<std::uint8_t>& block, std::string& error)>;
// Stores a file; `name` is relative to the pack's "sprites" folder.
using SpriteFileWriter =
    std::function<bool(const std::string& name, std::vector<std::uint8_t> bytes, std::string& error)>;

// Converts `sprite`, handing its palettes picture and sheets to `write_file`
// and filling `document` (members "format", "version", "name", "kind",
// "tone_group" when not 0, "pixels", "palettes", "palette_colors",
// "palette_count", "depth_extents" for buildings, "animations"); the caller
// checks and stores the document. Errors:
//   "sprite \"<name>\": the name is not a content key"  (document untouched)
//   "sprite <key>: no palette"                          (document untouched)
//   "sprite <key>: animation \"<name>\" is not a content key"
//   "sprite <key>: animation <key> has no size or no frames"
//   "sprite <key>: animation <key>: sheets of <w> x <h> pixels are too large"
//   "sprite <key>: " + a message of `read_block` or of DecodeSpriteAnim
//   "sprite <key>: cannot encode <file>"
//   "sprite <key>: two files named <file>"
//   the message of `write_file` (behind "sprite <key>: " for a sheet)
// A sheet may exceed 4096 x 4096 pixels only by holding a single frame, which
// the decoder has already bounded by the block's size. Files handed to
// `write_file` before a failure stay written.
bool ConvertSprite(const SpriteRecord& sprite, const SpriteBlockReader& read_block,
                   const SpriteFileWriter& write_file, nlohmann::ordered_json& document, std::string& error,
                   std::int32_t tone_group);

// Palette toning groups from the guest-set scripts (stored, complemented
// bytes): the distinct sprite names of all guest types, in ascending byte
// order, the first four getting the groups 1 to 4. `groups` is cleared first.
// Error: "guest set: " + a ParseGuestSet message.
bool ToneGroupsOfGuestSets(const std::vector<std::vector<std::uint8_t>>& scripts,
                           std::map<std::string, std::int32_t>& groups, std::string& error);

}  // namespace vux::convert
