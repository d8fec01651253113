#pragma once
// The headless run of harness scripts: the game started with "VUX_HEADLESS"
// and "VUX_SCRIPT" runs without a window, and instead of the frame loop the
// platform calls RunHeadless, which drives the frames of every script of the
// list and returns the exit code: 0 every check passed, 6 a check failed or
// a script was refused or aborted, 5 the run could not be set up. Progress
// and verdict lines "vux-sim: ..." go to standard output and the log.
// Bot, chaos and replay-file runs are not part of this build: a headless run
// without a script ends with 5.
namespace vux::test {

// Installs RunHeadless as the platform's headless driver; always true.
bool InitHeadless();
int RunHeadless();
// printf-style; the message is cut at 1023 bytes.
void SimLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vux::test
