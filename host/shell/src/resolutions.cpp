/*
 * Builds the list of screen sizes that fit the display and answers lookups by key, height or
 * width. BuildResolutionTable fills the table once; until then ResolutionListEntries returns a
 * fixed list of four and the lookups find nothing. The list's keys point into the table's strings,
 * so the table must stay unchanged once the list is built. Separately, a pair of hooks is used to
 * mark a bar for redraw when the screen height changes.
 */
#include "host/resolutions.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "base/log.h"

namespace vux::ui {
namespace {

struct Resolution {
  int width;
  int height;
  std::string key;
  std::u16string text;
};

constexpr std::pair<int, int> kCandidates[] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 720}, {1280, 960},
                                               {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160}};
constexpr ResolutionListEntry kFallback[] = {{0, "640_480", 480}, {1, "800_600", 600}, {2, "1024_768", 768},
                                             {3, "1280_960", 960}};

// A deque keeps every key's characters in place, so the list can point at them.
std::deque<Resolution> g_table;
std::vector<ResolutionListEntry> g_list;
BarSurfaceHooks g_bar_hooks;
int g_recorded_height = 0;

}  // namespace

std::vector<std::pair<int, int>> FittingResolutions(int display_width, int display_height) {
  std::vector<std::pair<int, int>> sizes;
  for (const auto& [width, height] : kCandidates) {
    // Dropping candidates of the display's own height keeps heights unique, which the lookup by
    // height relies on. A 2560 by 1080 display loses 1920 by 1080 and gets its own size added
    // below.
    if (width <= display_width && height <= display_height && height != display_height) sizes.push_back({width, height});
  }
  sizes.push_back({display_width, display_height});
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

void BuildResolutionTable(int display_width, int display_height) {
  // Later calls change nothing, even with another display size, so keys already handed out stay
  // valid.
  if (!g_table.empty()) return;
  std::string logged;
  for (const auto& [width, height] : FittingResolutions(display_width, display_height)) {
    const std::string key = std::to_string(width) + "_" + std::to_string(height);
    const std::string text = std::to_string(width) + "x" + std::to_string(height);
    g_table.push_back({width, height, key, std::u16string(text.begin(), text.end())});
    logged += key + " ";
  }
  for (const Resolution& entry : g_table) g_list.push_back({1, entry.key.c_str(), entry.height});
  // A blank entry closes the list; ResolutionListEntries leaves it out of its count.
  g_list.push_back({});
  log::Write("resolutions: %s", logged.c_str());
}

std::pair<const ResolutionListEntry*, int> ResolutionListEntries() {
  if (g_table.empty()) return {kFallback, 4};
  return {g_list.data(), static_cast<int>(g_table.size())};
}

const char16_t* ResolutionText(const char* key) {
  for (const Resolution& entry : g_table) {
    // Compares addresses, not characters: the key must be the pointer taken from the built list.
    // An equal string elsewhere gives null.
    if (entry.key.c_str() == key) return entry.text.c_str();
  }
  return nullptr;
}

bool FindExtendedResolution(int height, int* width) {
  for (const Resolution& entry : g_table) {
    if (entry.height == height) {
      if (width != nullptr) *width = entry.width;
      return true;
    }
  }
  return false;
}

bool IsListedResolutionWidth(int width) {
  return std::any_of(g_table.begin(), g_table.end(), [&](const Resolution& entry) { return entry.width == width; });
}

void SetBarSurfaceHooks(const BarSurfaceHooks& hooks) { g_bar_hooks = hooks; }

void PrepareBarSurfaceSync(void* bar) {
  if (g_bar_hooks.screen_height == nullptr || g_bar_hooks.mark_for_redraw == nullptr) return;
  const int height = g_bar_hooks.screen_height();
  // A recorded height of 0 means none was seen yet, so the first call only records.
  if (g_recorded_height != 0 && height != g_recorded_height) g_bar_hooks.mark_for_redraw(bar);
  g_recorded_height = height;
}

}  // namespace vux::ui
