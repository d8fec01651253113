// The radar (a small map of the island with the visible part outlined) and
// the progress panel that carries the scenario's progress dialog. Both are
// built by the manager, not by the layout script.
#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/controls.h"
#include "gui/dialog.h"
#include "gui/leaves.h"
#include "gui/manager.h"
#include "render/line_draw.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"
#include "../counters.h"

namespace vux::ui {

namespace {

// Builds, places, draws and hit-tests two panels, the radar and the scenario progress, which share
// the manager's screen size and bar height. For the radar, CreateRadar sets up the picture and the
// colours that RadarColour indexes; the view rectangle is then recomputed from the host's map,
// moved to the camera and drawn by DrawRadar, while a click runs the other way and sets the
// camera. The progress panel outlives layouts: it remembers its dialog by name, and
// ActivateProgressDialog finds and places that dialog after a load. Dirty flags decide when the
// panel backgrounds are drawn again.
enum RadarColour { kView = 0, kGuests = 1, kStaff = 2, kBuildings = 3, kSharks = 4 };

// The caller keeps the instance and gives it back with Release; without a sprite bank it is null.
SpriteInstance* Panel(const char* name) {
  SpriteBank* bank = GetSpriteBank();
  return bank != nullptr ? bank->CreateInstance(name) : nullptr;
}

// Takes the pointer by reference and clears it even when there is no bank, so the null tests in
// the drawing code hold afterwards.
void Release(SpriteInstance*& instance) {
  if (SpriteBank* bank = GetSpriteBank()) bank->ReleaseInstance(instance);
  instance = nullptr;
}

void FrameSize(const SpriteInstance* instance, int& width, int& height) {
  // A missing frame gives 0 by 0, so the panel's rectangle shrinks to its corner.
  width = height = 0;
  if (instance == nullptr || instance->sprite == nullptr || instance->sprite->anims.empty()) return;
  width = instance->CurrentAnim().width;
  height = instance->CurrentAnim().height;
}

// A double to int towards zero; 0 outside int's range or for NaN.
int Trunc(double v) { return gui::TruncToInt(v); }

// a * b / c with a zero divisor giving 0: a map or picture without size.
double Scaled(double a, double b, double c) { return c == 0.0 ? 0.0 : a * b / c; }

GuiManagerHost Host() { return GetGuiManagerHost(); }

}  // namespace

GuiWidget* GuiManager::RadarImage() const { return radar_image_.get(); }

void GuiManager::ReleaseRadar() {
  radar_image_.reset();
  radar_button_.reset();
  Release(radar_panel_);
}

void GuiManager::ReleaseProgress() {
  progress_button_.reset();
  Release(progress_panel_);
}

void GuiManager::CreateRadar(int x, int y, const char* image) {
  gui::counters::radar.Count();
  // A second call replaces the radar, and a call with a null image removes it.
  ReleaseRadar();
  radar_created_ = false;
  radar_hovered_ = false;
  // A scenario without radar: nothing to show or click.
  if (image == nullptr) return;
  radar_panel_ = Panel("ui3_scanner_paneldown");
  int width = 0, height = 0;
  FrameSize(radar_panel_, width, height);
  radar_rect_[0] = x;
  radar_rect_[1] = y;
  radar_rect_[2] = x + width;
  radar_rect_[3] = y + height;
  radar_created_ = true;
  radar_expanded_ = true;
  radar_dirty_ = true;
  radar_image_ = std::make_unique<GuiImage>(x + 5, y + 19, radar_rect_[2] + 5, radar_rect_[3] + 19, image);
  // The origin is the panel's corner, so the widgets can go on drawing in screen coordinates.
  if (renderer_ != nullptr && radar_surface_ >= 0) renderer::SetSurfaceOrigin(*renderer_, radar_surface_, x, y);
  // Needs radar_image_ and radar_created_, so it comes after both. With no map yet it leaves an
  // empty rectangle, and ShiftRadarViewRect fills it in later.
  UpdateRadarViewRect();
  if (renderer_ != nullptr) {
    // Packed once for the renderer's pixel format and then used by DrawRadar.
    radar_colours_[kView] = renderer::PackColor(*renderer_, 0, 250, 0);
    radar_colours_[kGuests] = renderer::PackColor(*renderer_, 0, 0, 0);
    radar_colours_[kStaff] = renderer::PackColor(*renderer_, 255, 0, 0);
    radar_colours_[kBuildings] = renderer::PackColor(*renderer_, 84, 148, 172);
    radar_colours_[kSharks] = renderer::PackColor(*renderer_, 200, 200, 200);
  }
  radar_button_ = std::make_unique<GuiButton>(x + 4, y, radar_rect_[2], radar_rect_[3] + 4, "ui3_scanner_upbutton",
                                              "None", "ToggleRadarSize", "None");
  radar_button_->SetTooltip("MAIN_TIPTEXT_RADAR");
  radar_button_->SetVisible(1);
}

namespace {

// The map the radar shows; false while there is none yet (the World makes
// the radar before its view has built the map): the view rectangle of a
// map of size 0 would be negative, drawn across the world and the bar.
bool RadarMapNow(RadarMap& map) {
  if (Host().radar_map == nullptr || !Host().radar_map(map)) return false;
  // The view calculations divide by the width less 128 and the height less 64. At exactly 128 by
  // 64 these are 0, which Scaled turns into 0.
  return map.width >= 128 && map.height >= 64;
}

}  // namespace

void GuiManager::UpdateRadarViewRect() {
  gui::counters::radar.Count();
  if (!RadarExists()) return;
  RadarMap map;
  const std::int32_t* p = radar_image_->rect;
  if (!RadarMapNow(map)) {
    // An empty rectangle at the picture's corner, which DrawRadar recognises and skips.
    radar_view_[0] = radar_view_[2] = p[0];
    radar_view_[1] = radar_view_[3] = p[1];
    return;
  }
  // The bar hides the bottom of the world, so its height is taken off: a 600 pixel high screen at
  // least 800 wide shows 512. The values match those UpdateBarHeight gives the renderer.
  const int visible = gui::ScreenHeight() - (gui::ScreenWidth() < 800 ? 70 : 88);
  const double map_w = static_cast<float>(map.width - 128);
  const double pic_w = static_cast<float>(p[2] - p[0]);
  radar_view_[0] = p[0];
  radar_view_[1] = p[1];
  // The picture stands for the map without its margin. With a map 4224 wide, a picture of 128 and
  // a screen of 800, the view is 800 * 128 / 4096 = 25 pixels wide.
  radar_view_[2] = p[0] + Trunc(Scaled(gui::ScreenWidth(), pic_w, map_w));
  radar_view_[3] = p[1] + Trunc(Scaled(visible, p[3] - p[1], map.height - 64));
}

void GuiManager::ShiftRadarViewRect() {
  gui::counters::radar.Count();
  if (!RadarExists() || !radar_expanded_) return;
  // The size follows the map once the view has built it (and a new screen).
  UpdateRadarViewRect();
  RadarMap map;
  if (!RadarMapNow(map)) return;
  const std::int32_t* p = radar_image_->rect;
  // The camera is measured from the margin, 64 across and 32 down. In a map 4224 wide with a
  // picture of 128, camera_x = 1088 gives 1024 * 128 / 4096 = 32.
  const int dx = Trunc(Scaled(map.camera_x - 64, p[2] - p[0], map.width - 128));
  const int dy = Trunc(Scaled(map.camera_y - 32, p[3] - p[1], map.height - 64));
  // The size is read before the corners are overwritten. The new place is counted from the
  // picture's corner and not from the old place, so repeated calls do not add up.
  const int width = radar_view_[2] - radar_view_[0], height = radar_view_[3] - radar_view_[1];
  radar_view_[0] = p[0] + dx;
  radar_view_[1] = p[1] + dy;
  radar_view_[2] = radar_view_[0] + width;
  radar_view_[3] = radar_view_[1] + height;
}

void GuiManager::UpdateRadarMouse(int x, int y, int state) {
  gui::counters::radar.Count();
  // Cleared first, so that a removed radar does not go on counting as hovered in IsCursorOverGui.
  radar_hovered_ = false;
  if (!RadarExists()) return;
  int width = 0, height = 0;
  FrameSize(radar_panel_, width, height);
  radar_hovered_ = x >= radar_rect_[0] && x <= radar_rect_[2] && y >= radar_rect_[1] && y <= radar_rect_[1] + height;
  radar_button_->MouseLeft(x, y, state);
  if (radar_expanded_ && radar_image_->HitTestBase(x, y) && radar_click_move_) {
    ClickMoveRadarCamera(x, y, state);
    // Following ends here, because UpdateFollowCamera would otherwise pull the view back to its
    // object.
    followed_object_ = -1;
  }
}

void GuiManager::ClickMoveRadarCamera(int x, int y, int state) {
  gui::counters::radar.Count();
  // Only states 1 and 2 move the camera. UpdateMouse passes 3 when a dialog covers the radar, so
  // such a click stops here.
  if ((state != 1 && state != 2) || !RadarExists()) return;
  RadarMap map;
  if (!RadarMapNow(map)) return;
  const std::int32_t* p = radar_image_->rect;
  // Half the view rectangle is taken off so that the clicked point becomes the middle of the view
  // and not its corner. A click 64 pixels into the picture with a view 25 wide gives 64 - 12 = 52.
  const float rx = static_cast<float>(x - p[0] - (radar_view_[2] - radar_view_[0]) / 2);
  const float ry = static_cast<float>(y - p[1] - (radar_view_[3] - radar_view_[1]) / 2);
  const int pic_w = p[2] - p[0], pic_h = p[3] - p[1];
  // Back from picture to map pixels: 52 in a picture of 128 and a map 4224 wide gives 52 / 128 *
  // 4224 = 1716. A picture without size gives 0.
  int cx = pic_w == 0 ? 0 : Trunc(static_cast<double>(rx) / pic_w * map.width);
  int cy = pic_h == 0 ? 0 : Trunc(static_cast<double>(ry) / pic_h * map.height);
  const int zoom = renderer_ != nullptr ? renderer_->zoom_level : 1;
  const int qx = gui::ScreenWidth() / 4, qy = gui::ScreenHeight() / 4;
  // The half taken off above belongs to zoom level 1. Level 0 shows half as much, so a quarter of
  // the screen is added back, 200 pixels for a width of 800; level 2 shifts by the same amount the
  // other way.
  if (zoom == 0) {
    cx += qx;
    cy += qy;
  } else if (zoom == 2) {
    cx -= qx;
    cy -= qy;
  }
  if (Host().set_camera != nullptr) Host().set_camera(cx, cy);
}

void GuiManager::DrawRadar() {
  gui::counters::radar.Count();
  if (!RadarExists() || !radar_expanded_ || renderer_ == nullptr) return;
  RadarMap map;
  if (!RadarMapNow(map)) return;
  std::vector<RadarObject> objects;
  if (Host().radar_objects != nullptr) Host().radar_objects(objects);
  const std::int32_t* p = radar_image_->rect;
  const double pw = p[2] - p[0], ph = p[3] - p[1];
  for (const RadarObject& o : objects) {
    const double mx = p[0] + Scaled(o.x, pw, map.width);
    // An object's y is halved before it is scaled to the map's height; dividing by 2.0 keeps the
    // fraction for odd values.
    const double my = p[1] + Scaled(o.y / 2.0, ph, map.height);
    const int x = Trunc(mx), y = Trunc(my);
    if (o.kind == RadarObject::kBuilding) {
      // An odd direction is a quarter turn, so the two sides change places.
      const bool turned = (o.direction & 1) != 0;
      // The block stands above the object's point. A 4 by 4 building at (50, 40) covers columns 49
      // to 51 and rows 36 to 38.
      const double sx = turned ? o.size_y : o.size_x, sy = turned ? o.size_x : o.size_y;
      // The renderer's fills leave the right and bottom edges out; the radar's
      // rectangles include them.
      const std::int32_t rect[4] = {Trunc(x - sx / 4), Trunc(y - sy), Trunc(x + sx / 4) + 1, Trunc(y - sy / 2) + 1};
      renderer::FillRect(*renderer_, rect, radar_colours_[kBuildings]);
    } else if (o.kind == RadarObject::kGuest) {
      renderer::PutPixel(*renderer_, x, y, radar_colours_[kGuests]);
    } else if (o.type >= 7 && o.type <= 12) {
      const std::int32_t rect[4] = {x - 1, y - 1, x + 2, y + 2};
      renderer::FillRect(*renderer_, rect, radar_colours_[kStaff]);
    } else if (o.type == 13) {
      renderer::PutPixel(*renderer_, x, y, radar_colours_[kSharks]);
    }
  }
  int l = radar_view_[0], t = radar_view_[1], r = radar_view_[2], b = radar_view_[3];
  // Still empty as long as UpdateRadarViewRect has found no map.
  if (r <= l || b <= t) return;
  switch (renderer_->zoom_level) {
    case 0:
      // The stored rectangle is for zoom level 1. The top left corner stays where it is and the
      // size is halved here or doubled at level 2, where 10 to 35 becomes 10 to 60. The changes
      // are made on copies, so radar_view_ keeps its size.
      r -= (r - l) / 2;
      b -= (b - t) / 2;
      break;
    case 1:
      break;
    case 2:
      r = 2 * r - l;
      b = 2 * b - t;
      break;
    default:
      return;
  }
  // Seen from far out the view is larger than the picture near its edge: the
  // rectangle is cut to the picture, never drawn over the world beside it.
  l = std::max(l, p[0]);
  t = std::max(t, p[1]);
  // The picture's width is p[2] - p[0], so its last column is p[2] - 1, and the last row follows
  // the same rule.
  r = std::min(r, p[2] - 1);
  b = std::min(b, p[3] - 1);
  // Tested again, because a view wholly beside the picture has nothing left after the cut.
  if (r <= l || b <= t) return;
  const std::uint16_t c = radar_colours_[kView];
  renderer::DrawLine(*renderer_, l, t, r, t, c);
  renderer::DrawLine(*renderer_, l, b, r, b, c);
  renderer::DrawLine(*renderer_, l, t, l, b, c);
  renderer::DrawLine(*renderer_, r, t, r, b, c);
}

// Progress panel ------------------------------------------------------------

int GuiManager::ProgressTop() const { return gui::ScreenHeight() - (gui::ScreenWidth() < 800 ? 170 : 190); }

void GuiManager::CreateProgressBar() {
  gui::counters::radar.Count();
  ReleaseProgress();
  const int top = ProgressTop();
  progress_dialog_ = nullptr;
  // Stays hidden until SetProgressVisibleUnlessSandbox is called.
  progress_shown_ = false;
  progress_expanded_ = true;
  progress_dirty_ = true;
  progress_panel_ = Panel("ui3_progress_paneldown");
  int width = 0, height = 0;
  FrameSize(progress_panel_, width, height);
  progress_rect_[0] = 9;
  progress_rect_[1] = top;
  progress_rect_[2] = 9 + width;
  progress_rect_[3] = top + height;
  if (renderer_ != nullptr && progress_surface_ >= 0) renderer::SetSurfaceOrigin(*renderer_, progress_surface_, 9, top);
  // The button sits 69 pixels below the panel's top; RelayoutProgressBar uses the same distance
  // and has to be changed with it.
  progress_button_ = std::make_unique<GuiButton>(13, top + 69, progress_rect_[2], progress_rect_[3],
                                                 "ui3_progress_downbutton", "None", "ToggleProgressSize", "None");
  progress_button_->SetTooltip("MAIN_TIPTEXT_PROGRESS");
  progress_button_->SetVisible(1);
  progress_hovered_ = false;
}

// Only the vertical place depends on the screen, so the left edge and the button's column stay.
// The dialog is not moved here; ActivateProgressDialog does that.
void GuiManager::RelayoutProgressBar() {
  gui::counters::radar.Count();
  const int top = ProgressTop();
  int width = 0, height = 0;
  FrameSize(progress_panel_, width, height);
  progress_rect_[1] = top;
  progress_rect_[3] = top + height;
  if (progress_button_ != nullptr) progress_button_->SetPosition(progress_button_->Left(), top + 69);
  if (renderer_ != nullptr && progress_surface_ >= 0) renderer::SetSurfaceOrigin(*renderer_, progress_surface_, 9, top);
}

void GuiManager::ActivateProgressDialog() {
  gui::counters::radar.Count();
  RelayoutProgressBar();
  // The old pointer belongs to the previous layout. If the name is empty or not found it stays
  // null, and the panel is drawn without a dialog.
  progress_dialog_ = nullptr;
  if (progress_name_.empty()) return;
  for (GuiWidget* definition : dialogs_) {
    // The cast is unchecked, so dialogs_ must hold nothing but GuiDialog objects. The first one
    // with the name is taken.
    auto* dialog = static_cast<GuiDialog*>(definition);
    if (dialog->name != progress_name_) continue;
    progress_dialog_ = dialog;
    break;
  }
  if (progress_dialog_ == nullptr) return;
  const int top = progress_rect_[1];
  // Translate takes a distance, so the present place is subtracted from the target, which is (14,
  // top + 6). A dialog at (100, 50) with top = 410 moves by -86 and 366.
  progress_dialog_->Translate(14 - progress_dialog_->Left(), top + 6 - progress_dialog_->Top());
  progress_dialog_->Invalidate();
  progress_dialog_->SetOrigin(0, 0);
  progress_dirty_ = true;
  if (progress_button_ != nullptr) progress_button_->Invalidate();
}

// Stores the name and not a pointer, since the dialogs are replaced with every layout. It takes
// effect at the next ActivateProgressDialog; null clears it.
void GuiManager::SetProgressDialog(const char* name) { progress_name_ = name != nullptr ? name : ""; }

void GuiManager::SetProgressVisibleUnlessSandbox() {
  // Without a sandbox callback the game counts as a normal one. The call can show the panel but
  // does not hide it.
  if (Host().sandbox == nullptr || !Host().sandbox()) progress_shown_ = true;
}

void GuiManager::SetProgressExpanded(bool expanded) {
  progress_expanded_ = expanded;
  progress_dirty_ = true;
}

void GuiManager::InvalidateProgress() {
  if (progress_dialog_ != nullptr) progress_dialog_->Invalidate();
  progress_dirty_ = true;
}

void GuiManager::DrawProgressBar() {
  gui::counters::radar.Count();
  if (!progress_shown_ || renderer_ == nullptr) return;
  // Selected before the clear and the draws, because the panel, button and dialog all go to the
  // active surface.
  if (progress_surface_ >= 0) renderer::SetActiveSurface(*renderer_, progress_surface_);
  if (progress_dirty_) {
    if (progress_surface_ >= 0) renderer::ClearSurface(*renderer_, progress_surface_);
    progress_dirty_ = false;
    if (progress_panel_ != nullptr) {
      // The surface keeps its size when the panel is collapsed. The sprite is drawn 65 pixels
      // lower, and what passes the surface's bottom edge is cut off.
      progress_panel_->DrawClipped(*renderer_, progress_rect_[0], progress_rect_[1] + (progress_expanded_ ? 0 : 65),
                                   0xFFFF, 99999.0f);
    }
  }
  if (progress_button_ != nullptr) progress_button_->Draw();
  if (progress_expanded_ && progress_dialog_ != nullptr) progress_dialog_->Draw();
}

void GuiManager::UpdateProgressBarMouse(int x, int y, int state) {
  gui::counters::manager_frame.Count();
  // Cleared before the test, so a hidden panel does not count as part of the GUI.
  progress_hovered_ = false;
  if (!progress_shown_) return;
  // All four edges belong to the panel, and the full rectangle is used even when it is collapsed.
  progress_hovered_ =
      x >= progress_rect_[0] && x <= progress_rect_[2] && y >= progress_rect_[1] && y <= progress_rect_[3];
  if (progress_button_ != nullptr) progress_button_->MouseLeft(x, y, state);
  if (progress_dialog_ != nullptr) progress_dialog_->MouseLeft(x, y, state);
}

}  // namespace vux::ui
