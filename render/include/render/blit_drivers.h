#pragma once
// Harness drivers of the blit kernels: each runs a number of cases on
// buffers of its own, drawn from a seeded generator, folds every output into
// one 32-bit digest and logs it, so that a change in any kernel shows as a
// changed digest. They lend the game's renderer their own buffers and pixel
// format for the run and give it back unchanged (SnapshotRenderer).
//
// Counters that carry the drivers (run with "call-drive <counter> <count>"):
// "ui.blit-ui32", "ui.blit-water-full", "ui.blit-depth32", "ui.blit-depth-lit32",
// "ui.blit-depth-ramp32", "ui.blit-shadow32", "ui.blit-actor-select",
// "ui.blit-selector-verified". At the reference count (2000; 10 for the
// selector) a digest is checked on "ui.blit-driver-golden".
#include <cstdint>

namespace vux::ui {

// Installs the eight drivers; true.
bool RegisterBlitDrivers();

// The accepted digest of a driver's report name ("depth", "lit", "ramp",
// "shadow", "water", "extra", "selector") at its reference count; false for
// other names.
bool AcceptedBlitDigest(const char* name, std::int32_t& reference_count, std::uint32_t& digest);

}  // namespace vux::ui
