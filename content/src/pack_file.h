#pragma once
// File and name checks shared by the pack document readers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vux::pack_file {

// The whole file; false when it cannot be opened or read.
bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
bool ReadText(const std::filesystem::path& path, std::string& text);

// The common "key" definition: [a-z0-9_]+.
bool IsKey(std::string_view text);
// The common "path" definition: lower-case components of [a-z0-9_.-] joined
// by '/', none of them "." or "..". Values from a pack are checked with it
// before they are joined to a directory, so that no document can name a file
// outside the pack.
bool IsPackPath(std::string_view text);

// "<path>: cannot open (Import the game data again)".
std::string CannotOpen(const std::filesystem::path& path);

}  // namespace vux::pack_file
