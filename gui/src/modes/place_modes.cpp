// The place modes: building, scenery, pavement and grass.
#include "content/world_params.h"
#include "game/context.h"
#include "gui/placement.h"
#include "mode_common.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "world/path_tiles.h"
#include "world/world.h"

namespace vux::ui {

using namespace gui::mode_detail;  // NOLINT: the modes' own helpers

namespace {

// Levels for TileToWorldPoint: buildings and pavement use the first, scenery and grass the second.
constexpr int kBuildingLevel = 1, kSceneryLevel = 4;

// On false, out is left untouched; callers pass an uninitialised array and must not read it then.
bool WorldPointOf(map::Tile tile, int level, float out[3]) {
  const map::Grid* grid = CurrentGrid();
  if (grid == nullptr) return false;
  const auto p = grid->TileToWorldPoint(tile.column, tile.row, level);
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
  return true;
}

bool ShiftHeld() { return KeyHeld(gui::kKeyLeftShift) || KeyHeld(gui::kKeyRightShift); }

// The -1 for a missing manager turns into a null definition in BuildingDefAt and SceneryDefAt.
int Context(GuiManager* manager, int index) { return manager != nullptr ? manager->Context(index) : -1; }

// A preview is a world sprite drawn into the scene, and the GUI calls the
// modes' world draw while it draws its own surfaces. For the draw the
// renderer is set to the scene, out of the overlay pass: clipped as a
// surface draw the scene would be cut to the screen's size, which at the
// farthest zoom is a quarter of the view, and the preview vanishes or is cut
// off over the rest.
class SceneDraw {
 public:
  // The initialisers save both flags before the body clears them.
  explicit SceneDraw(Renderer& renderer)
      : renderer_(renderer), overlay_(renderer.overlay_pass), to_surface_(renderer.draw_to_surface) {
    renderer_.overlay_pass = 0;
    renderer_.draw_to_surface = 0;
  }
  ~SceneDraw() {
    renderer_.overlay_pass = overlay_;
    renderer_.draw_to_surface = to_surface_;
  }
  // A copy would write the saved flags back a second time, possibly after others had changed them.
  SceneDraw(const SceneDraw&) = delete;
  SceneDraw& operator=(const SceneDraw&) = delete;

