#include "gui_fixture.h"

#include "content_testsupport/fixture_catalog.h"
#include "render/renderer_ops.h"


namespace vux::gui::testing {
namespace {

float FrameSeconds() { return g_frame_seconds; }
void Play(const char* name, int, float) { g_played.push_back(name); }
std::vector<vux::gui_content::Credit> MergeOwn(const std::vector<vux::gui_content::Credit>& rows) {
  std::vector<vux::gui_content::Credit> merged = rows;
  merged.push_back(kOwnCredit);
  return merged;
}

}  // namespace

void ValueObject::GetVariableText(const char* name, char16_t* out) {
  asked.push_back(name);
  std::copy(value.begin(), value.end(), out);
  out[value.size()] = 0;
}

void GuiTest::SetUp() {
  renderer.width = 800;
  renderer.height = 600;
  renderer.viewport[2] = 800;
  renderer.viewport[3] = 600;
  renderer.is555 = 0;
  renderer.words = renderer_ops::PixelWordsFor(false);
  game::GetContext().renderer = &renderer;
  g_frame_seconds = 0.0f;
  g_played.clear();
  Shell shell;
  shell.frame_seconds = FrameSeconds;
  shell.play_sample = Play;
  shell.merge_own_credits = MergeOwn;
  SetShell(shell);
  SetManager(&manager);
  game::SetFatalErrorTrap(ThrowOnFatal);
  pack = std::make_unique<testsupport::FixturePack>(dir.path());
  testsupport::WriteTextTable(*pack, "en",
                              {{"TIP_A", "Tip A"}, {"TIP_B", "Tip B"}, {"CREDIT_ENTRY_1", "First"},
                               {"CREDIT_ENTRY_2", "Second"}, {"CREDIT_ENTRY_3", "Third"}, {"TITLE", "Resort"},
                               {"TIP_160", "aaaaaaa aaaaaaaa"}, {"TIP_161", "aaaaaaa aaaaaaa!"}});
  table = ui::text_table::Create("en", pack->dir());
}

void GuiTest::TearDown() {
  ui::text_table::Destroy(table);
  SetManager(nullptr);
  SetShell({});
  game::SetFatalErrorTrap(nullptr);
  game::GetContext().renderer = nullptr;
  if (bank != nullptr) {
    ui::SetSpriteBank(nullptr);
    bank.reset();
  }
}

int GuiTest::UseSurface(int width, int height, bool is555) {
  renderer.is555 = is555 ? 1 : 0;
  renderer.words = renderer_ops::PixelWordsFor(is555);
  const int surface = ui::renderer::CreateSurface(renderer, width, height);
  ui::renderer::SetSurfaceOrigin(renderer, surface, 0, 0);
  ui::renderer::SetActiveSurface(renderer, surface);
  renderer.draw_to_surface = 1;
  return surface;
}

std::uint16_t GuiTest::Pixel(int surface, int x, int y) const {
  const ui::RendererSurface& s = renderer.surfaces[static_cast<std::size_t>(surface)];
  return s.pixels[static_cast<std::size_t>(y * s.width + x)];
}

void GuiTest::LoadBank(const std::vector<SpriteSize>& sprites) {
  std::vector<SpriteSize> all = sprites;
  all.push_back({"dummy", 8, 6, 1});
  for (const SpriteSize& size : all) {
    testsupport::SpriteFixture sprite;
    sprite.name = size.name;
    sprite.kind = "ui";
    sprite.animations[0].width = size.width;
    sprite.animations[0].height = size.height;
    sprite.animations[0].directions = size.directions;
    sprite.animations[0].frames = 2;
    testsupport::WriteSprite(*pack, sprite);
  }
  testsupport::WritePaletteModifiers(*pack);
  ui::ConfigureSpriteBank(*pack / "sprites");
  ui::ConfigureSpriteAnimations(*pack / "sprites");
  bank = std::make_unique<ui::SpriteBank>();
  bank->Load(false, true);
  ui::SetSpriteBank(bank.get());
}

void ThrowOnFatal(const char* message) { throw Fatal{message}; }

std::unique_ptr<ui::BitmapFont> FixedFont(int advance, int size) {
  auto font = std::make_unique<ui::BitmapFont>();
  font->size = size;
  for (auto& glyph : font->glyphs) glyph = {0, 0, static_cast<std::uint16_t>(advance), static_cast<std::uint16_t>(size)};
  font->glyphs['!'].right = static_cast<std::uint16_t>(advance + 1);
  return font;
}

}  // namespace vux::gui::testing
