#pragma once
// "Data/Sounds/Sounds.mvx" (complemented bytes), the command language that
// ties samples to sprite animations, buildings and guest opinions, becomes
// "sounds/sound_script.json" ("vux.sound_script" version 2).
#include <map>
#include <set>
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

// What a sound script may name, all in lower case.
struct SoundNames {
  std::set<std::string, std::less<>> samples;  // sample keys of the bank index
  std::map<std::string, std::vector<std::string>, std::less<>> sprites;  // sprite -> animations
};

// Replaces `document` with the converted script. On failure returns false
// with "<finding> at byte <position>", the position just after the last byte
// consumed. Findings: "missing or oversized token" (more than 51 bytes),
// "invalid Sounds.mvx command <token>", "invalid group id", "group listed
// twice", "unrecognized CrowdSound command", "too many sprites" (31st block),
// "sprite not found", "sprite listed twice", "animation not found",
// "animation listed twice", "invalid sound group", "zero sound count",
// "sample not found", "unrecognized opinion", "opinion listed twice", "too
// many buildings" (21st entry), "building listed twice", "building sound not
// found", and "non-finite value for <entry>" for a volume or crowd value that
// reads as infinite or not a number (<entry> is "fade_time", "max_number",
// "max_volume", "sample <name>" or "building <name>").
bool ParseSoundScript(std::string_view text, const SoundNames& names, nlohmann::ordered_json& document,
                      std::string& error);

// Reads the script, the bank index and the sprite header, converts, validates
// and writes "sounds/sound_script.json"; `count` is 1 once it is written, else
// 0, and nothing is written on failure. Errors:
//   "missing installation Data/Sounds/Sounds.mvx, mvsnd.hdr or mvsnd.spf, or
//    Data/Sprites/MVSprite.hdr"
//   the bounded reads' messages (1 MiB for the script and the index, 64 MiB
//   for the sprite header)
//   "cannot read <bank description>" when the bank's size is unknown
//   "mvsnd.hdr: " + an index message, "MVSprite.hdr: " + a sprite header
//   message, "Sounds.mvx: " + a parser message above
//   the validator's and the sink's messages; the text of a standard exception.
bool ConvertSoundScript(const ByteSource& source, PackSink& sink, const json_schema::Registry& schemas, int& count,
                        std::string& error);

}  // namespace vux::convert
