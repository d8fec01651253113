// Save files from untrusted hands through phase one of a load: validation,
// defaults, the engine's form, the scenario and the dry run of every section
// and object record. It never crashes, a refusal is a message, and what
// passes is staged whole. The finish step's extras and the facts a save
// states of its scenario read any document, checked or not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_testsupport/save_schemas.h"
#include "game/rand.h"
#include "savegame/staged_load.h"
#include "savegame/vux_load.h"

namespace {

using nlohmann::json;
using namespace vux;

bool ScenarioFacts(std::int32_t number, bool, game::SavedScenario& out) {
  out = game::SavedScenario{3, 3, 8, 32, 32};
  return number >= 0 && number < 20;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Saves are shallow: deeper values are dropped while parsing, so that no
  // recursive copy or print of the document runs out of stack.
  json document = json::parse(
      data, data + size, [](int depth, json::parse_event_t, json&) { return depth <= 64; }, false);
  if (document.is_discarded()) return 0;
  game::LoadLinks links;
  links.scenario = ScenarioFacts;
  links.sprite_exists = [](const char* name) { return name[0] != 'x'; };
  const json catalog = {{"buildings", {"bar", "stage"}}, {"beers", {"lager"}}, {"events", {"show"}}};
  std::vector<std::string> warnings;
  game::StagedSave staged;
  std::string error;
  const game::StagedExtras extras = game::ReadLoadExtras(document);
  if (extras.work_point_owners.size() > size) __builtin_trap();
  const game::SavedScenario stated = game::StatedScenarioFacts(document);
  if (stated.areas > 4096 || stated.events > 4096 || stated.schedule > 4096) __builtin_trap();
  const std::uint64_t draws = game::RandCalls();
  const bool passed =
      game::StageVuxSave(std::move(document), testsupport::BasePackOrigin(), catalog, links, warnings, staged, error);
  if (passed != error.empty() || passed != (staged.load != nullptr)) __builtin_trap();
  // Phase one draws nothing from the game's generator.
  if (game::RandCalls() != draws) __builtin_trap();
  return 0;
}
