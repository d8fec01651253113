#pragma once
// The harness's verdicts: a tap on the game log counts every line that
// begins "autotest: PASS" or "autotest: FAILED" (the word followed by a
// blank or the line's end) and keeps the numbers that any "autotest: " line
// publishes as key=value pairs; the assertion commands compare probes and
// published values. The tap runs on whatever thread logs, inside the log's
// lock; the counts are atomic and the published values have their own lock.
#include <cstdint>
#include <string>
#include <vector>

namespace vux::test {

// Installs AssertionLogTap as the log's tap.
void RegisterAssertions();
// The tap itself: counts and publishes from one bare message.
void AssertionLogTap(const char* message);
// Harness frames (main thread only).
void CountFrame();
std::uint64_t Frames();
// Empties the published values and sets the three counts to 0.
void ResetAssertions();
int PassCount();
int FailureCount();
// The value last published for `key`; false when it never was.
bool ReadTapValue(const std::string& key, double& value);

// "expect", "expect-range", "expect-last", "expect-last-range",
// "expect-same", "expect-text"; true for these names, whatever the outcome.
bool ExecuteAssertionCommand(const std::string& name, const std::vector<std::string>& args);

}  // namespace vux::test
