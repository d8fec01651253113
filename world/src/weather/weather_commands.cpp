// The harness commands that arm, aim and report lightning.
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "base/log.h"
#include "game/context.h"
#include "weather_internal.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather {
namespace {

// Turns text commands into calls on the weather runtime and reports through the log.
// ExecuteCommand recognises the word and checks that weather, world and object manager exist, then
// passes the arguments to one handler. The building helpers use the world pointer without testing
// it, so they rely on that check having run. Bad arguments produce a usage line and change
// nothing.
constexpr const char* kLightningUsage =
    "autotest: FAILED lightning <level> (<left> <top> <right> <bottom> | building <index> <radius>)";
constexpr const char* kTargetUsage = "autotest: FAILED lightning-target <KEY> | building <index>";

// atoi's grammar, but a number outside int32 is refused rather than wrapped.
std::optional<std::int32_t> ParseInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno only on failure, so an old value must be cleared first.
  errno = 0;
  const long long v = std::strtoll(begin, &end, 10);
  // ERANGE catches numbers too big for long long, the comparisons those between: 3000000000 parses
  // but is refused. Trailing text is ignored, so 12abc gives 12.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);  // no digits: 0, as atoi
}

// Gives -1 when the index is past the list or the links are absent. A negative index cast by the
// caller becomes a huge unsigned one and fails the same bound.
std::int32_t BuildingAt(std::uint32_t index) {
  world::World* world = detail::CurrentWorld();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  if (!world->object_manager || !objects.count || !objects.id_at) return -1;
  if (index >= objects.count(*world->object_manager, world::kBuildingList)) return -1;
  return objects.id_at(*world->object_manager, world::kBuildingList, index);
}

std::uint32_t BuildingCount() {
  world::World* world = detail::CurrentWorld();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  if (!world->object_manager || !objects.count) return 0;
  return objects.count(*world->object_manager, world::kBuildingList);
}

// The stored building counts only while striking_building is set; otherwise the report shows -1.
std::int32_t Target(const Weather& w) { return w.striking_building ? w.strike_building : -1; }

void LogState(const Weather& w) {
  log::Write("autotest: lightning-state strikes=%d level=%d next=%.3f flash=%d target=%d point=%.1f,%.1f "
             "area=%d,%d,%d,%d",
             w.strikes, static_cast<int>(w.strike_level), static_cast<double>(w.strike_time), w.light_flash,
             Target(w), static_cast<double>(w.strike_point[0]), static_cast<double>(w.strike_point[1]),
             w.strike_area.left, w.strike_area.top, w.strike_area.right, w.strike_area.bottom);
}

// The area of "lightning"; false for a usage failure.
bool LightningArea(const std::vector<std::string>& args, std::int64_t area[4]) {
  // Five arguments are the level and four edges, hence the + 1 below.
  if (args.size() == 5) {
    for (int i = 0; i < 4; ++i) {
      const auto v = ParseInt(args[static_cast<std::size_t>(i) + 1]);
      if (!v) return false;
      area[i] = *v;
    }
    return true;
  }
  if (args.size() != 4 || args[1] != "building") return false;
  const auto index = ParseInt(args[2]);
  const auto radius = ParseInt(args[3]);
  // The cast also refuses negative indexes: -1 becomes 4294967295, which is not below the count.
  if (!index || !radius || static_cast<std::uint32_t>(*index) >= BuildingCount()) return false;
  float position[3] = {};
  const std::int32_t id = BuildingAt(static_cast<std::uint32_t>(*index));
  // If the id is negative or the link is absent, the position stays at zero and the area is
  // centred on the origin.
  if (id >= 0 && GetLinks().building_position) GetLinks().building_position(id, position);
  const std::int64_t x = detail::Trunc(position[0]), y = detail::Trunc(position[1]);
  // Worked out in 64 bits so that a large radius cannot overflow; the loop below refuses edges
  // outside int32. A centre x of 100 with radius 10 spans 90 to 110.
  area[0] = x - *radius;
  area[1] = y - *radius;
  area[2] = x + *radius;
  area[3] = y + *radius;
  for (int i = 0; i < 4; ++i) {
    if (area[i] < INT32_MIN || area[i] > INT32_MAX) return false;
  }
  return true;
}

void Lightning(Weather& w, const std::vector<std::string>& args) {
  std::int64_t area[4] = {};
  // The level is parsed before the area, and an empty argument list is caught before args[0] is
  // read.
  const auto level = args.empty() ? std::nullopt : ParseInt(args[0]);
  if (!level || !LightningArea(args, area)) {
    log::Write("%s", kLightningUsage);
    return;
  }
  runtime::SetLightningArea(&w, static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                            static_cast<int>(area[3]));
  // A level already set is put back to 0 first, so the new one does not go straight on top of it.
  if (w.strike_level != 0) runtime::SetThunderLevel(&w, 0);
  runtime::SetThunderLevel(&w, *level);
  LogState(w);
}

void LightningTarget(Weather& w, const std::vector<std::string>& args) {
  std::string key;
  if (args.size() == 1) {
    key = args[0];
  } else if (args.size() == 2 && args[0] == "building") {
    const auto index = ParseInt(args[1]);
    // An unreadable number, an index past the list and a building without a key all leave key
    // empty and end in the usage line.
    const std::int32_t id = index ? BuildingAt(static_cast<std::uint32_t>(*index)) : -1;
    const char* name = id >= 0 && GetLinks().building_key ? GetLinks().building_key(id) : nullptr;
    if (name) key = name;
  }
  if (key.empty()) {
    log::Write("%s", kTargetUsage);
    return;
  }
  runtime::SetLightningTargetByName(&w, key.c_str());
  log::Write("autotest: lightning-target %s target=%d armed=%d", key.c_str(), Target(w), w.strikes);
}

}  // namespace

// The result says only whether the word belongs here. A known word returns true even when it
// fails, and the failure is found in the log.
bool ExecuteCommand(const std::string& word, const std::vector<std::string>& args) {
  if (word != "lightning" && word != "lightning-target" && word != "lightning-state") return false;
  Weather* weather = game::GetContext().weather;
  world::World* world = detail::CurrentWorld();
  if (!weather || !world || !world->object_manager) {
    log::Write("autotest: FAILED %s needs a world", word.c_str());
    return true;
  }
  if (word == "lightning") {
    Lightning(*weather, args);
  } else if (word == "lightning-target") {
    LightningTarget(*weather, args);
  } else {
    LogState(*weather);
  }
  return true;
}

}  // namespace vux::weather