 private:
  Renderer& renderer_;
  std::uint8_t overlay_;
  std::uint8_t to_surface_;
};

}  // namespace

// Covers a mode destroyed without Exit; after an Exit the pointer is null and this does nothing.
GuiModePlaceBase::~GuiModePlaceBase() { ReleasePreview(); }

// Lets go of the old preview first. Without a bank or a sprite name preview_ stays null, so code
// that uses it has to test it.
void GuiModePlaceBase::MakePreview(const std::string& sprite, const std::string& anim) {
  ReleasePreview();
  SpriteBank* bank = GetSpriteBank();
  if (bank == nullptr || sprite.empty()) return;
  preview_ = bank->CreateObservedInstance(sprite.c_str());
  if (preview_ != nullptr && !anim.empty()) preview_->SetAnimByName(anim.c_str(), 0.0f, nullptr);
}

void GuiModePlaceBase::ReleasePreview() {
  if (preview_ == nullptr) return;
  // Instances go back to the bank they came from and are not deleted here.
  if (SpriteBank* bank = GetSpriteBank()) bank->ReleaseInstance(preview_);
  preview_ = nullptr;
}

void GuiModePlaceBase::DrawPreviewAt(const float position[3]) {
  Renderer* renderer = game::GetContext().renderer;
  const MapView* view = game::GetContext().map_view;
  if (preview_ == nullptr || renderer == nullptr || view == nullptr) return;
  // Copied over at each draw, so Turn only needs to change direction_.
  preview_->dir = direction_;
  // Made after the checks and kept in a named variable, so the flags hold until the draw is done.
  const SceneDraw scene(*renderer);
  preview_->DrawInWorld(*renderer, *view, position, 0.0f);
}

// The service's count goes before the preview animation's. The result is at least 1 because Turn
// divides by it.
int GuiModePlaceBase::DirectionCount() const {
  int count = 1;
  if (Services().direction_count != nullptr) {
    count = Services().direction_count();
  } else if (preview_ != nullptr && preview_->sprite != nullptr && !preview_->sprite->anims.empty()) {
    count = preview_->CurrentAnim().directions;
  }
  return count > 0 ? count : 1;
}

// Steps by one and wraps: with four directions, 3 goes forward to 0 and 0 goes back to 3. The size
// of delta does not matter, and zero counts as backward.
void GuiModePlaceBase::Turn(int delta) {
  const int count = DirectionCount();
  if (delta > 0) {
    direction_ = (direction_ + 1) % count;
  } else {
    direction_ = direction_ - 1 < 0 ? count - 1 : direction_ - 1;
  }
  // direction_ may come from a sprite with more directions: stepping back from 7 with a count of 4
  // gives 6, which is brought down to 3.
  if (direction_ > count - 1) direction_ = count - 1;
}

// ---- Building ----

void GuiModePlaceBuilding::Enter() {
  def_ = BuildingDefAt(Context(manager_, 0));
  last_fit_ = true;
  if (def_ != nullptr) MakePreview(def_->sprite, "");
  // Kept so that Exit can put the shared frame's hotspot back.
  if (preview_ != nullptr) entered_offset_x_ = preview_->GetDrawOffsetX();
}

void GuiModePlaceBuilding::Exit() {
  // The frame record is shared by every instance of the sprite: leave it as
  // the placing found it.
  if (preview_ != nullptr && preview_->sprite != nullptr && !preview_->sprite->anims.empty())
    preview_->CurrentAnim().hotspot_x = static_cast<std::int16_t>(entered_offset_x_);
  // Comes after the hotspot is restored, since that needs the preview.
  ReleasePreview();
  if (manager_ != nullptr) manager_->CloseDialogByName("CancelBuildMode");
}

// True also guarantees that def_ and the grid exist; Update and DrawWorld use def_ on the strength
// of that.
bool GuiModePlaceBuilding::Anchor(map::Tile& anchor) const {
  map::Grid* grid = CurrentGrid();
  int x = x_, y = y_;
  // The current pointer position, where the host supplies it, replaces the one from the last
  // OnMouse.
  if (Services().cursor_position != nullptr) Services().cursor_position(x, y);
  map::Tile cursor;
  float point[3] = {};
  if (def_ == nullptr || grid == nullptr || !TileUnder(x, y, cursor, point)) return false;
  anchor = gui::SceneryAnchorTile(*grid, cursor, def_->width, def_->height, direction_);
  return true;
}

// Only notes the state; Update acts on the press.
void GuiModePlaceBuilding::OnMouse(int x, int y, int left, int) {
  x_ = x;
  y_ = y;
  left_ = left;
}

void GuiModePlaceBuilding::Update(float seconds) {
  GuiModeCommon::Update(seconds);
  const int left = left_;
  left_ = 0;  // a press is handled once
  bool leave = false;
  map::Tile anchor;
  if (left == 1 && !OverGui(true) && Anchor(anchor)) {
    world::World* world = CurrentWorld();
    last_fit_ = world != nullptr && gui::BuildingFits(*world, *def_, anchor.column, anchor.row, direction_);
    // Sent whether or not the site fits. The local test decides just the sound and whether the
    // mode ends.
    Submit(command::PlaceBuilding{def_->key, static_cast<std::int32_t>(anchor.column),
                                  static_cast<std::int32_t>(anchor.row), direction_});
    if (last_fit_) {
      Play(static_cast<double>(Cash()) > static_cast<double>(def_->build_cost) ? "Cash" : "click_bad_01");
      // Money affects the sound alone: a fitting site ends the mode either way, unless Shift is
      // held to go on building.
      leave = !ShiftHeld();
    } else {
      Play("click_bad_01");
    }
  }
  if (KeyPressed(gui::kKeySpace)) Turn(1);
  // Switching modes is left until last, so the press and the turn are dealt with first.
  if ((leave || KeyPressed(gui::kKeyEscape)) && manager_ != nullptr) manager_->SetMode(kModeDefault);
}

bool GuiModePlaceBuilding::OnMouseWheel(int, int, int delta) {
  Turn(delta > 0 ? 1 : -1);
  return true;
}

// Outlines the footprint, sets the cursor and draws the sprite, judging the site afresh each time
// so that last_fit_ follows the pointer.
void GuiModePlaceBuilding::DrawWorld() {
  map::Tile anchor;
  world::World* world = CurrentWorld();
  if (OverGui(true) || world == nullptr || !Anchor(anchor)) {
    SetCursor(gui::kCursorArrow);
    return;
  }
  gui::FootprintPreview preview;
  // The fit test reports its tiles through this callback, so the outline and the verdict come from
  // the same pass. The lambda captures nothing and ignores the user pointer.
  preview.outline = [](void*, std::uint32_t x, std::uint32_t y, bool fits) { Outline(map::Tile{x, y}, fits); };
  last_fit_ = gui::BuildingFitsWithPreview(*world, *def_, anchor.column, anchor.row, direction_, preview);
  SetCursor(last_fit_ ? gui::kCursorArrow : gui::kCursorRefused);
  float position[3];
  Renderer* renderer = game::GetContext().renderer;
  // Outline and cursor are already done, so they still work for a building without a sprite.
  if (preview_ == nullptr || renderer == nullptr || !WorldPointOf(anchor, kBuildingLevel, position)) return;
  // An odd direction swaps the sides: 3 by 2 is drawn as 2 by 3.
  const bool odd = (direction_ & 1) != 0;
  preview_->dir = direction_;
  const SceneDraw scene(*renderer);
  preview_->DrawBuildingPreview(position, odd ? def_->height : def_->width, odd ? def_->width : def_->height,
                                !last_fit_);
}

// ---- Scenery ----

void GuiModePlaceScenery::Enter() {
  // Remembered so that Update can notice another choice in the panel and run Enter again;
  // direction_ survives that.
  chosen_ = Context(manager_, 5);
  def_ = SceneryDefAt(chosen_);
  if (def_ != nullptr) {
    MakePreview(def_->sprite, def_->anim);
  } else {
    // Otherwise the previous choice's sprite would stay when the new one has no definition.
    ReleasePreview();
  }
}

void GuiModePlaceScenery::Exit() { ReleasePreview(); }

void GuiModePlaceScenery::Update(float seconds) {
  GuiModeCommon::Update(seconds);
  if (Context(manager_, 5) != chosen_) Enter();
}

void GuiModePlaceScenery::OnMouse(int x, int y, int left, int) {
  float point[3] = {};
  // Kept for DrawWorld, which draws at this tile and does not look up the pointer again.
  cursor_known_ = TileUnder(x, y, cursor_, point);
  map::Grid* grid = CurrentGrid();
  world::World* world = CurrentWorld();
  // CurrentGrid gets the grid from the world, so testing the grid covers the world used below.
  if (left == 1 && !OverGui(true) && cursor_known_ && def_ != nullptr && grid != nullptr) {
    const map::Tile anchor = gui::SceneryAnchorTile(*grid, cursor_, def_->width, def_->height, direction_);
    // Judged before the command goes out, because a placed object could change the answer.
    const bool fits = gui::SceneryFits(*world, *def_, anchor.column, anchor.row, direction_);
    Submit(command::PlaceScenery{def_->key, static_cast<std::int32_t>(anchor.column),
                                 static_cast<std::int32_t>(anchor.row), direction_});
    // Fit and cash decide the sound and the remembered placement; the command is sent without
    // regard to them.
    const bool placed = fits && static_cast<double>(Cash()) >= def_->cost;
    if (placed) {
      last_placement_ = anchor;
      placed_any_ = true;
    }
    Play(placed ? "Cash" : "click_bad_01");
  }
  if (KeyPressed(gui::kKeySpace)) Turn(1);
  if (KeyPressed(gui::kKeyEscape)) LeaveToDefaultSlidingPanel(manager_);
}

bool GuiModePlaceScenery::OnMouseWheel(int, int, int delta) {
  Turn(delta > 0 ? 1 : -1);
  return true;
}

void GuiModePlaceScenery::DrawWorld() {
  map::Grid* grid = CurrentGrid();
  world::World* world = CurrentWorld();
  if (OverGui(true) || !cursor_known_ || def_ == nullptr || grid == nullptr) {
    SetCursor(gui::kCursorArrow);
    return;
  }
  const map::Tile anchor = gui::SceneryAnchorTile(*grid, cursor_, def_->width, def_->height, direction_);
  // Cash counts here too, so a fitting tile shows as refused when the player cannot pay.
  const bool ok = gui::SceneryFits(*world, *def_, anchor.column, anchor.row, direction_) &&
                  static_cast<double>(Cash()) >= def_->cost;
  SetCursor(ok ? gui::kCursorArrow : gui::kCursorRefused);
  const bool odd = (direction_ & 1) != 0;
  // With width 2, height 3 and an even direction this outlines 2 rows of 3 tiles. Tiles in a row
  // follow direction 0 and rows follow direction 6, covering the footprint from the anchor that
  // SceneryAnchorTile found through directions 4 and 2.
  const int rows = odd ? def_->height : def_->width;
  const int per_row = odd ? def_->width : def_->height;
  map::Tile row_start = anchor;
  for (int i = 0; i < rows; ++i) {
    map::Tile tile = row_start;
    for (int j = 0; j < per_row; ++j) {
      Outline(tile, ok);
      tile = grid->GetNeighbour(tile.column, tile.row, 0);
    }
    row_start = grid->GetNeighbour(row_start.column, row_start.row, 6);
  }
  float position[3];
  if (WorldPointOf(anchor, kSceneryLevel, position)) DrawPreviewAt(position);
}

// ---- Pavement and grass ----

void GuiModePlaceSurface::Enter() {
  chosen_ = Context(manager_, 5);
  def_ = SceneryDefAt(chosen_);
  MakeSurfacePreview();
}

void GuiModePlaceSurface::Exit() { ReleasePreview(); }

void GuiModePlaceSurface::MakeSurfacePreview() {
  const world::World* world = CurrentWorld();
  const path::PathTiles* tiles = world != nullptr ? world->path_tiles : nullptr;
  if (tiles == nullptr) {
    ReleasePreview();
    return;
  }
  // Grass picks its look by the definition's animation, pavement by a fixed full-tile frame.
  if (grass_) {
    MakePreview(tiles->GetGrassSpriteName(), def_ != nullptr ? def_->anim : std::string());
  } else {
    MakePreview(tiles->GetPavementSpriteName(), "");
    if (preview_ != nullptr) preview_->frame = tiles->GetFullTileFrame();
  }
  // Set after each MakePreview, since that makes a new instance; it holds the chosen frame still.
  if (preview_ != nullptr) preview_->anim_type = kHoldFrame;
}

void GuiModePlaceSurface::OnMouse(int x, int y, int left, int) {
  float point[3] = {};
  const bool known = TileUnder(x, y, cursor_, point);
  // Leaving the tile painted last forgets it, so coming back to it is judged like any other tile.
  if (cursor_.column != last_x_ || cursor_.row != last_y_) last_x_ = last_y_ = -1;
  // Has to come before the fit test, which reads the new def_ and its cost. Pavement keeps the
  // definition from Enter.
  if (grass_ && Context(manager_, 5) != chosen_) ChangeGrass();
  world::World* world = CurrentWorld();
  // The checks run left to right, so def_ and world are known to exist before they are used.
  fits_ = known && def_ != nullptr && world != nullptr && gui::SurfaceFits(*world, *def_, cursor_.column, cursor_.row) &&
          static_cast<double>(Cash()) >= def_->cost;
  const bool over = OverGui(true);
  if (over) fits_ = false;
  // With left at 2 a tile is painted only where it fits, while 1 sends the command even for a
  // refused tile.
  if (!over && known && def_ != nullptr && (left == 1 || left == 2)) {
    const command::PaintSurface paint{def_->key, static_cast<std::int32_t>(cursor_.column),
                                      static_cast<std::int32_t>(cursor_.row)};
    if (fits_) {
      Submit(paint);
      last_x_ = cursor_.column;
      last_y_ = cursor_.row;
    } else if (left == 1) {
      Submit(paint);
    }
  }
  // A tile just painted may no longer fit; without this the cursor would turn to refused right
  // after a successful paint.
  const bool just_painted = cursor_.column == last_x_ && cursor_.row == last_y_;
  SetCursor(over || just_painted || fits_ ? gui::kCursorArrow : gui::kCursorRefused);
  if (KeyPressed(gui::kKeyEscape)) LeaveToDefaultSlidingPanel(manager_);
}

// Another grass chosen in the panel: the same preview, the new animation.
void GuiModePlaceSurface::ChangeGrass() {
  chosen_ = Context(manager_, 5);
  def_ = SceneryDefAt(chosen_);
  // No preview was made earlier, for instance without path tiles, so it is built in full;
  // otherwise the instance is kept and only its animation changes. An empty animation name leaves
  // the old one.
  if (preview_ == nullptr) {
    MakeSurfacePreview();
  } else if (def_ != nullptr && !def_->anim.empty()) {
    preview_->SetAnimByName(def_->anim.c_str(), 0.0f, nullptr);
  }
}

void GuiModePlaceSurface::DrawWorld() {
  float position[3];
  // fits_ comes from the last OnMouse, which clears it over the GUI, off the map or when cash is
  // short, so no preview appears there.
  if (fits_ && WorldPointOf(cursor_, grass_ ? kSceneryLevel : kBuildingLevel, position)) DrawPreviewAt(position);
}

}  // namespace vux::ui
