// The map view's self-check commands for the automation harness.
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/context.h"
#include "render/map_view.h"

namespace vux::ui {
namespace {

// Accepts text only if strtol consumes all of it, so "12x" fails. Empty text is refused up front,
// because strtol would stop at its terminator and look successful. errno is cleared first, since
// strtol sets it on overflow but does not reset it on success.
bool ParseLong(const std::string& text, int base, long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, base);
  return errno == 0 && end != nullptr && *end == '\0';
}

// Each argument has its own number base, and the counts must match exactly. On failure out may
// already hold some parsed values, so callers use it only after true.
bool ParseArgs(const std::vector<std::string>& args, const std::vector<int>& bases, std::vector<long>& out) {
  if (args.size() != bases.size()) return false;
  out.resize(args.size());
  for (std::size_t i = 0; i < args.size(); ++i)
    if (!ParseLong(args[i], bases[i], out[i])) return false;
  return true;
}

bool RestoreRect(MapView& view, const std::vector<std::string>& args) {
  std::vector<long> v;
  if (!ParseArgs(args, {10, 10, 10, 10}, v)) return false;
  const map_restore::PixelRect rect{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                                    static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
  view.RestoreBackgroundRect(&rect);
  log::Write("autotest: restore-rect x0=%ld y0=%ld x1=%ld y1=%ld", v[0], v[1], v[2], v[3]);
  return true;
}

// Takes a column and a row in decimal and flags in hexadecimal. Negative positions are refused,
// and the rest wrap around the grid: column 130 on 128 columns becomes 2. The log line shows the
// numbers as given, before wrapping.
bool PathTile(const std::vector<std::string>& args) {
  std::vector<long> v;
  if (!ParseArgs(args, {10, 10, 16}, v) || v[0] < 0 || v[1] < 0) return false;
  const MapViewServices& s = GetMapViewServices();
  std::uint32_t columns = 128, rows = 128;
  if (s.grid_size != nullptr) s.grid_size(&columns, &rows);
  // Guards the two remainders below against division by zero.
  if (columns == 0 || rows == 0) return false;
  const auto x = static_cast<std::int32_t>(static_cast<unsigned long>(v[0]) % columns);
  const auto y = static_cast<std::int32_t>(static_cast<unsigned long>(v[1]) % rows);
  if (s.set_path_tile != nullptr) s.set_path_tile(x, y, static_cast<std::uint32_t>(v[2]));
  log::Write("autotest: path-tile x=%ld y=%ld flags=%lx", v[0], v[1], v[2]);
  return true;
}

// The number is optional and defaults to 0. False means the arguments could not be parsed.
bool RemoveScenery(const std::vector<std::string>& args) {
  long n = 0;
  if (args.size() > 1 || (args.size() == 1 && !ParseLong(args[0], 10, n))) return false;
  const MapViewServices& s = GetMapViewServices();
  BurntScenery item;
  // The upper limit keeps the cast to 32 bits exact. A number with no scenery logs its own failure
  // and returns true, so that the caller does not also report invalid arguments.
  if (n < 0 || n > 0x7FFFFFFF || s.burnt_scenery == nullptr || !s.burnt_scenery(static_cast<std::int32_t>(n), &item)) {
    log::Write("autotest: FAILED remove-scenery: no burned scenery number %ld", n);
    return true;
  }
  log::Write("autotest: remove-scenery number=%ld id=%u rect=(%d, %d)-(%d, %d)", n, item.id, item.rect.left,
             item.rect.top, item.rect.right, item.rect.bottom);
  if (s.remove_scenery != nullptr) s.remove_scenery(item.id);
  return true;
}

}  // namespace

// The result says whether the word belongs to this set, not whether the command worked; failures
// are told only through the log.
bool ExecuteMapRestoreCommand(const std::string& word, const std::vector<std::string>& args) {
  if (word != "restore-rect" && word != "path-tile" && word != "remove-scenery") return false;
  MapView* view = GetMapView();
  const MapViewServices& s = GetMapViewServices();
  // The commands act on the grid and the built blocks, so both must exist before one is run.
  if (view == nullptr || !view->blocks_built || s.has_grid == nullptr || !s.has_grid()) {
    log::Write("autotest: FAILED %s requires settled gameplay (await gameplay)", word.c_str());
    return true;
  }
  bool ok = false;
  if (word == "restore-rect")
    ok = RestoreRect(*view, args);
  else if (word == "path-tile")
    ok = PathTile(args);
  else
    ok = RemoveScenery(args);
  if (!ok) log::Write("autotest: FAILED %s invalid arguments", word.c_str());
  return true;
}

}  // namespace vux::ui
