/*
 * Gives things in the park their way to scripts, sound, the player's cash and a guest's action
 * state. InstallThingLinks copies the present service table, replaces five entries and stores it
 * back, so entries set elsewhere survive. Each function looks up the game context when called, and
 * does nothing or returns null or 0 if what it needs is absent.
 */
#include "host/thing_links.h"

#include "audio/sound.h"
#include "game/context.h"
#include "objects/guest.h"
#include "objects/things.h"
#include "world/world.h"
#include "world/world_script.h"

namespace vux::host {
namespace {

world::World* CurrentWorld() { return game::GetContext().world; }

// Null for anything but a guest, which is why action_state answers 0 and set_action_state does
// nothing for other objects.
object::Guest* GuestOf(object::Base& o) {
  return o.type == object::kGuest ? dynamic_cast<object::Guest*>(&o) : nullptr;
}

}  // namespace

void InstallThingLinks() {
  object::ThingServices things = object::Things();
  // A shark without its program would never move.
  things.find_script = [](const char* name) -> script::ScriptProgram* {
    world::World* w = CurrentWorld();
    return w != nullptr && w->script_host != nullptr ? w->script_host->Find(name) : nullptr;
  };
  things.play_sample = [](const char* name, const float xyz[3]) {
    if (audio::Sound* sound = game::GetContext().sound) sound->Play3D(name, xyz, 1, -1);
  };
  things.add_cash = [](float amount) {
    world::World* w = CurrentWorld();
    if (w != nullptr && w->player != nullptr) w->player->cash += amount;
  };
  things.action_state = [](const object::Base& o) -> std::int32_t {
    const object::Guest* g = GuestOf(const_cast<object::Base&>(o));
    return g != nullptr ? g->action_state : 0;
  };
  things.set_action_state = [](object::Base& o, std::int32_t value) {
    if (object::Guest* g = GuestOf(o)) g->action_state = value;
  };
  object::SetThingServices(things);
}

}  // namespace vux::host
