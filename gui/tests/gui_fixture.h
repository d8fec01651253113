#pragma once
// What the GUI tests share: a fake GUI manager, a shell whose clock the test
// steps, a renderer that draws into one surface, and a headless sprite bank
// of fixture sprites with chosen sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "gui/services.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui/tooltip.h"
#include "objects/object.h"
#include "render/font_text.h"
#include "render/fonts.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/text_table.h"
#include "testsupport/temp_dir.h"

namespace vux::gui::testing {

// A provider whose every variable reads as `value`.
class ValueObject : public object::Base {
 public:
  ValueObject() : object::Base("fixture") {}
  void GetVariableText(const char* name, char16_t* out) override;
  std::u16string value = u"0";
  std::vector<std::string> asked;
};

// The program's own credit row the shell appends in tests.
inline constexpr vux::gui_content::Credit kOwnCredit{0, 9000, 0xFFFFFF, false, 1};

// The clock the shell lends: each call answers the current step.
inline float g_frame_seconds = 0.0f;
inline std::vector<std::string> g_played;

// A 800 x 600 renderer drawing into a surface at the screen origin, the
// fake manager and the shell installed; everything undone at the end.
class GuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A surface of the given size at (0, 0), made active, drawing on.
  int UseSurface(int width, int height, bool is555 = false);
  std::uint16_t Pixel(int surface, int x, int y) const;
  // A headless bank (the fixture pack also holds a text table with the
  // keys TIP_A, TIP_B, TIP_160, TIP_161 (that wide in FixedFont(10) with '!'
  // 11 pixels), TITLE and CREDIT_ENTRY_1 to 3, made current). of fixture sprites: name, width, height, directions.
  void LoadBank(const std::vector<SpriteSize>& sprites);

  ui::Renderer renderer;
  FakeManager manager;
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::FixturePack> pack;
  std::unique_ptr<ui::SpriteBank> bank;
  text::Table* table = nullptr;
};

// Fatal errors become exceptions carrying the message.
struct Fatal {
  std::string message;
};
void ThrowOnFatal(const char* message);


}  // namespace vux::gui::testing
