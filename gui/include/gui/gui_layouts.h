#pragma once
// The pack's GUI layouts: "gui/layouts.json" (format "vux.gui_layouts",
// version 1) names the file of each layout per language, "*" the fallback;
// each file is "#vux-gui 1" and a line feed, then the layout script in UTF-8.
// The game reads the map once at start-up and each file at every LoadScript,
// in the 8-bit code page the script parser works in: Windows-1250 for "pl",
// Windows-1252 for every other language.
//
// Errors (one line each, beginning with the resolved path where there is one):
// "cannot open <path>", "<path>: invalid JSON", "<path>: <first schema error>",
// "<path>: not a converted GUI layout (missing #vux-gui 1)",
// "<path>: a character the code page does not have".
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vux::gui_layouts {

struct Choice {
  std::string file;     // relative to "gui/"
  bool cp1250 = false;  // the language key is "pl"
};

// layout name -> language key -> choice; keys compare as byte strings.
using LanguageMap = std::map<std::string, Choice, std::less<>>;
using Map = std::map<std::string, LanguageMap, std::less<>>;

// "fr", "it", "de", "es", "pl" for 1..5; "*" for every other index.
const char* LanguageCode(int index);

// Replaces `layouts` on success; on failure `layouts` is untouched.
bool LoadLayouts(const std::filesystem::path& pack, Map& layouts, std::string& error);
// The file of the language's entry, else of "*"; null for an absent layout.
const std::string* Resolve(const Map& layouts, std::string_view layout, int language);
// The first choice in map order whose file is `file`; null when none.
const Choice* FindFile(const Map& layouts, std::string_view file);
// The layout text in the choice's code page; on failure `text` is cleared.
bool ReadText(const std::filesystem::path& pack, const Choice& choice, std::string& text, std::string& error);

}  // namespace vux::gui_layouts

namespace vux::gui::gui_layouts {

// Reads the selected pack's layouts once per process (true at once after a
// success). Logs "gui layouts: <error>" or "gui layouts: <n> layouts".
bool Load(const std::u16string& game_directory);
// As Load with the pack directory itself (tests, tools).
bool LoadPack(const std::filesystem::path& pack);
// Forgets the layouts: not loaded, error "not loaded" (tests).
void Reset();
// The file for a layout and a language index; null for a null layout. Not
// loaded, or no file: FatalError("Cannot load remaster GUI layouts
// (%s).\r\nImport the game data again") with the stored error or
// "no file for layout <name>".
const char* FileFor(const char* layout, int language);
// The text of a file named in the map; the same fatal message with the stored
// error, "no layout for file <file>" or ReadText's error.
std::string ReadScript(const char* file);

}  // namespace vux::gui::gui_layouts
