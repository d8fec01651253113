/*
 * Picks the GUI layout script for a layout name and language from a game pack and returns its text
 * in a single-byte code page. A JSON table is parsed and checked against a schema once, giving a
 * map from layout to language to file; FileFor chooses a file name from it, and ReadScript finds
 * that name's entry again to read and encode the file. Table, pack path and load error form one
 * shared state, so a load must succeed before either query. The lower functions report errors to
 * their caller, while the queries end in a fatal error.
 */
#include "gui/gui_layouts.h"

#include <nlohmann/json.hpp>

#include "base/codepage.h"
#include "base/file_message.h"
#include "base/json_schema.h"
#include "base/json_text.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/embedded_schemas.h"
#include "game/fatal_error.h"

namespace vux::gui_layouts {

namespace {
constexpr std::string_view kHeader = "#vux-gui 1\n";
}

// Languages 1 to 5 have their own code, so 3 gives "de"; any other index gives "*", the key of the
// default file.
const char* LanguageCode(int index) {
  static const char* const kCodes[] = {"fr", "it", "de", "es", "pl"};
  return index >= 1 && index <= 5 ? kCodes[index - 1] : "*";
}

bool LoadLayouts(const std::filesystem::path& pack, Map& layouts, std::string& error) {
  error.clear();
  const std::filesystem::path path = pack_path::Resolve(pack, "gui/layouts.json");
  nlohmann::json document;
  if (!json_text::ParseFile(path, os::kDocumentLimit, document, error)) return false;
  std::string registry_error;
  const json_schema::Registry* registry = formats::EmbeddedRegistry(registry_error);
  if (registry == nullptr) {
    error = registry_error;
    return false;
  }
  // The loop below reads fields without testing them, so the document must pass the schema first.
  const std::vector<std::string> errors = registry->Validate("vux.gui_layouts", document);
  if (!errors.empty()) {
    error = file_message::Schema(path, errors.front());
    return false;
  }
  // The table is built aside and moved in at the end, so a failure leaves the caller's map
  // untouched.
  Map read;
  for (const auto& [layout, languages] : document["layouts"].items()) {
    for (const auto& [language, file] : languages.items()) {
      // Polish files alone are flagged for code page 1250, which ReadText passes to the encoder.
      read[layout].emplace(language, Choice{file.get<std::string>(), language == "pl"});
    }
  }
  layouts = std::move(read);
  return true;
}

// The exact language is tried first, then "*". The returned pointer refers into the map and lasts
// only as long as that entry.
const std::string* Resolve(const Map& layouts, std::string_view layout, int language) {
  const auto found = layouts.find(layout);
  if (found == layouts.end()) return nullptr;
  auto choice = found->second.find(std::string_view(LanguageCode(language)));
  if (choice == found->second.end()) choice = found->second.find(std::string_view("*"));
  return choice != found->second.end() ? &choice->second.file : nullptr;
}

// Goes from file name back to entry, which is how ReadScript recovers the code page flag. If
// several entries name one file, the first in map order decides.
const Choice* FindFile(const Map& layouts, std::string_view file) {
  for (const auto& [layout, languages] : layouts) {
    for (const auto& [language, choice] : languages) {
      if (choice.file == file) return &choice;
    }
  }
  return nullptr;
}

bool ReadText(const std::filesystem::path& pack, const Choice& choice, std::string& text, std::string& error) {
  error.clear();
  text.clear();
  const std::filesystem::path path = pack_path::Resolve(pack, "gui/" + choice.file);
  std::string bytes;
  if (!os::ReadRegularFile(path, os::kDocumentLimit, bytes, error)) return false;
  if (bytes.size() < kHeader.size() || std::string_view(bytes).substr(0, kHeader.size()) != kHeader) {
    error = path.string() + ": not a converted GUI layout (missing #vux-gui 1)";
    return false;
  }
  const std::u16string wide = code_page::Utf8ToUtf16(std::string_view(bytes).substr(kHeader.size()));
  if (!code_pages::Encode(choice.cp1250, wide, text)) {
    // Cleared so that a failed conversion leaves no partial script with the caller.
    text.clear();
    error = path.string() + ": a character the code page does not have";
    return false;
  }
  return true;
}

}  // namespace vux::gui_layouts

namespace vux::gui::gui_layouts {

namespace {

struct State {
  vux::gui_layouts::Map layouts;
  std::filesystem::path pack;
  bool loaded = false;
  std::string error = "not loaded";
};

State& Get() {
  static State state;
  return state;
}

[[noreturn]] void Fail(const std::string& why) {
  game::FatalError("Cannot load remaster GUI layouts (%s).\r\nImport the game data again", why.c_str());
}

}  // namespace

bool LoadPack(const std::filesystem::path& pack) {
  State& state = Get();
  // Once a load has succeeded, later calls keep the first pack, even if given another path, until
  // Reset. A failed load can be tried again.
  if (state.loaded) return true;
  state.pack = pack;
  std::string error;
  if (!vux::gui_layouts::LoadLayouts(pack, state.layouts, error)) {
    state.error = error;
    log::Write("gui layouts: %s", error.c_str());
    return false;
  }
  state.loaded = true;
  state.error.clear();
  log::Write("gui layouts: %u layouts", static_cast<unsigned>(state.layouts.size()));
  return true;
}

bool Load(const std::u16string& game_directory) {
  if (Get().loaded) return true;
  return LoadPack(os::PathFromUtf16(game_directory) / pack_path::Selected());
}

void Reset() { Get() = State{}; }

// The returned pointer refers into the shared table, so Reset makes it invalid.
const char* FileFor(const char* layout, int language) {
  if (layout == nullptr) return nullptr;
  const State& state = Get();
  if (!state.loaded) Fail(state.error);
  const std::string* file = vux::gui_layouts::Resolve(state.layouts, layout, language);
  if (file == nullptr) Fail(std::string("no file for layout ") + layout);
  return file->c_str();
}

std::string ReadScript(const char* file) {
  const State& state = Get();
  if (!state.loaded) Fail(state.error);
  const vux::gui_layouts::Choice* choice = vux::gui_layouts::FindFile(state.layouts, file != nullptr ? file : "");
  if (choice == nullptr) Fail(std::string("no layout for file ") + (file != nullptr ? file : ""));
  std::string text, error;
  if (!vux::gui_layouts::ReadText(state.pack, *choice, text, error)) Fail(error);
  return text;
}

}  // namespace vux::gui::gui_layouts
