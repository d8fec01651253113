#pragma once
// The handlers behind the base library's fatal hooks: readable code addresses
// for fatal reports, and the ending for inputs the code cannot handle.
#include <string>

namespace vux::fatal {

// "<demangled symbol>+0x<offset>" when the loader knows the symbol,
// "<image file name>+0x<offset>" when it knows only the image, else the
// address as at least eight lower-case hex digits. Callers are serialised.
std::string DescribeAddressRuntime(unsigned long address);

// Writes "autotest: FAILED unsupported input reached: <place> (<value>)"
// through the log's emergency writer (no lock, no allocation) and ends the
// process at once with 222, without exit handlers. Safe on any thread.
[[noreturn]] void UnhandledInputRuntime(const char* place, const char* value);

}  // namespace vux::fatal

namespace vux {

// Installs the two handlers above as the base library's report handlers.
void InitRuntimeReports();

}  // namespace vux
