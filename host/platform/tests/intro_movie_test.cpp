/*
 * Plays tiny encoded movies through the intro player and, in the last test, through the decoder
 * alone. IntroMovieStart opens the file, and each IntroMovieFrame handles pending events and
 * playback, returning false once the movie has ended, was skipped or was refused. The outcome is
 * read from the stats and from log lines. Playback runs in real time, so tests allow slack in
 * durations instead of expecting exact ones. The player's state is process-wide, and
 * IntroMovieFinish in TearDown ends whatever a test left running.
 */
#include "platform/intro_movie.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "movie_fixture.h"
#include "platform/movie_decoder.h"
#include "sdl_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::platform {
namespace {

using testing::CountLines;

class IntroMovieTest : public testing::SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    // A skip time from the caller's environment would cut the movies short in tests that do not
    // ask for one.
    unsetenv("VUX_MOVIE_SKIP_MS");
    window_ = Open();
  }
  void TearDown() override {
    // Has to come before the window goes, because a movie may still be playing into it.
    IntroMovieFinish();
    unsetenv("VUX_MOVIE_SKIP_MS");
    SdlWindowTest::TearDown();
  }
  std::string Movie(int frames, bool audio) {
    const std::string path = (dir_.path() / "intro.mpg").string();
    // EXPECT and not ASSERT, since gtest's ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(testing::EncodeTinyMovie(path, frames, 64, 48, audio));
    return path;
  }
  // Steps until the movie ends; the number of steps that went on.
  int Play(int limit = 5000) {
    // The limit turns a movie that never ends into a failed check instead of a hanging test.
    int steps = 0;
    while (IntroMovieFrame() && steps < limit) ++steps;
    return steps;
  }
  void* window_ = nullptr;
  vux::testsupport::TempDir dir_;
};

TEST_F(IntroMovieTest, PlayMovieOffOpensNothing) {
  HostConfig config;
  config.play_movie = false;
  testing::UseTestConfig(config);
  IntroMovieStart(window_, "/nonexistent/intro.mpg");
  EXPECT_EQ(CountLines("intro movie: skipped (PlayMovie=0)"), 1);
  // The file does not exist, so a missing open error proves that the setting is looked at before
  // the path.
  EXPECT_EQ(CountLines("cannot open"), 0);
  EXPECT_FALSE(IntroMovieFrame());
}

TEST_F(IntroMovieTest, ASilentMoviePlaysToTheEndOnTheWallClock) {
  const std::string path = Movie(6, false);
  IntroMovieStart(window_, path.c_str());
  ASSERT_TRUE(IntroMovieRunning());
  EXPECT_EQ(CountLines("intro movie: no audio stream"), 1);
  EXPECT_EQ(CountLines("64x48 25.00 fps"), 1);
  Play();
  const IntroMovieStats stats = GetIntroMovieStats();
  EXPECT_EQ(stats.finished, 1);
  EXPECT_TRUE(stats.completed);
  EXPECT_FALSE(stats.had_audio_stream);
  EXPECT_EQ(stats.frames, 6u);
  // Six frames at 25 fps last 0.24 s; the bound sits well below that but far above the time needed
  // just to decode them.
  EXPECT_GE(stats.seconds, 0.1);  // paced, not decoded at once
  EXPECT_EQ(CountLines("intro movie: finished (complete), 6 frames"), 1);
}

TEST_F(IntroMovieTest, SoundPlaysThroughAnAudioStream) {
  // The final 0 keeps a driver that the environment has already chosen.
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // a machine without sound still has the dummy device
  const std::string path = Movie(10, true);
  IntroMovieStart(window_, path.c_str());
  ASSERT_TRUE(IntroMovieRunning());
  EXPECT_EQ(CountLines("intro movie: audio 44100 Hz stereo via SDL stream"), 1);
  Play();
  const IntroMovieStats stats = GetIntroMovieStats();
  EXPECT_TRUE(stats.completed);
  EXPECT_TRUE(stats.had_audio_stream);
  EXPECT_EQ(stats.frames, 10u);
}

TEST_F(IntroMovieTest, SkipTimeZeroSkipsAtTheSecondStep) {
  const std::string path = Movie(50, false);
  setenv("VUX_MOVIE_SKIP_MS", "0", 1);
  IntroMovieStart(window_, path.c_str());
  // With 0 ms the first step injects the Escape but still goes on; the second step reads it and
  // ends the movie.
  EXPECT_TRUE(IntroMovieFrame());
  EXPECT_EQ(CountLines("intro movie: injecting Escape after 0 ms (VUX_MOVIE_SKIP_MS)"), 1);
  EXPECT_FALSE(IntroMovieFrame());
  EXPECT_TRUE(GetIntroMovieStats().skipped_by_user);
  EXPECT_EQ(CountLines("intro movie: finished (skipped by user)"), 1);
}

TEST_F(IntroMovieTest, ARightClickOrAKeyRepeatDoesNotSkipALeftClickDoes) {
  const std::string path = Movie(50, false);
  IntroMovieStart(window_, path.c_str());
  SDL_Event right{};
  right.type = SDL_MOUSEBUTTONDOWN;
  right.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&right);
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  // Escape would skip if it were a fresh press. As a repeat it must not, or a key still held down
  // from before would end the movie at once.
  repeat.key.repeat = 1;
  repeat.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
  SDL_PushEvent(&repeat);
  SDL_Event other_key{};
  other_key.type = SDL_KEYDOWN;
  other_key.key.keysym.scancode = SDL_SCANCODE_A;
  SDL_PushEvent(&other_key);
  // One step takes all three queued events, and none of them ends the movie.
  EXPECT_TRUE(IntroMovieFrame());
  SDL_Event left = right;
  left.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&left);
  EXPECT_FALSE(IntroMovieFrame());
  EXPECT_TRUE(GetIntroMovieStats().skipped_by_user);
  // 0401 is the hexadecimal SDL type of a mouse button press, so the log names the left click as
  // the cause.
  EXPECT_EQ(CountLines("intro movie: skip event 0401"), 1);
}

