#pragma once
// What the sprite archive's driver files share.
#include <string_view>

namespace vux::convert::sprite_archive {

// Path tiles carry the autotile table in their documents.
inline bool IsPathTile(std::string_view key) { return key.size() > 8 && key.starts_with("pathtile_"); }

}  // namespace vux::convert::sprite_archive
