#pragma once
// File reading and failure wording shared by the pack document readers.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vux::pack_file {

// The whole file, up to `limit` bytes (os::ReadRegularFile); false with
// `error` naming the file and the reason.
bool ReadBytes(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
               std::string& error);
bool ReadText(const std::filesystem::path& path, std::uint64_t limit, std::string& text, std::string& error);

// A JSON document of at most os::kDocumentLimit bytes (json_text::ParseFile):
// false with "<path>: cannot open (<reason>)" or "<path>: invalid JSON (<where>)".
bool ReadJson(const std::filesystem::path& path, nlohmann::json& document, std::string& error);

// A failure whose message already names its file.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The message of a failure met while reading `path`: a FileError's own text,
// any other's as "<path>: <what>", so that no message names the file twice.
std::string Describe(const std::filesystem::path& path, const std::exception& failure);

}  // namespace vux::pack_file
