/*
 * Sets up and undoes the surroundings the GUI tests run in. SetUp points the process-wide hooks
 * (game context, shell, manager, fatal error trap) at members of the fixture and at free
 * functions, and TearDown takes them back before those members die. The shell's callbacks work on
 * the shared clock and play list, which SetUp resets so that no test sees another's values.
 */
#include "gui_fixture.h"

#include "content_testsupport/fixture_catalog.h"
#include "render/renderer_ops.h"


namespace vux::gui::testing {
namespace {

float FrameSeconds() { return g_frame_seconds; }
void Play(const char* name, int, float) { g_played.push_back(name); }
// Works on a copy, so the caller's rows stay as they were; the program's own row comes last.
std::vector<vux::gui_content::Credit> MergeOwn(const std::vector<vux::gui_content::Credit>& rows) {
  std::vector<vux::gui_content::Credit> merged = rows;
  merged.push_back(kOwnCredit);
  return merged;
}

}  // namespace

// The caller's buffer must hold value.size() + 1 units, as the terminating zero is written after
// the text. Each asked name is recorded, whatever it is.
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
  // Only tests that called LoadBank have a bank. The global pointer is cleared first, so it does
  // not outlive the bank.
  if (bank != nullptr) {
    ui::SetSpriteBank(nullptr);
    bank.reset();
  }
}

int GuiTest::UseSurface(int width, int height, bool is555) { return SetUpRenderer(renderer, width, height, is555); }

// Pixels lie row after row: on a surface 20 wide, (3, 2) is index 2 * 20 + 3 = 43.
std::uint16_t GuiTest::Pixel(int surface, int x, int y) const {
  const ui::RendererSurface& s = renderer.surfaces[static_cast<std::size_t>(surface)];
  return s.pixels[static_cast<std::size_t>(y * s.width + x)];
}

void GuiTest::LoadBank(const std::vector<SpriteSize>& sprites) {
  bank = MemoryBank(sprites);
  ui::SetSpriteBank(bank.get());
}

void ThrowOnFatal(const char* message) { throw Fatal{message}; }

}  // namespace vux::gui::testing
