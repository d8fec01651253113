/*
 * Plays one movie on the game window through SDL, one short step per call. IntroMovieStart opens
 * decoder, texture and sound and stores them in g_movie only once setup has succeeded;
 * IntroMovieFrame is then called until it returns false. Each such call takes the input, works out
 * how much time has passed, lets the decoder run OnVideo and OnAudio for what is due, and draws.
 * Finish copies the results to g_stats and destroys the Movie, so no reference to it may be used
 * afterwards.
 */
#include "platform/intro_movie.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/log.h"
#include "platform/audio_stream.h"
#include "platform/event_pump.h"
#include "platform/host_config.h"
#include "platform/movie_decoder.h"
#include "platform/sdl_window.h"
#include "sdl_internal.h"

namespace vux::platform {
namespace {

// Upper bound in seconds for one wall clock step: after a stall of 2 s the movie moves on by 0.1 s
// instead of jumping.
constexpr double kMaxStep = 0.1;
constexpr std::int64_t kStuckNs = 500000000;
constexpr std::int64_t kDrainNs = 1000000000;

struct Movie {
  void* host_window = nullptr;
  movie::Decoder* decoder = nullptr;
  // Window and renderer are borrowed; the destructor leaves both alone.
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::uint32_t frames = 0;
  std::int32_t width = 0, height = 0;
  bool frame_decoded = false;
  int drawn_w = -1, drawn_h = -1;
  audio_stream::Stream* stream = nullptr;
  std::int32_t sample_rate = 0;
  std::int64_t bytes_queued = 0;
  bool audio_clock = false;
  double duration = 0;
  std::int32_t skip_ms = -1;
  std::int64_t start = 0, last_step = 0, last_audio_advance = 0, end = 0;
  double last_audio_position = 0;

  ~Movie() {
    if (stream != nullptr) audio_stream::Destroy(stream);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    movie::Close(decoder);
  }
};

std::unique_ptr<Movie> g_movie;
// Outlives the movie. Finish fills it, and a start that gives up early leaves the earlier values
// in place.
IntroMovieStats g_stats;

// The product is taken in double, since ticks times 1e9 would soon overflow 64 bits. 3000000 ticks
// at 1000000 Hz give 3000000000 ns.
std::int64_t NowNs() {
  return static_cast<std::int64_t>(SDL_GetPerformanceCounter() * 1.0e9 /
                                   static_cast<double>(SDL_GetPerformanceFrequency()));
}

// Runs inside movie::Decode. When several frames fall due in one step, each overwrites the texture
// and is counted, but only the last is drawn.
void OnVideo(void* user, const std::uint8_t* y, int ys, const std::uint8_t* cb, int cbs, const std::uint8_t* cr,
             int crs) {
  auto* m = static_cast<Movie*>(user);
  SDL_UpdateYUVTexture(m->texture, nullptr, y, ys, cb, cbs, cr, crs);
  m->frame_decoded = true;
  m->frames += 1;
}

void OnAudio(void* user, const float* samples, int count) {
  auto* m = static_cast<Movie*>(user);
  // count is in stereo sample frames of two 4-byte floats, so 1152 of them make 9216 bytes. Bytes
  // the stream refused are not added, or AudioPosition would run ahead.
  const std::int32_t bytes = count * 8;
  if (audio_stream::PutData(m->stream, samples, bytes)) m->bytes_queued += bytes;
}

// Seconds of sound that have left the queue: bytes handed in less bytes still waiting. At 44100 Hz
// a second is 352800 bytes, so 705600 handed in with 352800 waiting gives 1.0.
double AudioPosition(const Movie& m) {
  if (m.stream == nullptr || m.sample_rate <= 0) return 0;
  std::int64_t played = m.bytes_queued - audio_stream::Queued(m.stream);
  if (played < 0) played = 0;
  return static_cast<double>(played) / (static_cast<double>(m.sample_rate) * 2 * 4);
}

void OpenSound(Movie& m, const movie::Info& info) {
  if (info.audio_streams == 0) {
    log::Write("intro movie: no audio stream");
    return;
  }
  audio_stream::Spec spec;
  spec.rate = info.sample_rate;
  spec.channels = 2;
  spec.format = audio_stream::Format::kF32;
  m.stream = audio_stream::OpenDeviceStream(spec, nullptr, nullptr);
  const char* driver = SDL_GetCurrentAudioDriver();
  if (m.stream == nullptr) {
    log::Write("intro movie: SDL_OpenAudioDeviceStream failed: %s (audio driver %s) - silent, wall clock",
               SDL_GetError(), driver != nullptr ? driver : "none");
    return;
  }
  m.sample_rate = info.sample_rate;
  // Audio is switched on in the decoder only when a stream exists, so a silent movie can end
  // without waiting for sound. The lead of 0.1 s fills the queue ahead of the clock; without it
  // the queue could run dry between steps.
  movie::EnableAudio(m.decoder, OnAudio, &m, 0.1);
  audio_stream::Resume(m.stream);
  log::Write("intro movie: audio %d Hz stereo via SDL stream (driver %s)", info.sample_rate,
             driver != nullptr ? driver : "none");
}

// Two ranges, because the joystick and controller events numbered between them must stay queued,
// as do quit and window events.
void FlushInputEvents() {
  SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  SDL_FlushEvents(SDL_FINGERDOWN, SDL_FINGERMOTION);
}

// The reason is also compared as text for completed and skipped_by_user, so its wording must match
// what the callers pass.
void Finish(const char* reason) {
  FlushInputEvents();
  Movie& m = *g_movie;
  const std::int64_t now = NowNs();
  g_stats.finished = 1;
  g_stats.frames = m.frames;
  g_stats.seconds = static_cast<double>(now - m.start) / 1e9;
  g_stats.duration = m.duration;
  g_stats.had_audio_stream = m.stream != nullptr;
  g_stats.audio_clock = m.audio_clock;
  g_stats.audio_seconds = AudioPosition(m);
  g_stats.completed = std::strcmp(reason, "complete") == 0;
  g_stats.skipped_by_user = std::strcmp(reason, "skipped by user") == 0;
  log::Write("intro movie: finished (%s), %u frames in %.2f s, audio %.2f s (%s clock)", reason, m.frames,
             g_stats.seconds, g_stats.audio_seconds, m.audio_clock ? "audio" : "wall");
  g_movie.reset();
  // Asked only after the reset, so it tells whether SDL audio is still up once the movie's stream
  // is gone.
  g_stats.sdl_audio_initialised = SDL_WasInit(SDL_INIT_AUDIO) != 0;
}

bool IsSkipEvent(const SDL_Event& e) {
  if (e.type == SDL_FINGERDOWN) return true;
  if (e.type == SDL_MOUSEBUTTONDOWN) return e.button.button == SDL_BUTTON_LEFT;
  // Auto-repeat does not count, so a key held down since before the movie cannot skip it.
  if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return false;
  const int s = e.key.keysym.scancode;
  return s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_ESCAPE || s == SDL_SCANCODE_SPACE ||
         s == SDL_SCANCODE_KP_ENTER;
}

// Empties the input queue even after a reason is found, so no leftover press reaches the game. A
// reason passed in, such as a quit request, is kept.
const char* TakeSkipEvents(const char* reason) {
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_MOUSEWHEEL) > 0 ||
         SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FINGERDOWN, SDL_FINGERMOTION) > 0) {
    if (reason == nullptr && IsSkipEvent(e)) {
      reason = "skipped by user";
      log::Write("intro movie: skip event %04X", e.type);
    }
  }
  return reason;
}

