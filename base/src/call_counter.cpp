// Call counters and the harness commands that read and drive them.
#include "base/call_counter.h"
#include "base/call_drivers.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/log.h"

namespace vux::test {
namespace {

// Filled during static initialisation (one thread), read afterwards.
std::vector<CallCounter*>& Registry() {
  // A local static is built on first use, so a counter constructed during static initialisation
  // finds a live vector whatever order the source files are initialised in.
  static std::vector<CallCounter*> counters;
  return counters;
}

// When two counters share a name, the one registered first is found and the other cannot be
// reached by name.
CallCounter* Find(const char* name) {
  const std::size_t length = std::strlen(name);
  for (CallCounter* counter : Registry()) {
    if (std::strlen(counter->name) == length && std::memcmp(counter->name, name, length) == 0) {
      return counter;
    }
  }
  return nullptr;
}

CallCounter* Find(const std::string& name) {
  for (CallCounter* counter : Registry()) {
    if (name == counter->name) return counter;
  }
  return nullptr;
}

constexpr unsigned long long kFailuresWithReason = 8;

// atoi's reading (blanks, sign, digits; none gives 0), clamped to int instead
// of overflowing on a long digit run from a script.
int CountArgument(const std::string& text) {
  // strtol itself stops at the limits of long; the two tests below matter where long is wider than
  // int. There "99999999999" gives INT_MAX.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

// The registry keeps this address and the name pointer, and nothing removes them. Both must
// therefore stay valid, and the counter must not move, for as long as lookups or resets can
// happen.
CallCounter::CallCounter(const char* counter_name) : name(counter_name) {
  Registry().push_back(this);
}

void CallCounter::Record(bool ok, const std::string& why) {
  // Failed checks count as calls too, so failures are a part of calls and not an addition to them.
  calls.fetch_add(1);
  if (ok) return;
  // fetch_add returns the value before the addition, so the first failure is #1. Threads failing
  // at the same moment still get different numbers.
  const unsigned long long failure = failures.fetch_add(1) + 1;
  if (failure <= kFailuresWithReason) {
    vux::log::Write("autotest: FAILED counter-check %s #%llu: %s", name, failure, why.c_str());
  } else {
    vux::log::Write("autotest: FAILED counter-check %s #%llu", name, failure);
  }
}

bool SetCallDriver(const char* name, void (*driver)(int)) {
  CallCounter* counter = Find(name);
  if (!counter) return false;
  counter->driver = driver;
  return true;
}

void ResetCallCounters() {
  // Names and drivers stay registered. As the failure numbers restart at 1, the next eight
  // failures of a counter are logged with their reasons again.
  for (CallCounter* counter : Registry()) {
    counter->calls.store(0, std::memory_order_release);
    counter->failures.store(0, std::memory_order_release);
  }
}

std::vector<std::string> CallDriverNames() {
  std::vector<std::string> names;
  for (const CallCounter* counter : Registry())
    if (counter->driver != nullptr) names.emplace_back(counter->name);
  return names;
}

// The result tells whether the command was one of these two, not whether it succeeded: bad
// arguments also return true, and the failure shows only in the log.
bool ExecuteCallCounterCommand(const std::string& command, const std::vector<std::string>& args) {
  if (command == "call-report") {
    if (args.size() != 1) {
      vux::log::Write("autotest: FAILED call-report: expected <function>");
      return true;
    }
    const CallCounter* counter = Find(args[0]);
    if (!counter) {
      vux::log::Write("autotest: FAILED call-report: unrecognized function '%s'", args[0].c_str());
      return true;
    }
    vux::log::Write("autotest: call-report %s calls=%llu", counter->name,
                    static_cast<unsigned long long>(counter->calls.load(std::memory_order_acquire)));
    return true;
  }
  if (command == "call-drive") {
    // A wrong argument count leaves the pointer null, so it shares the error path of an unknown
    // name and args[1] is never read without being there.
    CallCounter* counter = args.size() == 2 ? Find(args[0]) : nullptr;
    if (!counter || !counter->driver) {
      vux::log::Write("autotest: FAILED call-drive: expected <function with a driver> <count>");
      return true;
    }
    // Taking the difference around the run means that no reset is needed first. Calls recorded by
    // other threads while the driver runs are included in it.
    const std::uint64_t before = counter->calls.load(std::memory_order_acquire);
    counter->driver(CountArgument(args[1]));
    const std::uint64_t after = counter->calls.load(std::memory_order_acquire);
    vux::log::Write("autotest: call-drive %s %s calls-delta=%llu", args[0].c_str(), args[1].c_str(),
                    static_cast<unsigned long long>(after - before));
    return true;
  }
  return false;
}

}  // namespace vux::test
