#pragma once
// Call counters as the harness sees them: a counter's calls by "call-report",
// and the lines of one "call-drive". Each takes its own LogCapture, so neither
// may run while another capture is alive.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "testsupport/log_capture.h"

namespace vux::testsupport {

// The counter's calls; UINT64_MAX for a name no counter has.
inline std::uint64_t CallsOf(const char* counter) {
  LogCapture log;
  test::ExecuteCallCounterCommand("call-report", {counter});
  const std::string line = log.lines().empty() ? std::string() : log.lines().back();
  const std::size_t at = line.find("calls=");
  return at == std::string::npos ? UINT64_MAX : std::strtoull(line.c_str() + at + 6, nullptr, 10);
}

// The driver's own lines, then the line "call-drive" ends with.
inline std::vector<std::string> DriveLines(const char* counter, const char* count) {
  LogCapture log;
  test::ExecuteCallCounterCommand("call-drive", {counter, count});
  return log.lines();
}

}  // namespace vux::testsupport
