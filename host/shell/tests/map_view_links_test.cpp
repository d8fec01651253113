// The map view in the running game: the demo resort entered on the live
// services, its island baked and drawn through the World's map-view links.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stb/stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "base/pack_path.h"
#include "base/sha256.h"
#include "content/world_params.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/identify.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_exe.h"
#include "demo_game_fixture.h"
#include "game/game_parameters.h"
#include "host/building_links.h"
#include "host/guest_links.h"
#include "host/map_view_links.h"
#include "host/sprite_links.h"
#include "host/world_steps.h"
#include "live_game_fixture.h"
#include "objects/building.h"
#include "objects/links.h"
#include "objects/staff.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "virtual_display.h"
#include "world/map.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

namespace fs = std::filesystem;
namespace api = vux::game::game_api;
namespace ts = vux::testsupport;
using vux::game::GetContext;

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
    ASSERT_TRUE(vux::game::testing::ImportInstallation(ts::DemoResortInstall(), pack.root()));
    ts::WriteGameCreationAssets(pack);
    vux::game::testing::WriteDemoSettings(pack.root());
  }
  // What the program installs before it creates the game, with the World's
  // and the view's records put back afterwards.
  void InstallLinks() override {
    saved_host_ = vux::world::GetHostLinks();
    saved_services_ = vux::ui::GetMapViewServices();
    saved_objects_ = vux::object::Services();
    saved_staff_ = vux::object::GetStaffServices();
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
    vux::object::SetObjectServices(saved_objects_);
    vux::object::SetStaffServices(saved_staff_);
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
  vux::object::ObjectServices saved_objects_;
  vux::object::StaffServices saved_staff_;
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

  // Every building in view stands out from the island where the view baked
  // it: most of its frame's opaque pixels there are neither sea nor land
  // colour (a flat deck leaves much of its frame clear).
  vux::ui::SpriteBank& bank = *vux::ui::GetSpriteBank();
  int buildings_in_view = 0;
  for (const vux::object::Base* o : world->object_manager->active_buildings) {
    const auto* b = dynamic_cast<const vux::object::Building*>(o);
    ASSERT_NE(b, nullptr);
    vux::ui::SpriteInstance* s = bank.CreateInstance(b->def->sprite.c_str());
    ASSERT_NE(s, nullptr);
    const vux::ui::SpriteAnim& anim = s->sprite->anims.at(0);
    std::int32_t at[2];
    view->WorldToScreen(b->position, at);
    const int x0 = at[0] + s->GetDrawOffsetX();
    const int y0 = at[1] + anim.hotspot_y;
    const int left = std::max(x0, 0);
    const int top = std::max(y0, 0);
    const int right = std::min(x0 + anim.width, 800);
    const int bottom = std::min(y0 + anim.height, static_cast<int>(view->viewport_height));
    if (right <= left || bottom <= top || (right - left) * (bottom - top) < anim.width * anim.height / 2) {
      bank.ReleaseInstance(s);
      continue;
    }
    ++buildings_in_view;
    long own = 0, opaque = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        if (!s->HitTest(x - x0, y - y0)) continue;
        ++opaque;
        const Rgb c = Split(frame[static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x)], r.is555 != 0);
        own += !IsSea(c) && !IsLand(c) ? 1 : 0;
      }
    bank.ReleaseInstance(s);
    EXPECT_GT(opaque, 0) << b->name;
    EXPECT_GT(own, opaque / 2) << b->name << " at " << at[0] << ", " << at[1];
  }
  EXPECT_GE(buildings_in_view, 3) << "the street's eastern end and the wharf";

  // A guest stepping into view is drawn (and counted) where it stands on the
  // grass; the view culls it by its sprite's frame.
  ASSERT_FALSE(world->object_manager->active_guests.empty()) << "the opening boat's guests";
  vux::object::Base* guest = world->object_manager->active_guests.front();
  const float spot[3] = {2780.0f, 3736.0f, 0.0f};  // map pixel (2780, 1868)
  guest->visible = 1;
  guest->SetPosition(spot);
  api::Render(game_);
  EXPECT_EQ(view->visible_guests, 1);
  std::int32_t at[2];
  view->WorldToScreen(guest->position, at);
  const std::vector<std::uint16_t> with_guest = BackBuffer();
  long changed = 0;
  for (int y = std::max(at[1] - 40, 0); y < std::min(at[1] + 40, 500); ++y)
    for (int x = std::max(at[0] - 20, 0); x < std::min(at[0] + 20, 800); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * 800 + static_cast<std::size_t>(x);
      changed += with_guest[i] != frame[i] ? 1 : 0;
    }
  EXPECT_GT(changed, 40) << "the guest's pixels at " << at[0] << ", " << at[1];
  // The objects' hit tests and panels see the guest where it is drawn.
  const vux::object::ObjectServices& objects = vux::object::Services();
  ASSERT_NE(objects.object_in_view, nullptr);
  EXPECT_TRUE(objects.object_in_view(*guest));
  std::int32_t seen[2] = {};
  objects.world_to_screen(guest->position, seen);
  EXPECT_EQ(seen[0], at[0]);
  EXPECT_EQ(seen[1], at[1]);
  guest->visible = 0;
  api::Render(game_);
  EXPECT_EQ(view->visible_guests, 0) << "a hidden guest is neither drawn nor counted";
  const float far_away[3] = {200.0f, 400.0f, 0.0f};
  guest->SetPosition(far_away);
  EXPECT_FALSE(objects.object_in_view(*guest));
  // Centring on an object puts it mid-screen, at rest.
  view->AddCameraVelocity(30.0f, 0.0f);
  objects.centre_camera(spot);
  EXPECT_EQ(view->camera_x, 2780 - 400);
  EXPECT_EQ(view->camera_y, 1868 - static_cast<std::int32_t>(view->GetTerrainHeight(2780, 1868)) - 300);
  EXPECT_EQ(view->velocity_x, 0.0f);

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

  // The World queues a map-pixel rectangle for re-baking; the view queues
  // the blocks that cover it, row by row.
  ASSERT_NE(host.queue_block_rebuild, nullptr);
  view->rebuild_queue.clear();
  host.queue_block_rebuild(*view, 130, 250, 200, 10);  // pixels 130-329 x 250-259
  EXPECT_EQ(std::vector<std::int32_t>(view->rebuild_queue.begin(), view->rebuild_queue.end()),
            (std::vector<std::int32_t>{1 + 32, 2 + 32, 1 + 64, 2 + 64}));
  view->rebuild_queue.clear();
  host.queue_block_rebuild(*view, -300, 4000, 200, 0);
  EXPECT_TRUE(view->rebuild_queue.empty()) << "an empty rectangle";

  api::SetNextState(vux::game::kMainMenu);
  Frames(2);
  EXPECT_EQ(GetContext().map_view, nullptr) << "the view goes with its World";
}

}  // namespace

