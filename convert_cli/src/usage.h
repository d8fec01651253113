#pragma once

namespace vux::cli {

// The usage text: 55 lines, the first "usage: vux-convert footprints <installation>".
extern const char kUsage[];

}  // namespace vux::cli
