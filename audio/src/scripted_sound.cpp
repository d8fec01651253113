/*
 * Ties the scripted-sound tables to the running game. A ScriptedSound registers itself in the game
 * context, loads the selected pack's sound script and then answers requests from sprites,
 * buildings and events. The table code reaches the game through two host classes, which look up
 * the current sound, the loop sounds and the world callbacks at each call, so these may be absent
 * or change. ConfigureScriptedSound has to run before Load, because it sets the directory the
 * script is found in. RunChecks drives the whole life cycle for the tests.
 */
#include "audio/scripted_sound.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <filesystem>

#include "audio/loop_sounds.h"
#include "audio/sound.h"
#include "base/call_counter.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"

namespace vux::audio {
namespace {

namespace fs = std::filesystem;

test::CallCounter g_runtime("ui.scripted-sound-runtime");
test::CallCounter g_loads("ui.scripted-sound-load");
test::CallCounter g_events("objects.guest-play-random-sound");

// Its callbacks are optional and are tested before each call.
ScriptedSoundWorld g_world;

fs::path& PackDirectory() {
  // Allocated once and not freed, so the path stays usable during static teardown.
  static auto* directory = new fs::path;
  return *directory;
}

// The game's hosts: the ordinary allocator, the sprite bank and objects as
// the layers above describe them, the current sound and loop sounds.
class GameLoadHost final : public scripted_sound::Host {
 public:
  // Must match Free in GameRuntimeHost: blocks allocated through this host are released through
  // the other one.
  void* Allocate(std::size_t size) override { return std::malloc(size); }
  bool LoadSprite(const char* name, std::vector<std::string>& animations) override {
    // Without the callback the answer is false, and a script that names a sprite then fails to
    // load.
    return g_world.sprite_animations && g_world.sprite_animations(name, animations);
  }
  void ReleaseSprite() override {}
  // With no current Sound no sample is found, so a Sound has to exist before a script with samples
  // is loaded.
  bool HasSample(const char* name) override { return CurrentSound() && CurrentSound()->HasSample(name); }
};

class GameRuntimeHost final : public scripted_sound::RuntimeHost {
 public:
  explicit GameRuntimeHost(bool silent = false) : silent_(silent) {}
  int AcquireSprite(const char* name) override {
    std::vector<std::string> names;
    return g_world.sprite_animations && g_world.sprite_animations(name, names) ? static_cast<int>(names.size()) : 0;
  }
  void ReleaseSprite() override {}
  void Free(void* memory) override { std::free(memory); }
  void PlaySpriteSound(const char* sample, const float* position, int limit, int group, float volume) override {
    // Silence covers sprite sounds only. Building loops started through a silent host would still
    // be heard.
    if (silent_) return;
    // The loop sounds take volume before limit and group, unlike the host's own order.
    if (LoopSounds* loops = CurrentLoopSounds()) loops->PlaySpriteSound(sample, position, volume, limit, group);
  }
  const char* ObjectName(int id) override { return g_world.object_name ? g_world.object_name(id) : nullptr; }
  void StartLoop(const char* sample, int id, bool over_music, float volume) override {
    if (LoopSounds* loops = CurrentLoopSounds()) loops->StartLoop(sample, id, volume, over_music);
  }
  void StopLoop(int id) override {
    if (LoopSounds* loops = CurrentLoopSounds()) loops->StopLoop(id);
  }