void InjectEscape(Movie& m, std::int64_t now) {
  log::Write("intro movie: injecting Escape after %d ms (VUX_MOVIE_SKIP_MS)", m.skip_ms);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.timestamp = static_cast<Uint32>(now / 1000000);
  e.key.windowID = SdlGameWindowId();
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  e.key.keysym.sym = SDLK_ESCAPE;
  SDL_PushEvent(&e);
  // Back to -1 so that the press is injected once. A later frame meets it in the queue like a real
  // key.
  m.skip_ms = -1;
}

// Time to advance the movie. On the audio clock it is the sound played since the last advance:
// from 1.00 s to 1.02 s gives 0.02, without the kMaxStep cap. On the wall clock it is the capped
// time since the last call.
double StepSeconds(Movie& m, std::int64_t now) {
  double dt = std::min(kMaxStep, static_cast<double>(now - m.last_step) / 1e9);
  m.last_step = now;
  if (!m.audio_clock) return dt;
  const double p = AudioPosition(m);
  if (p > m.last_audio_position) {
    dt = p - m.last_audio_position;
    m.last_audio_position = p;
    m.last_audio_advance = now;
  } else if (now - m.last_audio_advance <= kStuckNs || movie::HasEnded(m.decoder)) {
    dt = 0;
  } else {
    log::Write("intro movie: audio position stuck at %.2f s, switching to the wall clock", p);
    // Nothing turns the audio clock on again. This step already returns the wall clock time
    // computed above.
    m.audio_clock = false;
  }
  return dt;
}

void Draw(Movie& m) {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(m.window, &w, &h);
  // Redraws only for a new frame or a changed window size. The size starts at -1, which no real
  // window matches.
  if (w == m.drawn_w && h == m.drawn_h && !m.frame_decoded) return;
  m.drawn_w = w;
  m.drawn_h = h;
  if (m.frames == 0) return;
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(m.renderer, &ow, &oh);
  const Letterbox box = ComputeLetterbox(m.width, m.height, ow, oh);
  SDL_SetRenderDrawColor(m.renderer, 0, 0, 0, 255);
  SDL_RenderClear(m.renderer);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(m.renderer, m.texture, nullptr, &target);
  SDL_RenderPresent(m.renderer);
}

}  // namespace

