// Fatal-report hooks.
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace vux::fatal {
namespace {
ReportHandlers g_handlers;
}  // namespace

void SetReportHandlers(ReportHandlers handlers) { g_handlers = handlers; }

std::string DescribeAddress(unsigned long address) {
  // Without a handler the address becomes bare lowercase hex: 4096 gives "1000".
  if (g_handlers.describe_address) return g_handlers.describe_address(address);
  char text[32];
  std::snprintf(text, sizeof text, "%lx", address);
  return text;
}

void UnhandledInput(const char* place, const char* value) {
  // The handler can only report: once it returns the process aborts, so the caller does not get
  // control back.
  if (g_handlers.unhandled_input) g_handlers.unhandled_input(place, value);
  std::abort();
}

}  // namespace vux::fatal
