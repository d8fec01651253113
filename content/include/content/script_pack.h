#pragma once
// Script files of the pack: world scripts "scenarios/<id>/world.wsc" and
// object scripts "scripts/object/<name>.obs", each a header line naming its
// kind followed by the decoded ASCII script text. Scripts and scenarios name
// scripts by Mirtavale's Windows-style paths, which are mapped to the pack here.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace vux::script_pack {

enum Kind : int { kObject = 0, kWorld = 1 };

// "#vux-script 1 object\n" or "#vux-script 1 world\n".
std::string_view Header(Kind kind);

// The pack's scenario id of a Mirtavale scenario folder name: "Scenario<n>"
// gives "s<n>", "SandScenario<n>" gives "sandbox<n>" (ASCII case ignored).
// Leaves `id` unchanged and returns false for any other name.
bool ScenarioId(std::string_view folder, std::string& id);

// The pack path of a script reference such as data\Script\Object\GuestLogic.lgc
// (object) or data/Scenario/Scenario12/Scenario12.lgc (world); empty when the
// reference does not have the shape of its kind.
std::string PackPath(std::string_view reference, Kind kind);

// Reads one script file whose first line must be the kind's header; `text` is
// what follows it.
bool ReadScript(const std::filesystem::path& file, Kind kind, std::string& text, std::string& error);

// PackPath, resolved in `pack` through the mod layer, then ReadScript.
bool ReadPackScript(const std::filesystem::path& pack, std::string_view reference, Kind kind, std::string& text,
                    std::string& error);
// The same, giving the file it read (empty when the reference names none), so
// that a parse error can name the file and its line.
bool ReadPackScript(const std::filesystem::path& pack, std::string_view reference, Kind kind, std::string& text,
                    std::string& error, std::filesystem::path& file);

// The line of the script file that holds byte `offset` of the text ReadScript
// gave: 2 for its first line, as line 1 is the header.
int FileLine(std::string_view text, std::size_t offset);

}  // namespace vux::script_pack
