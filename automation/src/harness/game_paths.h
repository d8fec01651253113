#pragma once
// Files a script names are written only below the game directory.
#include <filesystem>
#include <optional>
#include <string>

namespace vux::test {

// The path of `text` (relative to the game directory, or rooted) lexically
// normalised; nothing when it is empty, the directory itself, or leaves it.
std::optional<std::filesystem::path> PathBelowGameDirectory(const std::string& text);

}  // namespace vux::test
