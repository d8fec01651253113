#pragma once
// Audio device streams over SDL2: one shared playback device, and per client
// an SDL_AudioStream that converts the client's format to the device's. The
// one device callback asks each resumed stream for data through its
// get-callback, then mixes every stream (gain applied, summed with
// saturation) into the device buffer.
//
// Threads: get-callbacks run on SDL's audio thread with the device locked.
// The main thread touches a stream's shared state only between Lock and
// Unlock; every function here takes that lock itself (it is recursive and a
// no-op on the audio thread), so PutData may be called from a get-callback.
#include <cstdint>

namespace vux::platform::audio_stream {

enum class Format : std::int32_t { kS16 = 0, kF32 = 1 };  // little-endian interleaved samples

struct Spec {
  std::int32_t rate = 0;
  std::int32_t channels = 0;
  Format format = Format::kS16;
};

struct Stream;  // opaque

// Called on the audio thread when the stream needs data: `additional` bytes of
// source data are wanted now, `total` is what this device period asks of the
// stream (both in the stream's source format). The callee may PutData.
using GetCallback = void (*)(void* user, Stream* stream, std::int32_t additional, std::int32_t total);

// Opens the default playback device (once, shared, 48000 Hz stereo S16 unless
// the device says otherwise) and a stream converting `source` to the device
// format, fed from the one device callback. Returns nullptr, logging
// "audio: cannot open the playback device: %s" or "audio: cannot create a
// stream: %s", when the source spec is unusable or no device can be opened.
// The stream starts paused. A null callback is allowed (PutData only).
Stream* OpenDeviceStream(const Spec& source, GetCallback callback, void* user);
// Queues source data; false (with SDL's error) on a null stream, a negative
// size or when SDL refuses it.
bool PutData(Stream* stream, const void* data, std::int32_t bytes);
// Converts what the resampler still holds back, so the tail can play.
bool Flush(Stream* stream);
std::int32_t Queued(Stream* stream);     // source bytes not yet played (0 for null)
std::int32_t Available(Stream* stream);  // device-format bytes ready to play (0 for null)
void Clear(Stream* stream);
void Lock(Stream* stream);
void Unlock(Stream* stream);
void Pause(Stream* stream);  // the device callback skips a paused stream (no get-callback)
bool Resume(Stream* stream);  // false for null
bool IsPaused(Stream* stream);
void SetGain(Stream* stream, float gain);  // negative and NaN give 0
float Gain(Stream* stream);               // 0 for null
std::uint32_t DeviceId(Stream* stream);   // the SDL device id; 0 for null
// Detaches the callback (waiting for a running one) and frees the stream;
// closes the device when the last stream goes, unless it is kept open. Null
// is ignored.
void Destroy(Stream* stream);
// Keeps the playback device open (opening it now) until released, whether
// streams come and go: a music track that ends and the next that starts play
// on one device, which a device that records what it plays (SDL's disk
// driver) needs. Release closes it when no stream is left. False when the
// device cannot be opened (logged as OpenDeviceStream does).
bool KeepDeviceOpen();
void ReleaseDevice();
Spec DeviceSpec();  // the opened device's format; {0,0} when none is open

// What the device callback does for one period, run on the calling thread:
// fills `bytes` of device-format output from every resumed stream. For tests
// and benchmarks, together with SetDeviceHeld(true) so that SDL's own thread
// does not pull at the same time.
void MixPeriod(void* out, std::int32_t bytes);
// Pulls up to `bytes` of device-format output from one stream (get-callback
// first), as the device would; returns the bytes produced. Ignores pause.
std::int32_t Pull(Stream* stream, void* out, std::int32_t bytes);
// Holds (pauses) the SDL device itself, so only MixPeriod and Pull drain streams.
void SetDeviceHeld(bool held);

// SDL's audio subsystem, reference counted by SDL.
bool InitAudio();  // false with SDL's error
void QuitAudio();
bool AudioInitialized();
const char* DriverName();  // the current audio driver, or nullptr
const char* LastError();   // SDL's last error text
int CountPlaybackDevices();

}  // namespace vux::platform::audio_stream
