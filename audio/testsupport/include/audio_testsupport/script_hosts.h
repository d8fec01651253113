#pragma once
// Fake scripted-sound hosts: a sprite table, a sample set, counted blocks
// and a record of every play, for tests and the fuzz target.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/scripted_sound.h"

namespace vux::audio_testsupport {

struct ScriptWorld {
  std::map<std::string, std::vector<std::string>> sprites;  // name -> animation names
  std::set<std::string> samples;
  std::map<int, std::string> objects;
  std::int64_t allocations = 0;
  std::int64_t frees = 0;
  std::int32_t releases = 0;
  // Load fails its allocation number `fail_allocation` (1-based; 0 never).
  std::int64_t fail_allocation = 0;
  struct Play {
    std::string sample;
    int limit;
    int group;
    float volume;
  };
  std::vector<Play> plays;
  std::vector<std::string> loops;  // "start <sample> <id> <over music> <volume>" or "stop <id>"
};

class FakeLoadHost final : public scripted_sound::Host {
 public:
  explicit FakeLoadHost(ScriptWorld& world) : world_(world) {}
  void* Allocate(std::size_t size) override;
  bool LoadSprite(const char* name, std::vector<std::string>& animations) override;
  void ReleaseSprite() override { world_.releases += 1; }
  bool HasSample(const char* name) override { return world_.samples.count(name) != 0; }

 private:
  ScriptWorld& world_;
};

class FakeRuntimeHost final : public scripted_sound::RuntimeHost {
 public:
  explicit FakeRuntimeHost(ScriptWorld& world) : world_(world) {}
  int AcquireSprite(const char* name) override;
  void ReleaseSprite() override {}
  void Free(void* memory) override;
  void PlaySpriteSound(const char* sample, const float* position, int limit, int group, float volume) override;
  const char* ObjectName(int id) override;
  void StartLoop(const char* sample, int id, bool over_music, float volume) override;
  void StopLoop(int id) override;

 private:
  ScriptWorld& world_;
};

}  // namespace vux::audio_testsupport
