#pragma once
// The screen resolutions offered to the player: Mirtavale's four plus those
// of nine candidates that fit the display, with the display's own size.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vux::ui {

struct ResolutionListEntry {
  std::int32_t mode = 0;      // 1 for table entries
  const char* key = nullptr;  // "<w>_<h>", the table's own characters
  std::int32_t height = 0;
};

// The sizes for a display of that size: the candidates 640x480,
// 800x600, 1024x768, 1280x720, 1280x960, 1600x900, 1920x1080, 2560x1440 and
// 3840x2160 that fit, those of the display's height replaced by the display's
// size, sorted by width then height.
std::vector<std::pair<int, int>> FittingResolutions(int display_width, int display_height);
// Builds the table of FittingResolutions once (later calls do nothing) and
// logs "resolutions: <key> <key> ... ". The window host calls it once it
// knows the display; a headless start-up uses the size of the options file.
void BuildResolutionTable(int display_width, int display_height);
// The list without its terminator; the four fallback entries (0 "640_480",
// 1 "800_600", 2 "1024_768", 3 "1280_960") while the table is empty.
std::pair<const ResolutionListEntry*, int> ResolutionListEntries();
// "<w>x<h>" of the table entry whose key is at exactly this address; null otherwise.
const char16_t* ResolutionText(const char* key);
// The width of the first entry of that height.
bool FindExtendedResolution(int height, int* width);
bool IsListedResolutionWidth(int width);

// What the renderer and the GUI bars provide for PrepareBarSurfaceSync.
struct BarSurfaceHooks {
  int (*screen_height)() = nullptr;              // the renderer's current height
  void (*mark_for_redraw)(void* bar) = nullptr;  // the bar's surface is redrawn in full
};
void SetBarSurfaceHooks(const BarSurfaceHooks& hooks);
// Before the GUI bars' surfaces are synchronised: when the screen height
// changed since the last call, the bar's surface is marked for a full redraw.
// The first call only records the height. Does nothing without hooks.
void PrepareBarSurfaceSync(void* bar);

}  // namespace vux::ui
