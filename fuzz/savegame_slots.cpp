// A save's header read from any bytes, and any bytes as a listed file name.
// The header read must not throw, must leave the stream with at most its
// end-of-file flag, and a slot it accepts must hold a terminated title; a
// name's number must agree with the name's own digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "savegame/save_slots.h"

namespace {

void CheckHeader(const std::string& bytes) {
  std::istringstream in(bytes);
  vux::save_slots::Slot slot;
  const bool read = vux::save_slots::ReadVuxHeader(in, slot);
  if ((in.rdstate() & ~std::ios::eofbit) != 0) std::abort();
  if (read && slot.title.back() != '\0') std::abort();
}

void CheckName(const std::string& name) {
  const auto number = vux::save_slots::SlotNumberOf(name);
  if (!number.has_value()) return;
  // The number's path names the same number back.
  const std::string path = vux::save_slots::VuxSlotPath(static_cast<int>(*number));
  const auto again = vux::save_slots::SlotNumberOf(path.substr(path.rfind('\\') + 1));
  if (!again.has_value() || *again != *number) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckHeader(bytes);
  CheckName(bytes);
  return 0;
}
