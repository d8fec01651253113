#pragma once
// Scripted sounds: the pack's "sounds/sound_script.json" ties samples to
// sprite animations, building loops and named events, and holds the crowd
// settings. The table functions (vux::scripted_sound) reach the sprite bank,
// the sound bank, the loop sounds and the objects only through two hosts;
// vux::audio::ScriptedSound implements them over the real services, which
// the layers above describe through ScriptedSoundWorld. Main thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vux::audio { struct LoopSounds; }

namespace vux::scripted_sound {

inline constexpr std::int32_t kMaxSprites = 30;
inline constexpr std::int32_t kMaxBuildings = 20;
inline constexpr std::int64_t kMaxArrayCount = 100000;

// Load time: every text and array of the tables comes from Allocate.
class Host {
 public:
  virtual ~Host() = default;
  virtual void* Allocate(std::size_t size) = 0;
  // Appends the sprite's animation names in the sprite's order; false when
  // there is no such sprite or it has no animations table.
  virtual bool LoadSprite(const char* name, std::vector<std::string>& animations) = 0;
  virtual void ReleaseSprite() = 0;
  virtual bool HasSample(const char* name) = 0;
};

// Run time: frees the tables' blocks and carries out the plays.
class RuntimeHost {
 public:
  virtual ~RuntimeHost() = default;
  virtual int AcquireSprite(const char* name) = 0;  // the sprite's animation count
  virtual void ReleaseSprite() = 0;
  virtual void Free(void* memory) = 0;
  virtual void PlaySpriteSound(const char* sample, const float* position, int limit, int group, float volume) = 0;
  virtual const char* ObjectName(int id) = 0;  // null when no object has the id
  virtual void StartLoop(const char* sample, int id, bool over_music, float volume) = 0;
  virtual void StopLoop(int id) = 0;
};

struct SpriteSounds {
  char* name = nullptr;
  // Kept with the arrays: run-time animation numbers are checked against it
  // and Destruct frees by it.
  std::int32_t animation_count = 0;
  char*** samples = nullptr;        // per animation: sample names
  std::int32_t* counts = nullptr;   // per animation: 0 = silent
  std::int32_t* next = nullptr;     // per animation: rotation cursor
  std::int32_t* groups = nullptr;   // per animation: -1 = none
  float** volumes = nullptr;        // per animation: one per sample
};

struct BuildingSound {
  char* name = nullptr;
  char* sample = nullptr;
  float volume = 0;
  bool loop = false;
};

struct EventSound {
  char* name = nullptr;
  std::int32_t count = 0;
  std::int32_t group = -1;
  float* volumes = nullptr;
  char** samples = nullptr;
};

struct Tables {
  SpriteSounds sprites[kMaxSprites];
  std::int32_t sprite_count = 0;
  BuildingSound buildings[kMaxBuildings];
  std::int32_t building_count = 0;
  EventSound* events = nullptr;
  std::int32_t event_count = 0;
  std::int32_t* group_limits = nullptr;
  std::int32_t group_count = 0;
  float crowd_max_volume = 0.75f;
  float crowd_max_number = 50;
  float crowd_fade_time = 0.2f;
};

// Empties the tables (nothing is freed) with the crowd defaults.
void Construct(Tables& tables);
// Reads the document into constructed tables. False with the error: the JSON
// library's message, "not a sound script document", "too many sprites",
// "sprite not found", "invalid array count", "allocation failed",
// "animation not found", "zero sound count", "sound script names a group it
// does not define", "sound not found", "too many buildings" or "building
// sound not found". Whatever was allocated stays in the tables for Destruct,
// also after a failure. A second key naming an animation already read is
// skipped.
bool LoadDocument(Tables& tables, std::string_view text, Host& host, std::string& error);
// Frees every text and array through the host and empties the tables.
void Destruct(Tables& tables, RuntimeHost& host);
// Hands the animation's next sample to the host and advances the cursor;
// false for an unknown sprite, an animation number outside the sprite's own,
// or a silent animation.
bool PlaySpriteSound(Tables& tables, const char* sprite, int animation, const float* position, RuntimeHost& host);
void StartBuildingSound(Tables& tables, int id, RuntimeHost& host);
void StopBuildingSound(int id, RuntimeHost& host);
// The first event with exactly this name, or null.
const EventSound* FindEvent(const Tables& tables, const char* name);
// The sample index of an event for any int the random generator returns.
std::int32_t EventIndex(int random, std::int32_t count);

}  // namespace vux::scripted_sound

namespace vux::audio {

// What the scripted sounds learn from the layers above.
struct ScriptedSoundWorld {
  // The sprite's animation names in the sprite's order; false when the sprite
  // bank has no such sprite or it has no animations.
  bool (*sprite_animations)(const char* sprite, std::vector<std::string>& names) = nullptr;
  // The name the object with this id was created with; null when absent.
  const char* (*object_name)(int id) = nullptr;
  // The guests' self-check capture: while it returns true, PlayEvent hands
  // its request to `capture` instead of queueing it.
  bool (*capturing)() = nullptr;
  void (*capture)(LoopSounds* loop_sounds, const char* sample, const float* position, float volume, int limit,
                  int group) = nullptr;
  // The ids of the live objects, for the self-check's building dispatch.
  void (*live_object_ids)(std::vector<int>& ids) = nullptr;
};
void SetScriptedSoundWorld(const ScriptedSoundWorld& world);

struct ScriptedSound {
  scripted_sound::Tables tables;

  // Registers the object as the current scripted sound; empties the tables.
  void Construct();
  // Reads the configured pack's "sounds/sound_script.json"; ends the game
  // with "sound script: cannot read <path>" or "sound script: <path>: <error>".
  void Load(const char* unused = nullptr);
  void Destruct();
  bool PlaySpriteSound(const char* sprite, int animation, const float* position);
  void StartBuildingSound(int id);
  void StopBuildingSound(int id);
  // Queues one sample of the event, chosen with the game's generator.
  void PlayEvent(const char* name, const float* position);
};

ScriptedSound* CurrentScriptedSound();
// Sets the pack directory of the document from the game directory and
// installs the self-check as the driver of the counter
// "ui.scripted-sound-checks": each round loads the pack's script into a fresh
// object, plays every animation one more time than it has samples (silently),
// starts and stops the building sounds of id -1 and of every live object,
// destructs twice and records the outcome. True.
bool ConfigureScriptedSound(const std::u16string& game_directory);

}  // namespace vux::audio
