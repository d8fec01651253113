#pragma once
// The names of the call counters that carry a driver, for checks that every
// driver is run somewhere. Kept apart from call_counter.h, which every
// instrumented file includes.
#include <string>
#include <vector>

namespace vux::test {

// The counters with a driver, in registration order.
std::vector<std::string> CallDriverNames();

}  // namespace vux::test
