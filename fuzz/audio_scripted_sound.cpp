// The sound-script reader on arbitrary text with a fake host, then every play
// (animation numbers in and out of range, buildings, events) and two
// destructs: every block allocated is freed exactly once.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "audio/scripted_sound.h"
#include "audio_testsupport/script_hosts.h"

namespace ss = vux::scripted_sound;

// Loads the input as a sound script into the tables, plays from whatever they then hold, and
// compares the world's allocation and free counts. Both hosts work on that one world, which is why
// the counts can be compared at the end. The plays run after a failed load too, so the tables must
// be usable either way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::audio_testsupport::ScriptWorld world;
  world.sprites = {{"guest", {"stand", "walk", "swim"}}, {"boat", {"idle"}}, {"empty", {}}};
  world.samples = {"a", "b", "c", "splash"};
  world.objects = {{1, "bar"}, {2, "BAR"}, {3, ""}};
  ss::Tables tables;
  ss::Construct(tables);
  {
    vux::audio_testsupport::FakeLoadHost load(world);
    std::string error;
    const bool ok = ss::LoadDocument(tables, std::string_view(reinterpret_cast<const char*>(data), size), load, error);
    if (!ok && error.empty()) std::abort();
  }
  vux::audio_testsupport::FakeRuntimeHost runtime(world);
  const float at[3] = {1, 2, 3};
  for (std::int32_t s = 0; s < tables.sprite_count; ++s) {
    const char* name = tables.sprites[s].name;
    // With 3 animations this runs from -2 to 4, two past each end.
    for (int animation = -2; animation < tables.sprites[s].animation_count + 2; ++animation) {
      ss::PlaySpriteSound(tables, name, animation, at, runtime);
      ss::PlaySpriteSound(tables, name, animation, at, runtime);
    }
  }
  for (int id = 0; id < 5; ++id) {
    ss::StartBuildingSound(tables, id, runtime);
    ss::StopBuildingSound(id, runtime);
  }
  for (std::int32_t e = 0; e < tables.event_count; ++e) {
    // Only some match is required, not this same entry, so events sharing a name pass.
    const ss::EventSound* event = ss::FindEvent(tables, tables.events[e].name);
    if (!event) std::abort();
    for (int random : {-2147483647 - 1, -1, 0, 7, 32767}) {
      // Called for an empty event too, but only a positive count has a valid index to check.
      const std::int32_t index = ss::EventIndex(random, event->count);
      if (event->count > 0 && (index < 0 || index >= event->count)) std::abort();
    }
  }
  ss::Destruct(tables, runtime);
  // The second call must find nothing left to free, or the counts below differ.
  ss::Destruct(tables, runtime);
  if (world.allocations != world.frees) std::abort();
  return 0;
}
