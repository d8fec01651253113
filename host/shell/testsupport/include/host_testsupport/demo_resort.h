#pragma once
// The demo resort as the game program runs it, for benchmarks and fuzz
// targets: the demo installation imported into a pack in a directory of its
// own (the working directory while the resort lives), the program's start-up
// steps, the game created without a window, the first scenario entered with
// a fixed seed and frames of a fixed 40 ms of game time. The boats can be
// scaled up: 125 lands the guest list's 1,500 guests.
//
// One resort per process; it makes its directory the working directory,
// and leaves it as it found it and removes the directory at the end. When anything fails on the way, ready() is
// false and standard error says why.
#include <cstdint>
#include <filesystem>
#include <string>

#include "game/game_parameters.h"

namespace vux::testsupport { struct FixtureInstall; }

namespace vux::game { class Game; }
namespace vux::world { struct World; }

namespace vux::host::testing {

// Imports the installation into <game dir>/packs/<selected pack>, as
// vux-convert does with the fixture executable as a supported one; false
// with the converter's message.
bool ImportInstallation(const testsupport::FixtureInstall& install, const std::filesystem::path& game_dir,
                        std::string& error);

struct DemoResortOptions {
  int boat_scale = 1;
  unsigned seed = 20261215u;  // the hidden demo run's
  int speed_level = 2;        // the fastest
  int settle_frames = 400;    // frames played after entering: the opening boats land
};

class DemoResort {
 public:
  explicit DemoResort(const DemoResortOptions& options);
  ~DemoResort();
  DemoResort(const DemoResort&) = delete;
  DemoResort& operator=(const DemoResort&) = delete;

  // One frame's update.
  void Frame();
  // The game time of each following frame (40 ms at first).
  void SetFrameMs(std::int32_t ms);
  bool ready() const;
  game::Game* game() const { return game_; }
  // The game directory (the working directory the game expects).
  const std::filesystem::path& directory() const { return dir_; }
  world::World* world() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
  game::GameParameters parameters_;
  game::Game* game_ = nullptr;
};

// The scale that lands the guest list's 1,500 guests from the opening boats
// (12 x 125), and that list's size.
inline constexpr int kFullResortBoatScale = 125;
inline constexpr int kFullResortGuests = 1500;

// The resort the benchmarks measure: the one of the process with its boats
// scaled by kFullResortBoatScale, made at the first call with its other
// options as given then (later calls return it as it is).
DemoResort& FullDemoResort(const DemoResortOptions& options = {});

// Plays frames until the boats have landed kFullResortGuests guests, 6,000
// frames at the most; false when the resort did not start or did not fill.
bool PlayUntilFull(DemoResort& resort);

}  // namespace vux::host::testing
