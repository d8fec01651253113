#pragma once
// File and name checks shared by the pack document readers.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::pack_file {

// The whole file; false when it cannot be opened or read.
bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes);
bool ReadText(const std::filesystem::path& path, std::string& text);

// Reading a JSON document: the file whole, then the text parsed without
// exceptions. Each reader words the two failures as its format asks.
enum class JsonRead { kOk, kCannotOpen, kNotJson };
JsonRead ReadJson(const std::filesystem::path& path, nlohmann::json& document);
// ReadJson with the failures worded "cannot open <path>" and "invalid JSON in <path>".
bool ReadJson(const std::filesystem::path& path, nlohmann::json& document, std::string& error);

// "<path>: cannot open (Import the game data again)".
std::string CannotOpen(const std::filesystem::path& path);

}  // namespace vux::pack_file
