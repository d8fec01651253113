/*
 * Forwards byte, text and JSON reads to the base readers, passing on their result and error text,
 * and words the exceptions met while a document is interpreted.
 */
#include "pack_file.h"

#include <nlohmann/json.hpp>

#include "base/file_message.h"
#include "base/json_text.h"
#include "base/os.h"

namespace vux::pack_file {

bool ReadBytes(const std::filesystem::path& path, std::uint64_t limit, std::vector<std::uint8_t>& bytes,
               std::string& error) {
  return os::ReadRegularFile(path, limit, bytes, error);
}

bool ReadText(const std::filesystem::path& path, std::uint64_t limit, std::string& text, std::string& error) {
  return os::ReadRegularFile(path, limit, text, error);
}

bool ReadJson(const std::filesystem::path& path, nlohmann::json& document, std::string& error) {
  return json_text::ParseFile(path, os::kDocumentLimit, document, error);
}

std::string Describe(const std::filesystem::path& path, const std::exception& failure) {
  // The cast goes by the dynamic type, so pass the exception as caught by reference; a copy sliced
  // to std::exception would no longer match.
  if (dynamic_cast<const FileError*>(&failure) != nullptr) return failure.what();
  return file_message::Value(path, failure.what());
}

}  // namespace vux::pack_file
