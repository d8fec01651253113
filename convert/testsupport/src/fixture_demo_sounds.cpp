// The demo's sounds and music, synthesised: the sea, the crowd, crickets,
// birds, rain and thunder, clicks and chimes, engines and horns as 16-bit
// WAV files, and three tunes of a minute or more as samples for the MP3
// encoder. Everything comes from a fixed-seed generator, so every run writes
// the same bytes.
#include "convert_testsupport/fixture_demo_media.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace vux::testsupport {

namespace {

constexpr double kPi = 3.141592653589793;
// Samples per second for the sound effects: the generators and Wave's default share it, so it has
// to match in both places. The tunes don't use it; they take their rate as an argument.
constexpr int kRate = 22050;

// A small deterministic generator (xorshift) giving values in [-1, 1).
class Noise {
 public:
  // The added 1 matters for seed 0: without it the state would be 0, and shifts and xors of 0 stay
  // 0, so the noise would be a constant.
  explicit Noise(std::uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// One-pole low-pass with its coefficient from a cut-off frequency.
class LowPass {
 public:
  // The coefficient is the share of the gap to the input that is closed on each sample. At 400 Hz
  // and 22050 samples per second it is 1 - exp(-0.114), about 0.108; a higher cut-off brings it
  // nearer to 1.
  LowPass(double cutoff, int rate) : a_(1.0 - std::exp(-2.0 * kPi * cutoff / rate)) {}
  // The filter remembers its last output, so each signal or voice needs its own object, fed in
  // sample order.
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_, y_ = 0;
};

using Signal = std::vector<double>;

// sin(2 pi x) from a table with linear interpolation: the synthesis calls it
// millions of times.
double Sine(double x) {
  constexpr int kSize = 4096;
  static const std::vector<double> table = [] {
    // One entry more than the table's size, so that entry i + 1 exists for the last step, i =
    // 4095, when interpolating.
    std::vector<double> t(kSize + 1);
    for (int i = 0; i <= kSize; ++i) t[static_cast<std::size_t>(i)] = std::sin(2 * kPi * i / kSize);
    return t;
  }();
  // The argument counts whole turns, not radians: 0.25 gives 1 and 0.5 gives 0. Taking off the
  // floor keeps only the fraction of a turn, so growing phases need no wrapping by the caller.
  const double f = (x - std::floor(x)) * kSize;
  const auto i = static_cast<std::size_t>(f);
  return table[i] + (table[i + 1] - table[i]) * (f - static_cast<double>(i));
}

Signal Make(double seconds) { return Signal(static_cast<std::size_t>(seconds * kRate), 0.0); }

// A loop that wraps without a click: its first and last quarter-second are
// cross-faded into each other.
Signal Seamless(Signal s) {
  // The overlap is at most a quarter of the signal, so a short sound keeps most of its length. The
  // result is shorter than the input by the overlap: 2 seconds are 44100 samples, the overlap is
  // 5512 and 38588 remain.
  const std::size_t fade = std::min<std::size_t>(kRate / 4, s.size() / 4);
  const std::size_t n = s.size() - fade;
  Signal out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < fade; ++i) {
    const double t = static_cast<double>(i) / fade;
    // At i = 0 the output is s[n], the very sample that follows the last one kept, s[n - 1], so
    // the jump back to the start continues the wave. By the end of the fade the original start has
    // taken over.
    out[i] = s[i] * t + s[n + i] * (1 - t);
  }
  return out;
}

void Normalise(Signal& s, double peak) {
  // The tiny starting value keeps the division below defined for a silent signal, which then stays
  // silent.
  double m = 1e-9;
  for (double v : s) m = std::max(m, std::fabs(v));
  for (double& v : s) v *= peak / m;
}

// Builds the file in order: header, format block, samples. The RIFF size is left as four zero
// bytes and filled in at the end, when the length is known.
std::vector<std::uint8_t> Wave(const Signal& s, int rate = kRate) {
  std::vector<std::uint8_t> w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  auto put32 = [&w](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto put16 = [&w](std::uint32_t v) {
    w.push_back(static_cast<std::uint8_t>(v));
    w.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(static_cast<std::uint32_t>(rate));
  // Bytes per second: one channel of two bytes per sample. The next two values, 2 bytes per frame
  // and 16 bits per sample, must agree with it.
  put32(static_cast<std::uint32_t>(rate * 2));
  put16(2);
  put16(16);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  put32(static_cast<std::uint32_t>(s.size() * 2));
  for (double v : s) {
    // Clamping comes before the conversion, since a value beyond full scale would not fit in 16
    // bits. Scaling by 32767 makes 1.0 and -1.0 symmetric.
    const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    put16(static_cast<std::uint16_t>(sample));
  }
  // The RIFF size leaves out its own first 8 bytes. The 0.03 second click has 661 samples, so 1322
  // bytes of data after a 44-byte header: 1366 in all, and 1358 is written here.
  const std::uint32_t riff = static_cast<std::uint32_t>(w.size() - 8);
  for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
  return w;
}

// Rises in a straight line during the attack, then falls exponentially from the attack's end. With
// attack 0.005 and decay 12, the level after 0.18 seconds is exp(-2.1), about 0.12. An attack of 0
// never reaches the division.
double Env(double t, double attack, double decay) {
  if (t < 0) return 0;
  return (t < attack ? t / attack : 1.0) * std::exp(-decay * std::max(0.0, t - attack));
}

// The sea: low-passed noise swelling with slow waves.
Signal Sea(double seconds, std::uint32_t seed) {
  Signal s = Make(seconds);
  Noise n(seed);
  LowPass lp(400, kRate), lp2(900, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double swell = 0.35 + 0.65 * std::pow(0.5 + 0.5 * Sine(t / 4.0 - 1.3 / (2 * kPi)), 2.0);
    // The hiss is drawn in a statement of its own, which fixes which filter gets which random
    // value; C++ leaves the order open within one expression. It is multiplied by the swell here
    // and again below, so it stands out at the crests.
    const double hiss = lp2(n.Next()) * 0.4;
    s[i] = (lp(n.Next()) * 3.0 + hiss * swell) * swell;
  }
  Normalise(s, 0.7);
  return Seamless(s);
}

// Voices murmuring: band-limited noise shaped into syllables.
Signal Crowd(double seconds, std::uint32_t seed, double liveliness) {
  Signal s = Make(seconds);
  Noise n(seed);
  for (int voice = 0; voice < 14; ++voice) {
    // Subtracting the lower cut-off from the higher leaves a band: about 120 to 300 Hz for voice 0
    // and 315 to 1470 Hz for voice 13.
    LowPass lo(300 + 90 * voice, kRate), hi(120 + 15 * voice, kRate);
    double syllable = 0, next = 0;
    double level = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      // `next` starts at 0, so the first sample already opens a syllable and the division in
      // `shape` never meets a zero length. A syllable lasts 0.12 to 0.30 seconds, and about one in
      // four is silent.
      if (t >= next) {
        syllable = t;
        next = t + 0.12 + 0.18 * (n.Next() + 1) / 2;
        level = (n.Next() + 1) / 2 > 0.25 ? 0.5 + 0.5 * (n.Next() + 1) / 2 : 0;
      }
      const double x = n.Next();
      const double band = lo(x) - hi(x);
      const double shape = Sine(0.5 * std::min(1.0, (t - syllable) / (next - syllable)));
      s[i] += band * shape * level * (1 + liveliness * 0.5 * Sine(0.7 * t + voice / (2 * kPi)));
    }
  }
  Normalise(s, 0.6);
  return Seamless(s);
}

// Tonal pulses: `frequency` with a few harmonics, `pulses` per second.
Signal Chirps(double seconds, double frequency, double pulses, double duty) {
  Signal s = Make(seconds);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double phase = std::fmod(t * pulses, 1.0);
    // Pulses sound only in the first 0.55 seconds of each second, which leaves a pause between
    // groups.
    const double group = std::fmod(t, 1.0) < 0.55 ? 1.0 : 0.0;
    const double gate = phase < duty ? Sine(0.5 * phase / duty) : 0.0;
    s[i] = gate * group * (Sine(frequency * t) + 0.3 * Sine(2 * frequency * t));
  }
  Normalise(s, 0.5);
  return Seamless(s);
}

// A gull's cry: a falling, wobbling sweep with harmonics.
Signal Gull(double seconds, double start, double end, int calls) {
  Signal s = Make(seconds);
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double call_len = seconds / calls;
    const double ct = std::fmod(t, call_len) / call_len;
    const double f = start + (end - start) * ct + 60 * Sine(18 * t);
    // The pitch changes all the time, so the phase is summed sample by sample. Multiplying the
    // current pitch by the time would make the phase jump.
    phase += f / kRate;
    const double env = Sine(0.5 * ct) * (ct < 0.85 ? 1 : (1 - ct) / 0.15);
    s[i] = env * (Sine(phase) + 0.5 * Sine(2 * phase) + 0.25 * Sine(3 * phase));
  }
  Normalise(s, 0.6);
  return s;
}

// A sum of partials with an envelope.
Signal Tone(double seconds, std::initializer_list<std::pair<double, double>> partials, double attack, double decay,
            double peak = 0.7) {
  Signal s = Make(seconds);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (const auto& [f, a] : partials) v += a * Sine(f * t);
    s[i] = v * Env(t, attack, decay);
  }
  Normalise(s, peak);
  return s;
}

