// Fuzzes the harness's command families with any words and arguments: each
// input line is a command name and its blank-separated arguments, offered to
// the command layer, the cleaning, building update, breakdown and stage-event
// families and their probes, on a small grid with a few objects published as
// the game's. Nothing may fault, and each family must take every name it owns.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "automation/families.h"
#include "base/log.h"
#include "game/context.h"
#include "objects_testsupport/objects_fixtures.h"

namespace {

using namespace vux;

object_test::SmallWorld& World() {
  static object_test::SmallWorld* world = [] {
    auto* made = new object_test::SmallWorld;
    for (const auto& [name, type] : {std::pair{"HOTEL", 2}, std::pair{"bin", 1}, std::pair{"litter", 1},
                                     std::pair{"guest", 3}, std::pair{"Rep", 9}, std::pair{"guard", 12}})
      made->Create(name, static_cast<unsigned char>(type));
    game::GetContext().object_manager = made->manager;
    log::SetTap([](const char*) {});
    return made;
  }();
  return *world;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World();
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name;
    if (!(words >> name)) continue;
    std::vector<std::string> args;
    for (std::string word; words >> word;) args.push_back(word);
    // An empty argument, as a script's quotes can give.
    if (!args.empty() && args.back() == "''") args.back().clear();
    const bool layer = vux::test::ExecuteCommandLayerCommand(name, args);
    const bool cleaning = vux::test::ExecuteCleaningCommand(name, args);
    const bool buildings = vux::test::ExecuteBuildingUpdateCommand(name, args);
    Check(!(layer && cleaning) && !(layer && buildings) && !(cleaning && buildings));
    Check(!buildings || name.rfind("building-", 0) == 0);
    // No World here: the breakdown family takes every "fail-" name and nothing else.
    Check(vux::test::ExecuteBreakdownCommand(name, args) == (name.rfind("fail-", 0) == 0));
    // The stage-event family takes its own names and no other. "convert-save"
    // would write wherever the input names: it is left out.
    if (name != "convert-save") {
      const auto own = vux::test::BuildingEventCommandNames();
      const bool owned = std::find(own.begin(), own.end(), name) != own.end();
      Check(vux::test::ExecuteBuildingEventCommand(name, args) == owned);
      if (name == "event-await") vux::test::AwaitBuildingEventState(args);
    }
    double value = 0;
    vux::test::ReadBuildingUpdateProbe(name, value);
    vux::test::ReadBreakdownProbe(name, value);
  }
  return 0;
}
