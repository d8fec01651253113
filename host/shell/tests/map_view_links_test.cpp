// The map view in the running game: the demo resort entered on the live
// services, its island baked and drawn through the World's map-view links.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/pack_path.h"
#include "base/sha256.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "game/game_parameters.h"
#include "host/building_links.h"
#include "host/guest_links.h"
#include "host/map_view_links.h"
#include "host/sprite_links.h"
#include "host/world_steps.h"
#include "live_game_fixture.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

namespace fs = std::filesystem;
namespace api = vux::game::game_api;
namespace ts = vux::testsupport;
using vux::game::GetContext;

// The demo installation imported into the game's pack, as scripts/run.sh
// does with vux-convert-demo.
void ImportDemo(const fs::path& pack) {
  vux::convert::MemorySource source;
  for (const auto& [path, bytes] : ts::DemoResortInstall().files) source.Add(path, bytes);
  const std::string digest = vux::sha256::Hex(ts::FixtureExecutable());
  const vux::convert::KnownExe known[] = {{digest, vux::convert::ExeBuild::kDigital2002_10}};
  vux::convert::ImportOptions options;
  options.known_exes = known;
  std::unique_ptr<vux::convert::PackSink> sink = vux::convert::OpenDirectorySink(pack);
  std::string error;
  ASSERT_TRUE(vux::convert::ImportPack(source, *sink, ts::EmbeddedSchemas(), options, error)) << error;
}

// RGB of a 16-bit pixel.
struct Rgb {
  int r, g, b;
};
Rgb Split(std::uint16_t c, bool is555) {
  if (is555) return {(c >> 10 & 31) << 3, (c >> 5 & 31) << 3, (c & 31) << 3};
  return {(c >> 11 & 31) << 3, (c >> 5 & 63) << 2, (c & 31) << 3};
}
// The island's own colours, coarsely: the sea is blue before all, the land
// green grass or pale sand.
bool IsSea(Rgb c) { return c.b > c.r + 60 && c.b + 8 >= c.g; }
bool IsLand(Rgb c) { return (c.g > c.r + 40 && c.g > c.b + 40) || (c.r > 180 && c.g > 160 && c.b + 40 < c.r); }

struct Census {
  long sea = 0, land = 0, black = 0, total = 0;
};
Census Count(const vux::ui::Renderer& r, const std::vector<std::uint16_t>& pixels, int width, int top, int bottom) {
  Census c;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint16_t p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
      const Rgb rgb = Split(p, r.is555 != 0);
      ++c.total;
      c.black += p == 0 ? 1 : 0;
      c.sea += IsSea(rgb) ? 1 : 0;
      c.land += IsLand(rgb) ? 1 : 0;
    }
  }
  return c;
}

class MapViewLinksTest : public vux::game::testing::LiveGameTest {
 protected:
  void AddToPack(const ts::FixturePack& pack) override {
    fs::remove_all(pack.dir());
    ImportDemo(pack.dir());
    ts::WriteGameCreationAssets(pack);
    ts::WriteFile(pack.root() / "Mirtavale.ini",
                  "[Mirta Vale Options]\r\nVersion=1\r\n[Sound]\r\nPlayListCount=2\r\n"
                  "PlayListTrack0=track01.mp3\r\nPlayListDirectory0=packs/base/music/\r\nPlayListAttribute0=0\r\n"
                  "PlayListTrack1=beach_party.mp3\r\nPlayListDirectory1=packs/base/music/\r\nPlayListAttribute1=1\r\n");
  }
  // What the program installs before it creates the game, with the World's
  // and the view's records put back afterwards.
  void InstallLinks() override {
    saved_host_ = vux::world::GetHostLinks();
    saved_services_ = vux::ui::GetMapViewServices();
    const std::u16string game_dir = dir_.path().u16string() + u"/";
    vux::map::SetPackDirectory(game_dir);
    ASSERT_TRUE(vux::world::LoadWorldScriptVocabulary(game_dir));
    ASSERT_TRUE(vux::object::LoadScriptProgramVocabulary(game_dir));
    ASSERT_TRUE(vux::ui::ConfigureSpriteAnimations(pack_ / "sprites"));
    vux::host::InstallWorldSteps();
    vux::host::InstallGuestLinks();
    vux::host::InstallSpriteLinks();
    vux::host::InstallBuildingLinks();
    vux::host::InstallMapViewLinks();
    vux::game::game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
  }
  void RemoveLinks() override {
    vux::game::game_parameters::Destruct(&parameters_);
    vux::world::SetHostLinks(saved_host_);
    vux::ui::SetMapViewServices(saved_services_);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      api::Update(game_);
      api::Render(game_);
    }
  }
  // The back buffer as the last frame left it.
  std::vector<std::uint16_t> BackBuffer() const {
    const vux::ui::Renderer& r = *GetContext().renderer;
    return r.surfaces.at(0).pixels;
  }

  vux::world::HostLinks saved_host_;
  vux::ui::MapViewServices saved_services_;
  vux::game::GameParameters parameters_;
};

TEST_F(MapViewLinksTest, TheDemoIslandIsBakedAndDrawnWithTheCameraMoving) {
  api::SetNextState(vux::game::kInWorld);
  Frames(3);
  vux::world::World* world = GetContext().world;
  ASSERT_NE(world, nullptr);
  vux::ui::MapView* view = GetContext().map_view;
  ASSERT_NE(view, nullptr) << "entering the resort makes its map view";
  EXPECT_EQ(world->map_view, view);
  EXPECT_EQ(view->blocks_built, 1);
  EXPECT_EQ(view->across * view->block_size, 4096);

  const vux::ui::Renderer& r = *GetContext().renderer;
  ASSERT_EQ(r.width, 800);
  ASSERT_EQ(r.height, 600);
  const std::vector<std::uint16_t> frame = BackBuffer();
  ASSERT_EQ(frame.size(), 800u * 600u);
  const Census map_area = Count(r, frame, 800, 0, static_cast<int>(view->viewport_height));
  SCOPED_TRACE(testing::Message() << "sea " << map_area.sea << ", land " << map_area.land << ", black "
                                  << map_area.black << " of " << map_area.total);
  EXPECT_LT(map_area.black, map_area.total / 10) << "the island covers the map area";
  EXPECT_GT(map_area.sea, map_area.total / 50) << "sea in view";
  EXPECT_GT(map_area.land, map_area.total / 50) << "land in view";

  // Input moves the camera through the World's links, one tick at a time,
  // once the start-up's scroll no longer holds it.
  const auto& host = vux::world::GetHostLinks();
  ASSERT_NE(host.add_camera_velocity, nullptr);
  ASSERT_NE(host.lock_camera, nullptr);
  host.lock_camera(*view, false);
  const std::int32_t before[2] = {view->camera_x, view->camera_y};
  host.add_camera_velocity(*view, 20.0f, 12.0f);
  Frames(1);
  EXPECT_GT(view->camera_x, before[0]);
  EXPECT_GT(view->camera_y, before[1]);

  api::SetNextState(vux::game::kMainMenu);
  Frames(2);
  EXPECT_EQ(GetContext().map_view, nullptr) << "the view goes with its World";
}

}  // namespace
