// The building commands: what the controls of a building's dialog do (sell,
// open and close, call a mechanic or a cleaner, prices, the bar's beer, the
// stage's shows).
#include <algorithm>
#include <string>
#include <vector>

#include "command_appliers.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/manager.h"
#include "host/game.h"
#include "objects/building.h"
#include "world/cleaning.h"
#include "world/repair.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::game {
namespace {

// Carries out the commands of a building's dialog. Each Apply resolves the object id through
// LookupCommandBuilding, passes a rejection on unchanged, tests what the command adds (slot, key,
// show schedule), and changes the building only after the last test, so a rejected command leaves
// it as it was. The two price commands test the price before the lookup. Selling also needs a sell
// button in the building's own dialog, found by a recursive search of the loaded definitions.
bool IsSellButton(const ui::GuiWidget& widget) {
  const auto* button = dynamic_cast<const ui::GuiButton*>(&widget);
  return button != nullptr && button->left_action == static_cast<int>(gui::GuiAction::kSellButton);
}

// Defines may be shared by several parents; each is walked once.
bool HasSellButton(const std::vector<ui::GuiWidget*>& widgets, std::vector<const ui::GuiWidget*>& walked) {
  for (const ui::GuiWidget* widget : widgets) {
    if (widget == nullptr) continue;
    // Buttons at this level are tested directly and only defines are opened below, so a sell
    // button held by another kind of container is not found.
    if (widget->kind == ui::kGuiButton && IsSellButton(*widget)) return true;
    if (widget->kind != ui::kGuiDefine) continue;
    const auto* define = dynamic_cast<const ui::GuiContainer*>(widget);
    // Skipping a walked define loses nothing: a hit ends the whole search at once, so a define in
    // the list has either been searched in vain or is still being searched further up the stack.
    // This also stops the recursion when defines contain each other.
    if (define == nullptr || std::find(walked.begin(), walked.end(), widget) != walked.end()) continue;
    walked.push_back(widget);
    if (HasSellButton(define->children, walked)) return true;
  }
  return false;
}

// The first loaded dialog definition named exactly `name`; null when none.
const ui::GuiDialog* DialogNamed(const std::string& name) {
  // With no game or no GUI manager there are no definitions to search, and Demolish then rejects
  // just as it does for a dialog without the button.
  const Game* game = GetContext().game;
  const ui::GuiManager* gui = game != nullptr ? game->gui_manager.get() : nullptr;
  if (gui == nullptr) return nullptr;
  for (const ui::GuiWidget* widget : gui->DialogDefinitions()) {
    const auto* dialog = dynamic_cast<const ui::GuiDialog*>(widget);
    if (dialog != nullptr && dialog->name == name) return dialog;
  }
  return nullptr;
}

}  // namespace

bool DialogHasSellButton(const std::vector<ui::GuiWidget*>& widgets) {
  std::vector<const ui::GuiWidget*> walked;
  return HasSellButton(widgets, walked);
}

namespace appliers {
namespace {

// A beer or show by the id its key lookup gave (the first entry whose key
// matches decides): -1, or an id that indexes nothing, is unknown.
template <typename Def>
const Def* EntryById(const std::vector<Def>& defs, std::int32_t id) {
  // With three entries, ids 0 to 2 give an entry while 3 and -1 give null. The result points into
  // the vector, so it must not be kept across a change of the list.
  if (id < 0 || static_cast<std::size_t>(id) >= defs.size()) return nullptr;
  return &defs[static_cast<std::size_t>(id)];
}

}  // namespace

// The definition's menu names the dialog to search, which ties selling by command to what the
// player could do there: without the dialog, or without its button, demolition never begins.
ApplyResult Apply(const command::Demolish& c) {
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.object, b); !r.applied) return r;
  const ui::GuiDialog* dialog = DialogNamed(b->def->menu);
  if (dialog == nullptr || !DialogHasSellButton(dialog->children)) return Reject("building dialog has no sell button");
  b->BeginDemolish();
  return Accept();
}

