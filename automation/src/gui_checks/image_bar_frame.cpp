// The image-bar frame check: one image widget, fifteen bars and two fills of
// the real GUI classes drawn into a private 256 x 192 scene with guard words
// after it, then the guards, the drawing, the sprite references and the
// renderer's restoration checked and the scene written as
// "captures/gui_image_bar_frame.png".
//
// The renderer owns its scene as one vector of exactly screen width x height
// words, indexed from its first word: the guard words are therefore one more
// row of the renderer's screen below the 192-row viewport (fills clip to the
// screen, sprites to the viewport), and no word can lie before the scene (a
// write there would leave the vector, which the sanitizer build catches).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "automation/families.h"
#include "automation/golden.h"
#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "gui/leaves.h"
#include "gui/live_canvas.h"
#include "objects/object.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::test {
namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 192;
constexpr std::size_t kSceneWords = static_cast<std::size_t>(kWidth) * kHeight;
constexpr std::size_t kGuardWords = kWidth;  // one row
constexpr std::uint32_t kGuard = 0x12345678u;
constexpr std::uint32_t kBlank = 0xFFFF0842u;
constexpr std::size_t kImageRowsWords = 6400;  // rows 0-24, where the image lies
constexpr std::size_t kChangedAtLeast = 1000;

CallCounter g_counter("GuiImageBarFrame");

// The value every bar of the check reads, whatever its key.
std::u16string g_value_text = u"1";

class Provider final : public object::Base {
 public:
  Provider() : object::Base("") {}
  void GetVariableText(const char*, char16_t* out) override {
    std::copy(g_value_text.begin(), g_value_text.end(), out);
    out[g_value_text.size()] = 0;
  }
};

void DrawImage(const char* name) {
  ui::GuiImage image(4, -3, 100, 100, name);
  gui::GuiImageSetFrame(&image, 0);
  if (image.sprite != nullptr) image.sprite->dir = 0;
  image.Draw();
}

void DrawBars() {
  Provider provider;
  const char16_t* values[] = {u"0", u"0.25", u"0.5", u"0.75", u"1"};
  for (int type = 0; type < 3; ++type) {
    for (int i = 0; i < 5; ++i) {
      const int top = 25 + 50 * type + 10 * i;
      ui::GuiBar bar(12, top, 213, top + 7, 0.0f, 1.0f, "frame", type);
      bar.provider = &provider;
      g_value_text = values[i];
      bar.Draw();
    }
  }
}

void DrawFills() {
  gui::LiveCanvas canvas;
  canvas.FillRect(-5, 180, 12, 185, 0x7C00);
  canvas.FillRectBySize(245, 180, 20, 8, 0x03E0);
}

// The private scene: the scene rows followed by the guard row.
void SwitchToScene(ui::Renderer& r, std::vector<std::uint32_t>& scene, std::vector<std::uint8_t>& light) {
  r.width = kWidth;
  r.height = kHeight + 1;  // the guard row
  r.viewport[0] = r.viewport[1] = 0;
  r.viewport[2] = kWidth;
  r.viewport[3] = kHeight;
  r.scene.swap(scene);
  r.light.swap(light);
  r.is555 = 1;
  r.words = renderer_ops::PixelWordsFor(true);
  r.zoom_level = 1;
  r.zoom_scale = 1.0f;
  r.draw_to_surface = 0;
  r.dirty_tracking = 0;
}

// The fields the check switches, the buffers and the dirty list.
bool SameRenderer(const ui::RendererState& a, const ui::RendererState& b) {
  return a.width == b.width && a.height == b.height && std::equal(a.viewport, a.viewport + 4, b.viewport) &&
         a.scene == b.scene && a.light == b.light && a.is555 == b.is555 && a.zoom_level == b.zoom_level &&
         a.zoom_scale == b.zoom_scale && a.draw_to_surface == b.draw_to_surface &&
         a.dirty_tracking == b.dirty_tracking && a.dirty_rects.size() == b.dirty_rects.size() &&
         a.surfaces.size() == b.surfaces.size() && a.active_surface == b.active_surface;
}

