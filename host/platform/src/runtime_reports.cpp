/*
 * Turns code addresses into readable text and ends the process when unsupported input is reached.
 * InitRuntimeReports hands both functions over as report handlers, so it has to run before a
 * report can use them.
 */
#include "platform/runtime_reports.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/fatal.h"
#include "base/log.h"

namespace vux::fatal {
namespace {

std::mutex g_describe_lock;

std::string DescribeAddressForHook(std::uint64_t address) {
  return DescribeAddressRuntime(static_cast<unsigned long>(address));
}

// __cxa_demangle allocates the name, so it is freed here; on failure the symbol is copied
// unchanged, and free accepts the null. Long names are cut to size.
void Demangled(const char* symbol, char* out, std::size_t size) {
  int status = -1;
  char* name = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  std::snprintf(out, size, "%s", status == 0 && name != nullptr ? name : symbol);
  std::free(name);
}

}  // namespace

// Tries the nearest symbol first, then the module's file name, then the bare number. With a symbol
// at 0x1000, address 0x1010 becomes the name followed by +0x10. An offset in a module counts from
// its load base.
std::string DescribeAddressRuntime(unsigned long address) {
  std::lock_guard<std::mutex> hold(g_describe_lock);
  char text[512];
  Dl_info info{};
  const void* pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
  const bool known = dladdr(pointer, &info) != 0;
  if (known && info.dli_sname != nullptr && info.dli_saddr != nullptr) {
    char name[400];
    Demangled(info.dli_sname, name, sizeof name);
    const auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    std::snprintf(text, sizeof text, "%s+0x%lx", name, static_cast<unsigned long>(address - start));
  } else if (known && info.dli_fname != nullptr && info.dli_fbase != nullptr) {
    const char* slash = std::strrchr(info.dli_fname, '/');
    const auto base = reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    std::snprintf(text, sizeof text, "%s+0x%lx", slash ? slash + 1 : info.dli_fname,
                  static_cast<unsigned long>(address - base));
  } else {
    std::snprintf(text, sizeof text, "%08lx", address);
  }
  return text;
}

void UnhandledInputRuntime(const char* place, const char* value) {
  log::EmergencyWrite("autotest: FAILED unsupported input reached: %s (%s)", place ? place : "",
                      value ? value : "");
  // _exit skips atexit handlers and static destructors, so the process ends right after the log
  // write, with exit code 222.
  _exit(222);
}

}  // namespace vux::fatal

namespace vux {

void InitRuntimeReports() {
  fatal::ReportHandlers handlers;
  handlers.describe_address = fatal::DescribeAddressForHook;
  handlers.unhandled_input = fatal::UnhandledInputRuntime;
  fatal::SetReportHandlers(handlers);
}

}  // namespace vux