// Noise through a low-pass with an envelope.
Signal Burst(double seconds, double cutoff, double attack, double decay, std::uint32_t seed, double peak = 0.7) {
  Signal s = Make(seconds);
  Noise n(seed);
  LowPass lp(cutoff, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    s[i] = lp(n.Next()) * Env(t, attack, decay);
  }
  Normalise(s, peak);
  return s;
}

// An engine: a low buzz with firing pulses, loopable.
Signal Engine(double seconds, double rpm, std::uint32_t seed) {
  Signal s = Make(seconds);
  Noise n(seed);
  LowPass lp(300, kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = rpm / 60.0 * 2;
    // The sixth power narrows the sine to short pulses: halfway up it is 0.5 to the sixth, about
    // 0.016. At 1500 rpm there are 50 pulses a second.
    const double firing = std::pow(0.5 + 0.5 * Sine(f * t), 6.0);
    s[i] = lp(n.Next() * firing * 2 + 0.6 * Sine(2 * f * t));
  }
  Normalise(s, 0.6);
  return Seamless(s);
}

// The result is as long as the longest part, with silence after the shorter ones. It is scaled
// again at the end, so the peaks of the parts only set their balance.
Signal Mixed(std::initializer_list<Signal> parts) {
  std::size_t n = 0;
  for (const Signal& p : parts) n = std::max(n, p.size());
  Signal s(n, 0.0);
  for (const Signal& p : parts) {
    for (std::size_t i = 0; i < p.size(); ++i) s[i] += p[i];
  }
  Normalise(s, 0.75);
  return s;
}

