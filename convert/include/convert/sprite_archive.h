#pragma once
// The whole sprite archive of an installation ("Data/Sprites/MVSprite.hdr"
// and ".dat") converted into the pack's "sprites" folder: one document with
// its palettes picture and sheets per sprite, converted serially, on worker
// threads whose results are written strictly in header order, or split over
// separate workers through a UnitExchange. "sprites/conversion.stamp" lets an
// unchanged archive be skipped.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;
struct UnitExchange;

// The text with the bytes A to Z lowered and every other byte kept: how
// Mirtavale's names become content keys.
std::string LowerAscii(std::string_view text);

// Counters are filled by the conversions; the caller zeroes them.
struct SpriteConversionStats {
  std::int32_t sprites = 0;
  std::int32_t animations = 0;
  std::int32_t unique_frames = 0;  // summed over the animations
  std::int32_t files_written = 0;
  bool up_to_date = false;  // ConvertSprites found the stamp unchanged
  std::int32_t jobs = 0;    // worker threads; below 1: one per hardware thread
  const UnitExchange* exchange = nullptr;  // null for a normal run
  std::function<void(std::int32_t done, std::int32_t total)> progress;
};

// Read once by Open, then only read. The source must outlive the archive and
// allow concurrent reads.
struct SpriteArchive {
  std::vector<std::uint8_t> header;      // the whole "MVSprite.hdr"
  std::vector<std::uint8_t> path_tiles;  // "Data/pathtiles.mvx" as stored; empty without path-tile sprites
  std::shared_ptr<const nlohmann::ordered_json> autotile;  // its table; null without path-tile sprites
  const ByteSource* source = nullptr;
  std::string data_path;                         // "MVSprite.dat" as the source spells it
  std::map<std::string, std::int32_t> tone_groups;  // sprite key -> palette toning group

  // Reads the header, the path-tile table when a sprite's key begins with
  // "pathtile_" (and is longer), and the guest sets for the tone groups.
  // Errors: "no Data/Sprites/MVSprite.hdr and MVSprite.dat under <source>",
  // "no Data/pathtiles.mvx under <source>", and the messages of
  // ParseSpriteBank, ConvertPathAutotile and ToneGroupsOfGuestSets.
  static bool Open(const ByteSource& source, SpriteArchive& archive, std::string& error);

  // Converts the sprites whose key contains the lowered `filter` (all when it
  // is empty), in header order, writing "sprites/..." through `sink` and
  // counting into `stats`; progress reports (sprites done, sprites in the
  // header). Errors: ParseSpriteBank's, "the sprite archive is not open",
  // "MVSprite.dat does not start with the stamp and version of MVSprite.hdr
  // (files of different revisions)" (before anything is written),
  // "animation <name>: block outside MVSprite.dat" and "animation <name>:
  // cannot read its block" (behind "sprite <key>: "), ConvertSprite's,
  // "sprites/<key>.json: " + the validator's message, the sink's,
  // "sprite <key>: no result from the worker that converted it" (coordinator),
  // "sprite <key> occurs twice (names differ only in case)" after the sprites
  // before the repeat were converted, or the text of an exception raised
  // while converting. Files written before a failure stay in the pack.
  bool Convert(PackSink& sink, const json_schema::Registry& registry, std::string_view filter,
               SpriteConversionStats& stats, std::string& error) const;

  // Sets "autotile" of every path-tile sprite's stored document again (the
  // pictures stay untouched). Errors: ParseSpriteBank's, "<file>: <JSON
  // error>" for a missing or broken document, the validator's message, the
  // sink's.
  bool UpdateAutotiles(PackSink& sink, const json_schema::Registry& registry, SpriteConversionStats& stats,
                       std::string& error) const;

  // The text of "sprites/conversion.stamp", everything the converted sprites
  // depend on:
  //   "vux.sprite output 4\n"
  //   "header <SHA-256 of the header>\n"
  //   "data bytes <size of the data file, 0 when unknown>\n"
  //   "data sha256 <SHA-256 of the data file, or unreadable>\n"
  //   "tone groups <SHA-256 of the lines \"<key> <group>\\n\" in key order>\n"
  //   "path tiles <SHA-256 of the stored path-tile file>\n"  (only with path tiles)
  std::string Stamp() const;
};

// Opens the archive and converts it. With a filter the stamp is neither read
// nor written. Otherwise a stamp equal to Stamp() sets `up_to_date` and does
// nothing; a stamp that differs only after its tone-group line refreshes the
// path-tile documents (UpdateAutotiles); any other, a stamp of an earlier
// output version included, converts everything. The stamp is removed before
// the work and written only after it succeeded. Errors: Open's, Convert's,
// UpdateAutotiles', the sink's, or the text of an exception raised on the way.
bool ConvertSprites(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                    std::string_view filter, SpriteConversionStats& stats, std::string& error);

// Reads the first byte of "Data/Sprites/MVSprite.dat", so that a CD source
// unpacks it. Error: "no readable Data/Sprites/MVSprite.dat under <source>".
bool PrepareSpriteData(const ByteSource& source, std::string& error);

}  // namespace vux::convert
