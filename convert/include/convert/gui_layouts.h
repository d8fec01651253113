#pragma once
// Mirtavale's GUI layout scripts ("Data/Script/GUI/*.mvx", stored
// complemented over a Windows code page) as UTF-8 files "gui/<stem>[_<code>].gui"
// that begin with "#vux-gui 1\n", and the index "gui/layouts.json" naming the
// file of each layout per language ("*": every language without its own).
//
// Layouts and their installation stems: in_game "GUI", intro "Intro",
// main_menu "MainMenu", reset_menu "MainMenu" (only "*" and "pl"), game_won
// "gamewon". A file "<stem>_<abbreviation>.mvx" serves the language whose
// text-table abbreviation begins with <abbreviation> (see
// LanguageOfAbbreviation); "<stem>.mvx" is the language-neutral file.
#include <cstdint>
#include <span>
#include <string>

namespace vux::json_schema {
class Registry;
}

namespace vux::convert {

class ByteSource;
class PackSink;

// Largest layout file read.
inline constexpr std::uint64_t kGuiLayoutCap = 4194304;

// One UTF-16 unit per stored byte: the complemented byte's character in
// Windows-1250 when `polish`, else Windows-1252; a byte the code page leaves
// undefined keeps its own value. False only for empty input ("GUI layout is
// empty"); `text` is then untouched.
bool DecodeGuiLayout(std::span<const std::uint8_t> bytes, bool polish, std::u16string& text, std::string& error);

// Writes each chosen layout file once and then the index; `count` counts every
// file written, the index included, and files written before a failure stay.
// Only layouts with a language-neutral file are converted. Errors: "no GUI
// scripts found in installation Data/Script/GUI", "no GUI layout has a
// fallback file", "<file name>: GUI layout is empty", the bounded reader's,
// validator's or sink's message, or the text of any standard exception.
bool ConvertGuiLayouts(const ByteSource& source, PackSink& sink, const json_schema::Registry& schemas, int& count,
                       std::string& error);

}  // namespace vux::convert
