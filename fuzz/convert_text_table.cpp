// Text tables and GUI layouts: decoding and splitting must stay inside the
// input, and every table that converts must give a valid document.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content_testsupport/save_schemas.h"
#include "convert/gui_layouts.h"
#include "convert/text_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vux::convert;
  if (size < 1 || size > (1 << 16)) return 0;
  static const char* kLanguages[] = {"en", "fr", "it", "de", "es", "pl"};
  const std::string language = kLanguages[data[0] % 6];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);

  std::vector<TextEntry> entries;
  std::string error;
  if (ParseTextTable(bytes, entries, error)) {
    if (entries.size() > kMaxTextPairs) __builtin_trap();
    for (const TextEntry& entry : entries) {
      for (char c : entry.key) {
        if (static_cast<unsigned char>(c) >= 128) __builtin_trap();
      }
    }
  }
  bool written = false;
  const PackWriter write = [&](const std::string& path, std::span<const std::uint8_t>, std::string&) {
    if (path != "text/" + language + ".json") __builtin_trap();
    written = true;
    return true;
  };
  error.clear();
  const bool converted = ConvertText(language, bytes, vux::testsupport::EmbeddedSchemas(), write, error);
  if (converted != written) __builtin_trap();
  // The document of a table that parses always validates.
  if (!converted && error.find("schema:") != std::string::npos) __builtin_trap();

  std::u16string text;
  if (DecodeGuiLayout(bytes, language == "pl", text, error) && text.size() != bytes.size()) __builtin_trap();
  return 0;
}
