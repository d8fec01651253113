#pragma once
// The constant rule tables behind old_save_keys.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/old_save_keys.h"

namespace vux::convert::detail {

OldFieldRules SectionRules(std::string_view label);
OldFieldRules ObjectTypeRules(std::uint8_t type);
OldFieldRules MovingLayerRules();
OldFieldRules StaticLayerRules();
OldFieldRules ObjectHeaderRules();

// Short builders for the tables' rows: a plain field, a state field of a
// state-name set, and a group that opens its own rules.
namespace rule_builders {

constexpr OldFieldRule R(const char* old_name, const char* key, OldFieldKind kind) {
  return {old_name, key, kind, nullptr, 0, 0};
}
constexpr OldFieldRule S(const char* old_name, const char* key, int state_set) {
  return {old_name, key, OldFieldKind::kState, nullptr, 0, static_cast<std::uint8_t>(state_set)};
}
template <std::size_t N>
constexpr OldFieldRule G(const char* prefix, const char* key, const OldFieldRule (&rules)[N]) {
  return {prefix, key, OldFieldKind::kGroup, rules, static_cast<std::uint32_t>(N), 0};
}

}  // namespace rule_builders

}  // namespace vux::convert::detail