std::vector<std::int32_t> UseCounts(const ui::SpriteBank& bank) {
  std::vector<std::int32_t> counts;
  counts.reserve(bank.sprites.size());
  for (const ui::Sprite& sprite : bank.sprites) counts.push_back(sprite.use_count);
  return counts;
}

int Leaked(const ui::SpriteBank& bank, const std::vector<std::int32_t>& before) {
  const std::vector<std::int32_t> after = UseCounts(bank);
  int leaked = static_cast<int>(after.size() > before.size() ? after.size() - before.size() : 0);
  for (std::size_t i = 0; i < std::min(after.size(), before.size()); ++i) leaked += after[i] != before[i] ? 1 : 0;
  return leaked;
}

bool WriteScene(const std::vector<std::uint32_t>& scene) {
  std::error_code error;
  std::filesystem::create_directories("captures", error);
  if (error) return false;
  std::vector<std::uint16_t> pixels(kSceneWords);
  for (std::size_t i = 0; i < kSceneWords; ++i) pixels[i] = static_cast<std::uint16_t>(scene[i] & 0xFFFFu);
  return WritePngRgb555("captures/gui_image_bar_frame.png", pixels.data(), kWidth, kHeight, kWidth);
}

void DriveGuiImageBarFrame(int count) {
  if (count < 1) return;
  ui::Renderer* renderer = game::GetContext().renderer;
  const ui::SpriteBank* bank = game::GetContext().sprite_bank;
  if (renderer == nullptr || bank == nullptr) {
    g_counter.Record(false, "no renderer or sprite bank");
    return;
  }
  std::vector<std::uint32_t> scene(kSceneWords + kGuardWords, kBlank);
  std::fill(scene.begin() + kSceneWords, scene.end(), kGuard);
  std::vector<std::uint8_t> light(kSceneWords + kGuardWords, 0);
  const std::unique_ptr<ui::RendererSnapshot> copy = ui::SnapshotRenderer(*renderer);
  SwitchToScene(*renderer, scene, light);
  const std::vector<std::int32_t> counts = UseCounts(*bank);
  DrawImage(count == 2 ? "UI3_bp_thumb" : "UI3_bi_sideicon_queue");
  DrawBars();
  DrawFills();
  renderer->scene.swap(scene);
  ui::RestoreRenderer(*renderer, *copy);
  const int restored = SameRenderer(*renderer, *copy) ? 1 : 0;
  const int leaked = Leaked(*bank, counts);
  int mismatch = 0;
  if (scene.size() != kSceneWords + kGuardWords) {
    mismatch = static_cast<int>(kGuardWords);
    scene.resize(kSceneWords + kGuardWords, 0);
  } else {
    mismatch = static_cast<int>(std::count_if(scene.begin() + kSceneWords, scene.end(),
                                              [](std::uint32_t word) { return word != kGuard; }));
  }
  const int guard = mismatch == 0 ? 1 : 0;
  const auto unchanged = static_cast<std::size_t>(
      std::count(scene.begin(), scene.begin() + kSceneWords, kBlank));
  const int changed = unchanged < kSceneWords - kChangedAtLeast ? 1 : 0;
  const int sprite = std::any_of(scene.begin(), scene.begin() + kImageRowsWords,
                                 [](std::uint32_t word) { return word != kBlank; })
                         ? 1
                         : 0;
  const int written = WriteScene(scene) ? 1 : 0;
  const bool ok = guard != 0 && changed != 0 && written != 0 && sprite != 0 && leaked == 0 && restored != 0;
  g_counter.Record(ok, "pixels/depth/guards/frame PNG/sprite references");
  log::Write("autotest: gui-image-bar-frame mismatch=%d guard=%d changed=%d written=%d restored=%d leaked=%d sprite=%d",
             mismatch, guard, changed, written, restored, leaked, sprite);
}

}  // namespace

bool RegisterGuiImageBarFrame() { return SetCallDriver("GuiImageBarFrame", DriveGuiImageBarFrame); }

}  // namespace vux::test