// Does not compare with the building's present state, so opening an open building is passed on and
// accepted too.
ApplyResult Apply(const command::SetBuildingOpen& c) {
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  if (c.open) {
    object::BuildingOpen(b);
  } else {
    object::BuildingClose(b);
  }
  return Accept();
}

ApplyResult Apply(const command::CallRepair& c) {
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  // The call is recorded twice, as an urgent job under the building's id and as a mark on the
  // building itself. Keep the two together, or the job list and the building disagree.
  repair::repair_facade::AddUrgentJob(CurrentWorld().repair, static_cast<std::int32_t>(b->id));
  b->SetUrgentRepairCalled(1);
  return Accept();
}

ApplyResult Apply(const command::CallCleaner& c) {
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  // Follows the same pattern as CallRepair, with the cleaning service holding the job and the
  // building its own cleaning mark.
  cleaning::cleaning_facade::AddUrgentJob(CurrentWorld().cleaning, static_cast<std::int32_t>(b->id));
  b->SetUrgentCleaningCalled(1);
  return Accept();
}

ApplyResult Apply(const command::SetPrice& c) {
  if (!InRange(c.price, 0.0f, kMaxPrice)) return Reject("value outside GUI range");
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  // The definition sets the number of slots: with a count of 3, slots 0 to 2 pass. The test must
  // precede the keyword, which is built from the slot, so slot 2 becomes COMMOD_PRICE_2.
  if (c.slot < 0 || c.slot >= b->def->commodity_slot_count) return Reject("no such commodity slot");
  const std::string keyword = "COMMOD_PRICE_" + std::to_string(c.slot);
  b->SetVariable(keyword.c_str(), &c.price);
  return Accept();
}

ApplyResult Apply(const command::SetEventPrice& c) {
  if (!InRange(c.price, 0.0f, kMaxPrice)) return Reject("value outside GUI range");
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  // The schedule is asked about a slot only after the slot is known to be 0, 1 or 2 and the
  // schedule to exist; keep this order.
  if (!InRange(c.slot, 0, 2)) return Reject("show slot outside 0..2");
  if (b->events == nullptr) return Reject("building has no show schedule");
  // The price of a running show is fixed until its slot is no longer active; the other slots can
  // still be changed.
  if (b->events->IsSlotActive(c.slot)) return Reject("show in progress");
  const std::string keyword = "EVENT" + std::to_string(c.slot) + "_PRICE";
  b->SetVariable(keyword.c_str(), &c.price);
  return Accept();
}

ApplyResult Apply(const command::SetBeer& c) {
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  // The id doubles as the index into the beer list, so the entry tested for availability is the
  // one the building is given.
  const std::int32_t id = world_params_queries::FindBeerId(&Params(), c.key.c_str());
  const tables::BeerDef* beer = EntryById(Params().beers, id);
  if (beer == nullptr) return Reject("no such beer key");
  if (!beer->available) return Reject("beer not offered");
  object::building_api::SetBeerType(b, id);
  return Accept();
}

ApplyResult Apply(const command::SetShow& c) {
  object::Building* b = nullptr;
  if (const ApplyResult r = LookupCommandBuilding(c.building, b); !r.applied) return r;
  if (!InRange(c.slot, 0, 2)) return Reject("show slot outside 0..2");
  if (b->events == nullptr) return Reject("building has no show schedule");
  // The key is resolved before the slot's activity is tested, so an unknown or unavailable show is
  // reported as such even while another is in progress.
  const std::int32_t id = world_params_queries::FindEventId(&Params(), c.key.c_str());
  const tables::EventDef* show = EntryById(Params().events, id);
  if (show == nullptr) return Reject("no such show key");
  if (!show->available) return Reject("show not available");
  if (b->events->IsSlotActive(c.slot)) return Reject("show in progress");
  b->events->SetSlotEvent(c.slot, id);
  return Accept();
}

}  // namespace appliers
}  // namespace vux::game
