/*
 * Turns looping sounds tied to game objects and a queue of one-shot sprite sounds into channel
 * calls on the current Sound. StartLoop and PlaySpriteSound just store records; channels are
 * requested when UpdateFrame, or the two updates it calls, finds a constructed Sound. A loop is
 * started, rescaled and faded by its distance to the listener, while a queued sprite sound is
 * tried, held back briefly and then dropped. Construct comes before the other calls, as it sets
 * the enabled flag they test. A driver exercises the same methods for the call counter.
 */
#include "audio/loop_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/sound.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"

namespace vux::audio {
namespace {

test::CallCounter g_counter("ui.loop-sounds");
LoopSoundObjects g_objects;

constexpr float kFadeOutSeconds = 0.2f;
constexpr float kFadeSeconds = 0.1f;
constexpr float kSpriteWaitSeconds = 0.25f;

// The buffer is zeroed first and at most 31 characters are copied, so the name always ends in a
// zero. A null name gives an empty one.
void CopyName(char (&out)[32], const char* name) {
  std::memset(out, 0, sizeof out);
  if (name) std::strncpy(out, name, sizeof out - 1);
}

float Distance2D(const float* listener, float x, float y) {
  const float dx = x - listener[0];
  const float dy = y - listener[1];
  return std::sqrt(dx * dx + dy * dy);
}

// Volume falls in a straight line from 1 at near_distance to 0 at far_distance: with near 10, far
// 50 and d 30 it is 1 - 20/40 = 0.5. Beyond far_distance the result would be negative, so callers
// rule that range out first.
float DistanceFactor(const Sound& sound, float d) {
  if (d < sound.near_distance) return 1.0f;
  return 1.0f - (d - sound.near_distance) / (sound.far_distance - sound.near_distance);
}

bool MusicPlaying(const Sound& sound) { return sound.IsStreamActive() && sound.music_volume > 0.05f; }

// Moves one loop between silent and playing. If the object's position cannot be had, the loop
// keeps its state and its channel's last volume until a later update finds it.
void UpdateLoop(Sound& sound, LoopRecord& loop) {
  float x = 0;
  float y = 0;
  if (!g_objects.position || !g_objects.position(loop.id, x, y)) return;
  const float d = Distance2D(sound.listener, x, y);
  const bool music = !loop.over_music && MusicPlaying(sound);
  // The channel may have been retired and reused, or never held the sample:
  // such a loop is not playing, and its channel is not ours to fade.
  if (loop.playing && !sound.ChannelHolds(loop.channel, loop.name)) loop.playing = false;
  if (loop.playing) {
    // A playing loop stops only beyond far_distance, while a silent one starts only inside it, so
    // at exactly that distance neither changes state.
    if (music || d > sound.far_distance) {
      sound.FadeChannelOut(loop.channel, kFadeOutSeconds);
      loop.playing = false;
    } else {
      sound.FadeChannelTo(loop.channel, DistanceFactor(sound, d) * loop.scale, kFadeSeconds);
    }
    return;
  }
  if (d < sound.far_distance && !music) {
    loop.channel = sound.PlayScaled(loop.name, DistanceFactor(sound, d) * loop.scale, 2, kFadeSeconds);
    // Holding a channel number is not enough: the loop counts as playing only if the channel
    // really has this sample, and otherwise the next update tries again.
    loop.playing = loop.channel != -1 && sound.ChannelHolds(loop.channel, loop.name);
  }
}

// True when the sprite sound is done with (played or dropped).
bool UpdateSpriteSound(Sound& sound, QueuedSpriteSound& queued, float seconds) {
  const float dx = queued.position[0] - sound.listener[0];
  const float dy = queued.position[1] - sound.listener[1];
  // Squared distances are compared, which spares the square root. Being out of range drops the
  // sound even in the middle of its wait.
  if (sound.far_distance * sound.far_distance < dx * dx + dy * dy) return true;
  // A group of -1 has no limit; otherwise the sound is held back while its group already has as
  // many samples as allowed.
  const bool group_full = queued.group != -1 && sound.CountOwnerSamples(queued.group) >= queued.limit;
  if (!group_full && sound.Play3DScaled(queued.name, queued.scale, queued.position, 1, queued.group) != -1) return true;
  // Each update retries the play before time is taken off. With steps of 0.1 s the first failure
  // sets 0.25, the next two leave 0.15 and 0.05, and the fourth goes below zero and drops the
  // sound.
  if (queued.waiting) {
    queued.wait -= seconds;
    return queued.wait <= 0;
  }
  queued.waiting = true;
  queued.wait = kSpriteWaitSeconds;
  return false;
}

// One case of the harness driver; answers the calls it counts.
std::uint64_t DriveCase(Sound& sound, int n) {
  std::uint64_t counted = 0;
  LoopSounds* game_loops = CurrentLoopSounds();
  auto test = std::make_unique<LoopSounds>();
  // Even cases run enabled and odd ones disabled; the counts match because the methods count
  // before they test the flag.
  test->Construct(n % 2 == 0);
  // Construct has just made the test object current, so the game's own object is put back at once.
  // Destruct then leaves that pointer alone, because it no longer names the test object.
  SetCurrentLoopSounds(game_loops);
  std::vector<std::int32_t> ids(6);
  // The callback's answer is clamped to the six slots it was given, so the resize below can
  // neither grow the list nor go negative.
  const std::int32_t buildings =
      g_objects.first_building_ids ? std::clamp(g_objects.first_building_ids(ids.data(), 6), 0, 6) : 0;
  ids.resize(static_cast<std::size_t>(buildings));
  ids.push_back(-12345);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    test->StartLoop("flies", ids[k], 0.5f + 0.1f * static_cast<float>(k), k % 2 == 0);
    test->StartLoop("flies", ids[k], 1.0f, true);  // the id has a loop already: ignored
    counted += 2;
  }
  // One update step adds one to the tally although it calls two methods. With six buildings there
  // are seven ids, giving 14 for the starts and 3 for the updates, 17 in all.
  const auto update = [&] {
    test->UpdateLoops(0.1f);
    test->UpdateSpriteSounds(0.1f);
    ++counted;
  };
  update();
  update();
  test->StopLoop(-999);
  for (std::size_t k = 0; k < ids.size(); k += 2) test->StopLoop(ids[k]);
  const float far_point[3] = {sound.listener[0] + 4 * sound.far_distance, sound.listener[1], 0};
  const float near_point[3] = {sound.listener[0], sound.listener[1], 0};
  for (const int owner : {-1, 77}) {
    test->PlaySpriteSound("gull", far_point, 1, 1, owner);
    test->PlaySpriteSound("gull", near_point, 1, 1, owner);
  }
  // Six steps of 0.1 s outlast the 0.25 s wait, so the queue is empty before the next sound is
  // added.
  for (int i = 0; i < 6; ++i) test->UpdateSpriteSounds(0.1f);
  test->PlaySpriteSound("gull", near_point, 1, 2, 5);
  update();
  test->Destruct();
  return counted;
}

void DriveLoopSounds(int count) {
  Sound* sound = CurrentSound();
  if (sound == nullptr) {
    log::Write("autotest: FAILED call-drive ui.loop-sounds: Sound not constructed");
    return;
  }
  // The driven methods count on the same counter; a run adds only the
  // driver's own counts, so that a script sees the same delta every time.
  const std::uint64_t before = g_counter.calls.load(std::memory_order_relaxed);
  std::uint64_t counted = 0;
  for (int n = 0; n < count; ++n) counted += DriveCase(*sound, n);
  g_counter.calls.store(before + counted, std::memory_order_relaxed);
}

}  // namespace

