#pragma once
// Hooks the program installs to describe code addresses and to stop on an
// input that the code cannot handle.
#include <cstdint>
#include <string>

namespace vux::fatal {

struct ReportHandlers {
  std::string (*describe_address)(std::uint64_t address) = nullptr;
  // `place`: the function or counter that gave up; `value`: what it cannot handle.
  void (*unhandled_input)(const char* place, const char* value) = nullptr;
};

// Replaces both handlers (also with empty ones). Call before other threads exist.
void SetReportHandlers(ReportHandlers handlers);

// The installed describer's text, else the address in lower-case hex ("1f2e").
std::string DescribeAddress(unsigned long address);

// Calls the installed handler; when there is none or it returns, aborts.
[[noreturn]] void UnhandledInput(const char* place, const char* value);

}  // namespace vux::fatal
