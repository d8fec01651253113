#include "pack_file.h"

#include "base/os.h"

namespace vux::pack_file {

namespace {

bool IsPathChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'; }

}  // namespace

bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  return os::ReadWholeFile(path, bytes);
}

bool ReadText(const std::filesystem::path& path, std::string& text) { return os::ReadWholeFile(path, text); }

bool IsKey(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool IsPackPath(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    const std::string_view part = text.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      if (!IsPathChar(c)) return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::string CannotOpen(const std::filesystem::path& path) {
  return path.string() + ": cannot open (Import the game data again)";
}

}  // namespace vux::pack_file
