#pragma once
// The fifteen guest-set scripts of the installation ("Data/Script/guests01.mvx"
// to "guests12.mvx", "sandboxe_guests.mvx", "sandboxm_guests.mvx",
// "sandboxh_guests.mvx") as the pack documents "guests/campaign_01.json" to
// "campaign_12.json", "sandbox_easy.json", "sandbox_medium.json" and
// "sandbox_hard.json" (format "vux.guest_set", version 2).
//
// A script is a sequence of items, each the text between two double quotes:
// "GUEST_<key>" declares a guest type, "<key>_<field>" followed by one value
// (two for a range field) sets a field of it, and "MALENAME", "FEMALENAME" or
// "SURNAME" followed by a text key adds a name to a pool. Integers are read
// like C's atoi reads their leading digits, numbers like atof, rounded to a
// 32-bit float.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;

// The fifteen guest-set scripts (in "Data/Script/", without ".mvx") and
// their guest set keys, in the order every converter reads them.
struct ScenarioGuestSet {
  const char* script;
  const char* set;
};
inline constexpr std::array<ScenarioGuestSet, 15> kScenarioGuestSets = {{
    {"guests01", "campaign_01"}, {"guests02", "campaign_02"}, {"guests03", "campaign_03"},
    {"guests04", "campaign_04"}, {"guests05", "campaign_05"}, {"guests06", "campaign_06"},
    {"guests07", "campaign_07"}, {"guests08", "campaign_08"}, {"guests09", "campaign_09"},
    {"guests10", "campaign_10"}, {"guests11", "campaign_11"}, {"guests12", "campaign_12"},
    {"sandboxe_guests", "sandbox_easy"}, {"sandboxm_guests", "sandbox_medium"}, {"sandboxh_guests", "sandbox_hard"},
}};

// Largest script read.
inline constexpr std::uint64_t kGuestSetCap = 1048576;
inline constexpr std::size_t kMaxGuestTypes = 20;

// Parses one decoded script into its document; `document` is set only on
// success. Errors about an item are "byte <position of its opening quote>: "
// and one of:
//   "odd number of quotes"
//   "keyword <word> has no value", "unrecognized keyword <word>"
//   "<pool> value <text> is not a text key"
//   "<pool> pool is full (<140, 140 or 600> names)"
//   "guest <key> appears twice", "guest key <key> is longer than 63 characters"
//   "field <field> of <word>, which has no GUEST_ line before it"
//   "field <field> needs two values", "field <field> has no value"
//   "unrecognized guest field <field>"
//   "NAME is longer than the engine's 127 characters"
//   "NAME of guest <key> is not valid UTF-8"
//   "GENDER is not M or F", "SPRITE is longer than the engine's 255 characters"
//   "DRUNKTYPE is not a drunk type 0..4"
//   "DRUNK_TYPE is not TIRED, HORNY, FIGHT or VANDALISE"
//   "COLOUR is not a number 0..255", "NIGHTS_MIN is not a number 0..255",
//   "NIGHTS_MAX is not a number 0..255"
//   "DEF_SPRITE is not a 32-bit integer", "MAX_<limit> is not a 32-bit integer"
//   "value \"<text>\" is not a finite number"
// Errors about the declared types carry no position:
//   "more than 20 guest types", "guest <key> has no GENDER",
//   "guest key <key> is not a content key", "guest key <key> appears twice"
//   (keys equal without ASCII case), "guest <key> has the sprite \"<sprite>\"
//   which is not a content key", "guest <key> has a negative DEF_SPRITE".
bool ParseGuestSet(std::string_view text, nlohmann::ordered_json& document, std::string& error);

// Converts the fifteen scripts in order, each read whole up to kGuestSetCap
// and decoded by complementing every byte. `count` is the number of documents
// written; documents written before a failure stay. Errors: "missing
// installation Data/Script/<script>.mvx", the bounded reader's message,
// "<script>.mvx: " + a ParseGuestSet message, the validator's message (a
// script without types fails here), the sink's message, or the text of any
// standard exception raised on the way.
bool ConvertGuestSets(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                      std::string& error);

}  // namespace vux::convert
