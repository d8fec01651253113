#pragma once
// The constant rule tables behind old_save_keys.h.
#include <cstdint>
#include <string_view>

#include "convert/old_save_keys.h"

namespace vux::convert::detail {

OldFieldRules SectionRules(std::string_view label);
OldFieldRules ObjectTypeRules(std::uint8_t type);
OldFieldRules MovingLayerRules();
OldFieldRules StaticLayerRules();
OldFieldRules ObjectHeaderRules();

}  // namespace vux::convert::detail
