#pragma once
// The entry the guest fuzz targets share: one guest world for the whole run
// (a new grid and route finder per input would cost more than the input),
// reset before and after each input, and the documented stops (unhandled
// input, fatal errors) ending a step or the input quietly. Anything else is
// a finding.
#include <cstddef>
#include <cstdint>

#include "objects_testsupport/guest_fixtures.h"
#include "testsupport/fuzz_input.h"

namespace vux::object_test {

// Runs `step`; a documented stop ends it and nothing more.
template <typename Step>
void RunGuestFuzzStep(GuestWorld& world, Step&& step) {
  try {
    step();
  } catch (const UnhandledInputStop&) {
  } catch (const FatalErrorSeen&) {
  }
  world.ForgetDeliveries();
  if (Day().posted.size() > 256) Day().posted.clear();
}

// The body of LLVMFuzzerTestOneInput: `run` reads the input on a fresh world.
inline int RunGuestFuzzInput(const std::uint8_t* data, std::size_t size,
                             void (*run)(testsupport::FuzzInput& in, GuestWorld& world)) {
  StopOnUnhandledInput();
  static GuestWorld* world = new GuestWorld;
  world->Reset();
  testsupport::FuzzInput in(data, size);
  RunGuestFuzzStep(*world, [&] { run(in, *world); });
  world->Reset();
  return 0;
}

}  // namespace vux::object_test