namespace {

using vux::game::testing::VirtualDisplay;

bool XvfbInstalled() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// The game program opens its window on a virtual display, plays the demo
// resort for a minute of game time (the first boat has landed) and takes a
// photo with the player's camera: the photo shows the island, sea and land,
// with the buildings of the eastern street and guests on the beach.
TEST(DemoWindow, APhotoOfTheResortShowsTheIslandWithItsBuildingsAndGuests) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  ts::TempDir dir;
  ASSERT_TRUE(vux::game::testing::ImportInstallation(ts::DemoResortInstall(), dir.path()));
  vux::game::testing::WriteDemoSettings(dir.path());
  VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";

  const fs::path out = dir.path() / "demo_out.txt";
  const std::string command = "env -u VUX_PACK -u VUX_SCRIPT -u VUX_HEADLESS -u VUX_HIDDEN SDL_VIDEODRIVER=x11 "
                              "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + display.name() + " '" +
                              std::string(VUX_DEMO_RUN_PROGRAM) + "' '" + dir.path().string() +
                              "' --frames 600 --window --photo >'" + out.string() + "' 2>'" +
                              (dir.path() / "demo_err.txt").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ts::ReadFile(dir.path() / "demo_err.txt");
  const std::string lines = ts::ReadFile(out);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lines, m, std::regex(R"(photo: (photos/\S+\.jpg), (\d+) guests drawn)"))) << lines;
  EXPECT_GT(std::stoi(m[2].str()), 0) << "guests in the photo: " << lines;

  const std::string jpeg = ts::ReadFile(dir.path() / m[1].str());
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> rgb(
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<int>(jpeg.size()), &width,
                            &height, &channels, 3),
      stbi_image_free);
  ASSERT_NE(rgb, nullptr) << "the photo is a JPEG";
  EXPECT_GE(width, 600);
  EXPECT_GE(height, 400);
  Census c;
  long white = 0, own = 0;
  for (int i = 0; i < width * height; ++i) {
    const Rgb p{rgb.get()[3 * i], rgb.get()[3 * i + 1], rgb.get()[3 * i + 2]};
    ++c.total;
    const bool sea = IsSea(p), land = IsLand(p), black = p.r < 24 && p.g < 24 && p.b < 24;
    const bool paper = p.r > 235 && p.g > 235 && p.b > 235;
    c.sea += sea ? 1 : 0;
    c.land += land ? 1 : 0;
    c.black += black ? 1 : 0;
    white += paper ? 1 : 0;
    own += !sea && !land && !black && !paper ? 1 : 0;
  }
  SCOPED_TRACE(testing::Message() << "sea " << c.sea << ", land " << c.land << ", black " << c.black << ", paper "
                                  << white << ", other " << own << " of " << c.total);
  EXPECT_LT(c.black, c.total / 10) << "not a black picture";
  EXPECT_GT(c.sea, c.total / 50) << "sea";
  EXPECT_GT(c.land, c.total / 5) << "land";
  EXPECT_GT(own, c.total / 200) << "buildings";
}

}  // namespace
