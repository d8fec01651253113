/*
 * Connects staged saves to the running game. InstallSaveLoad gives the World its readers, gives
 * the staging step its scenario and sprite checks and its hand-over, and sets the maker of object
 * sprites; it has to run before a save is staged. A load then goes in two phases: HandOver queues
 * the install and finish steps with the scenario and mode, and RunPendingLoad later takes them,
 * re-enters the in-world state and lets the World read the staged data between the two steps.
 */
#include "host/save_load.h"

#include <memory>
#include <string>
#include <utility>

#include "base/pack_path.h"
#include "content/scenario_load.h"
#include "game/context.h"
#include "game/rand_hold.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/pending_load.h"
#include "host/world_test_state.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/performers.h"
#include "objects/staff.h"
#include "objects/things.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "savegame/object_reader.h"
#include "savegame/staged_load.h"
#include "savegame/vux_load.h"
#include "world/events.h"
#include "world/map.h"
#include "world/path_tiles.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::host {
namespace {

// ---- The World's readers of the staged save ----

void ReadObjects(object::Manager& manager) { manager.LoadSaved(*game::vux_load::SavedObjectsReader()); }
void ReadManager(const char* name, world::World& world) { game::vux_load::ReadManager(name, world); }
void RebuildPathTiles(path::PathTiles& tiles) { tiles.RebuildAll(); }

// ---- What phase one asks of the game ----

bool SameScenario(const game::Game* game, std::int32_t number, bool sandbox) {
  return game != nullptr && game->selected_scenario == number && game->sandbox_mode == sandbox;
}

// The running World's island, event table, weather schedule and view.
game::SavedScenario FactsOf(const world::World& w) {
  game::SavedScenario facts;
  if (w.map_grid != nullptr) facts.areas = w.map_grid->beach_areas.size() + w.map_grid->sea_areas.size();
  if (w.events != nullptr) facts.events = w.events->events.size();
  if (w.weather != nullptr) facts.schedule = w.weather->schedule.size();
  if (w.map_view != nullptr) {
    facts.blocks_across = w.map_view->across;
    facts.blocks_down = w.map_view->down;
  }
  return facts;
}

// Tells whether the selected pack has this scenario: with three sandbox scenarios, 0 to 2 pass. A
// campaign that cannot be loaded gives false too. On success out is written only if the running
// World plays the same number in the same mode.
bool ScenarioFacts(std::int32_t number, bool sandbox, game::SavedScenario& out) {
  scenario_load::Campaign campaign;
  std::string error;
  if (!scenario_load::LoadCampaign(pack_path::Selected(), campaign, error)) return false;
  const auto& list = sandbox ? campaign.sandbox_scenarios : campaign.campaign_scenarios;
  if (number < 0 || static_cast<std::size_t>(number) >= list.size()) return false;
  const game::Context& context = game::GetContext();
  // Another scenario keeps the facts the save states of itself.
  if (context.world != nullptr && SameScenario(context.game, number, sandbox)) out = FactsOf(*context.world);
  return true;
}

bool SpriteExists(const char* name) {
  const ui::SpriteBank* bank = game::GetContext().sprite_bank;
  // Without a bank there is nothing to check against, so any name passes, even null; with a bank a
  // null name fails.
  if (bank == nullptr || name == nullptr) return bank == nullptr;
  return bank->Find(name) != nullptr;
}

void HandOver(std::shared_ptr<game::QueuedLoad> load, std::int32_t scenario, bool sandbox) {
  game::LoadSteps steps = game::MakeLoadSteps(std::move(load));
  ui::PendingLoad pending;
  pending.scenario = scenario;
  pending.sandbox = sandbox;
  pending.install = std::move(steps.install);
  pending.finish = std::move(steps.finish);
  ui::QueueSaveLoad(std::move(pending));
}

// ---- Sprites of the saved objects, made by the objects' own services ----

bool IsPerformer(std::uint8_t type) {
  return (type >= object::kCabaret && type <= object::kWetTShirt) || type == object::kAerobic;
}

// Takes ownership of a newly made sprite. One that is not an ObjectSprite is deleted here, so
// callers have nothing to free, and a null result fails the same way because deleting null does
// nothing.
template <class Made>
bool Install(Made* made, std::unique_ptr<object::ObjectSprite>& slot) {
  auto* drawable = dynamic_cast<object::ObjectSprite*>(made);
  if (drawable == nullptr) {
    delete made;
    return false;
  }
  slot.reset(drawable);
  return true;
}

// The type number picks the service: guest, performer, staff, or the general one for the rest. If
// that service is not set, the result is false and the present sprite stays.
bool MakeBaseSprite(object::Base& o, const char* name) {
  if (o.type == object::kGuest) {
    const auto& make = object::GetGuestServices().create_sprite;
    return make != nullptr && Install(make(name), o.sprite);
  }
  if (IsPerformer(o.type)) {
    const auto& make = object::GetPerformerServices().create_sprite;
    return make != nullptr && Install(make(name), o.sprite);
  }
  if (object::IsStaffType(o.type)) {
    const auto& make = object::GetStaffServices().create_sprite;
    return make != nullptr && Install(make(name), o.sprite);
  }
  const auto& make = object::Things().create_sprite;
  return make != nullptr && Install(make(name), o.sprite);
}

// A missing maker leaves the slot untouched, while a maker that returns null empties it; both
// report false.
template <class Slot, class Make>
bool Attach(Slot& slot, Make make, const char* name) {
  if (make == nullptr) return false;
  slot.reset(make(name));
  return slot != nullptr;
}

// Goes by the object's class and not by its type number, because the attached slot is a member of
// these classes.
bool MakeAttachedSprite(object::Base& o, const char* name) {
  if (auto* guest = dynamic_cast<object::Guest*>(&o)) return Attach(guest->attached, object::GetGuestServices().create_sprite, name);
  if (auto* carrier = dynamic_cast<object::CarryingProfession*>(&o))
    return Attach(carrier->attached, object::GetStaffServices().create_sprite, name);
  if (auto* singer = dynamic_cast<object::Singer*>(&o))
    return Attach(singer->attached, object::GetPerformerServices().create_sprite, name);
  if (auto* lifter = dynamic_cast<object::WeightLifter*>(&o))
    return Attach(lifter->attached, object::GetPerformerServices().create_sprite, name);
  return false;
}

bool MakeObjectSprite(object::Base& o, std::string_view key, const char* name) {
  if (key == "base.sprite") return MakeBaseSprite(o, name);
  // What stands before ".attached" is not looked at; the object's class decides which slot is
  // filled.
  return key.ends_with(".attached") && MakeAttachedSprite(o, name);
}

}  // namespace

