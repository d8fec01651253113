#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"
#include "world/path_tiles.h"
#include "world_fixtures.h"

namespace {

using namespace vux;
using Sprite = path::PathTileCanvas::Sprite;

constexpr std::uint32_t kLand = 0x80000001u;
constexpr std::uint32_t kPath = 0x10000000u;

// Records what the path tiles draw. Sprites are numbered by creation; a
// frame's rectangle is 64 x 32 pixels with its anchor 31 right and 32 below
// the top-left corner.
class RecordingCanvas : public path::PathTileCanvas {
 public:
  struct Draw {
    std::string sprite;
    std::int32_t frame;
    map::WorldPoint at;
  };
  struct Bake {
    std::size_t index;
    map::ScreenRect part;
    std::int32_t x, y;
  };

  explicit RecordingCanvas(const map::MapViewLink& view) : view_(view) {}

  Sprite CreateSprite(const char* name) override {
    names.emplace_back(name);
    return static_cast<Sprite>(names.size() - 1);
  }
  void ReleaseSprite(Sprite sprite) override { released.push_back(names.at(static_cast<std::size_t>(sprite))); }
  map::ScreenRect FrameRect(Sprite, std::int32_t, const map::WorldPoint& at) const override {
    const map::ScreenPoint s = view_.WorldToScreen(at);
    const map::ScreenPoint o = view_.ViewportOrigin();
    return {o.x + s.x - 31, o.y + s.y - 32, o.x + s.x + 33, o.y + s.y};
  }
  void RestoreTileBackground(std::int32_t x, std::int32_t y, Sprite, std::int32_t) override {
    restores.push_back({x, y});
  }
  void DrawGroundTile(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) override {
    draws.push_back({names.at(static_cast<std::size_t>(sprite)), frame, at});
  }
  std::size_t SceneryCount() const override { return scenery.size(); }
  path::BakedScenery SceneryAt(std::size_t index) const override { return scenery.at(index); }
  void BakeSceneryRect(std::size_t index, const map::ScreenRect& part, std::int32_t x, std::int32_t y) override {
    bakes.push_back({index, part, x, y});
  }
  void SetLoadingBar(float fraction) override { bars.push_back(fraction); }

  std::vector<std::string> names;
  std::vector<std::string> released;
  std::vector<map::ScreenPoint> restores;
  std::vector<Draw> draws;
  std::vector<path::BakedScenery> scenery;
  std::vector<Bake> bakes;
  std::vector<float> bars;

 private:
  const map::MapViewLink& view_;
};

class PathTilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    map::SetPackDirectory(tmp.path().u16string());
    grid = world_test::GridOf(world_test::Terrain(kLand));
  }
  void WriteTileset(const std::string& name, bool autotile) {
    testsupport::SpriteFixture sprite;
    sprite.name = name;
    sprite.kind = "building";
    sprite.autotile = autotile;
    testsupport::WriteSprite(pack, sprite);
  }
  path::PathTiles* Create(const char* pavement = nullptr, const char* beach = nullptr) {
    tiles.reset(path::CreatePathTiles(pavement, beach, grid.get(), &view, &canvas));
    return tiles.get();
  }
  map::CellFlags& Flags(std::uint32_t c, std::uint32_t r) { return grid->CellAt(c, r).flags; }

  struct TilesDeleter {
    void operator()(path::PathTiles* t) const { path::DestroyPathTiles(t); }
  };
  testsupport::TempDir tmp;
  testsupport::FixturePack pack{tmp.path()};
  world_test::GridPtr grid;
  world_test::PlainView view;
  RecordingCanvas canvas{view};
  std::unique_ptr<path::PathTiles, TilesDeleter> tiles;
};

// The fixture tileset's table: mask m draws frame m % 3, or none (-1) when m % 5 is 4.
std::int32_t FixtureFrame(unsigned mask) { return mask % 5 == 4 ? 255 : static_cast<std::int32_t>(mask % 3); }

TEST_F(PathTilesTest, ReadsTheAutotileTableAndMakesEverySprite) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  for (unsigned m = 0; m < 256; ++m) ASSERT_EQ(t->masks[m], FixtureFrame(m)) << m;
  EXPECT_EQ(t->GetFullTileFrame(), 1);
  EXPECT_EQ(t->GetPavementSpriteName(), "PathTile_10");
  EXPECT_EQ(t->GetGrassSpriteName(), "Grass08");
  EXPECT_EQ(t->surface_count, 9);
  const std::vector<std::string> expected = {"PathTile_10", "Grass08",     "PathTile_10b", "DarkSquares",
                                             "PaleSquares", "Tarmac",      "PaleHerring",  "DarkHerring",
                                             "BlueHerring", "Grass08",     "QuadSand",     "QuadBase"};
  EXPECT_EQ(canvas.names, expected);
  tiles.reset();
  EXPECT_EQ(canvas.released.size(), expected.size());
}