TEST_F(IntroMovieTest, ClosingTheWindowEndsItAtTheNextStep) {
  const std::string path = Movie(50, false);
  IntroMovieStart(window_, path.c_str());
  // The close request is only noticed at the next step, with nearly all of the 50 frames still to
  // come.
  PostSdlGameWindowClose();
  EXPECT_FALSE(IntroMovieFrame());
  EXPECT_EQ(CountLines("intro movie: finished (quit requested)"), 1);
  const int calls = GetIntroMovieStats().finish_calls;
  // The movie has already finished by itself. A further call must be harmless, and it is still
  // counted.
  IntroMovieFinish();
  EXPECT_EQ(GetIntroMovieStats().finish_calls, calls + 1);
}

TEST_F(IntroMovieTest, OtherFilesAreRefused) {
  const std::string junk = (dir_.path() / "intro.avi").string();
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // player opens the file.
  std::ofstream(junk) << "RIFF....AVI LIST not a program stream";
  for (const std::string& path : {junk, (dir_.path() / "missing.mpg").string()}) {
    // Cleared for each path so that the count below covers this attempt alone. An unreadable file
    // and a missing one give the same message.
    testing::LogLines().clear();
    IntroMovieStart(window_, path.c_str());
    EXPECT_FALSE(IntroMovieRunning());
    EXPECT_EQ(CountLines("intro movie: cannot open " + path + " with pl_mpeg, skipped"), 1);
  }
}

// The whole text must be a number from 0 to 2147483647; anything else gives -1, which is distinct
// from 0, a valid time. A leading space or trailing letters are refused, though strtol would
// accept them. The last number would not even fit 64 bits, so overflow while parsing has to be
// caught too.
TEST(MovieSkipMs, WholeNumbersUpToInt32Max) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"0", 0},       {"2148", 2148},       {"2147483647", 2147483647}, {"2147483648", -1},
               {"-1", -1},     {"12ms", -1},         {"", -1},                   {" 5", -1},
               {"99999999999999999999", -1}};
  for (const Case& c : cases) EXPECT_EQ(MovieSkipMs(c.text), c.value) << c.text;
  EXPECT_EQ(MovieSkipMs(nullptr), -1);
}

TEST(MovieDecoder, DeliversFramesByTimeAndSoundAtMostALeadAhead) {
  vux::testsupport::TempDir dir;
  const std::string path = (dir.path() / "m.mpg").string();
  ASSERT_TRUE(testing::EncodeTinyMovie(path, 25, 32, 32, true));
  movie::Decoder* d = movie::OpenFile(path.c_str());
  ASSERT_NE(d, nullptr);
  const movie::Info info = movie::GetInfo(d);
  EXPECT_EQ(info.width, 32);
  EXPECT_EQ(info.video_streams, 1);
  EXPECT_EQ(info.audio_streams, 1);
  EXPECT_EQ(info.sample_rate, 44100);
  // The callbacks are captureless lambdas, so the totals reach them through the user pointer. The
  // struct has to outlive the decoder, which is closed before the function ends.
  struct Counts {
    int frames = 0;
    long samples = 0;
  } counts;
  movie::SetVideoCallback(
      d, [](void* u, const std::uint8_t*, int, const std::uint8_t*, int, const std::uint8_t*, int) {
        ++static_cast<Counts*>(u)->frames;
      }, &counts);
  movie::EnableAudio(d, [](void* u, const float*, int n) { static_cast<Counts*>(u)->samples += n; }, &counts, 0.1);
  double clock = 0;
  for (int step = 0; step < 10; ++step) {
    movie::Decode(d, 0.04);
    clock += 0.04;
    // A frame is due at time 0 and then every 0.04 s. After the first step the bound is 0.04 x 25
    // + 1.5 = 2.5, so 2 frames; the extra half absorbs rounding in the summed clock.
    EXPECT_LE(counts.frames, static_cast<int>(clock * 25 + 1.5)) << step;
    // Sound is handed over a frame of 1152 samples at a time, at most 0.1 s ahead.
    EXPECT_LE(counts.samples, static_cast<long>((clock + 0.1) * 44100) + 1152) << step;
  }
  // Ten steps covered 0.4 s of a one-second movie. 200 more are ample for the rest and still stop
  // a decoder that never reports its end.
  for (int step = 0; step < 200 && !movie::HasEnded(d); ++step) movie::Decode(d, 0.04);
  EXPECT_TRUE(movie::HasEnded(d));
  EXPECT_EQ(counts.frames, 25);
  movie::Close(d);
  // Neither a null buffer nor seven bytes without a complete stream yields a decoder, so there is
  // nothing to close afterwards.
  EXPECT_EQ(movie::OpenMemory(nullptr, 0), nullptr);
  const std::uint8_t junk[] = {0, 0, 1, 0xBA, 1, 2, 3};
  EXPECT_EQ(movie::OpenMemory(junk, sizeof junk), nullptr);
}

}  // namespace
}  // namespace vux::platform