// Accepts plain decimal digits only: "1500" gives 1500, while null, empty text, "15s" and
// "2147483648" give -1, meaning no skip. The range test sits inside the loop so that long input
// cannot overflow value.
std::int32_t MovieSkipMs(const char* text) {
  if (text == nullptr || *text == '\0') return -1;
  std::int64_t value = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    value = value * 10 + (*p - '0');
    if (value > 2147483647) return -1;
  }
  return static_cast<std::int32_t>(value);
}

void IntroMovieStart(void* window, const char* path) {
  const HostConfig config = CurrentHostConfig();
  if (!config.play_movie) {
    log::Write("intro movie: skipped (PlayMovie=0)");
    return;
  }
  if (!config.windowed) PlaceGameWindow(window, 640, 480);
  SDL_Window* sdl_window = SdlGameWindow(window);
  SDL_Renderer* renderer = AttachSdlRenderer(window);
  if (sdl_window == nullptr || renderer == nullptr) {
    log::Write("intro movie: no SDL renderer on the game window, skipped");
    return;
  }
  // Owned locally until the last line, so every early return below frees what was opened and
  // leaves g_movie unset.
  auto m = std::make_unique<Movie>();
  m->decoder = movie::OpenFile(path);
  const movie::Info info = movie::GetInfo(m->decoder);
  if (m->decoder == nullptr || info.video_streams == 0) {
    log::Write("intro movie: cannot open %s with pl_mpeg, skipped", path != nullptr ? path : "");
    return;
  }
  m->host_window = window;
  m->window = sdl_window;
  m->renderer = renderer;
  m->width = info.width;
  m->height = info.height;
  m->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, info.width, info.height);
  if (m->texture == nullptr) {
    log::Write("intro movie: SDL_CreateTexture failed: %s", SDL_GetError());
    return;
  }
  // The raw pointer stays good after the move into g_movie, because only ownership moves, not the
  // object.
  movie::SetVideoCallback(m->decoder, OnVideo, m.get());
  OpenSound(*m, info);
  m->audio_clock = m->stream != nullptr;
  m->duration = info.duration;
  log::Write("intro movie: %s %dx%d %.2f fps %.2f s via pl_mpeg, %s, skip from SDL events", path, info.width,
             info.height, info.frame_rate, info.duration, "SDL texture");
  m->skip_ms = MovieSkipMs(std::getenv("VUX_MOVIE_SKIP_MS"));
  // Taken last, so the time spent opening the file and the device does not count as playback.
  m->start = m->last_step = m->last_audio_advance = NowNs();
  g_movie = std::move(m);
}

bool IntroMovieFrame() {
  if (!g_movie) return false;
  const PumpResult pump = PumpSdlEvents();
  const char* reason = pump.quit_requested ? "quit requested" : nullptr;
  reason = TakeSkipEvents(reason);
  if (reason != nullptr) {
    Finish(reason);
    return false;
  }
  Movie& m = *g_movie;
  // The window is borrowed and may have gone while events were pumped, so this is tested before
  // anything is drawn.
  if (sdl_internal::GameWindow() != m.window) {
    Finish("game window destroyed");
    return false;
  }
  const std::int64_t now = NowNs();
  if (m.skip_ms >= 0 && now - m.start >= static_cast<std::int64_t>(m.skip_ms) * 1000000) InjectEscape(m, now);
  const double dt = StepSeconds(m, now);
  // Cleared before Decode, since OnVideo sets it and Draw reads it.
  m.frame_decoded = false;
  movie::Decode(m.decoder, dt);
  Draw(m);
  if (movie::HasEnded(m.decoder)) {
    // Runs once, on the first step after the decoder's end. Later steps only wait for the queued
    // sound to play out, for at most kDrainNs.
    if (m.end == 0) {
      m.end = now;
      if (m.stream != nullptr && !audio_stream::Flush(m.stream))
        log::Write("intro movie: SDL_FlushAudioStream failed: %s", SDL_GetError());
    }
    if (m.stream == nullptr || audio_stream::Queued(m.stream) == 0 || now - m.end > kDrainNs) {
      Finish("complete");
      return false;
    }
  }
  SDL_Delay(2);
  return true;
}

// Ends a running movie as neither completed nor skipped. The call is counted even when no movie
// runs.
void IntroMovieFinish() {
  if (g_movie) Finish("closed");
  g_stats.finish_calls += 1;
}

IntroMovieStats GetIntroMovieStats() { return g_stats; }

bool IntroMovieRunning() { return static_cast<bool>(g_movie); }

}  // namespace vux::platform