void InstallSaveLoad() {
  // Starts from the links already set, so that links not assigned here survive the write back.
  world::HostLinks links = world::GetHostLinks();
  links.read_world = game::vux_load::ReadWorld;
  links.read_map = game::vux_load::ReadMap;
  links.rebuild_path_tiles = RebuildPathTiles;
  links.read_objects = ReadObjects;
  links.read_player = game::vux_load::ReadPlayer;
  links.read_manager = ReadManager;
  links.read_view = game::vux_load::ReadView;
  world::SetHostLinks(links);
  game::LoadLinks load;
  load.scenario = ScenarioFacts;
  load.sprite_exists = SpriteExists;
  load.hand_over = HandOver;
  game::SetLoadLinks(load);
  world_save::SetObjectSpriteMaker(MakeObjectSprite);
}

}  // namespace vux::host

namespace vux::ui::save_panel {

bool RunPendingLoad(game::Game& game) {
  std::optional<PendingLoad> pending = TakePendingLoad();
  if (!pending) return false;
  // The rebuild makes objects whose constructors draw from the generator;
  // the saved game goes on with the draws it had.
  const game::RandHold hold;
  game.save_slots.clear();
  game.load_list_filled = false;
  game.pending_load_slot = -1;
  // Has to come before the World is rebuilt, because LoadFromSave reads what this step puts in
  // place.
  if (pending->install) pending->install();
  if (game.current_state != nullptr) game.current_state->Exit();
  game.sandbox_mode = pending->sandbox;
  game::game_api::LoadScenarioProgress();
  auto* in_world = dynamic_cast<game::WorldTestState*>(game.states.states[game::kInWorld]);
  // Current and next state are set together, so no state change is left waiting after the load.
  game.current_state = game.next_state = in_world;
  game.selected_scenario = pending->scenario;
  if (in_world != nullptr) {
    // Raised before Enter, so that the state is entered for a save load and not for a new
    // scenario.
    in_world->loading_save = true;
    in_world->Enter();
  }
  if (ui::Renderer* renderer = game.renderer.get()) ui::renderer::SetGuiBarHeight(*renderer, 0);
  if (in_world != nullptr && in_world->World() != nullptr) world::LoadFromSave(*in_world->World());
  if (in_world != nullptr) in_world->FinishLoad();
  if (ui::GuiManager* gui = game.gui_manager.get()) {
    gui::UpdateGuiBarHeight(gui);
    gui->UpdateFerryButtonGraphic();
  }
  if (pending->finish) pending->finish();
  // hold is declared after pending and would be destroyed first. Resetting here destroys the
  // steps, with whatever they own, while the generator is still held.
  pending.reset();
  return true;
}

}  // namespace vux::ui::save_panel
