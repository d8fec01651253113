#pragma once
// Probes: named numbers that a script reads from the running game ("expect",
// "await" and every "$name" argument). The harness's own table answers
// first; then the probe readers of the other harness parts, in a fixed
// order; then the values published by "autotest: " log lines. A probe whose
// object is missing (no World, no map view, ...) reads nothing.
#include <string>
#include <vector>

namespace vux::test {

// True and the value when some reader knows the name and can read it now.
bool ReadValue(const std::string& name, double& value);
// The names of the harness's own probe table, in name order (the readers of
// the other parts list theirs in families.h).
std::vector<std::string> ProbeNames();

// Replaces every '$' and the name after it (ASCII letters, digits, '_' and
// '-') by the value: an integral value as a decimal integer (beyond the
// 64-bit range as the shortest float text), any other as the shortest float
// text. False, with `missing` the first name that cannot be read (empty for
// a '$' without a name) and `out` the text up to that '$', when a value is
// missing, infinite or NaN. Every '$' starts a name.
bool SubstituteValues(const std::string& text, std::string& out, std::string& missing);

}  // namespace vux::test
