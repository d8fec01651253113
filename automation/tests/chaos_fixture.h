#pragma once
// World views and live questions made by hand for the chaos bot and probes.
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "automation/bot.h"
#include "commands/command.h"

namespace vux::chaos::testing {

// Answers yes only for the (x, y, dir) triples given (dir -1: any direction)
// and never for the keys in `refused`. Counts the questions.
class FakeQueries final : public bot::Queries {
 public:
  std::set<std::tuple<int, int, int>> buildings;
  std::set<std::tuple<int, int, int>> scenery;
  std::set<std::string, std::less<>> refused;
  mutable int asked = 0;

  bool CanPlaceBuilding(std::string_view key, int x, int y, int dir) const override {
    return Fits(buildings, x, y, dir) && !refused.contains(key);
  }
  bool CanPlaceScenery(std::string_view key, int x, int y, int dir) const override {
    return Fits(scenery, x, y, dir) && !refused.contains(key);
  }
  int BeachAreaOf(int, int) const override { return -1; }

 private:
  bool Fits(const std::set<std::tuple<int, int, int>>& yes, int x, int y, int dir) const {
    ++asked;
    return yes.count({x, y, dir}) > 0 || yes.count({x, y, -1}) > 0;
  }
};

inline bot::WorldView::Object Building(std::int32_t id, std::string key, std::int32_t guests = 0) {
  bot::WorldView::Object object;
  object.id = id;
  object.key = std::move(key);
  object.guests = guests;
  return object;
}

inline bot::BuildingType Type(std::string key, std::int32_t cost, std::int32_t max_instances) {
  bot::BuildingType type;
  type.key = std::move(key);
  type.cost = cost;
  type.max_instances = max_instances;
  type.allowed = true;
  type.requires_key = "none";
  return type;
}

inline std::vector<command::Command> Think(bot::Bot& bot, const bot::WorldView& view, const bot::Queries& queries) {
  std::vector<command::Command> commands;
  bot.Think(view, queries, commands);
  return commands;
}

}  // namespace vux::chaos::testing
