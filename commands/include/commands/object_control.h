#pragma once
// Object dialog controls: a dialog variable's keyword, the dialog's object and
// the control's new value become one of the 13 object-control commands, so
// that the change goes through the command loop like every player action.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "commands/command.h"

namespace vux::command {

// Position k holds the record of command type 23 + k.
using ObjectControl =
    std::variant<SetRepairInterval, SetBeerStrength, SetBeerPrice, SetBuildingOpenPolicy,
                 SetBeachOpenPolicy, SetCleanerToilets, SetCleanerBins, SetCleanerLitter,
                 SetMechanicRepair, SetMechanicVandals, SetMechanicWater, SetRepGuestTime,
                 SetSecurityHarshness>;

// The command for `keyword` (exact, case-sensitive) on `object`. Integer
// controls take a whole, finite value within int32 (0..255 for the cleaner and
// mechanic controls); float controls take any value. On refusal returns
// nothing and, when `error` is not null, points it at the static message.
std::optional<ObjectControl> MakeObjectControl(std::uint32_t object, std::string_view keyword, float value,
                                               const char** error);

// The command holding the same record.
Command ToCommand(const ObjectControl& control);

}  // namespace vux::command
