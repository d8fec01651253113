// Opening the sprite archive, its stamp, the refresh of the path-tile
// documents and the entry point that picks the least work bringing a pack up
// to date.
#include "convert/sprite_archive.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/sha256.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/guest_sets.h"
#include "convert/pack_sink.h"
#include "convert/path_autotile.h"
#include "convert/sprite_bank.h"
#include "convert/sprite_convert.h"
#include "document_text.h"
#include "sprite_archive_internal.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;

constexpr std::string_view kHeaderPath = "Data/Sprites/MVSprite.hdr";
constexpr std::string_view kDataPath = "Data/Sprites/MVSprite.dat";
constexpr std::string_view kPathTilesPath = "Data/pathtiles.mvx";
constexpr std::string_view kStampPath = "sprites/conversion.stamp";
constexpr std::size_t kHashPiece = std::size_t{1} << 20;

// Decides whether Open needs the path-tile table at all; names are lowered first, as they are for
// the document keys.
bool HasPathTileSprite(const SpriteBank& bank) {
  for (const SpriteRecord& s : bank.sprites) {
    if (sprite_archive::IsPathTile(LowerAscii(s.name))) return true;
  }
  return false;
}

// Keeps the file in two forms: the raw bytes, which Stamp hashes, and the parsed table, which goes
// into the documents of path-tile sprites.
bool ReadPathTiles(const ByteSource& source, SpriteArchive& archive, std::string& error) {
  const std::optional<std::string> path = FindFile(source, kPathTilesPath);
  if (!path) {
    error = "no Data/pathtiles.mvx under " + source.Describe("");
    return false;
  }
  archive.path_tiles = source.ReadAll(*path).value_or(std::vector<std::uint8_t>{});
  auto table = std::make_shared<ordered_json>();
  if (!ConvertPathAutotile(archive.path_tiles, *table, error)) return false;
  archive.autotile = std::move(table);
  return true;
}

// A guest set whose script is not found is skipped rather than refused; the scripts that are found
// keep the order of kScenarioGuestSets.
bool ReadToneGroups(const ByteSource& source, SpriteArchive& archive, std::string& error) {
  std::vector<std::vector<std::uint8_t>> scripts;
  for (const ScenarioGuestSet& set : kScenarioGuestSets) {
    const std::optional<std::string> path = FindFile(source, std::string("Data/Script/") + set.script + ".mvx");
    if (path) scripts.push_back(source.ReadAll(*path).value_or(std::vector<std::uint8_t>{}));
  }
  return ToneGroupsOfGuestSets(scripts, archive.tone_groups, error);
}

// SHA-256 of the data file read in pieces, so that its size never decides
// one allocation.
std::string DataDigest(const ByteSource& source, std::string_view path, std::uint64_t size) {
  sha256::Hasher hasher;
  std::vector<std::uint8_t> piece;
  // The last piece is shorter and ends the loop: a file of 2500000 bytes is read as 1048576,
  // 1048576 and 402848.
  for (std::uint64_t at = 0; at < size; at += piece.size()) {
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kHashPiece, size - at)));
    // A failed read is no error here; the word takes the place of the digest in the stamp.
    if (!source.Read(path, at, piece)) return "unreadable";
    hasher.Update(piece);
  }
  return hasher.HexDigest();
}

// The map iterates in key order, so equal groups give the same text and digest whatever order they
// were added in.
std::string ToneGroupDigest(const std::map<std::string, std::int32_t>& groups) {
  std::string lines;
  for (const auto& [key, group] : groups) lines += key + " " + std::to_string(group) + "\n";
  return sha256::Hex({reinterpret_cast<const unsigned char*>(lines.data()), lines.size()});
}

// Changes one document already in the pack: reads it, replaces its "autotile" member, checks it
// against the schema and writes it back, leaving the other members as they were.
bool RefreshAutotile(PackSink& sink, const json_schema::Registry& registry, const ordered_json& autotile,
                     const std::string& key, std::string& error) {
  const std::string path = "sprites/" + key + ".json";
  ordered_json document;
  try {
    // A document that cannot be read becomes empty input, on which parse throws, so it ends in the
    // catch below with its path in the message.
    const std::vector<std::uint8_t> bytes = sink.Read(path).value_or(std::vector<std::uint8_t>{});
    document = ordered_json::parse(bytes.begin(), bytes.end());
    document["autotile"] = autotile;
  } catch (const std::exception& e) {
    error = sink.Describe(path) + ": " + e.what();
    return false;
  }
  if (!formats::ValidateDocument(registry, "vux.sprite", document, error)) return false;
  return sink.WriteText(path, DocumentText(document), error);
}

// The stamp up to its path-tile line: what the sprite pictures depend on.
std::string StampHead(const std::string& stamp) {
  const std::size_t at = stamp.find("path tiles ");
  return at == std::string::npos ? stamp : stamp.substr(0, at);
}

std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

std::string LowerAscii(std::string_view text) { return ascii::ToLower(text); }

