#pragma once
// Shared between the map view's files.
#include <cstdint>

namespace vux::ui::map_view_detail {

bool Headless();

}  // namespace vux::ui::map_view_detail
