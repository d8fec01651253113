#pragma once
// The intro movie between the game's two creation phases: decoded by time
// steps into an SDL YUV texture drawn letterboxed on black, its sound through
// an audio device stream whose play position is the movie clock (the wall
// clock without sound, or when the sound stops advancing). A click, a tap or
// Return, Escape, Space or keypad Enter skips it; "VUX_MOVIE_SKIP_MS" skips it
// after that many milliseconds. Main thread only (the sound is pulled by
// SDL's audio thread).
#include <cstdint>

namespace vux::platform {

struct IntroMovieStats {
  std::int32_t finished = 0;
  bool completed = false;
  bool skipped_by_user = false;
  std::uint32_t frames = 0;
  double seconds = 0;
  double duration = 0;
  bool had_audio_stream = false;
  bool audio_clock = false;
  double audio_seconds = 0;
  bool sdl_audio_initialised = false;
  std::int32_t finish_calls = 0;
};

void IntroMovieStart(void* window, const char* path);
// One step; true while the movie goes on.
bool IntroMovieFrame();
void IntroMovieFinish();
IntroMovieStats GetIntroMovieStats();
// Whether a movie is running now.
bool IntroMovieRunning();

// "VUX_MOVIE_SKIP_MS" as a whole decimal number 0 to 2147483647; -1 when
// unset or anything else (no skip).
std::int32_t MovieSkipMs(const char* text);

}  // namespace vux::platform