// Rain: high hiss with drops.
Signal Rain(double seconds, double drops, std::uint32_t seed, double weight) {
  Signal s = Make(seconds);
  Noise n(seed);
  LowPass lp(5000, kRate), low(800, kRate);
  double drop = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double x = n.Next();
    // Each sample has a chance of drops / kRate, so `drops` is the average number per second. A
    // new drop resets the level to 1 instead of adding to it; the level then halves in about 138
    // samples, some 6 ms.
    if ((n.Next() + 1) / 2 < drops / kRate) drop = 1.0;
    drop *= 0.995;
    s[i] = (lp(x) - low(x)) * weight + drop * Sine(static_cast<double>(i) * 0.9 / (2 * kPi)) * 0.5;
  }
  Normalise(s, 0.6);
  return Seamless(s);
}

}  // namespace

// Pairs each sound's name with the bytes of a finished WAV file. The seeds are fixed per sound, so
// adding or moving an entry leaves the others' bytes as they are.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> DemoSoundSamples() {
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
  auto add = [&out](const char* name, const Signal& s) { out.emplace_back(name, Wave(s)); };
  // Ambience, loops.
  add("waves_loop", Sea(8.0, 11));
  add("crowdbig", Crowd(6.0, 12, 0.5));
  add("cricket_loop", Chirps(4.0, 4300, 14, 0.45));
  add("rain_loop", Rain(4.0, 40, 13, 0.5));
  add("rain_heavy", Rain(4.0, 160, 14, 1.0));
  add("hum", Engine(2.0, 1500, 15));
  add("engine", Engine(2.0, 900, 16));
  add("coachloop", Engine(2.0, 700, 17));
  // Birds.
  add("bird01", Gull(0.7, 2600, 1500, 1));
  add("bird02", Gull(0.9, 3000, 1800, 2));
  add("bird03", Gull(0.6, 2200, 1400, 1));
  add("gull_cry", Gull(0.8, 2500, 1500, 1));
  // Interface.
  add("ButtonClick", Burst(0.03, 6000, 0.001, 180, 21, 0.5));
  add("click_bad_01", Tone(0.18, {{180, 1}, {360, 0.5}, {540, 0.3}}, 0.005, 12));
  add("NewMessage", Mixed({Tone(0.25, {{880, 1}, {1760, 0.2}}, 0.005, 14), [] {
                             Signal s = Tone(0.45, {{1320, 1}, {2640, 0.2}}, 0.005, 9);
                             // Silence in front delays the higher note by 0.12 seconds, so the two
                             // notes overlap and the whole lasts 0.57 seconds.
                             s.insert(s.begin(), static_cast<std::size_t>(0.12 * kRate), 0.0);
                             return s;
                           }()}));
  add("till",
      Mixed({Tone(0.6, {{2093, 1}, {4186, 0.4}, {6279, 0.2}}, 0.002, 7), Burst(0.08, 3000, 0.002, 60, 22, 0.4)}));
  // The resort.
  add("ferryhoot", Tone(1.6, {{110, 1}, {165, 0.8}, {220, 0.5}, {330, 0.3}}, 0.08, 1.2));
  add("ferry_horn", Tone(1.2, {{110, 1}, {220, 0.5}}, 0.05, 1.5));
  add("doorhissopen", Burst(0.6, 7000, 0.01, 6, 23));
  add("coachrev", Mixed({Engine(1.2, 1800, 24), Burst(1.2, 200, 0.1, 2, 25)}));
  add("splash", Burst(0.5, 2500, 0.005, 7, 26));
  add("toilet1", Mixed({Burst(1.4, 1200, 0.05, 1.8, 27), Tone(1.4, {{90, 0.4}, {140, 0.3}}, 0.2, 2.0)}));
  add("thunderclap", Burst(2.6, 120, 0.02, 1.3, 28, 0.9));
  add("cheer", Mixed({Crowd(1.6, 29, 2.0), Burst(1.6, 3000, 0.05, 1.5, 30, 0.3)}));
  add("hammer", [] {
    Signal s = Make(0.9);
    for (const double at : {0.0, 0.3, 0.6}) {
      const Signal knock =
          Mixed({Tone(0.25, {{700, 1}, {1450, 0.6}}, 0.001, 30), Burst(0.05, 4000, 0.001, 80, 31, 0.5)});
      const auto from = static_cast<std::size_t>(at * kRate);
      // The knocks are added at 0, 0.3 and 0.6 seconds, and the second test stops one that would
      // run past the end of the signal.
      for (std::size_t i = 0; i < knock.size() && from + i < s.size(); ++i) s[from + i] += knock[i];
    }
    Normalise(s, 0.7);
    return s;
  }());
  // The harness's media checks: a loop sound, a sprite sound and a spoken
  // line that the channel and spatial checks play.
  add("flies", Chirps(2.0, 220, 40, 0.7));
  add("gull", Gull(0.8, 2400, 1400, 2));
  add("arrested001", Tone(1.0, {{180, 1}, {270, 0.5}, {450, 0.2}}, 0.01, 3));
  return out;
}

