#pragma once
// The program's own settings file "zandrovia.ini" (window, scale, frame cap,
// intro movie, settings window) and the language of Mirtavale's "Mirtavale.ini",
// as the settings window reads and writes them.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vux::game::start_settings {

struct Values {
  std::vector<std::int32_t> available_languages;  // indices with a text table in the pack, ascending
  std::int32_t language = 0;
  std::uint8_t windowed = 1;
  double scale = 1;
  std::uint8_t confine_mouse = 1;
  std::int32_t max_fps = 60;
  std::uint8_t play_movie = 1;
  std::uint8_t show_settings = 1;
};

// The commented default text (853 bytes, CR LF line ends).
std::string_view DefaultText();
// True without writing when the file exists; false when its state cannot be
// told; otherwise writes the default text and tells whether that worked.
bool CreateDefaultFile(const std::filesystem::path& file);

// A scale text as both readers take it: a decimal number from 1 to 4 with
// nothing after it; nothing otherwise.
bool ParseScale(std::string_view text, double& scale);

// Reads "zandrovia.ini" and "Mirtavale.ini" of the game directory (missing
// files and keys give the defaults; non-zero flags read as 1; a bad scale as
// 1; a language outside 0..5 as 0) and the pack's languages; the language is
// the one the pack can serve (0 when it has no text table).
Values Load(const std::filesystem::path& game_dir, const std::filesystem::path& pack_dir);
// Writes the values that differ: the display, intro and launcher keys into
// "zandrovia.ini" (created with the default text first), the language into
// "Mirtavale.ini" (with [Mirta Vale Options] Version=1). True when every
// write worked.
bool Save(const std::filesystem::path& game_dir, const Values& old_values, const Values& new_values);
// "English", "French", "Italian", "German", "Spanish", "Polish"; above 5 "English".
const char* LanguageName(unsigned index);

}  // namespace vux::game::start_settings
