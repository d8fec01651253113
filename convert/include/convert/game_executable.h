#pragma once
// Reading Mirtavale's executable "Mirtavale.exe" from the installation's
// root, for every converter that takes data from it.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::convert {

class ByteSource;

inline constexpr const char* kGameExecutableName = "Mirtavale.exe";
// The game's executable is about 2 MiB; larger files are refused unread.
inline constexpr std::uint64_t kGameExecutableCap = 64u << 20;

// Resolves the executable without ASCII case and reads it whole through the
// capped reader. `path` receives the source's spelling once the file is
// found. Errors:
//   "Mirtavale.exe not found in <the source's description of the root>"
//   "cannot read <file>"                 (also when it is not a readable file)
//   "<file>: larger than 67108864 bytes"
bool ReadGameExecutable(const ByteSource& source, std::string& path, std::vector<std::uint8_t>& bytes,
                        std::string& error);

}  // namespace vux::convert
