#pragma once
// Headless runs: the game started with "--headless <file>" runs without a
// window, and instead of the frame loop the platform calls RunHeadless,
// whose result is the exit code: 0 every check passed, 6 a check failed, a
// hash mismatched or the outcome was wrong, 5 the run could not be set up or
// was aborted. The file is a harness script or script list (script mode), a
// bot run file (".bot", see automation/bot_run.h), a chaos run file
// (".chaos", see automation/chaos_run.h), or else a replay file played back tick
// by tick against its recorded world hashes. Progress and verdict lines go
// through SimLog. Main thread only.
#include <string_view>

namespace vux::test {

// Installs RunHeadless as the platform's headless driver; in a headless run
// without a script, also the determinism controls (false when they cannot be
// installed).
bool InitHeadless();
int RunHeadless();
// True when the path is longer than three units and ends in ".bot", ASCII
// letters compared without case.
bool IsBotRunPath(std::u16string_view path);
bool IsChaosRunPath(std::u16string_view path);
// printf-style: prints "vux-sim: <message>" on standard output (flushed) and
// writes it to the game log; the message is cut at 1023 bytes.
void SimLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vux::test
