// Arbitrary files as the pack's "gui/layouts.json" and one layout file: the
// input up to its first NUL byte is the document, the rest the layout file
// that every choice of the map names. Refusals say why; an accepted text has
// no more bytes than the file without its header.
#include "gui/gui_layouts.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "testsupport/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vux::testsupport::TempDir dir;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view document = input.substr(0, split);
  const std::string_view file = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  dir.Write("gui/layouts.json", document);
  vux::gui_layouts::Map layouts;
  std::string error;
  if (vux::gui_layouts::LoadLayouts(dir.path(), layouts, error)) {
    for (const auto& [layout, languages] : layouts) {
      if (languages.find("*") == languages.end()) std::abort();  // the schema promises a fallback
      if (vux::gui_layouts::Resolve(layouts, layout, 0) == nullptr) std::abort();
      for (const auto& [language, choice] : languages) {
        if (choice.cp1250 != (language == "pl")) std::abort();
        if (vux::gui_layouts::FindFile(layouts, choice.file) == nullptr) std::abort();
      }
    }
  } else if (error.empty() || !layouts.empty()) {
    std::abort();
  }
  dir.Write("gui/fuzz.gui", file);
  for (const bool cp1250 : {false, true}) {
    std::string text;
    if (vux::gui_layouts::ReadText(dir.path(), {"fuzz.gui", cp1250}, text, error)) {
      if (file.size() < 11 || text.size() > file.size() - 11) std::abort();
    } else if (error.empty() || !text.empty()) {
      std::abort();
    }
  }
  return 0;
}
