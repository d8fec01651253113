/*
 * Builds an object control from an object id, a keyword and a float, and converts a finished
 * control into a general command. A keyword's position in kKeywords doubles as the index of its
 * ObjectControl alternative and of its entry in kMakers, so table, makers and variant must keep
 * one order. Each maker checks the float against the value type of its record before building it.
 */
#include "commands/object_control.h"

#include <array>
#include <cmath>
#include <utility>

namespace vux::command {
namespace {

constexpr std::array<std::string_view, std::variant_size_v<ObjectControl>> kKeywords = {
    "BUILDING_REPAIRINTERVAL", "BEER_STRENGTH",    "BUILDING_BEERPRICE", "BI_BUILDING_OPEN",
    "STAFF_BEACH_OPEN",        "CLEANER_TOILETS",  "CLEANER_BINS",       "CLEANER_LITTER",
    "MECHANIC_REPAIR",         "MECHANIC_VANDALS", "MECHANIC_WATER",     "REP_GUEST_TIME",
    "SECURITY_HARSHNESS"};

// Positions in kKeywords, both ends included: CLEANER_TOILETS is 5 and MECHANIC_WATER is 10.
constexpr std::size_t kFirstByteControl = 5;  // cleaner and mechanic controls: 5..10
constexpr std::size_t kLastByteControl = 10;

template <std::size_t K>
std::optional<ObjectControl> Make(std::uint32_t object, float value, const char** error) {
  using T = std::variant_alternative_t<K, ObjectControl>;
  using V = decltype(T::value);
  if constexpr (std::is_same_v<V, float>) {
    return ObjectControl{std::in_place_index<K>, T{object, value}};
  } else {
    auto refuse = [&](const char* message) -> std::optional<ObjectControl> {
      if (error) *error = message;
      return std::nullopt;
    };
    // The finite test is needed because trunc leaves infinity unchanged, so infinity would
    // otherwise pass as whole. A value such as 2.5 is refused here.
    if (!std::isfinite(value) || std::trunc(value) != value) return refuse("keyword takes a whole number");
    // Compared as double: 2147483647 is not a float, and the float nearest to
    // it (2147483648) must not reach the int32 conversion.
    double whole = value;
    if (whole < -2147483648.0 || whole >= 2147483648.0) return refuse("value outside int32");
    // 256 for MECHANIC_WATER (index 10) stops here, while for SECURITY_HARSHNESS (index 12) it
    // goes on to the record.
    if (K >= kFirstByteControl && K <= kLastByteControl && (whole < 0.0 || whole > 255.0)) {
      return refuse("keyword takes 0..255");
    }
    return ObjectControl{std::in_place_index<K>, T{object, static_cast<std::int32_t>(whole)}};
  }
}

using MakeFn = std::optional<ObjectControl> (*)(std::uint32_t, float, const char**);

template <std::size_t... K>
constexpr std::array<MakeFn, sizeof...(K)> MakeTable(std::index_sequence<K...>) {
  return {&Make<K>...};
}
constexpr auto kMakers = MakeTable(std::make_index_sequence<std::variant_size_v<ObjectControl>>{});

}  // namespace

std::optional<ObjectControl> MakeObjectControl(std::uint32_t object, std::string_view keyword, float value,
                                               const char** error) {
  for (std::size_t k = 0; k < kKeywords.size(); ++k) {
    if (kKeywords[k] == keyword) return kMakers[k](object, value, error);
  }
  if (error) *error = "no such object control";
  return std::nullopt;
}

Command ToCommand(const ObjectControl& control) {
  return std::visit([](const auto& record) { return Command{record}; }, control);
}

}  // namespace vux::command

namespace vux::command {
namespace {
template <std::size_t... K>
constexpr bool ControlsMatchCommands(std::index_sequence<K...>) {
  // Index 0 is compared with command alternative 23 and index 12 with 35, so a command inserted
  // ahead of them in Command stops the build.
  return (std::is_same_v<std::variant_alternative_t<K, ObjectControl>, std::variant_alternative_t<23 + K, Command>> &&
          ...);
}
static_assert(ControlsMatchCommands(std::make_index_sequence<std::variant_size_v<ObjectControl>>{}),
              "object controls are command types 23 to 35 in order");
}  // namespace
}  // namespace vux::command
