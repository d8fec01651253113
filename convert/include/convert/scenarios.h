#pragma once
// Mirtavale's scenarios as pack documents. Each of the twelve campaign
// scenarios ("Data/Scenario/Scenario<n>/Scenario<n>.pis") and the twelve
// sandboxes ("Data/Scenario/SandScenario<n>/SandScenario<n>.pis") becomes
// "scenarios/<id>/scenario.json" (format "vux.scenario", version 1; id "s<n>"
// or "sandbox<n>"), beside the world script "world.wsc" that the scripts
// converter writes into the same folder; "scenarios/campaign.json" (format
// "vux.campaign", version 1) orders them and states the unlock rules.
//
// A parameter script is read as 'KEY' value entries. A key is looked up
// without ASCII case from the last entry backwards, so a later entry wins.
// Entries that no rule reads are not an error: their keys come back to the
// caller. Paths in the script are compared with '\' turned into '/' and A-Z
// lowered.
#include <cstdint>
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

// Largest parameter script read or parsed.
inline constexpr std::uint64_t kScenarioScriptCap = 1048576;

// Builds the scenario document of one parameter script. `number` is 1 to 12;
// `sandbox` selects the sandbox row. On success `document` is replaced by the
// document (not yet validated) and `ignored_keys` holds, in file order and
// spelled as in the file, the key of every entry no rule read (of two entries
// with one key the earlier is then ignored). On failure `document` is not to
// be used and `error` is one of:
//   "invalid scenario input"                  (number outside 1..12, text over
//                                              kScenarioScriptCap bytes)
//   "missing scenario string: <KEY>"          (a required text absent or not quoted)
//   "empty scenario string: <KEY>"            (any text lookup finding "")
//   "missing scenario number: <KEY>"          (STARTMAPX, STARTMAPY,
//                                              WORLD_HEIGHTMAPSCALE not a finite number)
//   "out-of-range scenario number: <KEY>"     (an integer outside 32 bits)
//   "unsupported scenario catalog or path tile source"
//   "invalid scenario map key"                (the map file's stem is not made
//                                              of a-z, 0-9 and '_')
//   "unrecognized WORLD_GUESTLIST: <normalised value>"
//   "scenario objective count outside engine slots"  (SCENARIO_OBJ_NUMBER not 0..4)
bool ParseScenario(std::string_view text, int number, bool sandbox, nlohmann::ordered_json& document,
                   std::vector<std::string>& ignored_keys, std::string& error);

// Converts the 24 scenarios, campaign first, then the campaign document.
// `count` is set to 0 and counts the documents written (25 on success); a
// failure leaves the documents written before it. `notes`, when given, is
// cleared and receives "<id>: ignored <KEY>" for every ignored entry, in
// scenario and file order. Errors, besides the building list reader's, the
// bounded reader's, the validator's and the sink's messages:
//   "missing scenario <Scenario<n> | SandScenario<n>>"
//   "<Scenario<n> | SandScenario<n>>: <a ParseScenario message>"
//   "scenario script does not match the scripts converter: <normalised WORLD_SCRIPT>"
//                      (WORLD_SCRIPT is not the folder's own "<name>.lgc")
//   "missing scenario reference <path>"   (WORLD_SCRIPT, WORLD_GUESTLIST or
//                      WORLD_BUILDINGLIST, normalised with the extension
//                      ".mvx", not in the installation)
//   "missing scenario map"                (the WORLD_MAPFILENAME file is absent)
//   "unrecognized available building: <key>"  (a BUILDING_<i> that the
//                      building list does not hold)
bool ConvertScenarios(const ByteSource& source, PackSink& sink, const json_schema::Registry& registry, int& count,
                      std::string& error, std::vector<std::string>* notes = nullptr);

}  // namespace vux::convert