 private:
  bool silent_;
};

test::CallCounter g_checks("ui.scripted-sound-checks");

// Every animation plays its samples in turn and comes back to where it began.
bool CheckAnimationCycles(scripted_sound::Tables& tables, scripted_sound::RuntimeHost& host) {
  const float origin[3] = {0, 0, 0};
  bool ok = true;
  for (std::int32_t s = 0; s < tables.sprite_count; ++s) {
    scripted_sound::SpriteSounds& sprite = tables.sprites[s];
    for (std::int32_t a = 0; a < sprite.animation_count; ++a) {
      const std::int32_t count = sprite.counts[a];
      const std::int32_t start = sprite.next[a];
      // Makes count + 1 plays. With 3 samples and a start of 1 the cursor goes 1, 2, 0 and is back
      // at 1 when k is 3; the extra play shows that it still works after the wrap. An animation
      // with no samples gets one call, which must return false.
      for (std::int32_t k = 0; k <= count; ++k) {
        if (k == count && count > 0) ok = ok && sprite.next[a] == start;
        ok = ok && scripted_sound::PlaySpriteSound(tables, sprite.name, a, origin, host) == (count > 0);
      }
    }
  }
  return ok;
}

void RunChecks(int rounds) {
  // Construct and Destruct below change the context's pointer, so the game's own object is
  // remembered here and put back at the end.
  ScriptedSound* previous = CurrentScriptedSound();
  for (int round = 0; round < rounds; ++round) {
    auto script = std::make_unique<ScriptedSound>();
    // Fills the new object with a nonzero pattern, so the test after Construct cannot pass on
    // memory that merely happened to be zero.
    std::memset(static_cast<void*>(script.get()), 0xA5, sizeof *script);
    script->Construct();
    bool ok = CurrentScriptedSound() == script.get() && script->tables.sprite_count == 0;
    script->Load();
    GameRuntimeHost silent(true);
    const float origin[3] = {0, 0, 0};
    ok = ok && !scripted_sound::PlaySpriteSound(script->tables, "__missing_sprite__", 0, origin, silent);
    ok = ok && CheckAnimationCycles(script->tables, silent);
    // The -1 makes building dispatch run even when the world supplies no ids.
    std::vector<int> ids = {-1};
    if (g_world.live_object_ids) g_world.live_object_ids(ids);
    for (int id : ids) {
      script->StartBuildingSound(id);
      script->StopBuildingSound(id);
    }
    script->Destruct();
    // The second call is deliberate: with the counts at 0 and the pointers null it must find
    // nothing left to free.
    script->Destruct();
    const scripted_sound::Tables& t = script->tables;
    ok = ok && t.sprite_count == 0 && t.building_count == 0 && t.event_count == 0 && t.group_count == 0 &&
         CurrentScriptedSound() == nullptr;
    g_checks.Record(ok, "loaded lifecycle/all animation cycles/building dispatch/global");
  }
  game::GetContext().scripted_sound = previous;
}

}  // namespace

void SetScriptedSoundWorld(const ScriptedSoundWorld& world) { g_world = world; }

ScriptedSound* CurrentScriptedSound() { return game::GetContext().scripted_sound; }

bool ConfigureScriptedSound(const std::u16string& game_directory) {
  // Only the directory is kept; the script's path is resolved anew at each Load.
  PackDirectory() = os::PathFromUtf16(game_directory) / pack_path::Selected();
  g_checks.driver = RunChecks;
  return true;
}

// Resets the tables without freeing what they hold, so a loaded object needs Destruct first.
void ScriptedSound::Construct() {
  game::GetContext().scripted_sound = this;
  scripted_sound::Construct(tables);
}

// The argument is ignored; the script always comes from the configured pack.
void ScriptedSound::Load(const char*) {
  const std::string path = pack_path::Resolve(PackDirectory(), "sounds/sound_script.json").string();
  std::string text;
  std::string error;
  if (!os::ReadRegularFile(path, os::kDocumentLimit, text, error)) game::FatalError("sound script: %s", error.c_str());
  GameLoadHost host;
  if (!scripted_sound::LoadDocument(tables, text, host, error)) {
    game::FatalError("sound script: %s", (path + ": " + error).c_str());
  }
  g_loads.Count();
}

void ScriptedSound::Destruct() {
  GameRuntimeHost host;
  scripted_sound::Destruct(tables, host);
  // Clears the context only if it still points here, so destroying an older object does not
  // unregister a newer one.
  if (CurrentScriptedSound() == this) game::GetContext().scripted_sound = nullptr;
}

// True means that a sample was chosen and the animation's cursor moved on, even if there are no
// loop sounds to play it.
bool ScriptedSound::PlaySpriteSound(const char* sprite, int animation, const float* position) {
  g_runtime.Count();
  GameRuntimeHost host;
  return scripted_sound::PlaySpriteSound(tables, sprite, animation, position, host);
}

void ScriptedSound::StartBuildingSound(int id) {
  g_runtime.Count();
  GameRuntimeHost host;
  scripted_sound::StartBuildingSound(tables, id, host);
}

void ScriptedSound::StopBuildingSound(int id) {
  g_runtime.Count();
  GameRuntimeHost host;
  // Stopping needs only the id, not the tables, so it also works for an object the script has no
  // entry for.
  scripted_sound::StopBuildingSound(id, host);
}

void ScriptedSound::PlayEvent(const char* name, const float* position) {
  g_runtime.Count();
  g_events.Count();
  const scripted_sound::EventSound* event = scripted_sound::FindEvent(tables, name);
  // An event with an empty sound list is valid and ends here, before a random number is used up.
  if (!event || event->count <= 0) return;
  // Any int the generator gives (the harness may install its own) picks a sample.
  const std::int32_t index = scripted_sound::EventIndex(game::Rand(), event->count);
  const char* sample = event->samples[index];
  if (!sample) return;
  const std::int32_t group = event->group;
  // -1 stands for no limit entry, when the event has no group or its number is outside the table.
  const std::int32_t limit = group >= 0 && group < tables.group_count ? tables.group_limits[group] : -1;
  LoopSounds* loops = CurrentLoopSounds();
  // Capture replaces playing and is called even when loops is null. If either callback is missing
  // the sample plays as usual.
  if (g_world.capturing && g_world.capturing() && g_world.capture) {
    g_world.capture(loops, sample, position, event->volumes[index], limit, group);
  } else if (loops) {
    loops->PlaySpriteSound(sample, position, event->volumes[index], limit, group);
  }
}

}  // namespace vux::audio
