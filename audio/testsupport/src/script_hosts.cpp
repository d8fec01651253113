/*
 * Implements the fake hosts over a shared ScriptWorld: lookups read its tables, and calls leave
 * counts or records there for a test to compare.
 */
#include "audio_testsupport/script_hosts.h"

#include <cstdlib>

#include "base/ascii.h"

namespace vux::audio_testsupport {

void* FakeLoadHost::Allocate(std::size_t size) {
  // A refused request is not counted, so with fail_allocation at 3 two requests succeed and the
  // third and any later one get null.
  if (world_.fail_allocation != 0 && world_.allocations + 1 == world_.fail_allocation) return nullptr;
  // malloc(0) may return null, which would look like a failure, so one byte is requested instead.
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory) world_.allocations += 1;
  return memory;
}

// The sprite bank finds sprites without ASCII case.
bool FakeLoadHost::LoadSprite(const char* name, std::vector<std::string>& animations) {
  for (const auto& [sprite, names] : world_.sprites) {
    if (!ascii::EqualsNoCase(sprite, name)) continue;
    // Names are appended; what the caller already had in the vector stays.
    animations.insert(animations.end(), names.begin(), names.end());
    return true;
  }
  return false;
}

int FakeRuntimeHost::AcquireSprite(const char* name) {
  // Case matters here, unlike in LoadSprite. An unknown sprite and one without animations both
  // give 0.
  const auto it = world_.sprites.find(name);
  return it == world_.sprites.end() ? 0 : static_cast<int>(it->second.size());
}

void FakeRuntimeHost::Free(void* memory) {
  world_.frees += 1;
  std::free(memory);
}

void FakeRuntimeHost::PlaySpriteSound(const char* sample, const float*, int limit, int group, float volume) {
  world_.plays.push_back({sample, limit, group, volume});
}

const char* FakeRuntimeHost::ObjectName(int id) {
  const auto it = world_.objects.find(id);
  // The pointer refers to the string inside the map, so it lasts only until that object is changed
  // or erased.
  return it == world_.objects.end() ? nullptr : it->second.c_str();
}

void FakeRuntimeHost::StartLoop(const char* sample, int id, bool over_music, float volume) {
  // std::to_string prints six decimals, so a volume of 0.5 is recorded as "0.500000".
  world_.loops.push_back("start " + std::string(sample) + " " + std::to_string(id) + " " +
                         std::to_string(over_music ? 1 : 0) + " " + std::to_string(volume));
}

void FakeRuntimeHost::StopLoop(int id) { world_.loops.push_back("stop " + std::to_string(id)); }

}  // namespace vux::audio_testsupport
