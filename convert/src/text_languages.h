#pragma once
// The six languages of Mirtavale, in the index order "Mirtavale.ini" uses.
#include <array>

namespace vux::convert {

struct TextLanguage {
  const char* file;          // in "Data/"
  const char* code;          // of the pack
  const char* abbreviation;  // the file name between "text_" and ".mvx"
};

inline constexpr std::array<TextLanguage, 6> kTextLanguages = {{
    {"text_uk.mvx", "en", "uk"},
    {"text_french.mvx", "fr", "french"},
    {"text_italian.mvx", "it", "italian"},
    {"text_german.mvx", "de", "german"},
    {"text_spanish.mvx", "es", "spanish"},
    {"text_polish.mvx", "pl", "polish"},
}};

}  // namespace vux::convert
