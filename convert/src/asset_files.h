#pragma once
// Reading installation files and writing validated documents, shared by the
// image and font converters.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/image_convert.h"

namespace vux::convert::detail {

inline constexpr std::uint64_t kAssetFileCap = std::uint64_t{64} << 20;

// `path` resolved without ASCII case and read under kAssetFileCap; an absent
// file gives "missing installation file: <path>".
bool ReadInstallationFile(const ByteSource& source, const std::string& path, std::vector<std::uint8_t>& bytes,
                          std::string& error);

// Validates the document against the schema its "format" names, then writes
// it with two-space indentation and a final line feed.
bool WriteValidatedDocument(const json_schema::Registry& registry, const nlohmann::ordered_json& document,
                            const std::string& path, const WriteCallback& write, std::string& error);

}  // namespace vux::convert::detail
