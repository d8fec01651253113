/*
 * Sets up a bare world whose host links read from and write to one shared record. A test puts the
 * frame time, the GUI answer and the zoom level there, and the world's own calls leave their
 * messages, music and speed changes in it.
 */
#pragma once
// A World without a pack over fake objects, with the host's frame time and
// GUI answers under the test's control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "world/feedback_vocabulary.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world_fixtures.h"
#include "world_testsupport/fake_objects.h"

namespace vux::world_test {

struct HostRecord {
  float frame = 0.0f;
  bool gui_free = false;
  std::vector<std::string> shown;  // "<mode>:<key or text>"
  std::vector<int> music;
  int zoom = 1;
  int camera[2] = {0, 0};
  std::vector<int> speeds;
  std::vector<int> paused;
};

// The host lambdas capture nothing and reach the record through this function, so there is one
// record for the whole program and SetUp must reset it.
inline HostRecord& Host() {
  static HostRecord record;
  return record;
}

inline world::HostLinks RecordingHost() {
  world::HostLinks h;
  h.frame_delta = [] { return Host().frame; };
  h.can_show_message = [] { return Host().gui_free; };
  h.show_message_key = [](const char* key, int mode) { Host().shown.push_back(std::to_string(mode) + ":" + key); };
  h.show_message = [](const char16_t* text, int mode) {
    std::string narrow;
    // Each unit is cut to one byte, so only plain ASCII text is recorded unchanged.
    for (const char16_t* c = text; *c; ++c) narrow.push_back(static_cast<char>(*c));
    Host().shown.push_back(std::to_string(mode) + ":" + narrow);
  };
  h.set_night_music = [](int night) { Host().music.push_back(night); };
  h.zoom_level = [] { return Host().zoom; };
  h.set_zoom_level = [](int level) { Host().zoom = level; };
  h.submit_speed = [](int level) { Host().speeds.push_back(level); };
  h.submit_paused = [](bool p) { Host().paused.push_back(p ? 1 : 0); };
  return h;
}

class BareWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record and all links are in place before the world is created, and the fixed seed makes
    // random draws repeat from run to run.
    Host() = HostRecord{};
    testsupport::InstallFakeObjectLinks();
    world::SetHostLinks(RecordingHost());
    feedback::SetVocabulary({});
    game::SeedGameRand(1);
    world = testsupport::CreateBareWorld(testsupport::SmallParams(), 1200);
  }
  void TearDown() override {
    // The world is destroyed while its links are still installed; only then are they replaced by
    // empty ones.
    world::Destroy(world);
    world::SetHostLinks({});
    world::SetObjectLinks({});
  }
  testsupport::FakeObjects& fakes() { return testsupport::Fakes(*world); }
  // Runs one tick with a frame of `seconds`.
  void Tick(float seconds) {
    Host().frame = seconds;
    world::Update(*world);
  }

  world::World* world = nullptr;
  TrapFatalErrors trap;
};

}  // namespace vux::world_test
