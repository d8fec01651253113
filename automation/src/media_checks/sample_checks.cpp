// The "sample*" command family and probes: the sound effect channels of the
// one Sound driven and read directly, and the channel and lifecycle
// contracts that pin their behaviour down step by step.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "automation/families.h"
#include "base/log.h"
#include "game/context.h"
#include "harness/arguments.h"
#include "platform/services.h"

namespace vux::test {
namespace {

using audio::Sound;

// Handles the text commands and probes for sound effects, working on the current Sound. Commands
// and probes are offered to the spatial family first, and what it declines is matched here by name
// and, for commands, argument count. This selected channel is shared state: sample-select and
// sample-play set it, and the volume, fade, start, report and probe code reads it. The two
// contracts instead run a fixed sequence and log a PASS or FAILED line per step.
int g_selected = 0;

// Text that is not a number gives 0, and anything after a number is ignored.
float FloatArgument(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

// Null means either an index out of range or an empty slot, so -1 is accepted. The Sound keeps
// ownership of the record.
const audio::SampleChannel* Record(const Sound& sound, int channel) {
  if (channel < 0 || channel >= audio::kChannelCount) return nullptr;
  return sound.channels[static_cast<std::size_t>(channel)].get();
}

// Counts the plain channels only; the ones above them are left out. No Sound counts as 0.
int OccupiedPlain(const Sound* sound) {
  if (sound == nullptr) return 0;
  int occupied = 0;
  for (int c = 0; c < audio::kPlainChannels; ++c) occupied += Record(*sound, c) != nullptr ? 1 : 0;
  return occupied;
}

// Read from the stream's statistics, not the record, so the contract checks the level that was
// applied, on a scale of 0 to 127.
int VolumeWord(int channel) { return audio::GetSampleStats(channel).volume; }
bool Active(int channel) { return audio::GetSampleStats(channel).playing; }
// 0 stands for no fade and also for no record. In the contract, 1 is a fade towards a level and 2
// a fade out.
int FadeKind(const Sound& sound, int channel) {
  const audio::SampleChannel* record = Record(sound, channel);
  return record != nullptr ? record->fade_mode : 0;
}
float Scale(const Sound& sound, int channel) {
  const audio::SampleChannel* record = Record(sound, channel);
  return record != nullptr ? record->volume_scale : 0.0f;
}

void Step(const char* contract, const char* name, bool ok) {
  log::Write("autotest: %s %s %s", ok ? "PASS" : "FAILED", contract, name);
}

// Each step builds on the state left by the ones before it, so their order matters. Time passes
// only through the explicit UpdateFades and Update calls. The sample waves_loop must be in the
// bank. At the end the Sound is enabled, its samples are stopped and the effects volume is 1,
// whatever it was before.
void ChannelContract(Sound& s) {
  const auto step = [](const char* name, bool ok) { Step("samples-contract", name, ok); };
  const char* loop = "waves_loop";
  s.Mute();
  s.StopAllSamples();
  s.enabled = false;
  step("disabled", s.Play(loop, 2, 0) == -1);
  s.SetEffectsVolume(-1);
  step("clamp-disabled", s.effects_volume == 0.0f && s.default_volume == 0);
  s.enabled = true;
  s.SetEffectsVolume(2);
  step("clamp-high", s.effects_volume == 1.0f && s.default_volume == 127);
  // A missing sample still returns the free index 0, so a result of 0 or more does not prove that
  // something plays.
  step("missing-return-index", s.Play("vux_missing", 0, 0) == 0 && OccupiedPlain(&s) == 0);
  const int c = s.Play(loop, 2, 2);
  step("fade-in-start", c == 0 && OccupiedPlain(&s) == 1 && VolumeWord(0) == 0);
  // Half of a two-second fade gives 127 * 0.5 = 63.5, cut to 63.
  s.UpdateFades(1);
  step("fade-in-half", VolumeWord(c) == 63 && FadeKind(s, c) == 1);
  s.UpdateFades(1);
  // With exactly no time left the level has arrived but the fade is still marked; it takes a
  // further update with time in it to end it.
  step("fade-in-zero-boundary", VolumeWord(c) == 127 && FadeKind(s, c) == 1);
  s.UpdateFades(0.001f);
  step("fade-in-finish", FadeKind(s, c) == 0);
  s.FadeChannelTo(c, 0.5f, 2);
  // Changed in the middle of the fade on purpose. The fade keeps its course from 127 to 63, so
  // half way it stands at 95.
  s.SetEffectsVolume(0.5f);
  step("global-volume-preserves-active-fade", VolumeWord(c) == 127);
  s.UpdateFades(1);
  step("fade-to-half", VolumeWord(c) == 95);
  s.UpdateFades(1.001f);
  step("fade-to-target", VolumeWord(c) == 63 && FadeKind(s, c) == 0);
  s.SetEffectsVolume(0.5f);
  // With the fade over, both factors apply: 0.5 * 0.5 * 127 = 31.75, cut to 31.
  step("global-volume-scales-record", VolumeWord(c) == 31);
  // 0.02 * 0.5 * 127 is about 1.27, yet the step expects 0: so low a level counts as silence.
  s.SetChannelVolume(c, 0.02f);
  step("silent-threshold", VolumeWord(c) == 0);
  s.SetChannelVolume(c, 1);
  s.SetEffectsVolume(1);
  s.FadeChannelOut(c, 2);
  s.UpdateFades(1);
  step("fade-out-half", VolumeWord(c) == 63);
  s.UpdateFades(1);
  // The channel is silent here but still active; the next update with time in it stops it.
  step("fade-out-zero-boundary", VolumeWord(c) == 0 && Active(c) && FadeKind(s, c) == 2);
  s.UpdateFades(0.001f);
  step("fade-out-stop", !Active(c));
  // The stopped channel keeps its record until Update releases it.
  s.Update(0);
  step("finished-channel-release", OccupiedPlain(&s) == 0);
  const int k = s.Play(loop, 2, 0);
  s.FadeChannelOut(k, 0);
  s.UpdateFades(0);
  // A fade of no length does not end on an update of no time, by the same boundary rule as above.
  step("zero-duration-zero-dt", k >= 0 && Active(k) && VolumeWord(k) == 0 && FadeKind(s, k) == 2);
  s.UpdateFades(0.01f);
  s.Update(0);
  step("zero-duration-out", OccupiedPlain(&s) == 0);
  // Nothing is released in this loop, so each play must take the next index and the play after it
  // must find no channel.
  for (int i = 0; i < audio::kPlainChannels; ++i) step("first-free-channel", s.Play(loop, 2, 0) == i);
  const int extra = s.Play(loop, 2, 0);
  step("sixteen-channel-capacity", OccupiedPlain(&s) == 16 && extra == -1);
  s.StopAllSamples();
  step("stop-all-release", OccupiedPlain(&s) == 0);
  s.StopAllSamples();
  s.SetEffectsVolume(0.5f);
  step("get-effects-volume", s.GetEffectsVolume() == 0.5f);
  // FindChannel looks among the playing channels and HasSample in the bank, so a known sample with
  // nothing playing answers -1 and true.
  step("query-empty", s.FindChannel(loop) == -1 && s.HasSample(loop) && !s.HasSample("vux_missing"));
  const int r = s.PlayScaled(loop, 0.5f, 2, 0);
  step("play-scaled-record", r == 0 && Scale(s, r) == 0.5f && VolumeWord(r) == 31 && FadeKind(s, r) == 0);
  step("play-scaled-volume", VolumeWord(r) == 31);
  step("find-channel-case", r >= 0 && s.FindChannel(loop) == r && s.FindChannel("WAVES_LOOP") == r);
  const int p = s.Play(loop, 2, 1);
  // The record keeps its scale relative to the effects volume (1 for a plain
  // play); the effects volume shows as the fade's target word.
  const audio::SampleChannel* played = Record(s, 1);
  // The target is held as a cut whole number: 0.5 * 127 = 63.5 becomes 63.
  step("play-effects-volume", p == 1 && played != nullptr && played->volume_scale == 1.0f &&
                                  played->fade_target == 63.0f && FadeKind(s, 1) == 1);
  // The owner is written straight into the record. The other sample keeps -1, so owners 7 and -1
  // count one each and 0 counts none.
  if (r >= 0 && s.channels[static_cast<std::size_t>(r)]) s.channels[static_cast<std::size_t>(r)]->owner = 7;
  step("count-owner",
       s.CountOwnerSamples(7) == 1 && s.CountOwnerSamples(-1) == 1 && s.CountOwnerSamples(0) == 0);
  s.enabled = false;
  // The samples still hold their channels, but a disabled Sound answers as if there were none.
  step("queries-disabled",
       s.PlayScaled(loop, 1, 2, 0) == -1 && s.FindChannel(loop) == -1 && s.CountOwnerSamples(7) == 0);
  s.enabled = true;
  s.StopAllSamples();
  s.SetEffectsVolume(1);
}

bool AllChannelsEmpty(const Sound& sound) {
  for (const auto& channel : sound.channels)
    if (channel) return false;
  return true;
}

// Fixture Sound records, marked so that construction must overwrite them.
std::unique_ptr<Sound> MarkedSound() {
  auto sound = std::make_unique<Sound>();
  sound->enabled = true;
  sound->near_distance = -1;
  sound->far_distance = -1;
  // A leftover record that Construct must drop, or the steps for empty channels fail.
  sound->channels[3] = std::make_unique<audio::SampleChannel>();
  return sound;
}

// Builds and releases two Sounds of its own while the game's one waits. Constructing a Sound makes
// it the current one, so the context must point back to the remembered Sound before the local ones
// are freed on return.
void LifecycleContract() {
  const auto step = [](const char* name, bool ok) { Step("lifecycle-contract", name, ok); };
  Sound* const remembered = game::GetContext().sound;
  auto first = MarkedSound();
  first->Construct(0);
  step("sets-current-sound", audio::CurrentSound() == first.get());
  step("disabled-channels-empty", AllChannelsEmpty(*first));
  step("bank-built", first->bank.bank != nullptr && first->bank.entries > 0);
  step("disabled-values", !first->enabled && first->near_distance == 250 && first->far_distance == 750);
  // Set explicitly, so that the null found after ReleaseRecords shows that the release cleared it.
  game::GetContext().sound = first.get();
  first->ReleaseRecords();
  step("release-sound", game::GetContext().sound == nullptr && first->bank.bank == nullptr);
  auto second = MarkedSound();
  second->Construct(1);
  step("enabled-uses-sdl", second->enabled && second->music == nullptr);
  // Logs only channels that are not empty; success leaves no line of its own.
  for (const auto& channel : second->channels)
    if (channel) step("channels-empty", false);
  second->ReleaseRecords();
  game::GetContext().sound = remembered;
  step("fixture-restores-current-sound", audio::CurrentSound() == remembered);
}

void Report(const Sound& sound) {
  const audio::SampleStreamStats stats = audio::GetSampleStats(g_selected);
  // Channels above the plain ones show their stream statistics, but zeros for fade and scale.
  const audio::SampleChannel* record = g_selected < audio::kPlainChannels ? Record(sound, g_selected) : nullptr;
  log::Write(
      "autotest: samples channel=%d occupied=%d active=%d volume=%d gain=%.6f seconds=%.6f energy=%.9f "
      "submitted=%llu fade=%d remaining=%.6f scale=%.6f cached=%u",
      g_selected, OccupiedPlain(&sound), stats.playing ? 1 : 0, stats.volume, static_cast<double>(stats.gain),
      stats.position, stats.level_sum, static_cast<unsigned long long>(stats.frames_delivered),
      record != nullptr ? record->fade_mode : 0, record != nullptr ? static_cast<double>(record->fade_remaining) : 0.0,
      record != nullptr ? static_cast<double>(record->volume_scale) : 0.0,
      static_cast<unsigned>(sound.bank.cached_bytes));
}

// The commands with their argument counts; false for a name or count not listed.
bool Execute(Sound& s, const std::string& name, const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  if (name == "samples-contract" && n == 0) {
    ChannelContract(s);
  } else if (name == "samples-report" && n == 0) {
    Report(s);
  } else if (name == "samples-mss-report" && n == 0) {
    log::Write("autotest: samples-mss loaded=%d", platform::ModuleLoaded(u"Mss32.dll") ? 1 : 0);
  } else if (name == "sound-lifecycle-contract" && n == 0) {
    LifecycleContract();
  } else if (name == "samples-stop" && n == 0) {
    s.StopAllSamples();
  } else if (name == "samples-volume" && n == 1) {
    s.SetEffectsVolume(FloatArgument(args[0]));
  } else if (name == "samples-disabled" && n == 1) {
    // The argument means disabled, so 1 turns the Sound off and 0 turns it on.
    s.enabled = IntegerText(args[0]) == 0;
  } else if (name == "sample-select" && n == 1) {
    const int channel = IntegerText(args[0]);
    // A bad number leaves the earlier selection in place. The range in the message is written out
    // and must follow kChannelCount.
    if (channel < 0 || channel >= audio::kChannelCount)
      log::Write("autotest: FAILED sample-select %s: the channel must be 0 to 23", args[0].c_str());
    else
      g_selected = channel;
  } else if (name == "sample-play" && n >= 1 && n <= 3) {
    const auto flags = static_cast<unsigned char>(IntegerArgument(args, 1));
    const float fade = n >= 3 ? FloatArgument(args[2]) : 0.0f;
    const int channel = s.Play(args[0].c_str(), flags, fade);
    // A missing sample answers the channel it would have used (or -1); every
    // reader of the selected channel accepts -1.
    g_selected = channel;
    log::Write("autotest: sample-play channel=%d", channel);
  } else if (name == "sample-volume" && n == 1) {
    s.SetChannelVolume(g_selected, FloatArgument(args[0]));
  } else if (name == "sample-fade" && n == 2) {
    s.FadeChannelTo(g_selected, FloatArgument(args[0]), FloatArgument(args[1]));
  } else if (name == "sample-out" && n == 1) {
    s.FadeChannelOut(g_selected, FloatArgument(args[0]));
  } else if (name == "sample-start" && n == 0) {
    s.StartChannel(g_selected);
  } else if (name == "samples-tick" && n == 1) {
    s.Update(FloatArgument(args[0]));
  } else {
    // A known name with the wrong number of arguments also ends up here.
    return false;
  }
  return true;
}

}  // namespace

// True means the command was taken, not that it succeeded: without a Sound the failure is logged
// and the answer is still true. The spatial family goes first, since the prefix test below would
// also claim any of its names that begin with "sample".
bool ExecuteSamplesCommand(const std::string& name, const std::vector<std::string>& args) {
  if (ExecuteSpatialSamplesCommand(name, args)) return true;
  if (name.rfind("sample", 0) != 0 && name != "sound-lifecycle-contract") return false;
  Sound* sound = audio::CurrentSound();
  if (sound == nullptr) {
    log::Write("autotest: FAILED samples: Sound missing");
    return true;
  }
  return Execute(*sound, name, args);
}

// On false, the code here has not written the value. The occupied count works without a Sound,
// giving 0.
bool ReadSamplesProbe(const std::string& name, double& value) {
  if (ReadSpatialSamplesProbe(name, value)) return true;
  if (name == "samples-occupied") {
    value = OccupiedPlain(audio::CurrentSound());
    return true;
  }
  const audio::SampleStreamStats stats = audio::GetSampleStats(g_selected);
  if (name == "sample-active") {
    value = stats.playing ? 1 : 0;
  } else if (name == "sample-seconds") {
    value = stats.position;
  } else if (name == "sample-energy") {
    value = stats.level_sum;
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