// The driver is registered under the same name as the counter whose total it sets.
bool ConfigureLoopSounds() { return test::SetCallDriver("ui.loop-sounds", DriveLoopSounds); }

void SetLoopSoundObjects(const LoopSoundObjects& objects) { g_objects = objects; }

LoopSounds* CurrentLoopSounds() { return game::GetContext().loop_sounds; }
void SetCurrentLoopSounds(LoopSounds* loop_sounds) { game::GetContext().loop_sounds = loop_sounds; }

void LoopSounds::Construct(bool enabled_flag) {
  loops.clear();
  sprite_sounds.clear();
  SetCurrentLoopSounds(this);
  enabled = enabled_flag;
  g_counter.Record(loops.empty() && sprite_sounds.empty() && enabled == enabled_flag && CurrentLoopSounds() == this,
                   "Construct");
}

// Only the records go; no channel is faded here. The current pointer is cleared only if it still
// names this object, so a newer one stays in place.
void LoopSounds::Destruct() {
  g_counter.Count();
  loops.clear();
  sprite_sounds.clear();
  if (CurrentLoopSounds() == this) SetCurrentLoopSounds(nullptr);
}

// An object id has at most one loop. A second start is ignored and the first keeps its scale and
// music setting.
void LoopSounds::StartLoop(const char* name, int id, float scale, bool over_music) {
  g_counter.Count();
  if (!enabled) return;
  if (std::any_of(loops.begin(), loops.end(), [id](const LoopRecord& loop) { return loop.id == id; })) return;
  LoopRecord loop;
  loop.id = id;
  loop.scale = scale;
  CopyName(loop.name, name);
  loop.over_music = over_music;
  loops.push_back(loop);
}

void LoopSounds::StopLoop(int id) {
  g_counter.Count();
  if (!enabled) return;
  const auto it = std::find_if(loops.begin(), loops.end(), [id](const LoopRecord& loop) { return loop.id == id; });
  if (it == loops.end()) return;
  Sound* sound = CurrentSound();
  // A channel that has since passed to another sample is left alone; the record is erased in
  // either case.
  if (it->playing && sound && sound->ChannelHolds(it->channel, it->name)) {
    sound->FadeChannelOut(it->channel, kFadeOutSeconds);
  }
  loops.erase(it);
}

void LoopSounds::PlaySpriteSound(const char* name, const float* position, float scale, int limit, int group) {
  g_counter.Count();
  if (!enabled || !position) return;
  QueuedSpriteSound queued;
  CopyName(queued.name, name);
  std::copy(position, position + 3, queued.position);
  queued.scale = scale;
  queued.limit = limit;
  queued.group = group;
  sprite_sounds.push_back(queued);
  // A new request pushes out those that have already failed once and are waiting, so old sounds do
  // not pile up behind it.
  std::erase_if(sprite_sounds, [](const QueuedSpriteSound& q) { return q.waiting; });
}

void LoopSounds::UpdateLoops(float) {
  g_counter.Count();
  Sound* sound = CurrentSound();
  if (!enabled || !sound) return;
  for (LoopRecord& loop : loops) UpdateLoop(*sound, loop);
}

void LoopSounds::UpdateSpriteSounds(float seconds) {
  g_counter.Count();
  Sound* sound = CurrentSound();
  if (!enabled || !sound) return;
  // The test also changes the entry by counting down its wait. It runs once per entry, so time is
  // taken off once per update.
  std::erase_if(sprite_sounds, [&](QueuedSpriteSound& q) { return UpdateSpriteSound(*sound, q, seconds); });
}

// Loops go first and so ask for channels ahead of the queued sprite sounds.
void LoopSounds::UpdateFrame(float seconds) {
  g_counter.Count();
  UpdateLoops(seconds);
  UpdateSpriteSounds(seconds);
}

}  // namespace vux::audio
