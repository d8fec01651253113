/*
 * Runs the camera mode: composes a captured surface into a photo, saves it and shows a strip of
 * thumbnails under the camera frame. Update polls the manager for a capture and hands it to
 * ComposePhoto, which appends to thumbnails_; DrawScreen draws from that list. The list holds bare
 * surface handles that belong to the mode, so Exit has to release them before the next Enter
 * empties the list.
 */
#include <string>

#include "game/context.h"
#include "game/rand.h"
#include "gui/gui_modes_tools.h"
#include "gui/live_canvas.h"
#include "gui/modes.h"
#include "gui/services.h"
#include "mode_common.h"
#include "render/renderer.h"
#include "render/renderer_jpeg.h"
#include "render/screen_rect.h"
#include "render/text_table.h"

namespace vux::gui {
namespace {
// Goes up at the end of ComposePhoto, so captures turned away early are not counted.
std::uint64_t g_composed = 0;
}  // namespace
std::uint64_t AlbumComposeCount() { return g_composed; }
}  // namespace vux::gui

namespace vux::ui {
namespace {

constexpr int kThumbWidth = 65, kThumbHeight = 39;
constexpr int kPhotoBorder = 20;
// An 800 pixel wide screen gives a photo 706 wide.
constexpr int kPhotoTrim = 94;  // the photo leaves out the frame's side strips

// The composed photo: white, the capture at the border, logos and comment.
std::int32_t ComposeSurface(Renderer& r, std::int32_t captured, int w, int h) {
  const std::int32_t photo = renderer::CreateSurface(r, w - kPhotoTrim, h);
  renderer::SetSurfaceOrigin(r, photo, 0, 0);
  renderer::ClearSurface(r, photo);
  renderer::SetActiveSurface(r, photo);
  const std::uint8_t to_surface = r.draw_to_surface;
  // The fill, the blit and the overlay all have to land on the photo, so the flag stays on across
  // them and then gets its former value back.
  r.draw_to_surface = 1;
  const std::int32_t all[4] = {0, 0, w - kPhotoTrim, h};
  renderer::FillRect(r, all, renderer::PackColor(r, 255, 255, 255));
  renderer::BlitSurfaceKeyed(r, kPhotoBorder, kPhotoBorder, photo, captured);
  {
    // The inner block ends the canvas while draw_to_surface is still on.
    gui::LiveCanvas canvas;
    const std::string key = gui_modes_tools::AlbumCommentKey(game::Rand());
    gui_modes_tools::DrawAlbumOverlay(canvas, w - kPhotoTrim, h, text_table::Lookup(key.c_str()));
  }
  r.draw_to_surface = to_surface;
  return photo;
}

}  // namespace

void GuiModeCamera::Enter() {
  thumbnails_.clear();
  if (manager_ == nullptr) return;
  manager_->SetRadarCreated(false);
  manager_->HideProgressBar();
}

void GuiModeCamera::Exit() {
  if (Renderer* r = game::GetContext().renderer) {
    for (const std::int32_t thumbnail : thumbnails_) renderer::ReleaseSurface(*r, thumbnail);
  }
  thumbnails_.clear();
}

void GuiModeCamera::Update(float seconds) {
  // The value is taken as the time itself, not added up; DrawScreen passes it to the frame's
  // sprites.
  time_ = seconds;
  if (manager_ == nullptr) return;
  manager_->UpdateFollowCamera();
  if (manager_->CapturedPhoto() != -1) ComposePhoto(manager_->CapturedPhoto());
}

// Takes over the captured surface and releases it at the end.
void GuiModeCamera::ComposePhoto(std::int32_t captured) {
  // Reset first, or the next Update would compose the same capture again.
  if (manager_ != nullptr) manager_->SetCapturedPhoto(-1);
  Renderer* r = game::GetContext().renderer;
  if (r == nullptr || captured < 0) return;
  const int w = gui::ScreenWidth(), h = gui::ScreenHeight();
  r->overlay_pass = 1;
  const std::int32_t photo = ComposeSurface(*r, captured, w, h);
  PhotoAlbumSavePhotoFile(*r, photo);
  // Makes room before the new thumbnail is added: with 8 held and a limit of 8, one goes, and the
  // new one makes 8 again. The oldest are at the front.
  const int drop = gui_modes_tools::AlbumDropCount(static_cast<int>(thumbnails_.size()),
                                                   gui_modes_tools::AlbumPhotoLimit(w));
  for (int i = 0; i < drop; ++i) renderer::ReleaseSurface(*r, thumbnails_[static_cast<std::size_t>(i)]);
  thumbnails_.erase(thumbnails_.begin(), thumbnails_.begin() + drop);
  const std::int32_t thumbnail = renderer::CreateSurface(*r, kThumbWidth, kThumbHeight);
  renderer::ClearSurface(*r, thumbnail);
  // Scaled from the raw capture, so the strip shows no border, logos or comment, and the capture
  // must live until here.
  renderer::DownscaleSurface(*r, thumbnail, captured);
  thumbnails_.push_back(thumbnail);
  renderer::ReleaseSurface(*r, photo);
  renderer::ReleaseSurface(*r, captured);
  r->overlay_pass = 0;
  ++gui::g_composed;
}

void GuiModeCamera::DrawScreen() {
  const int w = gui::ScreenWidth(), h = gui::ScreenHeight();
  {
    gui::LiveCanvas canvas;
    gui_modes_tools::DrawCameraFrame(canvas, w, h, time_);
  }
  Renderer* r = game::GetContext().renderer;
  if (r == nullptr) return;
  // A step of 69 leaves 4 pixels between thumbnails 65 wide; the third starts at x 188. They come
  // after the frame so that they lie on top of it.
  for (std::size_t i = 0; i < thumbnails_.size(); ++i)
    renderer::BlitSurface(*r, 50 + 69 * static_cast<int>(i), h - 59, thumbnails_[i]);
}

// Ignores the pointer and polls Escape, then brings back the radar and progress display that Enter
// took away.
void GuiModeCamera::OnMouse(int, int, int, int) {
  if (!gui::mode_detail::KeyPressed(gui::kKeyEscape) || manager_ == nullptr) return;
  manager_->SetMode(kModeDefault);
  manager_->CloseDialogByName("CameraControls");
  manager_->SetRadarCreated(true);
  gui::SetProgressVisibleUnlessSandbox(manager_);
}

}  // namespace vux::ui
