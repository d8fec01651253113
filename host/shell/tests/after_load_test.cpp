// What the player sees right after a load: the demo resort saved and loaded
// back shows the island picture of the resort that was never saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_game_fixture.h"
#include "game/rand.h"
#include "host/pending_load.h"
#include "render/map_view.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

constexpr unsigned kSeed = 20261216u;
constexpr std::uint32_t kSavedAt = 1790841600u;

class AfterLoadTest : public DemoGameTest {
 protected:
  void StartResort() {
    SeedGameRand(kSeed);
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    world::SetGameSpeedLevel(*GetContext().world, 2);
  }
  // Saves the resort and lets the game run the load in one frame.
  void SaveAndLoad(const std::filesystem::path& path) {
    std::string error;
    ASSERT_TRUE(WriteVuxSave(path, kSavedAt, error)) << error;
    ASSERT_TRUE(QueueVuxSave(path, error)) << error;
    game_api::SetNextState(kMainMenu);
    game_api::Update(game_);
    ASSERT_TRUE(InState(kInWorld));
    ASSERT_FALSE(ui::LoadPendingFor(*game_));
  }
  // Every word (colour and depth) of the baked island.
  static std::vector<std::uint32_t> Island() {
    ui::MapView& view = *GetContext().map_view;
    std::vector<std::uint32_t> words;
    words.reserve(static_cast<std::size_t>(view.map_width) * static_cast<std::size_t>(view.map_height));
    for (std::int32_t y = 0; y < view.map_height; ++y)
      for (std::int32_t x = 0; x < view.map_width; ++x) {
        const std::uint32_t* word = view.WordAt(x, y);
        words.push_back(word != nullptr ? *word : 0u);
      }
    return words;
  }
};

// The path tiles overlap where the island slopes (the quay by the sea): the
// loaded island is redrawn so that the same tile owns each shared pixel.
// The buildings are baked on the first frames after the load.
TEST_F(AfterLoadTest, TheIslandIsDrawnAsBeforeTheSave) {
  ASSERT_NO_FATAL_FAILURE(StartResort());
  Frames(300);
  const std::vector<std::uint32_t> saved = Island();
  ASSERT_FALSE(saved.empty());
  ASSERT_NO_FATAL_FAILURE(SaveAndLoad(dir_.path() / "savegames" / "save1.vux.save"));
  Frames(2);
  const std::vector<std::uint32_t> loaded = Island();
  ASSERT_EQ(loaded.size(), saved.size());
  const ui::MapView& view = *GetContext().map_view;
  std::size_t differing = 0;
  std::string first;
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (saved[i] == loaded[i]) continue;
    if (differing++ == 0)
      first = std::to_string(i % static_cast<std::size_t>(view.map_width)) + ", " +
              std::to_string(i / static_cast<std::size_t>(view.map_width));
  }
  EXPECT_EQ(differing, 0u) << "map pixels differ, the first at " << first;
}

}  // namespace
}  // namespace vux::game::testing
