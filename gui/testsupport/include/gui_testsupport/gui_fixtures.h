#pragma once
// GUI fixtures for tests, fuzz targets and benchmarks: a manager that
// records what widgets ask of it, an in-memory sprite bank of blank sprites
// with chosen sizes, a font of fixed advances with a drawable atlas, and a
// renderer that draws into one surface.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/services.h"
#include "gui/tooltip.h"
#include "render/font_text.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "content/sprite_pack.h"

namespace vux::gui::testing {

class FakeManager : public Manager {
 public:
  // Without texts (no text table) the tooltip changes owner but looks up nothing.
  explicit FakeManager(bool with_texts = true) : tooltip(0), tooltip_state(with_texts ? &tooltip : nullptr) {}
  float GetTooltipDelay() override { return tooltip_state.GetTooltipDelay(); }
  void ShowTooltip(ui::GuiWidget* owner, int x, int y, const char* key) override;
  void HideTooltip(ui::GuiWidget* owner) override { tooltip_state.HideTooltip(owner); }
  ui::FontText* TextRenderer(int slot) override;
  object::Base* VariableProvider() override { return provider; }
  void InvalidateAllDialogs(bool) override { ++all_invalidated; }
  void InvalidateDialog(const char* name, bool) override { invalidated.push_back(name); }
  void CloseDialog(const char* name) override { closed.push_back(name); }
  void RememberDialogPosition(const std::int32_t* rect, int id) override;
  // The manager's frame as far as tooltips go.
  void Frame(float seconds) { tooltip_state.Update(seconds); }

  ui::GuiTooltip tooltip;
  TooltipState tooltip_state;
  ui::FontText texts[10];
  bool has_text[10] = {};
  object::Base* provider = nullptr;
  int shows = 0;
  int all_invalidated = 0;
  std::vector<std::string> invalidated;
  std::vector<std::string> closed;
  std::vector<int> remembered;
};

struct SpriteSize {
  std::string name;
  int width, height, directions;
};
// A bank of blank sprites (one animation of two frames each) and "dummy".
std::unique_ptr<ui::SpriteBank> MemoryBank(const std::vector<SpriteSize>& sprites);

// Every glyph `advance` pixels wide ('!' one more) and `size` high, all of
// its pixels body pixels.
std::unique_ptr<ui::BitmapFont> FixedFont(int advance, int size = 10);

// An 800 x 600 renderer (RGB565 unless is555) with one surface of the given
// size at the screen origin, active and drawn into.
int SetUpRenderer(ui::Renderer& renderer, int surface_width, int surface_height, bool is555 = false);

}  // namespace vux::gui::testing
