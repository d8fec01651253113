#pragma once
// The map's interaction modes: placing buildings, scenery, pavement and
// grass with previews, and the tools (Default selection, SendStaff, Dozer,
// Paint, None). The GUI manager owns the current one; ConstructPlaceMode and
// ConstructTool make them for its mode switch.
//
// The modes never change the World: a click submits a player command through
// the controls' submit hook, and the command's applier repeats the checks.
// What they read of the game (the pointer's tile, keys, the World, object
// queries) and what they show (cursor shapes, outlines, sounds) comes through
// GuiModeServices; every pointer may stay null. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "gui/manager.h"
#include "world/map.h"

namespace vux::world {
struct World;
}
namespace vux::tables {
struct BuildingDef;
struct SceneryDef;
}  // namespace vux::tables

namespace vux::gui {

// Key codes the modes read.
enum ModeKey : int { kKeyEscape = 1, kKeySpace = 57, kKeyLeftShift = 42, kKeyRightShift = 54 };
// Cursor shapes (the cursor set's).
enum CursorShape : int { kCursorArrow = 0, kCursorOverObject = 1, kCursorDozer = 2, kCursorCanSend = 4,
                         kCursorRefused = 5, kCursorTarget = 6 };

struct GuiModeServices {
  world::World* (*world)() = nullptr;
  // The tile and world point under a screen point (scale and scroll applied).
  bool (*screen_to_tile)(int x, int y, map::Tile& tile, float world_point[3]) = nullptr;
  // The world point projected to the screen, times the display scale.
  bool (*world_to_screen)(const float world_point[3], int& x, int& y) = nullptr;
  void (*cursor_position)(int& x, int& y) = nullptr;
  bool (*key_pressed)(int code) = nullptr;  // this frame
  bool (*key_held)(int code) = nullptr;
  void (*set_cursor_shape)(int shape) = nullptr;
  void (*play_sound)(const char* name) = nullptr;
  void (*outline_tile)(std::uint32_t x, std::uint32_t y, bool fits) = nullptr;
  // The preview sprite's direction count (its current animation).
  int (*direction_count)() = nullptr;
  // Objects under the pointer, buildings first (-1: none).
  std::int32_t (*first_under_cursor)(int x, int y, bool unselectable) = nullptr;
  bool (*any_under_cursor)(int x, int y) = nullptr;
  // Default mode selection and the guests' rectangle selection.
  bool (*select_under_cursor)(int x, int y) = nullptr;
  void (*drop_all_selections)() = nullptr;
  int (*select_guests_in)(float x0, float y0, float x1, float y1) = nullptr;
  // Staff targets: a building with a build or demolish job, a toilet, a
  // cleanable (not vandalised) scenery item, a repairable one.
  bool (*building_has_job)(std::int32_t id) = nullptr;
  bool (*building_is_toilet)(std::int32_t id) = nullptr;
  bool (*scenery_cleanable)(std::int32_t id) = nullptr;
  bool (*scenery_repairable)(std::int32_t id) = nullptr;
  void (*update_follow_camera)() = nullptr;
};
void SetGuiModeServices(const GuiModeServices& services);
const GuiModeServices& GetGuiModeServices();

// The tile `a` = (odd ? s0 : s1) / 2 steps in direction 4 and then
// (odd ? s1 : s0) / 2 steps in direction 2 from the cursor tile.
map::Tile SceneryAnchorTile(const map::Grid& grid, map::Tile cursor, int s0, int s1, int direction);

// Mode 1, 5, 7, 8; null for any other.
ui::GuiMode* ConstructPlaceMode(int mode, ui::GuiManager* manager);
namespace gui_modes {
// Mode 0, 2, 4, 6, 9, 10; null for any other.
ui::GuiMode* ConstructTool(int mode, ui::GuiManager* manager);
}  // namespace gui_modes
// Either of the two.
ui::GuiMode* ConstructMode(int mode, ui::GuiManager* manager);
// ConstructMode with the installed GUI manager: the manager host's
// `make_mode` (GuiManagerHost::make_mode = &gui::MakeGuiMode).
ui::GuiMode* MakeGuiMode(int mode);

}  // namespace vux::gui

