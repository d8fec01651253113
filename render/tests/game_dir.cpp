/*
 * Prepares a temporary game tree for renderer tests, optionally with six haze PNGs, and makes it
 * the working directory until the object is destroyed; a second helper collects log lines in one
 * list shared by the whole file.
 */
#include "game_dir.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/log.h"
#include "content_testsupport/fixture_pack.h"

namespace vux::render_test {
namespace {
std::vector<std::string> g_lines;
void Tap(const char* message) { g_lines.emplace_back(message); }
}  // namespace

GameDir::GameDir(bool with_haze, int haze_offset) : previous_(std::filesystem::current_path()) {
  if (with_haze) {
    const std::vector<std::uint8_t> gray(32 * 24, static_cast<std::uint8_t>(haze_offset));
    for (int i = 0; i < 6; ++i)
      dir_.Write("packs/base/images/haze/" + std::to_string(i) + ".png", testsupport::EncodePng(32, 24, 0, 8, gray));
  }
  std::filesystem::current_path(dir_.path());
}

// The working directory goes back before dir_ is destroyed, since members are destroyed only after
// this body.
GameDir::~GameDir() { std::filesystem::current_path(previous_); }

LogLines::LogLines() {
  g_lines.clear();
  log::SetTap(Tap);
}
LogLines::~LogLines() { log::SetTap(nullptr); }
const std::vector<std::string>& LogLines::lines() const { return g_lines; }
bool LogLines::Has(const std::string& line) const {
  return std::find(g_lines.begin(), g_lines.end(), line) != g_lines.end();
}

}  // namespace vux::render_test
