/*
 * Appends six extra rows to a credits list and supplies their texts in one of six languages. Merge
 * and Texts are tied together by number: row i gets the id 9000 + i, and Texts names its string
 * "CREDIT_ENTRY_" plus that same number. Rows and texts share one index, so both tables must keep
 * the same order and length.
 */
#include "host/own_credits.h"

#include <array>
#include <string>

#include "base/codepage.h"

namespace vux::own_credits {
namespace {

// The position of a code here is the column read in each row of kTexts, so both must change
// together.
constexpr std::array<std::string_view, 6> kCodes = {"en", "fr", "it", "de", "es", "pl"};

// Per row: the text in each language (UTF-8).
constexpr std::array<std::array<std::string_view, 6>, 6> kTexts = {{
    {"Zandrovia", "Zandrovia", "Zandrovia", "Zandrovia", "Zandrovia", "Zandrovia"},
    {"Project Lead", "Chef de projet", "Capo progetto", "Projektleitung", "Jefe de proyecto", "Kierownik Projektu"},
    {"The Zandrovia team", "The Zandrovia team", "The Zandrovia team", "The Zandrovia team", "The Zandrovia team",
     "The Zandrovia team"},
    {"Programming", "Programmation", "Programmazione", "Programmierung", "Programación", "Programowanie"},
    {"Engine and converter", "Moteur et convertisseur", "Motore e convertitore", "Engine und Konverter",
     "Motor y convertidor", "Silnik i konwerter"},
    {"Built by the Zandrovia contributors", "Réalisé par les contributeurs de Zandrovia",
     "Realizzato dai contributori di Zandrovia", "Erstellt von den Zandrovia-Mitwirkenden",
     "Creado por los colaboradores de Zandrovia", "Stworzone przez współtwórców Zandrovii"},
}};

struct Row {
  int font;
  std::int32_t color;
  bool long_spacing;
};
constexpr Row kRows[6] = {{2, 0, true}, {0, 0xFF0000, false}, {0, 0, true},
                          {0, 0xFF0000, false}, {0, 0, false}, {0, 0, true}};

// An unknown code falls back to column 0, English. The match is exact, so "PL" is unknown too.
std::size_t LanguageIndex(std::string_view code) {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    if (kCodes[i] == code) return i;
  }
  return 0;
}

}  // namespace

// Works on a copy. The incoming last row gives up its place at the end: its kind goes to 0, and
// only the last appended row is given kind 1. An empty list yields just the six rows.
std::vector<gui_content::Credit> Merge(const std::vector<gui_content::Credit>& rows) {
  std::vector<gui_content::Credit> merged = rows;
  if (!merged.empty()) {
    merged.back().long_spacing = true;
    merged.back().kind = 0;
  }
  for (int i = 0; i < 6; ++i) merged.push_back({kRows[i].font, 9000 + i, kRows[i].color, kRows[i].long_spacing, 0});
  merged.back().kind = 1;
  return merged;
}

std::vector<text::Entry> Texts(std::string_view code) {
  const std::size_t language = LanguageIndex(code);
  const bool polish = code == "pl";
  std::vector<text::Entry> entries;
  for (int i = 0; i < 6; ++i) {
    const std::u16string value = code_page::Utf8ToUtf16(kTexts[static_cast<std::size_t>(i)][language]);
    entries.push_back({"CREDIT_ENTRY_" + std::to_string(9000 + i), text_load::EngineValue(value, polish)});
  }
  return entries;
}

}  // namespace vux::own_credits
