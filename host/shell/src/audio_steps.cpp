/*
 * Connects the audio code to startup and gives the sound code its way to live objects and sprites.
 * InstallAudioSteps puts three functions into the bootstrap's step table, where they wait for
 * InitGame, while the scripted-sound callbacks are installed at once. The lookups fetch the sprite
 * bank or the objects afresh on each call, so they can be installed before either exists.
 */
#include "host/audio_steps.h"

#include <cstring>
#include <string>
#include <vector>

#include "audio/loop_sounds.h"
#include "audio/scripted_sound.h"
#include "audio/sound_bank.h"
#include "game/context.h"
#include "host/bootstrap.h"
#include "live_objects.h"
#include "render/sprite_bank.h"
#include "world/world_links.h"

namespace vux::host {
namespace {

// Appends to `names` without clearing it; a missing bank, an unknown sprite and a sprite without
// animations all give false and leave `names` untouched.
bool SpriteAnimations(const char* name, std::vector<std::string>& names) {
  const ui::SpriteBank* bank = ui::GetSpriteBank();
  const ui::Sprite* sprite = bank != nullptr ? bank->Find(name) : nullptr;
  if (sprite == nullptr || sprite->anims.empty()) return false;
  for (const ui::SpriteAnim& anim : sprite->anims) names.push_back(anim.name);
  return true;
}

const char* ObjectName(int id) {
  const object::Base* object = live_objects::ObjectOf(id);
  return object != nullptr ? object->name : nullptr;
}

// The World's sound script: its sprite, building and event sounds and the
// crowd's loudness, read when the World is made.
audio::ScriptedSound* CreateScriptedSound() {
  auto* sound = new audio::ScriptedSound;
  sound->Construct();
  sound->Load();
  return sound;
}

void DestroyScriptedSound(audio::ScriptedSound* sound) {
  if (sound == nullptr) return;
  sound->Destruct();
  delete sound;
}

// The loop-sounds driver's buildings: the first of the world's building list.
std::int32_t FirstBuildingIds(std::int32_t* out, std::int32_t max) {
  const object::Manager* manager = game::GetContext().object_manager;
  if (manager == nullptr) return 0;
  std::int32_t count = 0;
  for (const object::Base* o : manager->active_buildings) {
    // Null entries take no slot: for buildings 5, null, 9 and a max of 2, `out` gets 5 and 9 and
    // the result is 2.
    if (count == max) break;
    if (o != nullptr) out[count++] = static_cast<std::int32_t>(o->id);
  }
  return count;
}

bool LoopSoundsStep(const std::u16string&) {
  audio::LoopSoundObjects objects;
  objects.first_building_ids = FirstBuildingIds;
  audio::SetLoopSoundObjects(objects);
  return audio::ConfigureLoopSounds();
}

}  // namespace

void InstallAudioSteps() {
  // The names must match the bootstrap's table exactly. The order here is free: the table decides
  // it and runs the samples last of the three.
  SetInitStep("vux::audio::ConfigureScriptedSound", audio::ConfigureScriptedSound);
  SetInitStep("vux::audio::ConfigureSamples", audio::ConfigureSamples);
  SetInitStep("vux::audio::ConfigureLoopSounds", LoopSoundsStep);
  InstallScriptedSoundLinks();
}

void InstallScriptedSoundLinks() {
  audio::ScriptedSoundWorld world;
  world.sprite_animations = SpriteAnimations;
  world.object_name = ObjectName;
  world.live_object_ids = [](std::vector<int>& ids) {
    object::Manager* manager = game::GetContext().object_manager;
    if (manager == nullptr) return;
    for (const auto* list : {&manager->active_buildings, &manager->active_others, &manager->active_guests})
      for (const object::Base* o : *list)
        if (o != nullptr) ids.push_back(static_cast<int>(o->id));
  };
  audio::SetScriptedSoundWorld(world);
  // Starts from the current links, so that entries set elsewhere survive the write back.
  world::HostLinks links = world::GetHostLinks();
  links.create_scripted_sound = CreateScriptedSound;
  links.destroy_scripted_sound = DestroyScriptedSound;
  world::SetHostLinks(links);
}

}  // namespace vux::host