// ---------------------------------------------------------------------------
// Music

namespace {

// Note 69 is 440 Hz and 12 notes double the frequency, so 57 gives 220 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

struct Song {
  double bpm;
  int bars;
  std::vector<std::vector<int>> chords;  // per bar: root and chord notes (MIDI)
  std::vector<int> scale;                 // melody notes to choose from (MIDI)
  int style;                              // 0 pop, 1 calypso, 2 night
};

// Adds a note of `instrument` at `start` seconds. Envelopes decay by a
// factor per sample, and the partials come from the sine table.
void Note(std::vector<float>& out, int rate, double start, double length, double freq, double volume, int instrument) {
  const auto from = static_cast<std::size_t>(start * rate);
  // The extra 0.6 seconds let a note ring out after `length`. Notes are added to what is already
  // there, and the loop stops at the end of the buffer.
  const auto count = static_cast<std::size_t>((length + 0.6) * rate);
  const double dt = 1.0 / rate;
  // Decay rates per instrument: the body, the release after `length`.
  const double body = instrument == 0 ? 3.0 : instrument == 2 ? 2.4 : instrument == 3 ? 1.2 : instrument == 4 ? 14.0
                                                                                        : instrument == 5 ? 1.6 : 0.0;
  // Instruments without a release rate keep their body decay after `length`, so their tail is not
  // cut short.
  const double release = instrument == 0 ? 20.0 : instrument == 1 ? 6.0 : instrument == 3 ? 15.0 : 0.0;
  const double body_step = std::exp(-body * dt), release_step = std::exp(-release * dt),
               bright_step = std::exp(-6.0 * dt);
  const double sweep_step = std::exp(-30.0 * dt);
  double env = 1.0, rel = 1.0, bright = 1.0, sweep = 1.0, kick_phase = 0.0;
  for (std::size_t i = 0; i < count && from + i < out.size(); ++i) {
    const double t = static_cast<double>(i) * dt;
    const double attack = instrument == 1 ? std::min(1.0, t / 0.2) : instrument == 3 ? std::min(1.0, t / 0.01) : 1.0;
    const double p = freq * t;
    double v = 0;
    switch (instrument) {
      case 0: v = Sine(p) + 0.3 * Sine(2 * p); break;
      case 1: v = (Sine(p) + 0.5 * Sine(p * 1.003) + 0.25 * Sine(2 * p)) * 0.5; break;
      // One sine bends the phase of another. The bend shrinks with `bright`, so the note starts
      // sharp and mellows. Dividing by 2 pi turns radians into the turns that Sine expects.
      case 2: v = Sine(p + 1.6 / (2 * kPi) * bright * Sine(p * 2.01)); break;
      case 3: v = (Sine(p) + Sine(3 * p) / 3 + Sine(5 * p) / 5) * 0.6; break;
      case 4:
        // This instrument ignores `freq`: its pitch starts at 140 Hz and sinks towards 50 Hz,
        // about 54.5 Hz after a tenth of a second.
        kick_phase += (50 + 90 * sweep) * dt;
        v = Sine(kick_phase);
        break;
      case 5: v = Sine(p) + 0.4 * Sine(p * 2.76); break;
    }
    out[from + i] += static_cast<float>(v * volume * attack * env * (t < length ? 1.0 : rel));
    env *= body_step;
    if (t >= length) rel *= release_step;
    bright *= bright_step;
    sweep *= sweep_step;
  }
}

// The difference of neighbouring noise values keeps mostly the high frequencies. The generator
// belongs to the caller, so every hat moves it on and changes the melody drawn after it.
void Hat(std::vector<float>& out, int rate, double start, double volume, Noise& n) {
  const auto from = static_cast<std::size_t>(start * rate);
  double prev = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(0.06 * rate) && from + i < out.size(); ++i) {
    const double x = n.Next();
    const double hp = x - prev;
    prev = x;
    out[from + i] += static_cast<float>(hp * volume * std::exp(-60.0 * i / rate));
  }
}

