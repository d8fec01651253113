#pragma once
// Reading "Mirtavale.exe" from the installation's root, shared by the
// converters that take data from it.
#include <cstdint>
#include <string>
#include <vector>

#include "convert/byte_source.h"

namespace vux::convert::detail {

inline constexpr const char* kExecutableName = "Mirtavale.exe";
// The game's executable is about 2 MiB.
inline constexpr std::uint64_t kExecutableCap = 64u << 20;

// Resolves the executable without ASCII case and reads it whole. Errors:
// "Mirtavale.exe not found in <installation>", and the capped reader's
// "cannot read <file>" or "<file>: larger than <cap> bytes". `path` receives
// the source's spelling of the file once it is found.
inline bool ReadExecutable(const ByteSource& source, std::string& path, std::vector<std::uint8_t>& bytes,
                           std::string& error) {
  const std::optional<std::string> found = FindFile(source, kExecutableName);
  if (!found) {
    error = std::string(kExecutableName) + " not found in " + source.Describe("");
    return false;
  }
  path = *found;
  return ReadBoundedFile(source, path, kExecutableCap, bytes, error);
}

}  // namespace vux::convert::detail
