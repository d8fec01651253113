#include "pack_file.h"

#include <nlohmann/json.hpp>

#include "base/os.h"

namespace vux::pack_file {

bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  return os::ReadWholeFile(path, bytes);
}

bool ReadText(const std::filesystem::path& path, std::string& text) { return os::ReadWholeFile(path, text); }

JsonRead ReadJson(const std::filesystem::path& path, nlohmann::json& document) {
  std::string text;
  if (!os::ReadWholeFile(path, text)) return JsonRead::kCannotOpen;
  document = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return document.is_discarded() ? JsonRead::kNotJson : JsonRead::kOk;
}

bool ReadJson(const std::filesystem::path& path, nlohmann::json& document, std::string& error) {
  switch (ReadJson(path, document)) {
    case JsonRead::kCannotOpen:
      error = "cannot open " + path.string();
      return false;
    case JsonRead::kNotJson:
      error = "invalid JSON in " + path.string();
      return false;
    case JsonRead::kOk:
      break;
  }
  return true;
}

std::string CannotOpen(const std::filesystem::path& path) {
  return path.string() + ": cannot open (Import the game data again)";
}

}  // namespace vux::pack_file
