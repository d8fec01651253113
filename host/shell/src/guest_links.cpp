// The guests' reach into the running game. Each entry looks its subject up
// at the time of the call, so it follows the World that is current then.
#include "host/guest_links.h"

#include <cstdio>
#include <cstring>

#include "audio/scripted_sound.h"
#include "audio/sound.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/game_parameters.h"
#include "objects/guest.h"
#include "objects/scenery.h"
#include "objects/staff.h"
#include "objects/vehicle.h"
#include "render/text_table.h"
#include "world/placement.h"
#include "world/world_params.h"
#include "world/feedback.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_script.h"

namespace vux::host {
namespace {

world::World* CurrentWorld() { return game::GetContext().world; }

const object::Scenery* SceneryOf(const object::Base& o) { return dynamic_cast<const object::Scenery*>(&o); }

// The object program the world script loaded under a logic name.
script::ScriptProgram* ScriptProgramOf(const char* name) {
  world::World* w = CurrentWorld();
  return w != nullptr && w->script_host != nullptr ? w->script_host->Find(name) : nullptr;
}

// A dropped piece of litter is asked of the World like every new object:
// scenery named "Litter" on the guest's tile, its frame the direction. A
// kind the pack does not define is not dropped: the World would end the
// game over a missing piece of rubbish.
void PlaceLitter(const char* kind, std::int32_t tx, std::int32_t ty, std::int32_t direction) {
  const world::World* w = CurrentWorld();
  if (w == nullptr || kind == nullptr || world_params_queries::FindSceneryId(w->world_params, kind) < 0) return;
  world::PlacementPayload payload;
  std::snprintf(payload.key, 32, "%s", kind);
  std::snprintf(payload.key + 32, 32, "%s", "Litter");
  payload.w0 = world::IntWord(tx);
  payload.w1 = world::IntWord(ty);
  payload.w2 = 1u | (static_cast<std::uint32_t>(direction & 0xFF) << 8);
  payload.w3 = world::IntWord(-2);
  messages::Message m{};
  m.sender = -2;
  m.receiver = -2;
  m.type = 0;
  m.data = object::kScenery;
  world::PostPlaceCommand(m, &payload);
}

void FillWorldEntries(object::GuestServices& s) {
  s.find_program = ScriptProgramOf;
  s.weather_desire_modifiers = []() -> const float* {
    const weather::Weather* w = game::GetContext().weather;
    return w != nullptr ? w->desire_modifiers.data() : nullptr;
  };
  s.scenic_value = [] { return CurrentWorld() != nullptr ? CurrentWorld()->scenic_value : 0.0f; };
  s.litter_count = [] { return CurrentWorld() != nullptr ? CurrentWorld()->litter : 0; };
  s.raise_statistic = [](const char* name) {
    world::World* w = CurrentWorld();
    if (w == nullptr || name == nullptr) return;
    if (std::strcmp(name, "guests_drowned") == 0) ++w->guests_drowned;
    if (std::strcmp(name, "guests_eaten") == 0) ++w->guests_eaten;
  };
  s.add_notice = [](const char16_t* text, std::int32_t object, unsigned type) {
    feedback::Feedback::OfWorld().AddText(text, object, type);
  };
  s.random_walk_point = [](float out[2]) {
    if (CurrentWorld() == nullptr) return false;
    float point[3] = {};
    world::World::RandomWalkPoint(point);
    out[0] = point[0];
    out[1] = point[1];
    return true;
  };
  s.litter_allowed = [] { return CurrentWorld() != nullptr && CurrentWorld()->litter_allowed; };
  s.place_litter = PlaceLitter;
  s.find_provider = object::WorldProviderSearch;
  s.building_allowed = [](std::int32_t def_id) {
    const world::World* w = CurrentWorld();
    return w != nullptr && w->BuildingAllowed(def_id);
  };
  s.developer_flag = [] { return game::GetContext().full_tone_toggle; };
}

bool DayLengthSeconds(int* out) {
  const game::GameParameters* store = game::game_parameters::Current();
  return store != nullptr && game::game_parameters::GetInt(store, out, "iDAY_LENGTH_IN_SECONDS");
}

void FillGameEntries(object::GuestServices& s) {
  s.day_length_seconds = DayLengthSeconds;
  s.play_sound_event = [](const char* event, const float position[3]) {
    if (audio::ScriptedSound* sound = game::GetContext().scripted_sound) sound->PlayEvent(event, position);
  };
  s.play_sample = [](const char* name, const float position[3]) {
    if (audio::Sound* sound = game::GetContext().sound) sound->Play3D(name, position, 1, -1);
  };
}

void FillTextEntries(object::GuestServices& s) {
  s.find_text = [](const char* key) { return ui::text_table::Current() != nullptr ? ui::text_table::FindKey(key) : -1; };
  s.text_of = [](int id) -> const char16_t* {
    return ui::text_table::Current() != nullptr ? ui::text_table::GetString(id) : nullptr;
  };
}

void FillObjectEntries(object::GuestServices& s) {
  s.scenery_items = [](const object::Base& o) -> std::int32_t {
    const object::Scenery* scenery = SceneryOf(o);
    return scenery != nullptr ? static_cast<std::int32_t>(scenery->items) : 0;
  };
  // A bin takes litter up to its definition's capacity.
  s.scenery_capacity = [](const object::Base& o) -> std::int32_t {
    const object::Scenery* scenery = SceneryOf(o);
    return scenery != nullptr && scenery->definition != nullptr ? scenery->definition->capacity : 0;
  };
  s.set_bin_fill = [](object::Base& o, std::int32_t fill) {
    if (auto* scenery = dynamic_cast<object::Scenery*>(&o); scenery != nullptr && fill >= 0)
      scenery->SetBinFill(static_cast<std::uint32_t>(fill));
  };
  // A vandal marks the item he wrecks, which wakes it for its repair.
  s.set_vandal_claim = [](object::Base& o, bool claimed) {
    if (auto* scenery = dynamic_cast<object::Scenery*>(&o); scenery != nullptr) scenery->SetVandalClaim(claimed ? 1u : 0u);
  };
  s.scenery_vandalised = [](const object::Base& o) {
    const object::Scenery* scenery = SceneryOf(o);
    return scenery != nullptr && scenery->vandalised != 0;
  };
  // The bench's own seat check: the number of free seats, none chosen yet.
  s.free_seat = [](object::Base& o) -> std::int32_t {
    auto* bench = o.type == object::kScenery ? dynamic_cast<object::Scenery*>(&o) : nullptr;
    return bench != nullptr ? static_cast<std::int32_t>(bench->UpdateFreeSeat()) : 0;
  };
  s.vehicle_type = [](const object::Base& o) -> std::int32_t {
    const auto* vehicle = dynamic_cast<const object::Vehicle*>(&o);
    return vehicle != nullptr ? vehicle->vehicle_type : -1;
  };
}

}  // namespace

void InstallGuestLinks() {
  object::GuestServices s = object::GetGuestServices();
  FillWorldEntries(s);
  FillGameEntries(s);
  FillTextEntries(s);
  FillObjectEntries(s);
  object::SetGuestServices(s);
  // Staff members run the world script's programs the same way.
  object::StaffServices staff = object::GetStaffServices();
  staff.find_program = ScriptProgramOf;
  staff.day_length_seconds = DayLengthSeconds;
  // A lifeguard carries the guest he pulls out, drawn as the guest is.
  staff.draw_guest_at = [](object::Base& o, const float position[3]) {
    auto* guest = o.type == object::kGuest ? dynamic_cast<object::Guest*>(&o) : nullptr;
    object::GuestSprite* look = guest != nullptr ? guest->Look() : nullptr;
    world::World* w = CurrentWorld();
    if (look == nullptr || w == nullptr) return;
    look->DrawToned(position, w->game_time, object::GuestPaletteTone(*guest), object::GuestFoodIllness(*guest), 0);
  };
  object::SetStaffServices(staff);
}

}  // namespace vux::host