namespace vux::ui {

class GuiModeCommon : public GuiMode {
 public:
  explicit GuiModeCommon(GuiManager* manager) : manager_(manager) {}
  void Update(float seconds) override;

 protected:
  GuiManager* manager_;
  bool OverGui(bool radar) const { return manager_ != nullptr && manager_->IsCursorOverGui(radar); }
};

class GuiModeNone : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  void Update(float) override {}
};

class GuiModePaint : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  void Update(float seconds) override;
  void OnMouse(int x, int y, int left, int right) override;

 private:
  int x_ = 0, y_ = 0, left_ = 0;
};

class GuiModeDefault : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  void Enter() override;
  void Exit() override;
  void Update(float seconds) override;
  void OnMouse(int x, int y, int left, int right) override;
  void DrawScreen() override;
  bool RectangleActive() const { return active_; }
  // Whether the last DrawScreen found the rectangle large enough to show.
  bool RectangleLarge() const { return large_; }
  int SelectedCount() const { return selected_; }
  // A press on the map armed a drag; the drag is running; the world points of
  // the press and of the release.
  bool Pressed() const { return armed_; }
  bool Dragging() const { return active_; }
  const float* PressPoint() const { return start_; }
  const float* ReleasePoint() const { return end_; }

 private:
  float start_[3] = {}, end_[3] = {};
  bool active_ = false, armed_ = false, large_ = false;
  int selected_ = 0;
  int cursor_x_ = 0, cursor_y_ = 0;
};

class GuiModeSendStaff : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  void Enter() override;
  void OnMouse(int x, int y, int left, int right) override;
  void DrawWorld() override;
  // Whether the staff member may be sent to the tile; `target` gets the
  // object it would be sent to (-1 none).
  bool CanDirect(map::Tile tile, std::int32_t& target) const;
  // At the last mouse event: the tile under the pointer, whether the member
  // could be sent there, whether the pointer was over the map.
  map::Tile Tile() const { return tile_; }
  bool CanDirectHere() const { return can_; }
  bool OverMap() const { return active_; }

 private:
  std::int32_t staff_ = -1;  // looked up at each use: it may be dismissed meanwhile
  map::Tile tile_;
  bool can_ = false, found_ = false, active_ = false;
};

class GuiModeDozer : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  void Enter() override;
  void Exit() override;
  void OnMouse(int x, int y, int left, int right) override;
  void DrawWorld() override;
  bool CanRemove(map::Tile tile) const;
  // At the last mouse event: the tile under the pointer, whether it held
  // something to remove, whether the pointer was over the map.
  map::Tile Tile() const { return tile_; }
  bool Removable() const { return removable_; }
  bool OverMap() const { return active_; }

 private:
  map::Tile tile_;
  bool removable_ = false, active_ = false;
};

// The camera viewfinder: bar, radar and progress panel hidden, a frame
// around the screen and a strip of the photos taken since entering. A photo
// the game captured (the manager's captured surface) is composed with a white
// border, logos and a random comment, saved to the photo album and added to
// the strip, dropping the oldest beyond the screen width's limit.
class GuiModeCamera : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  void Enter() override;
  void Exit() override;
  void Update(float seconds) override;
  void DrawScreen() override;
  void OnMouse(int x, int y, int left, int right) override;
  void ComposePhoto(std::int32_t captured);
  const std::vector<std::int32_t>& Thumbnails() const { return thumbnails_; }

 private:
  float time_ = 0.0f;
  std::vector<std::int32_t> thumbnails_;  // 65 x 39 surfaces, oldest first
};

class GuiModePlaceBase : public GuiModeCommon {
 public:
  using GuiModeCommon::GuiModeCommon;
  ~GuiModePlaceBase() override;
  int Direction() const { return direction_; }
  // The preview under the pointer (null without a sprite bank).
  const SpriteInstance* Preview() const { return preview_; }
  SpriteInstance* Preview() { return preview_; }
  // The preview's directions in its current animation; 1 without a preview.
  int DirectionCount() const;