Song SongOf(int number) {
  // C major: I V vi IV; F major calypso: I IV V I; A minor night: i VI III VII.
  const std::vector<std::vector<int>> pop = {{48, 60, 64, 67}, {43, 59, 62, 67}, {45, 60, 64, 69}, {41, 60, 65, 69}};
  const std::vector<std::vector<int>> calypso = {
      {41, 65, 69, 72}, {46, 65, 70, 74}, {48, 64, 67, 72}, {41, 65, 69, 72}};
  const std::vector<std::vector<int>> night = {{45, 57, 60, 64}, {41, 57, 60, 65}, {48, 55, 60, 64}, {43, 55, 59, 62}};
  // With the 2 seconds of tail, the tunes last about 79, 79 and 65 seconds.
  switch (number % 3) {
    case 0: return {112, 36, pop, {72, 74, 76, 79, 81, 84}, 0};
    case 1: return {124, 40, calypso, {72, 74, 77, 79, 81, 84}, 1};
    default: return {76, 20, night, {69, 72, 74, 76, 79, 81}, 2};
  }
}

}  // namespace

std::vector<float> DemoTuneSamples(int number, int rate) {
  const Song song = SongOf(number);
  const double beat = 60.0 / song.bpm;
  const double bar = 4 * beat;
  std::vector<float> out(static_cast<std::size_t>((song.bars * bar + 2.0) * rate), 0.0f);
  // The seed includes the number, so tunes 0 and 3 share chords and tempo but not the melody.
  Noise n(static_cast<std::uint32_t>(100 + number));
  int melody = 2;
  for (int b = 0; b < song.bars; ++b) {
    const std::vector<int>& chord = song.chords[static_cast<std::size_t>(b % 4)];
    const double t0 = b * bar;
    const bool intro = b < 2, outro = b >= song.bars - 2;
    // Bass on the beats (a calypso skip on the off-beat).
    for (int k = 0; k < 4; ++k) {
      const double at = t0 + k * beat;
      const int note = chord[0] + (k == 2 ? 7 : 0);
      Note(out, rate, at, beat * 0.8, Midi(note), 0.32, 0);
      if (song.style == 1 && k % 2 == 1) Note(out, rate, at + beat / 2, beat * 0.4, Midi(chord[0] + 12), 0.18, 0);
    }
    // Chords.
    if (song.style == 1) {
      for (int k = 0; k < 8; ++k) {
        // Leaves out eighths 1, 4 and 7, so the chord falls on 0, 2, 3, 5 and 6.
        if (k % 3 == 1) continue;
        for (std::size_t c = 1; c < chord.size(); ++c)
          Note(out, rate, t0 + k * beat / 2, beat / 3, Midi(chord[c]), 0.07, 2);
      }
    } else {
      for (std::size_t c = 1; c < chord.size(); ++c) Note(out, rate, t0, bar * 0.95, Midi(chord[c]), 0.08, 1);
    }
    // Drums (not in the night tune).
    if (song.style != 2 && !intro) {
      for (int k = 0; k < 4; ++k) Note(out, rate, t0 + k * beat, 0.2, 0, k % 2 == 0 ? 0.45 : 0.3, 4);
      for (int k = 0; k < 8; ++k) Hat(out, rate, t0 + k * beat / 2, k % 2 == 0 ? 0.12 : 0.07, n);
    }
    // Melody: a walk on the scale, resting now and then; the last bars hold.
    if (intro) continue;
    const int steps = song.style == 2 ? 4 : 8;
    for (int k = 0; k < steps; ++k) {
      const double at = t0 + k * bar / steps;
      if (outro && k > 0) break;
      const double r = (n.Next() + 1) / 2;
      if (r < 0.2 && !outro) continue;
      // Below 0.2 is a rest, then one step down up to 0.5, one up to 0.8, two up to 0.9 and two
      // down above it. The moves balance out, so the melody has no drift, and the clamp keeps it
      // on the scale.
      const int move = r < 0.5 ? -1 : r < 0.8 ? 1 : (r < 0.9 ? 2 : -2);
      melody = std::clamp(melody + move, 0, static_cast<int>(song.scale.size()) - 1);
      const double len = outro ? bar * 1.5 : bar / steps * (song.style == 2 ? 0.9 : 0.7);
      const int instrument = song.style == 1 ? 2 : song.style == 2 ? 5 : 3;
      Note(out, rate, at, len, Midi(song.scale[static_cast<std::size_t>(melody)]), song.style == 1 ? 0.22 : 0.16,
           instrument);
    }
  }
  // Fade the last two seconds and scale to a safe peak.
  float peak = 1e-6f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  const std::size_t fade = static_cast<std::size_t>(2.0 * rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    double g = 0.8 / peak;
    // The sum avoids an unsigned subtraction below zero. The gain falls in a straight line to 1 /
    // fade on the last sample, which also covers held notes cut off by the end of the buffer.
    if (i + fade > out.size()) g *= static_cast<double>(out.size() - i) / fade;
    out[i] = static_cast<float>(out[i] * g);
  }
  return out;
}

}  // namespace vux::testsupport
