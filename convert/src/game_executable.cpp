/*
 * Finds the game's executable in the installation and reads it under a size cap.
 */
#include "convert/game_executable.h"

#include <optional>

#include "convert/byte_source.h"

namespace vux::convert {

bool ReadGameExecutable(const ByteSource& source, std::string& path, std::vector<std::uint8_t>& bytes,
                        std::string& error) {
  const std::optional<std::string> found = FindFile(source, kGameExecutableName);
  if (!found) {
    error = std::string(kGameExecutableName) + " not found in " + source.Describe("");
    return false;
  }
  // Set before the read, so the caller has the path even when reading fails.
  path = *found;
  return ReadBoundedFile(source, path, kGameExecutableCap, bytes, error);
}

}  // namespace vux::convert
