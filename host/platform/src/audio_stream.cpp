/*
 * Mixes several sound streams into one shared SDL playback device. Each stream converts its own
 * format through an SDL_AudioStream; DeviceCallback then runs MixLocked, which splits the request
 * into chunks, and MixChunk pulls and sums the unpaused streams. The first OpenDeviceStream opens
 * the device and the last Destroy closes it, unless KeepDeviceOpen holds it. OpenMutex guards
 * opening and closing, while SDL's device lock guards the stream list and stream state shared with
 * the audio thread. Where both are needed, OpenMutex is taken first.
 */
#include "platform/audio_stream.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "base/log.h"

namespace vux::platform::audio_stream {

struct Stream {
  SDL_AudioStream* sdl = nullptr;
  Spec spec;
  GetCallback callback = nullptr;
  void* user = nullptr;
  // A new stream is silent until Resume, so its owner can queue data first.
  bool paused = true;
  float gain = 1.0f;
  // Bytes of one source frame over all channels, e.g. 8 for stereo float. UsableSpec keeps it
  // above zero, which the division in SourceBytesFor relies on.
  std::int32_t frame_bytes = 0;
};

namespace {

constexpr int kWantedRate = 48000;
constexpr int kWantedChannels = 2;
constexpr int kDeviceFrames = 512;

struct Device {
  // 0 means closed; LockDevice and UnlockDevice then do nothing.
  SDL_AudioDeviceID id = 0;
  SDL_AudioSpec have{};
  std::vector<Stream*> streams;
  // Callback scratch, sized once at open: the audio thread never allocates.
  std::vector<std::int16_t> pulled;
  // 32 bits wide, so that loud streams can add up past the 16-bit range before MixChunk clamps the
  // total.
  std::vector<std::int32_t> sum;
};

// Never destroyed: streams that live until process exit may still be closed
// by static destructors after this file's statics would be gone.
std::mutex& OpenMutex() {
  static auto* mutex = new std::mutex;  // guards opening and closing the device (main thread)
  return *mutex;
}
Device& Dev() {
  static auto* device = new Device;
  return *device;
}
bool g_held = false;  // tests and benchmarks drain the streams themselves
bool g_kept = false;  // the device stays open without streams

// Two bytes a sample holds because OpenDevice lets SDL change the rate and the channel count but
// not the 16-bit format.
std::int32_t DeviceFrameBytes() { return static_cast<std::int32_t>(Dev().have.channels) * 2; }

SDL_AudioFormat SdlFormat(Format format) { return format == Format::kF32 ? AUDIO_F32LSB : AUDIO_S16LSB; }

void LockDevice() {
  if (Dev().id != 0) SDL_LockAudioDevice(Dev().id);
}
void UnlockDevice() {
  if (Dev().id != 0) SDL_UnlockAudioDevice(Dev().id);
}

// Source bytes that yield `device_bytes` of output, rounded up to whole frames.
std::int32_t SourceBytesFor(const Stream& stream, std::int64_t device_bytes) {
  const std::int64_t device_frames = device_bytes / std::max(DeviceFrameBytes(), 1);
  const std::int64_t rate = std::max(Dev().have.freq, 1);
  // Adding rate - 1 rounds up, so the source is never asked for too little. With a 48000 Hz stereo
  // device and a 22050 Hz mono 16-bit source, 2048 device bytes are 512 frames, which need 235.2
  // source frames: 236 frames, or 472 bytes.
  const std::int64_t frames = (device_frames * stream.spec.rate + rate - 1) / rate;
  // Caps the frame count so that the byte result fits 32 bits and still ends on a whole frame.
  const std::int64_t cap = std::numeric_limits<std::int32_t>::max() / stream.frame_bytes;
  return static_cast<std::int32_t>(std::min(frames, cap) * stream.frame_bytes);
}

// Takes converted bytes out of one stream, first asking its callback for more when too few are
// ready. The caller holds the device lock. The result may be shorter than asked, and 0 also covers
// an SDL error.
std::int32_t PullLocked(Stream* stream, std::int16_t* out, std::int32_t bytes) {
  bytes -= bytes % std::max(DeviceFrameBytes(), 1);
  if (bytes <= 0) return 0;
  const int available = SDL_AudioStreamAvailable(stream->sdl);
  if (available < bytes && stream->callback) {
    // The callback gets the shortfall first and the whole request second, both in source bytes. It
    // runs under the device lock, which SDL lets the same thread take again, so it may call
    // PutData on this stream.
    stream->callback(stream->user, stream, SourceBytesFor(*stream, bytes - available), SourceBytesFor(*stream, bytes));
  }
  const int got = SDL_AudioStreamGet(stream->sdl, out, bytes);
  return got > 0 ? got : 0;
}

void AddScaled(std::int32_t* sum, const std::int16_t* samples, std::int32_t count, float gain) {
  if (gain == 1.0f) {
    for (std::int32_t i = 0; i < count; ++i) sum[i] += samples[i];
  } else {
    // The cast cuts toward zero: a sample of -3 at gain 0.5 adds -1.
    for (std::int32_t i = 0; i < count; ++i) sum[i] += static_cast<std::int32_t>(static_cast<float>(samples[i]) * gain);
  }
}

// Mixes one chunk that fits the scratch buffers; the device is locked.
void MixChunk(std::int16_t* out, std::int32_t bytes) {
  const std::int32_t count = bytes / 2;
  std::int32_t* sum = Dev().sum.data();
  std::fill(sum, sum + count, 0);
  for (Stream* stream : Dev().streams) {
    if (stream->paused) continue;
    const std::int32_t got = PullLocked(stream, Dev().pulled.data(), bytes);
    // The pull above happens even at gain 0, so a muted stream still consumes its sound and keeps
    // time; a paused one is skipped and keeps its data.
    if (stream->gain > 0.0f) AddScaled(sum, Dev().pulled.data(), got / 2, stream->gain);
  }
  // Clamping once after all streams are summed keeps the mix from wrapping: 30000 + 10000 gives
  // 32767.
  for (std::int32_t i = 0; i < count; ++i) out[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
}

void MixLocked(void* out, std::int32_t bytes) {
  auto* samples = static_cast<std::int16_t*>(out);
  const std::int32_t chunk_bytes = static_cast<std::int32_t>(Dev().sum.size()) * 2;
  std::int32_t remaining = bytes - bytes % 2;
  if (remaining <= 0) return;
  // The scratch is empty while no device is open, so MixPeriod then yields silence.
  if (chunk_bytes <= 0) {
    std::memset(out, 0, static_cast<std::size_t>(remaining));
    return;
  }
  while (remaining > 0) {
    std::int32_t step = std::min(remaining, chunk_bytes);
    // Chunks end on whole device frames so channels stay aligned; a tail shorter than one frame is
    // filled with silence below.
    step -= step % DeviceFrameBytes();
    if (step <= 0) {
      std::memset(samples, 0, static_cast<std::size_t>(remaining));
      return;
    }
    MixChunk(samples, step);
    samples += step / 2;
    remaining -= step;
  }
}

void SDLCALL DeviceCallback(void*, Uint8* out, int length) { MixLocked(out, length); }

// Does nothing when the device is already open, so each open device holds one reference on SDL's
// audio subsystem, which CloseDevice or the failure path gives back.
bool OpenDevice() {
  if (Dev().id != 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::Write("audio: cannot open the playback device: %s", SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = kWantedRate;
  want.format = AUDIO_S16SYS;
  want.channels = kWantedChannels;
  want.samples = kDeviceFrames;
  want.callback = DeviceCallback;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id == 0) {
    log::Write("audio: cannot open the playback device: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Dev().have = have;
  const std::size_t samples = static_cast<std::size_t>(std::max<int>(have.samples, kDeviceFrames)) *
                              static_cast<std::size_t>(std::max<int>(have.channels, 1));
  // SDL opens the device paused, so the scratch is sized before the callback can first run. It
  // holds at least 512 frames; MixLocked splits larger requests.
  Dev().pulled.assign(samples, 0);
  Dev().sum.assign(samples, 0);
  Dev().id = id;
  SDL_PauseAudioDevice(id, g_held ? 1 : 0);
  return true;
}

void CloseDevice() {
  if (Dev().id == 0) return;
  SDL_CloseAudioDevice(Dev().id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // Resetting the record also empties the stream list, so callers close only when no stream is
  // left.
  Dev() = Device{};
}

bool UsableSpec(const Spec& spec) {
  return spec.rate > 0 && spec.channels >= 1 && spec.channels <= 8 &&
         (spec.format == Format::kS16 || spec.format == Format::kF32);
}

}  // namespace

Stream* OpenDeviceStream(const Spec& source, GetCallback callback, void* user) {
  if (!UsableSpec(source)) {
    log::Write("audio: cannot create a stream: %s", "unsupported source format");
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(OpenMutex());
  if (!OpenDevice()) return nullptr;
  SDL_AudioStream* sdl = SDL_NewAudioStream(SdlFormat(source.format), static_cast<Uint8>(source.channels), source.rate,
                                            AUDIO_S16SYS, Dev().have.channels, Dev().have.freq);
  if (!sdl) {
    log::Write("audio: cannot create a stream: %s", SDL_GetError());
    // Gives up a device that no stream uses, such as one opened just for this call.
    if (Dev().streams.empty() && !g_kept) CloseDevice();
    return nullptr;
  }
  auto* stream = new Stream;
  stream->sdl = sdl;
  stream->spec = source;
  stream->callback = callback;
  stream->user = user;
  stream->frame_bytes = source.channels * (source.format == Format::kF32 ? 4 : 2);
  // The audio thread walks this list, and push_back may move its storage.
  LockDevice();
  Dev().streams.push_back(stream);
  UnlockDevice();
  return stream;
}

bool PutData(Stream* stream, const void* data, std::int32_t bytes) {
  if (!stream || bytes < 0 || (bytes > 0 && !data)) {
    SDL_SetError("invalid audio data");
    return false;
  }
  if (bytes == 0) return true;
  LockDevice();
  const bool ok = SDL_AudioStreamPut(stream->sdl, data, bytes) == 0;
  UnlockDevice();
  return ok;
}

bool Flush(Stream* stream) {
  if (!stream) return false;
  LockDevice();
  // Makes SDL convert the input it was still holding back for resampling, so the end of a sound
  // can be pulled.
  const bool ok = SDL_AudioStreamFlush(stream->sdl) == 0;
  UnlockDevice();
  return ok;
}

std::int32_t Available(Stream* stream) {
  if (!stream) return 0;
  LockDevice();
  const int available = SDL_AudioStreamAvailable(stream->sdl);
  UnlockDevice();
  return std::max(available, 0);
}

// Estimates the unplayed source bytes from the converted output still waiting. Anything left
// counts as at least one source frame, so 0 means that nothing is waiting.
std::int32_t Queued(Stream* stream) {
  if (!stream) return 0;
  const std::int64_t available = Available(stream);
  if (available == 0) return 0;
  return std::max<std::int32_t>(SourceBytesFor(*stream, available), stream->frame_bytes);
}

void Clear(Stream* stream) {
  if (!stream) return;
  LockDevice();
  SDL_AudioStreamClear(stream->sdl);
  UnlockDevice();
}

void Lock(Stream* stream) {
  if (stream) LockDevice();
}

void Unlock(Stream* stream) {
  if (stream) UnlockDevice();
}

void Pause(Stream* stream) {
  if (!stream) return;
  LockDevice();
  stream->paused = true;
  UnlockDevice();
}

bool Resume(Stream* stream) {
  if (!stream) return false;
  LockDevice();
  stream->paused = false;
  UnlockDevice();
  return true;
}

bool IsPaused(Stream* stream) {
  if (!stream) return false;
  LockDevice();
  const bool paused = stream->paused;
  UnlockDevice();
  return paused;
}

void SetGain(Stream* stream, float gain) {
  if (!stream) return;
  LockDevice();
  // The comparison also turns NaN into 0.
  stream->gain = gain > 0.0f ? gain : 0.0f;
  UnlockDevice();
}

float Gain(Stream* stream) {
  if (!stream) return 0.0f;
  LockDevice();
  const float gain = stream->gain;
  UnlockDevice();
  return gain;
}

std::uint32_t DeviceId(Stream* stream) { return stream ? Dev().id : 0; }

void Destroy(Stream* stream) {
  if (!stream) return;
  std::lock_guard<std::mutex> guard(OpenMutex());
  LockDevice();  // a running callback holds this lock, so none runs after it
  auto& list = Dev().streams;
  list.erase(std::remove(list.begin(), list.end(), stream), list.end());
  UnlockDevice();
  SDL_FreeAudioStream(stream->sdl);
  delete stream;
  if (Dev().streams.empty() && !g_kept) CloseDevice();
}

// The wish to keep the device stays set even when opening fails, so a later successful open is
// kept too.
bool KeepDeviceOpen() {
  std::lock_guard<std::mutex> guard(OpenMutex());
  g_kept = true;
  return OpenDevice();
}

void ReleaseDevice() {
  std::lock_guard<std::mutex> guard(OpenMutex());
  g_kept = false;
  // With streams still open, closing is left to the last Destroy.
  if (Dev().streams.empty()) CloseDevice();
}

Spec DeviceSpec() {
  std::lock_guard<std::mutex> guard(OpenMutex());
  if (Dev().id == 0) return Spec{};
  return Spec{Dev().have.freq, Dev().have.channels, Format::kS16};
}

void MixPeriod(void* out, std::int32_t bytes) {
  if (!out || bytes <= 0) return;
  LockDevice();
  MixLocked(out, bytes);
  UnlockDevice();
}

// Drains one stream by hand in the device's format, ignoring its pause state and gain. Bytes taken
// here are gone from the later mix.
std::int32_t Pull(Stream* stream, void* out, std::int32_t bytes) {
  if (!stream || !out || bytes <= 0) return 0;
  LockDevice();
  const std::int32_t got = PullLocked(stream, static_cast<std::int16_t*>(out), bytes);
  UnlockDevice();
  return got;
}

void SetDeviceHeld(bool held) {
  std::lock_guard<std::mutex> guard(OpenMutex());
  // Remembered for devices opened later, too: OpenDevice starts them paused while this is set.
  g_held = held;
  if (Dev().id != 0) SDL_PauseAudioDevice(Dev().id, held ? 1 : 0);
}

bool InitAudio() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
void QuitAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
bool AudioInitialized() { return SDL_WasInit(SDL_INIT_AUDIO) != 0; }
const char* DriverName() { return SDL_GetCurrentAudioDriver(); }
const char* LastError() { return SDL_GetError(); }
// SDL gives -1 when it cannot list the devices; that counts as none.
int CountPlaybackDevices() { return std::max(SDL_GetNumAudioDevices(0), 0); }

}  // namespace vux::platform::audio_stream