TEST_F(PathTilesTest, AnUnusableTilesetIsFatalAndGivesItsSpritesBack) {
  world_test::TrapFatalErrors trap;
  WriteTileset("pathtile_10", false);
  try {
    Create();
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), "path tiles PathTile_10: missing autotile table");
  }
  EXPECT_EQ(canvas.released.size(), canvas.names.size());
  try {
    Create("PathTile_12");
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("path tiles PathTile_12: ", 0), 0u) << message;
    EXPECT_NE(message.find("pathtile_12.json"), std::string::npos) << message;
  }
}

TEST_F(PathTilesTest, TilesetNumbers) {
  WriteTileset("path", true);
  WriteTileset("pathtile_10", true);
  WriteTileset("pathtile_7x", true);
  WriteTileset("pathtile_3", true);
  EXPECT_EQ(Create("PathTile_10")->GetTilesetNumber(), 10);
  EXPECT_EQ(Create("Path")->GetTilesetNumber(), 0);
  EXPECT_EQ(Create("PathTile_7x")->GetTilesetNumber(), 7);
  EXPECT_EQ(Create("PathTile_3")->GetTilesetNumber(), 3);
}

TEST_F(PathTilesTest, PaintingPathTellsEveryNeighbourAndRemovingItTellsThemAgain) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  Flags(10, 10) |= kPath;
  t->RebuildTile(10, 10, false);
  for (int d = 0; d < 8; ++d) {
    const map::Tile n = grid->GetNeighbour(10, 10, d ^ 4);
    EXPECT_EQ(Flags(n.column, n.row), kLand | (1u << (16 + d))) << "d" << d;
  }
  // The tile's own full frame, then each neighbour's edge frame for its one bit.
  ASSERT_EQ(canvas.draws.size(), 9u);
  EXPECT_EQ(canvas.draws[0].sprite, "PathTile_10");
  EXPECT_EQ(canvas.draws[0].frame, 1);
  for (int d = 0; d < 8; ++d) {
    EXPECT_EQ(canvas.draws[1 + d].sprite, "PathTile_10");
    EXPECT_EQ(canvas.draws[1 + d].frame, FixtureFrame(1u << d)) << "d" << d;
  }

  canvas.draws.clear();
  canvas.restores.clear();
  Flags(10, 10) &= ~kPath;
  t->RebuildTile(10, 10, true);
  for (int d = 0; d < 8; ++d) {
    const map::Tile n = grid->GetNeighbour(10, 10, d);
    EXPECT_EQ(Flags(n.column, n.row), kLand) << "d" << d;
  }
  EXPECT_EQ(canvas.restores.size(), 9u);  // the tile and its eight neighbours, now without edges
  EXPECT_TRUE(canvas.draws.empty());
}

TEST_F(PathTilesTest, PathNeighboursAreNotRedrawnAndEdgesOnSandUseTheBeachTileset) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  const map::Tile east = grid->GetNeighbour(20, 20, 2);
  const map::Tile south = grid->GetNeighbour(20, 20, 4);
  Flags(east.column, east.row) |= kPath;
  Flags(south.column, south.row) = 0x80000002u;  // sand
  Flags(20, 20) = 0x80000002u | kPath;            // pavement on sand
  t->RebuildTile(20, 20, false);
  ASSERT_EQ(canvas.restores.size(), 8u);  // the tile and seven neighbours: the path one is left alone
  EXPECT_EQ(canvas.draws[0].sprite, "PathTile_10");  // its own full frame comes from the pavement
  int beach_edges = 0;
  for (const auto& d : canvas.draws) beach_edges += d.sprite == "PathTile_10b" ? 1 : 0;
  EXPECT_EQ(beach_edges, 1);
}

TEST_F(PathTilesTest, GrassAndSurfacesLieUnderThePavement) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  t->SetSurface(30, 30, 3);
  Flags(30, 30) |= 0x7000u;
  EXPECT_EQ(Flags(30, 30), kLand | 0x7000u | 0x3000000u);
  t->RebuildTile(30, 30, false);
  ASSERT_EQ(canvas.draws.size(), 2u);
  EXPECT_EQ(canvas.draws[0].sprite, "Grass08");
  EXPECT_EQ(canvas.draws[1].sprite, "Tarmac");
  const map::WorldPoint corner = grid->TileToWorldPoint(30, 30, 1);
  EXPECT_EQ(canvas.draws[1].at.y, corner.y);
  canvas.draws.clear();
  t->SetSurface(30, 30, 12);  // beyond the nine surfaces: nothing to draw
  t->SetSurface(31, 30, 99);  // wider than the field: cut to it
  EXPECT_EQ(Flags(31, 30) & 0xF000000u, (99u << 24) & 0xF000000u);
  t->RebuildTile(30, 30, false);
  ASSERT_EQ(canvas.draws.size(), 1u);
  EXPECT_EQ(canvas.draws[0].sprite, "Grass08");
}

