/*
 * Adapts the set-up functions of several subsystems to the shape of a bootstrap step, which takes
 * the game directory and returns success as a bool. InstallSubsystemInitSteps only hands over
 * function pointers under step names; the work happens when a step is called. Some wrappers report
 * success unconditionally, while the others pass on their subsystem's own result.
 */
#include "subsystem_steps.h"

#include <filesystem>
#include <string>

#include "base/os.h"
#include "base/pack_path.h"
#include "host/bootstrap.h"
#include "objects/building.h"
#include "objects/performers.h"
#include "objects/providers.h"
#include "objects/table.h"
#include "render/blit_drivers.h"
#include "render/fonts.h"
#include "render/palette_toning.h"
#include "render/sprite_bank.h"
#include "render/text_table.h"
#include "render/ui_images.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "world/map.h"

namespace vux::host {
namespace {

// The selected pack's "sprites", where the bank lists and decodes from.
std::filesystem::path SpritesFolder(const std::u16string& game_directory) {
  // The selected pack is read when a step runs, not when it is installed, so the pack must have
  // been chosen by then.
  return os::PathFromUtf16(game_directory) / pack_path::Selected() / "sprites";
}

bool TextTableDrivers(const std::u16string&) {
  ui::text_table::RegisterTextTableDrivers();
  return true;
}

// Takes the game directory itself, unlike the sprite steps, which get a folder inside the selected
// pack.
bool MapPackDirectory(const std::u16string& game_directory) {
  map::SetPackDirectory(game_directory);
  return true;
}

// Animations and the bank get the same folder from SpritesFolder, so both read the same pack as
// long as the selection does not change between the two steps.
bool SpriteAnimations(const std::u16string& game_directory) {
  return ui::ConfigureSpriteAnimations(SpritesFolder(game_directory));
}

bool SpriteBank(const std::u16string& game_directory) { return ui::ConfigureSpriteBank(SpritesFolder(game_directory)); }

bool ObjectScriptVocabulary(const std::u16string& game_directory) {
  return object::LoadScriptProgramVocabulary(game_directory);
}

bool WorldScriptVocabulary(const std::u16string& game_directory) {
  return world::LoadWorldScriptVocabulary(game_directory);
}

// The registration gives this wrapper nothing to judge by, so the step cannot report failure.
bool PaletteDrivers(const std::u16string&) {
  ui::RegisterPaletteDrivers();
  return true;
}

}  // namespace

void InstallSubsystemInitSteps() {
  SetInitStep("vux::ui::RegisterTextTableDrivers", TextTableDrivers);
  SetInitStep("vux::map::SetPackDirectory", MapPackDirectory);
  SetInitStep("vux::ui::ConfigureSpriteAnimations", SpriteAnimations);
  SetInitStep("vux::ui::ConfigureSpriteBank", SpriteBank);
  SetInitStep("vux::object::LoadScriptProgramVocabulary", ObjectScriptVocabulary);
  SetInitStep("vux::world::LoadWorldScriptVocabulary", WorldScriptVocabulary);
  SetInitStep("vux::ui::RegisterPaletteDrivers", PaletteDrivers);
  // This lambda and the ones below capture nothing and ignore the directory; they only drop the
  // argument their registration functions do not take.
  SetInitStep("vux::object::RegisterBuildingThoughtDriver",
              [](const std::u16string&) { return object::RegisterBuildingThoughtDriver(); });
  SetInitStep("vux::object::RegisterCommodityProviderDrivers",
              [](const std::u16string&) { return object::RegisterCommodityProviderDrivers(); });
  SetInitStep("vux::ui::RegisterBlitDrivers", [](const std::u16string&) { return ui::RegisterBlitDrivers(); });
  SetInitStep("vux::ui::RegisterBitmapFontTestDriver",
              [](const std::u16string&) { return ui::RegisterBitmapFontTestDriver(); });
  SetInitStep("vux::ui::images::RegisterDrivers", [](const std::u16string&) { return ui::images::RegisterDrivers(); });
  // The step's name says ui, but the function called is in object. The string names the step and
  // is not checked against the function.
  SetInitStep("vux::ui::RegisterFurniture", [](const std::u16string&) { return object::RegisterFurniture(); });
  SetInitStep("vux::object::RegisterPerformerTestDrivers",
              [](const std::u16string&) { return object::RegisterPerformerTestDrivers(); });
}

}  // namespace vux::host
