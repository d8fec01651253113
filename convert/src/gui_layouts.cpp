/*
 * Converts the installation's GUI scripts to UTF-8 files in the pack and writes an index that maps
 * each layout and language to its file. Discover groups the source files by stem and language,
 * Candidates matches them against the fixed layout table, and ConvertFile decodes and writes one
 * of them. ConvertLayoutsOf ties these steps together and leaves out layouts that have no neutral
 * file, the one with language "*". The index comes last, after the files it names.
 */
#include "convert/gui_layouts.h"

#include <array>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "base/codepage.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert/text_tables.h"
#include "document_text.h"

namespace vux::convert {

namespace {

using nlohmann::ordered_json;

struct Layout {
  const char* name;
  // Has to be lower case because it is looked up among the lowered stems that Discover stores.
  const char* installation_stem;  // lower case
  const char* output_stem;
  bool neutral_and_polish_only;
};

// main_menu and reset_menu share source and output, so the second adds index entries but no new
// file.
constexpr std::array<Layout, 5> kLayouts = {{
    {"in_game", "gui", "in_game", false},
    {"intro", "intro", "intro", false},
    {"main_menu", "mainmenu", "main_menu", false},
    {"reset_menu", "mainmenu", "main_menu", true},
    {"game_won", "gamewon", "game_won", false},
}};

// "*" stands for a file without a language suffix. Candidates come out in this order within a
// layout, and a language that is not listed here is ignored.
constexpr std::array<std::string_view, 7> kLanguages = {"*", "en", "fr", "it", "de", "es", "pl"};

constexpr std::string_view kHeader = "#vux-gui 1\n";
constexpr std::string_view kFolder = "Data/Script/GUI";

// Lower-case stem -> language -> source path.
using Discovered = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

struct Candidate {
  std::string layout;
  std::string language;
  std::string source_path;
  std::string output_name;
};

// A folder that is missing or cannot be listed leaves the map empty, which ConvertLayoutsOf then
// reports as no scripts found.
void Discover(const ByteSource& source, Discovered& discovered) {
  const std::optional<std::string> folder = FindFile(source, kFolder);
  if (!folder) return;
  const auto entries = source.List(*folder);
  if (!entries) return;
  for (const DirEntry& entry : *entries) {
    // Five is the length of the shortest usable name, one character before ".mvx".
    if (entry.is_directory || entry.name.size() < 5 || !ascii::EndsWithNoCase(entry.name, ".mvx")) continue;
    std::string stem = entry.name.substr(0, entry.name.size() - 4);
    std::string language = "*";
    if (const std::size_t underscore = stem.find('_'); underscore != std::string::npos) {
      language = LanguageOfAbbreviation(std::string_view(stem).substr(underscore + 1));
      // A suffix that is not a known abbreviation skips the file, so it cannot pass for a neutral
      // one.
      if (language.empty()) continue;
      stem.resize(underscore);
    }
    // emplace keeps the first entry, so if two names differ only in case, the one listed first is
    // used.
    discovered[ascii::ToLower(stem)].emplace(language, *folder + "/" + entry.name);
  }
}

std::vector<Candidate> Candidates(const Discovered& discovered) {
  std::vector<Candidate> candidates;
  for (const Layout& layout : kLayouts) {
    const auto files = discovered.find(layout.installation_stem);
    if (files == discovered.end()) continue;
    for (std::string_view language : kLanguages) {
      if (layout.neutral_and_polish_only && language != "*" && language != "pl") continue;
      const auto file = files->second.find(language);
      if (file == files->second.end()) continue;
      std::string output = layout.output_stem;
      // For main_menu, "*" gives main_menu.gui and "pl" gives main_menu_pl.gui.
      if (language != "*") output += "_" + std::string(language);
      candidates.push_back(Candidate{layout.name, std::string(language), file->second, output + ".gui"});
    }
  }
  return candidates;
}

bool ConvertFile(const ByteSource& source, PackSink& sink, const Candidate& candidate, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadBoundedFile(source, candidate.source_path, kGuiLayoutCap, bytes, error)) return false;
  std::u16string text;
  // Polish files use a code page of their own; the neutral file and the other languages share the
  // other one.
  if (!DecodeGuiLayout(bytes, candidate.language == "pl", text, error)) {
    error = candidate.source_path.substr(candidate.source_path.rfind('/') + 1) + ": " + error;
    return false;
  }
  return sink.WriteText("gui/" + candidate.output_name, std::string(kHeader) + code_page::Utf16ToUtf8(text), error);
}

bool ConvertLayoutsOf(const ByteSource& source, PackSink& sink, const json_schema::Registry& schemas, int& count,
                      std::string& error) {
  Discovered discovered;
  Discover(source, discovered);
  const std::vector<Candidate> candidates = Candidates(discovered);
  if (candidates.empty()) {
    error = "no GUI scripts found in installation Data/Script/GUI";
    return false;
  }
  // Gathered in a pass of its own, so that files of a layout without a fallback are neither
  // converted nor listed.
  std::set<std::string> with_fallback;
  for (const Candidate& candidate : candidates) {
    if (candidate.language == "*") with_fallback.insert(candidate.layout);
  }
  ordered_json layouts = ordered_json::object();
  std::set<std::string> written;
  for (const Candidate& candidate : candidates) {
    if (!with_fallback.contains(candidate.layout)) continue;
    // The index entry is made before the duplicate test. That way reset_menu still points to the
    // file that main_menu has already written.
    layouts[candidate.layout][candidate.language] = candidate.output_name;
    if (!written.insert(candidate.output_name).second) continue;
    if (!ConvertFile(source, sink, candidate, error)) return false;
    ++count;
  }
  // Reached when scripts were found but none of their layouts has a neutral file.
  if (layouts.empty()) {
    error = "no GUI layout has a fallback file";
    return false;
  }
  ordered_json index;
  index["format"] = "vux.gui_layouts";
  index["version"] = 1;
  index["layouts"] = std::move(layouts);
  if (!formats::ValidateDocument(schemas, "vux.gui_layouts", index, error)) return false;
  if (!sink.WriteText("gui/layouts.json", DocumentText(index), error)) return false;
  // The index counts as a written file too.
  ++count;
  return true;
}

}  // namespace

// Each stored byte becomes exactly one UTF-16 unit, so the text is as long as the input. Empty
// input is refused before text is touched.
bool DecodeGuiLayout(std::span<const std::uint8_t> bytes, bool polish, std::u16string& text, std::string& error) {
  if (bytes.empty()) {
    error = "GUI layout is empty";
    return false;
  }
  text.clear();
  text.reserve(bytes.size());
  for (std::uint8_t stored : bytes) {
    // The cast cuts the complement back to 0..255, the range of a byte, before the lookup.
    const unsigned byte = static_cast<std::uint8_t>(~stored);
    const unsigned code_point = code_pages::CodePoint(polish, byte);
    // Where the lookup gives U+FFFD, the replacement character, the byte's own number is used as
    // the code point, so distinct bytes of that kind stay distinct in the output.
    text.push_back(static_cast<char16_t>(code_point == 0xFFFD ? byte : code_point));
  }
  return true;
}

bool ConvertGuiLayouts(const ByteSource& source, PackSink& sink, const json_schema::Registry& schemas, int& count,
                       std::string& error) {
  count = 0;
  try {
    return ConvertLayoutsOf(source, sink, schemas, count, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vux::convert
