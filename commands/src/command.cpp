/*
 * Visits the held record for its kName; a valueless command throws std::bad_variant_access.
 */
#include "commands/command.h"

namespace vux::command {

std::string_view Name(const Command& command) {
  return std::visit([](const auto& record) { return std::decay_t<decltype(record)>::kName; }, command);
}

}  // namespace vux::command
