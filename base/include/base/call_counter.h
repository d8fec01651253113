#pragma once
// Named call counters: every instrumented function owns one static counter and
// adds 1 to `calls` at entry; the automation harness reads the counts and runs
// drivers by name.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace vux::test {

class CallCounter {
 public:
  // Registers the counter in the process-wide list. Construct only during
  // static initialisation (registration takes no lock). `name` is not copied.
  explicit CallCounter(const char* name);
  CallCounter(const CallCounter&) = delete;
  CallCounter& operator=(const CallCounter&) = delete;

  // Counts one call at the entry of the instrumented function. A plain add,
  // not a locked one: each counter is counted on one thread (the simulation,
  // the interface or the audio callback), and a locked add costs as much as
  // the small per-object steps it counts, thousands of times a tick.
  void Count() { calls.store(calls.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

  // Counts one call; a failed check also counts a failure and logs
  // "autotest: FAILED counter-check ..." (with the reason for the first 8).
  void Record(bool ok, const std::string& why);

  const char* name;
  std::atomic<std::uint64_t> calls{0};
  std::atomic<std::uint64_t> failures{0};
  void (*driver)(int) = nullptr;
};

// Sets the driver of the first counter named `name`; false when none exists.
bool SetCallDriver(const char* name, void (*driver)(int));
// Sets calls and failures of every counter to 0.
void ResetCallCounters();
// Handles "call-report" and "call-drive"; false for any other command word.
bool ExecuteCallCounterCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace vux::test
