#pragma once
// The pack manifest "pack.json": written last, it makes a pack complete. It
// names the pack and its language, ties the pack to the installation it came
// from (the import reference) and lists every file with its SHA-256 and tier.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class PackSink;
struct Source;

inline constexpr std::string_view kConvertedPackId = "mirtavale-2002";
inline constexpr std::string_view kConvertedPackTitle = "Mirta Vale (converted)";
inline constexpr std::string_view kConvertedContentVersion = "1.0.0";
inline constexpr std::string_view kConverterName = "vux-convert 1";

// Called with (files hashed so far, files in all) every 50 files and once at
// the end; may be empty.
using ManifestProgress = std::function<void(int done, int total)>;

// 2 for a picture, sound, music or movie (".png", ".wav", ".mp3", ".mpg",
// ".ogg", with case), except a map's "terrain.png" and "height.png", which the
// game needs first; 1 for everything else.
int PackFileTier(std::string_view path);

// SHA-256 of the sorted digests (not the paths), each followed by "\n".
std::string ImportReference(const std::map<std::string, std::string>& files);

// Builds the manifest from the sink's files ("pack.json" itself is never
// listed). Without `language` it takes the first of en, fr, it, de, es, pl
// that the pack has a text/<code>.json for, else the smallest code it has.
// `manifest` is replaced only on success. Errors:
//   "<path>: not a valid pack path (lowercase [a-z0-9_.-], '/' separators)"
//   "language <code>: the pack has no text/<code>.json"
//   "the pack has no text/<lang>.json; convert the texts first"
//   "<path>: cannot read"
bool BuildPackManifest(const PackSink& sink, const Source& source, std::optional<std::string> language,
                       nlohmann::ordered_json& manifest, std::string& error, const ManifestProgress& progress);

// Builds, validates ("pack.json: <validator's message>") and writes the
// manifest; `count` is the number of files listed. Nothing is written on
// failure, so an earlier manifest stays.
bool WritePackManifest(PackSink& sink, const Source& source, std::optional<std::string> language,
                       const json_schema::Registry& registry, int& count, std::string& error,
                       const ManifestProgress& progress);

}  // namespace vux::convert
