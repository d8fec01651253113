#include "pack_file.h"

#include "base/os.h"

namespace vux::pack_file {

bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  return os::ReadWholeFile(path, bytes);
}

bool ReadText(const std::filesystem::path& path, std::string& text) { return os::ReadWholeFile(path, text); }

std::string CannotOpen(const std::filesystem::path& path) {
  return path.string() + ": cannot open (Import the game data again)";
}

}  // namespace vux::pack_file
