#pragma once
// The converter's reader of the indexed TIFF subset (see DecodeFontAtlas).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vux::convert::detail {

bool DecodeIndexedTiff(std::span<const std::uint8_t> bytes, int& width, int& height,
                       std::vector<std::uint8_t>& pixels, std::string& error, bool allow_4bit);

}  // namespace vux::convert::detail