// Reads a single byte to show that the data file can be found and read, without loading it.
bool PrepareSpriteData(const ByteSource& source, std::string& error) {
  const std::optional<std::string> path = FindFile(source, kDataPath);
  std::uint8_t first = 0;
  if (!path || !source.Read(*path, 0, {&first, 1})) {
    error = "no readable Data/Sprites/MVSprite.dat under " + source.Describe("");
    return false;
  }
  return true;
}

// Loads what the stamp and the conversion need, except the data file, of which just the path is
// kept. The archive holds a plain pointer to the source, so the source must outlive it.
bool SpriteArchive::Open(const ByteSource& source, SpriteArchive& archive, std::string& error) {
  const std::optional<std::string> header = FindFile(source, kHeaderPath);
  const std::optional<std::string> data = FindFile(source, kDataPath);
  if (!header || !data) {
    error = "no Data/Sprites/MVSprite.hdr and MVSprite.dat under " + source.Describe("");
    return false;
  }
  archive.header = source.ReadAll(*header).value_or(std::vector<std::uint8_t>{});
  archive.source = &source;
  archive.data_path = *data;
  // This bank serves the path-tile test alone; Convert and UpdateAutotiles parse the header again
  // for themselves.
  SpriteBank bank;
  if (!ParseSpriteBank(archive.header, bank, error)) return false;
  if (HasPathTileSprite(bank) && !ReadPathTiles(source, archive, error)) return false;
  return ReadToneGroups(source, archive, error);
}

// Describes the inputs of a conversion as text, one line each, which ConvertOrRefresh compares
// with the text saved in the pack. It hashes the whole data file, so each call costs a full read
// of it.
std::string SpriteArchive::Stamp() const {
  const std::uint64_t size = source != nullptr ? source->Size(data_path).value_or(0) : 0;
  std::string stamp = "vux.sprite output 4\nheader " + sha256::Hex(header) + "\ndata bytes " + std::to_string(size) +
                      "\n";
  // The size alone misses a data file changed in place, and the tone groups
  // come from the guest sets: both change the converted sprites.
  stamp += "data sha256 " + (source != nullptr ? DataDigest(*source, data_path, size) : "unreadable") + "\n";
  stamp += "tone groups " + ToneGroupDigest(tone_groups) + "\n";
  // This line has to stay last: StampHead cuts the text here, so a line added after it would not
  // count when deciding whether the pictures are current.
  if (!path_tiles.empty()) stamp += "path tiles " + sha256::Hex(path_tiles) + "\n";
  return stamp;
}

// Rewrites the documents of path-tile sprites and leaves the pictures alone. It relies on those
// documents being in the pack already, and stops at the first that fails, with the earlier ones
// already rewritten.
bool SpriteArchive::UpdateAutotiles(PackSink& sink, const json_schema::Registry& registry,
                                    SpriteConversionStats& stats, std::string& error) const {
  SpriteBank bank;
  if (!ParseSpriteBank(header, bank, error)) return false;
  for (const SpriteRecord& sprite : bank.sprites) {
    const std::string key = LowerAscii(sprite.name);
    if (!sprite_archive::IsPathTile(key)) continue;
    if (!RefreshAutotile(sink, registry, autotile ? *autotile : ordered_json(), key, error)) return false;
    ++stats.sprites;
    ++stats.files_written;
  }
  return true;
}

namespace {

// Picks between nothing, a refresh of the path-tile documents and a full conversion by comparing
// the new stamp with the stored one.
bool ConvertOrRefresh(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                      std::string_view filter, SpriteConversionStats& stats, std::string& error) {
  SpriteArchive archive;
  if (!SpriteArchive::Open(source, archive, error)) return false;
  // A filtered run covers just part of the pack, so it neither reads nor changes the stamp, which
  // speaks for the whole.
  if (!filter.empty()) return archive.Convert(sink, registry, filter, stats, error);
  const std::string stamp = archive.Stamp();
  const std::optional<std::vector<std::uint8_t>> old_bytes = sink.Read(kStampPath);
  const std::string old = Text(old_bytes);
  if (old_bytes && old == stamp) {
    stats.up_to_date = true;
    return true;
  }
  // The old stamp goes before the first write. A run that then fails or is cut short leaves a pack
  // without a stamp, and the next unfiltered run converts everything.
  if (!sink.Remove(kStampPath)) {
    error = "cannot remove " + sink.Describe(kStampPath);
    return false;
  }
  // The stamps differ at this point. If the old one still begins with the new head, then header,
  // data and tone groups are unchanged and the difference lies in the path tiles: "... path tiles
  // A" against "... path tiles B" needs just the documents refreshed.
  const bool pictures_current = old_bytes && old.starts_with(StampHead(stamp));
  const bool ok = pictures_current ? archive.UpdateAutotiles(sink, registry, stats, error)
                                   : archive.Convert(sink, registry, "", stats, error);
  // Written last and only after success, since a matching stamp makes later runs skip all work.
  return ok && sink.WriteText(kStampPath, stamp, error);
}

}  // namespace

// Turns exceptions from the steps below, such as a failed allocation, into the same false and
// message that ordinary failures give.
bool ConvertSprites(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry,
                    std::string_view filter, SpriteConversionStats& stats, std::string& error) {
  try {
    return ConvertOrRefresh(source, sink, registry, filter, stats, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