 protected:
  int direction_ = 0;
  SpriteInstance* preview_ = nullptr;
  // Space or the wheel: one direction on (or back), within the sprite's count.
  void Turn(int delta);
  // A new observed preview of the sprite (the old one released), set to
  // `anim` when it names one.
  void MakePreview(const std::string& sprite, const std::string& anim);
  void ReleasePreview();
  // The preview at a world point, the overlay pass off meanwhile.
  void DrawPreviewAt(const float position[3]);
};

class GuiModePlaceBuilding : public GuiModePlaceBase {
 public:
  using GuiModePlaceBase::GuiModePlaceBase;
  void Enter() override;
  void Exit() override;
  void Update(float seconds) override;
  void OnMouse(int x, int y, int left, int right) override;
  bool OnMouseWheel(int x, int y, int delta) override;
  void DrawWorld() override;
  bool LastFit() const { return last_fit_; }
  const tables::BuildingDef* Definition() const { return def_; }

 private:
  bool Anchor(map::Tile& anchor) const;
  const tables::BuildingDef* def_ = nullptr;
  std::int32_t entered_offset_x_ = 0;  // the preview's draw offset at Enter
  bool last_fit_ = true;
  int x_ = 0, y_ = 0, left_ = 0;
};

class GuiModePlaceScenery : public GuiModePlaceBase {
 public:
  using GuiModePlaceBase::GuiModePlaceBase;
  void Enter() override;
  void Exit() override;
  void Update(float seconds) override;
  void OnMouse(int x, int y, int left, int right) override;
  bool OnMouseWheel(int x, int y, int delta) override;
  void DrawWorld() override;
  // The chosen definition's id (context slot 5 at Enter) and the definition.
  int ChosenId() const { return chosen_; }
  const tables::SceneryDef* Definition() const { return def_; }
  // The tile under the pointer at the last mouse event; false when unknown.
  bool CursorTile(map::Tile& tile) const {
    tile = cursor_;
    return cursor_known_;
  }
  // The origin tile of the last item this mode placed (where it fitted and
  // was paid for); false before the first.
  bool LastPlacement(map::Tile& tile) const {
    tile = last_placement_;
    return placed_any_;
  }

 private:
  int chosen_ = -1;
  const tables::SceneryDef* def_ = nullptr;
  map::Tile cursor_;
  bool cursor_known_ = false;
  map::Tile last_placement_;
  bool placed_any_ = false;
};

// Pavement (grass = false) and grass.
class GuiModePlaceSurface : public GuiModePlaceBase {
 public:
  GuiModePlaceSurface(GuiManager* manager, bool grass) : GuiModePlaceBase(manager), grass_(grass) {}
  void Enter() override;
  void Exit() override;
  void OnMouse(int x, int y, int left, int right) override;
  // The preview at the pointer's tile, only where the surface fits.
  void DrawWorld() override;
  bool FitsHere() const { return fits_; }
  const tables::SceneryDef* Definition() const { return def_; }

 private:
  static constexpr int kHoldFrame = 3;  // the preview keeps the frame it is given
  // The path tiles' pavement sprite at its full-tile frame, or their grass
  // sprite in the chosen grass's animation; none without path tiles.
  void MakeSurfacePreview();
  void ChangeGrass();
  bool grass_;
  int chosen_ = -1;
  const tables::SceneryDef* def_ = nullptr;
  bool fits_ = false;
  std::int64_t last_x_ = -1, last_y_ = -1;
  map::Tile cursor_;
};

class GuiModePlacePavement : public GuiModePlaceSurface {
 public:
  explicit GuiModePlacePavement(GuiManager* manager) : GuiModePlaceSurface(manager, false) {}
};
class GuiModePlaceGrass : public GuiModePlaceSurface {
 public:
  explicit GuiModePlaceGrass(GuiManager* manager) : GuiModePlaceSurface(manager, true) {}
};

}  // namespace vux::ui
