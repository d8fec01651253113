#pragma once
// Positional sounds of world objects on top of the sound object: a looping
// sample per object id that starts, follows and stops with the listener's
// distance, and one-shot sprite sounds queued at a position. Main thread only.
#include <cstdint>
#include <vector>

namespace vux::audio {

// What the loop sounds learn of the world's objects, filled from above.
struct LoopSoundObjects {
  // The object's sound position: its x, and its y plus its overlay offset.
  // False when no object has the id.
  bool (*position)(std::int32_t id, float& x, float& y) = nullptr;
  // The ids of the first buildings of the world, at most `max`, into `out`;
  // answers how many (0 outside gameplay). The harness driver reads it.
  std::int32_t (*first_building_ids)(std::int32_t* out, std::int32_t max) = nullptr;
};
void SetLoopSoundObjects(const LoopSoundObjects& objects);

struct LoopRecord {
  std::int32_t id = 0;
  float scale = 1;
  char name[32] = {};  // at most 31 characters
  bool playing = false;
  bool over_music = false;
  std::int32_t channel = -1;
};

struct QueuedSpriteSound {
  char name[32] = {};
  float position[3] = {};
  float scale = 1;
  std::int32_t limit = 0;
  std::int32_t group = -1;
  bool waiting = false;
  float wait = 0;
};

struct LoopSounds {
  bool enabled = false;
  std::vector<LoopRecord> loops;                   // in order of starting
  std::vector<QueuedSpriteSound> sprite_sounds;   // in order of queueing

  void Construct(bool enabled_flag);
  void Destruct();
  // Registers a loop unless the id already has one.
  void StartLoop(const char* name, int id, float scale, bool over_music);
  // Fades the loop's channel out over 0.2 s (while it holds the loop's
  // sample) and forgets the loop.
  void StopLoop(int id);
  // Queues a sprite sound and drops every older one that is still waiting.
  void PlaySpriteSound(const char* name, const float* position, float scale, int limit, int group);
  void UpdateLoops(float seconds);
  void UpdateSpriteSounds(float seconds);
  void UpdateFrame(float seconds);
};

// Installs the harness driver of "ui.loop-sounds": "call-drive ui.loop-sounds
// <n>" runs n cases, each on a throw-away loop-sounds object (enabled for even
// cases) that starts, updates and stops loops of "flies" for the first six
// buildings and the id -12345 and queues "gull" sprite sounds near and far
// from the listener; the game's own object stays current throughout. A case
// advances the counter by 2 x (ids) + 3 (the calls of the methods it drives
// are not added). Without a Sound it logs "autotest: FAILED call-drive
// ui.loop-sounds: Sound not constructed" and runs nothing. True.
bool ConfigureLoopSounds();

LoopSounds* CurrentLoopSounds();
void SetCurrentLoopSounds(LoopSounds* loop_sounds);

}  // namespace vux::audio