TEST_F(PathTilesTest, TilesOutsideTheRedrawnAreaAreSkipped) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  Flags(5, 0) |= kPath;
  t->RebuildTile(5, 0, false);    // row 0: never
  t->RebuildTile(5, 128, false);  // beyond the last row
  t->RebuildTile(128, 5, false);  // beyond the last column
  t->RebuildTile(0, 1, false);    // its corner lies 31 pixels short of the viewport's left edge
  EXPECT_TRUE(canvas.restores.empty());
  EXPECT_EQ(Flags(6, 0) & 0xFF0000u, 0u);
  t->RebuildTile(1, 1, false);
  ASSERT_EQ(canvas.restores.size(), 1u);
  EXPECT_EQ(canvas.restores[0].x, 1);  // (32, 127) on the screen is (32, 63), less (31, 32)
  EXPECT_EQ(canvas.restores[0].y, 31);
}

TEST_F(PathTilesTest, BakedSceneryOverARedrawnTileIsBakedAgain) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  // Tile (10, 10): bottom corner on the screen at (320, 335), rectangle (289, 303)-(353, 335).
  canvas.scenery = {{{300, 290, 310, 320}, 0},   // overlaps
                    {{300, 290, 310, 320}, 3},   // removed
                    {{400, 290, 410, 320}, 0},   // beside
                    {{353, 300, 360, 320}, 0}};  // touches the right edge only
  t->RebuildTile(10, 10, false);
  ASSERT_EQ(canvas.bakes.size(), 1u);
  EXPECT_EQ(canvas.bakes[0].index, 0u);
  EXPECT_EQ(canvas.bakes[0].part.top, 303);
  EXPECT_EQ(canvas.bakes[0].part.bottom, 320);
  EXPECT_EQ(canvas.bakes[0].x, 11);
  EXPECT_EQ(canvas.bakes[0].y, 0);
}

TEST_F(PathTilesTest, RebuildAllRedrawsEveryNonEmptyTileAndMovesTheLoadingBar) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  for (auto& cell : grid->cells) cell.flags = 0;
  Flags(40, 40) = 0x7000u;
  Flags(50, 60) = 0x7000u;
  t->RebuildAll();
  EXPECT_EQ(canvas.restores.size(), 2u);
  ASSERT_EQ(canvas.bars.size(), 31u);
  EXPECT_FLOAT_EQ(canvas.bars.front(), 4.0f / 256 + 0.5f);
  EXPECT_FLOAT_EQ(canvas.bars.back(), 124.0f / 256 + 0.5f);
}

// What a redraw leaves on the ground: the tiles in the order of their last
// redraw, and the last frame drawn at each tile's point.
struct Picture {
  std::vector<std::pair<std::int32_t, std::int32_t>> last_order;
  std::map<std::pair<float, float>, std::pair<std::string, std::int32_t>> last_frames;
  friend bool operator==(const Picture&, const Picture&) = default;
};

Picture PictureOf(const RecordingCanvas& canvas) {
  Picture p;
  for (auto at = canvas.restores.rbegin(); at != canvas.restores.rend(); ++at) {
    const std::pair<std::int32_t, std::int32_t> point{at->x, at->y};
    if (std::find(p.last_order.begin(), p.last_order.end(), point) == p.last_order.end()) p.last_order.push_back(point);
  }
  for (const RecordingCanvas::Draw& d : canvas.draws) p.last_frames[{d.at.x, d.at.y}] = {d.sprite, d.frame};
  return p;
}

// A loaded island is redrawn as the game drew it while the path was laid
// row by row: the tiles beside the path are drawn after the path tiles they
// border, and land with nothing on it is left alone (restoring it would cut
// the edges its neighbours drew over it).
TEST_F(PathTilesTest, RebuildAllDrawsTheGroundAsLayingThePathDid) {
  WriteTileset("pathtile_10", true);
  path::PathTiles* t = Create();
  for (std::uint32_t r = 20; r <= 23; ++r)
    for (std::uint32_t c = 30; c <= 34; ++c) {
      Flags(c, r) |= map::cell::kPath;
      t->RebuildTile(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), false);
    }
  Flags(60, 60) |= 0x7000u;  // grass away from the path
  t->RebuildTile(60, 60, false);
  const Picture laid = PictureOf(canvas);
  canvas.restores.clear();
  canvas.draws.clear();
  t->RebuildAll();
  const Picture rebuilt = PictureOf(canvas);
  EXPECT_EQ(rebuilt.last_order.size(), laid.last_order.size());
  EXPECT_TRUE(rebuilt == laid);
}

}  // namespace
