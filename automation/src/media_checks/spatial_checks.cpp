// The "spatial-*" command family and probes: the eight placed sample
// channels (16..23) of the one Sound, the listener, the measured stereo
// output of a channel against expected gains, and a contract for their
// allocation and owner bookkeeping. The sample family hands these names on.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "automation/families.h"
#include "base/log.h"
#include "harness/arguments.h"
#include "platform/audio_stream.h"

namespace vux::test {
namespace {

namespace as = platform::audio_stream;
using audio::Sound;

// Drives and measures the placed channels of the current Sound from script commands, and writes
// the findings to the log as verdicts or as name=number fields. ExecuteSpatialSamplesCommand
// fetches the Sound and passes it to Execute, which picks a handler by name and argument count,
// while ReadSpatialSamplesProbe returns single numbers by name. Both share this selected channel:
// a play or select command sets it, and later start, report, mix and probe calls act on it, so the
// play or select has to come first. Until then it is the first placed channel, 16.
int g_spatial_selected = audio::kPlainChannels;

// With no end pointer, strtod takes the leading number and ignores the rest: "1.5x" gives 1.5 and
// text without a number gives 0.
float FloatArgument(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

// Null means either a number outside 0 to 23 or a channel that holds no sample. The pointer is
// borrowed from the Sound, so fetch it again after a call that may release the channel, as
// Contract does after Update.
const audio::SampleChannel* Record(const Sound& sound, int channel) {
  if (channel < 0 || channel >= audio::kChannelCount) return nullptr;
  return sound.channels[static_cast<std::size_t>(channel)].get();
}

// Counts channels that hold a record, whether or not they are audible; without a Sound the count
// is 0.
int OccupiedSpatial(const Sound* sound) {
  if (sound == nullptr) return 0;
  int occupied = 0;
  for (int c = audio::kPlainChannels; c < audio::kChannelCount; ++c) occupied += Record(*sound, c) != nullptr ? 1 : 0;
  return occupied;
}

// The verdict has to stand right after "autotest: ", since the assertion tap counts it in that
// place only.
void Step(const char* name, bool ok) { log::Write("autotest: %s spatial-contract %s", ok ? "PASS" : "FAILED", name); }

// Runs as one sequence in which each step builds on the channels and owners left by the step
// before, so reordering calls changes the expected counts. It stops the samples already playing,
// and leaves the listener at (100, 0, 0) and the effects volume at 1.
void Contract(Sound& s) {
  const char* sample = "arrested001";
  const float position[3] = {100, 0, 0};
  // Everything but name and owner is fixed. The volume of 127 is the base for the levels 63 and 31
  // expected below.
  const auto play = [&](const char* name, int owner) { return s.Play3DSample(name, 127, position, 2, owner); };
  const auto word = [](int channel) { return audio::GetSampleStats(channel).volume; };
  constexpr int first = audio::kPlainChannels;
  s.Mute();
  s.StopAllSamples();
  const bool enabled = s.enabled;
  // Sound is switched off just for the next steps: a play must give -1 and record no owner, yet
  // the listener must still move. The saved setting returns before the steps that need real
  // playback.
  s.enabled = false;
  Step("disabled", play(sample, 100) == -1);
  Step("disabled-owner", s.CountOwnerSamples(100) == 0);
  s.SetListenerPosition(position);
  Step("listener-disabled",
       s.listener[0] == position[0] && s.listener[1] == position[1] && s.listener[2] == position[2]);
  s.enabled = enabled;
  // An unknown sample still gets the number of the first free channel, 16, but must leave no
  // record behind.
  Step("missing-first-free", play("vux_missing", 100) == first && OccupiedSpatial(&s) == 0);
  s.SetEffectsVolume(1);
  // Placement is always this engine's own stereo mix: there is no provider to
  // take away, so the step checks that a placed sample plays without one.
  Step("without-provider", play(sample, 100) == first && audio::GetSampleStats(first).playing);
  s.StopAllSamples();
  for (int k = 0; k < audio::kChannelCount - first; ++k) {
    // Owners alternate 100, 101, 100 and so on, so eight channels give four samples to each, and
    // channel 16 belongs to owner 100.
    const int owner = 100 + k % 2;
    const int channel = play(sample, owner);
    const audio::SampleChannel* record = Record(s, channel);
    Step("first-free", channel == first + k);
    Step("owner-record", channel == first + k && record != nullptr && record->owner == owner);
  }
  // The ninth play runs only if all eight channels are taken, and must be refused with -1. Owner
  // 102 is new here, so its count of 0 in the owner step shows that the refused play left nothing
  // behind.
  Step("eight-channel-capacity", OccupiedSpatial(&s) == audio::kChannelCount - first && play(sample, 102) == -1);
  Step("playing-sample", audio::GetSampleStats(first).playing);
  Step("owner-counts", s.CountOwnerSamples(100) == 4 && s.CountOwnerSamples(101) == 4 && s.CountOwnerSamples(102) == 0);
  s.SetChannelVolume(first, 0.5f);
  // Half of 127 is 63.5, held as the whole number 63.
  Step("volume", word(first) == 63);
  s.SetEffectsVolume(0.25f);
  // The effects volume drops to a quarter, but a placed sample that is already playing must keep
  // its 63.
  Step("global-volume-preserves-3D", word(first) == 63);
  s.FadeChannelOut(first, 1);
  // Half of the one-second fade has passed: half of 63 is 31.5, read as 31.
  s.Update(0.5f);
  Step("fade-keeps-owner", word(first) == 31 && s.CountOwnerSamples(100) == 4);
  s.Update(0.5f);
  const audio::SampleChannel* fading = Record(s, first);
  // The two updates add up to exactly one second. The record must survive this moment, still in
  // fade mode 2, and go only with the next update, however short; owner 100 then falls from 4 to
  // 3.
  Step("fade-zero-boundary", s.CountOwnerSamples(100) == 4 && fading != nullptr && fading->fade_mode == 2);
  s.Update(0.001f);
  Step("fade-release-owner", Record(s, first) == nullptr && s.CountOwnerSamples(100) == 3);
  // The faded channel 16 is the only free one, so the new owner must get that number.
  Step("reuse-owner", play(sample, 102) == first && s.CountOwnerSamples(102) == 1);
  s.StopAllSamples();
  Step("stop-release-owners", OccupiedSpatial(&s) == 0 && s.CountOwnerSamples(100) == 0 &&
                                  s.CountOwnerSamples(101) == 0 && s.CountOwnerSamples(102) == 0);
  s.SetEffectsVolume(1);
}

// The level sums are compared as energy, so a gain counts by its square. Any first argument other
// than "mono" selects the stereo comparison.
void ExpectMix(const std::vector<std::string>& args) {
  const bool mono = args[0] == "mono";
  const double gl = FloatArgument(args[1]);
  const double gr = FloatArgument(args[2]);
  const audio::SampleStreamStats stats = audio::GetSampleStats(g_spatial_selected);
  const double e = stats.level_sum;
  const double ol = stats.left_level_sum;
  const double orr = stats.right_level_sum;
  // Without this floor, a silent or closed channel would satisfy the comparisons with zeros.
  const bool signal = stats.open && e > 0.001;
  bool pass = false;
  if (mono) {
    const double tolerance = e * 0.02 + 0.000001;
    // With a source energy of 2 and a left gain of 0.5, the left output should be 2 * 0.25 = 0.5,
    // give or take 0.04.
    pass = signal && std::fabs(ol - e * gl * gl) <= tolerance && std::fabs(orr - e * gr * gr) <= tolerance;
  } else if (gl > 0 || gr > 0) {
    // Only the ratio between the sides is checked here, cross-multiplied so that a zero gain needs
    // no division. Gains 1 and 0.5 with outputs 4 and 1 give a = 4 * 0.25 = 1 and b = 1 * 1 = 1,
    // which match.
    const double a = ol * gr * gr;
    const double b = orr * gl * gl;
    pass = signal && (ol > 0) == (gl > 0) && (orr > 0) == (gr > 0) && std::fabs(a - b) <= (a + b) * 0.02 + 0.000000001;
  } else {
    // Two zero gains demand exact silence on both sides while the source still carries signal.
    pass = signal && ol == 0 && orr == 0;
  }
  log::Write("autotest: %s spatial-expect-mix %s gains=%.4f/%.4f energy=%.6f out=%.6f/%.6f", pass ? "PASS" : "FAILED",
             mono ? "mono" : "stereo", gl, gr, e, ol, orr);
}

// Reports whether two channels hold the same sample data and size, without a verdict. The test of
// both records comes first in each expression, so a channel without a record gives 0 and is not
// dereferenced.
void SharedData(const Sound& s, const std::vector<std::string>& args) {
  const audio::SampleChannel* a = Record(s, IntegerText(args[0]));
  const audio::SampleChannel* b = Record(s, IntegerText(args[1]));
  const bool both = a != nullptr && b != nullptr;
  log::Write("autotest: spatial-shared-data both=%d same-data=%d same-size=%d", both ? 1 : 0,
             both && a->bytes == b->bytes ? 1 : 0, both && a->size == b->size ? 1 : 0);
}

as::Stream* ChannelHandle(int channel) {
  const audio::SampleStream* stream = audio::ChannelStream(channel);
  return stream != nullptr ? stream->Handle() : nullptr;
}

// One SDL device is shared by every stream here: the three streams share it
// when each is bound, all to the one device, each through its own stream.
void MixedReport(const Sound& s, const std::vector<std::string>& args) {
  const int plain = IntegerText(args[0]);
  const int placed = IntegerText(args[1]);
  const audio::MusicStreamStats music = audio::GetMusicStats();
  const audio::SampleStreamStats s2d = audio::GetSampleStats(plain);
  const audio::SampleStreamStats s3d = audio::GetSampleStats(placed);
  // A device number of 0 counts as no device. Sharing needs all three, or three zeros would pass
  // as one common device.
  const int available = (music.device != 0 ? 1 : 0) + (s2d.device != 0 ? 1 : 0) + (s3d.device != 0 ? 1 : 0);
  as::Stream* const streams[3] = {audio::TheMusicStream().Handle(), ChannelHandle(plain), ChannelHandle(placed)};
  // Two absent handles are both null and compare equal, so a missing stream also makes this false.
  const bool distinct = streams[0] != streams[1] && streams[0] != streams[2] && streams[1] != streams[2];
  const bool shared = available == 3 && music.device == s2d.device && music.device == s3d.device && distinct;
  const char* driver = as::DriverName();
  log::Write(
      "autotest: spatial-mixed available=%d shared=%d music-active=%d music-gain=%.6f music-seconds=%.6f "
      "music-volume=%d s2d-active=%d s2d-gain=%.6f s2d-seconds=%.6f s2d-volume=%d s3d-active=%d s3d-gain=%.6f "
      "s3d-seconds=%.6f s3d-volume=%d sound-music=%.6f driver=%s",
      available, shared ? 1 : 0, music.playing ? 1 : 0, static_cast<double>(music.gain), music.position, music.volume,
      s2d.playing ? 1 : 0, static_cast<double>(s2d.gain), s2d.position, s2d.volume, s3d.playing ? 1 : 0,
      static_cast<double>(s3d.gain), s3d.position, s3d.volume, static_cast<double>(s.music_volume),
      driver != nullptr ? driver : "-");
}

void Report(const Sound& s) {
  const audio::SampleStreamStats st = audio::GetSampleStats(g_spatial_selected);
  // provider: placement is always available (the engine mixes it itself).
  log::Write(
      "autotest: spatial provider=%d enabled=%d occupied=%d channel=%d active=%d volume=%d gain=%.6f left=%.6f "
      "right=%.6f distance=%.6f seconds=%.6f energy=%.9f out-left=%.9f out-right=%.9f",
      1, s.enabled ? 1 : 0, OccupiedSpatial(&s), g_spatial_selected, st.playing ? 1 : 0, st.volume,
      static_cast<double>(st.gain), static_cast<double>(st.left_gain), static_cast<double>(st.right_gain),
      static_cast<double>(st.distance), st.position, st.level_sum, st.left_level_sum, st.right_level_sum);
}

// Arguments are name, x, y, z, flags and owner; Execute has already checked that there are six.
// The returned channel becomes the selection for the commands and probes that follow.
void Play(Sound& s, const std::vector<std::string>& args, bool scaled) {
  const float position[3] = {FloatArgument(args[1]), FloatArgument(args[2]), FloatArgument(args[3])};
  const auto flags = static_cast<unsigned char>(IntegerText(args[4]));
  const int owner = IntegerText(args[5]);
  g_spatial_selected = scaled ? s.Play3DScaled(args[0].c_str(), 0.5f, position, flags, owner)
                              : s.Play3D(args[0].c_str(), position, flags, owner);
  log::Write("autotest: spatial-play channel=%d", g_spatial_selected);
}

// False means that no name and argument count matched, so a known name with the wrong count is
// treated like an unknown one. A command that ran returns true even if its check logged FAILED.
bool Execute(Sound& s, const std::string& name, const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  if ((name == "spatial-play" || name == "spatial-scaled") && n == 6) {
    Play(s, args, name == "spatial-scaled");
  } else if (name == "spatial-owner" && n == 1) {
    log::Write("autotest: spatial-owner count=%d", s.CountOwnerSamples(IntegerText(args[0])));
  } else if (name == "spatial-start" && n == 0) {
    s.StartChannel(g_spatial_selected);
  } else if (name == "spatial-select" && n == 1) {
    const int channel = IntegerText(args[0]);
    // The range covers the plain channels too, so 0 to 15 can be selected for measuring. A bad
    // number leaves the selection as it was.
    if (channel < 0 || channel >= audio::kChannelCount)
      log::Write("autotest: FAILED spatial-select %s: the channel must be 0 to 23", args[0].c_str());
    else
      g_spatial_selected = channel;
  } else if (name == "spatial-listener" && n == 3) {
    const float position[3] = {FloatArgument(args[0]), FloatArgument(args[1]), FloatArgument(args[2])};
    s.SetListenerPosition(position);
  } else if (name == "spatial-contract" && n == 0) {
    Contract(s);
  } else if (name == "spatial-expect-mix" && n == 3) {
    ExpectMix(args);
  } else if (name == "spatial-bank-refs" && n == 1) {
    int refs = -1;
    unsigned size = 0;
    const bool found = audio::FindCurrentBankEntry(args[0].c_str(), refs, size);
    log::Write("autotest: spatial-bank available=%d refs=%d size=%u cached=%u", found ? 1 : 0, refs, size,
               static_cast<unsigned>(s.bank.cached_bytes));
  } else if (name == "spatial-shared-data" && n == 2) {
    SharedData(s, args);
  } else if (name == "spatial-mixed-report" && n == 2) {
    MixedReport(s, args);
  } else if (name == "spatial-report" && n == 0) {
    Report(s);
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ExecuteSpatialSamplesCommand(const std::string& name, const std::vector<std::string>& args) {
  // The search is anchored at position 0, so the prefix must open the name; other names are left
  // to the caller.
  if (name.rfind("spatial-", 0) != 0) return false;
  Sound* sound = audio::CurrentSound();
  if (sound == nullptr) {
    log::Write("autotest: FAILED spatial: Sound missing");
    // The command counts as handled, and the logged failure tells the script why nothing ran.
    return true;
  }
  return Execute(*sound, name, args);
}

// The occupied count works without a Sound; the other names read the selected channel. An unknown
// name returns false and leaves value untouched.
bool ReadSpatialSamplesProbe(const std::string& name, double& value) {
  if (name == "spatial-occupied") {
    value = OccupiedSpatial(audio::CurrentSound());
    return true;
  }
  const audio::SampleStreamStats stats = audio::GetSampleStats(g_spatial_selected);
  if (name == "spatial-active") {
    value = stats.playing ? 1 : 0;
  } else if (name == "spatial-seconds") {
    value = stats.position;
  } else if (name == "spatial-out-left") {
    value = stats.left_level_sum;
  } else if (name == "spatial-out-right") {
    value = stats.right_level_sum;
  } else {
    return false;
  }
  return true;
}

}  // namespace vux::test
