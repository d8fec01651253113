// A dialog's worth of controls (a push button with auto-repeat, a check box,
// a radio group of three, a scroll bar, two sliders, number adjusters in
// both modes), a list box, a drop-down list of each kind and two image lists,
// driven by arbitrary pointer, wheel, Ctrl and frame-time sequences, row
// fills, provider texts and changing game data.
// Checks: nothing crashes or reads out of bounds, the scroll bar's top row
// stays within its last full page, and the list box's window stays inside
// its page.
//
// Input: a header of 4 bytes (the scroll bar's page rows, the list box's row
// height and page rows, and the number of rows the bar starts with), then
// records of 10 bytes: x and y (16-bit little-endian, signed), the button
// state (low two bits; bit 2 holds Ctrl), a wheel step (signed byte), the
// frame time (byte / 64 s; 255 a NaN, 254 an infinity), an operation byte,
// the pointer's vertical movement (signed byte) and an argument byte.
// Operations (low four bits): 0-4 mouse only; 5 the event slots run (bit
// 4) and the GUI mode is the dozer (bit 5); 6 the resort has arg % 12
// buildings; 7 the content lists hold arg % 9 rows; 8 add a text row (bit 4:
// counted); 9 set a row button; 10 clear the rows; 11 select a row (bit 4:
// single); 12 make a row visible; 13 a new provider text from the
// argument; 14 hide and show everything; 15 a new row count or top row for
// the bar (bit 4) from x and y.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/context.h"
#include "gui/control_values.h"
#include "gui/controls.h"
#include "gui/drop_down.h"
#include "gui/image_list.h"
#include "gui/list_box.h"
#include "gui/services.h"
#include "gui/value_controls.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/opaque_sprites.h"
#include "objects/object.h"

namespace {

namespace gt = vux::gui::testing;
namespace lb = vux::gui::listbox;
using vux::ui::GuiWidget;

float g_now = 0.0f;
int g_dy = 0;
bool g_ctrl = false;
std::u16string g_text = u"12.5";

float Now() { return g_now; }
float FrameSeconds() { return 0.02f; }
int PointerDy() { return g_dy; }
bool KeyHeld(int) { return g_ctrl; }
const vux::gui::ActionRow kActions[] = {{"NONE", 0}, {"FIRE", 1}};
const vux::gui::ActionRow* Actions(std::size_t* count) {
  *count = std::size(kActions);
  return kActions;
}
void CallAction(int, int) {}
void GameVariable(const char*, char16_t* out) {
  const std::size_t n = std::min(g_text.size(), vux::gui::kVariableTextUnits - 1);
  std::copy_n(g_text.begin(), n, out);
  out[n] = 0;
}
void SetGameVariable(const char*, const void*) {}
void Submit(const vux::command::Command&) {}

bool g_slot_active = false;
int g_mode = 0;
int g_buildings = 3;
int g_rows = 4;
std::vector<vux::gui::ListRow> ContentRows(int list) {
  std::vector<vux::gui::ListRow> rows;
  for (int i = 0; i < g_rows; ++i) rows.push_back({"TITLE", i % 4 == 2 ? -1 : i * (list + 1) - 3});
  return rows;
}
std::vector<vux::gui::ListRow> Resolutions() { return {{"R480", 480}, {"R600", 600}, {"R2000", 2000}}; }
int Height() { return 600; }
int Extended(int height) { return height == 2000 ? 3000 : 0; }
int Three() { return 3; }
std::u16string Scenario(int i) { return i == 1 ? std::u16string(700, u'S') : u"Bay"; }
bool Available(int i) { return i != 1; }
std::string BeerName(int, bool cocktail) { return cocktail ? "COCKTAIL" : "BEER"; }
std::string Key(int i) { return "k" + std::to_string(i); }
int Current(vux::object::Base*) { return 7; }
bool Enabled(int i) { return i >= 0 && i < 4; }
bool SlotActive(vux::object::Base*, int) { return g_slot_active; }
int SlotEvent(vux::object::Base*, int slot) { return slot - 5; }
int GetContext(int index) { return index * 3 - 7; }
void SetContext(int, int) {}
void RequestResolution(int, int) {}
int Buildings() { return g_buildings; }
int Category(int i) { return i % 3; }
int Icon(int i) { return i * 1000; }
bool Locked(int i) { return i % 5 == 4; }
bool Allowed(int i) { return i % 7 != 6; }
int Count(int i) { return i % 4; }
int Finished(int i) { return i % 3; }
int Mode() { return g_mode; }
void SetMode(int) {}
bool Grass(int i) { return i % 2 == 0; }

class Value : public vux::object::Base {
 public:
  Value() : vux::object::Base("fuzz") {}
  void GetVariableText(const char* name, char16_t* out) override { GameVariable(name, out); }
};

struct World {
  vux::ui::Renderer renderer;
  gt::FakeManager manager{false};
  std::unique_ptr<vux::ui::SpriteBank> bank;
  std::unique_ptr<vux::ui::BitmapFont> font;
  Value value;

  World() {
    gt::SetUpRenderer(renderer, 800, 600);
    vux::game::GetContext().renderer = &renderer;
    const char* opaque[] = {"btn", "box", "radio", "UI3_scrollbar_up", "UI3_scrollbar_down", "UI3_slider_button",
                            "UI3_inc_flat", "UI3_dec_flat", "UI3_field_n_left", "UI3_field_n_right", "rowbtn"};
    bank = gt::MemoryBank({{"btn", 40, 20, 4}, {"box", 16, 16, 2}, {"radio", 16, 16, 1},
                           {"UI3_scrollbar_up", 14, 14, 1}, {"UI3_scrollbar_down", 14, 14, 1},
                           {"UI3_slider_button", 7, 13, 1}, {"UI3_inc_flat", 8, 13, 1}, {"UI3_dec_flat", 8, 13, 1},
                           {"UI3_field_n_left", 23, 13, 2}, {"UI3_field_n_right", 15, 13, 2}, {"rowbtn", 10, 10, 4},
                           {"icon", 10, 10, 1}, {"UI3_combobox_button", 16, 16, 4},
                           {"UI3_combobox_button_w", 16, 16, 4}, {"UI3_combobox_button_b", 16, 16, 4},
                           {"UI3_bp_thumb", 40, 30, 1}, {"UI3_sc_thumb_path", 20, 20, 1}, {"hl", 44, 34, 1}});
    for (const char* name : opaque) gt::MakeOpaque(*bank, name);
    vux::ui::SetSpriteBank(bank.get());
    font = gt::FixedFont(6);
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
    manager.provider = &value;
    vux::gui::Shell shell;
    shell.frame_seconds = FrameSeconds;
    vux::gui::SetShell(shell);
    vux::gui::SetManager(&manager);
    vux::gui::ControlHooks hooks;
    hooks.now = Now;
    hooks.pointer_dy = PointerDy;
    hooks.key_held = KeyHeld;
    hooks.actions = Actions;
    hooks.call_action = CallAction;
    hooks.get_game_variable = GameVariable;
    hooks.set_game_variable = SetGameVariable;
    hooks.submit_command = Submit;
    vux::gui::SetControlHooks(hooks);
    vux::gui::ListSources list;
    list.content_rows = ContentRows;
    list.resolutions = Resolutions;
    list.current_height = Height;
    list.extended_resolution_width = Extended;
    list.scenario_count = Three;
    list.scenario_name = Scenario;
    list.beer_count = Three;
    list.beer_available = Available;
    list.beer_name_key = BeerName;
    list.beer_key = Key;
    list.current_beer = Current;
    list.event_enabled = Enabled;
    list.event_key = Key;
    list.event_slot_active = SlotActive;
    list.slot_event = SlotEvent;
    list.get_context = GetContext;
    list.set_context = SetContext;
    list.request_resolution = RequestResolution;
    vux::gui::SetListSources(list);
    vux::gui::ImageListSources images;
    images.building_count = Buildings;
    images.building_category = Category;
    images.building_key = Key;
    images.building_icon = Icon;
    images.building_locked = Locked;
    images.building_allowed = Allowed;
    images.count_buildings = Count;
    images.count_finished_buildings = Finished;
    images.scenery_count = Buildings;
    images.scenery_category = Category;
    images.scenery_key = Key;
    images.scenery_icon = Icon;
    images.scenery_is_grass = Grass;
    images.path_tileset = Three;
    images.gui_mode = Mode;
    images.set_mode = SetMode;
    images.get_context = GetContext;
    images.set_context = SetContext;
    vux::gui::SetImageListSources(images);
  }
};

World& Shared() {
  static World world;
  return world;
}

float Seconds(std::uint8_t b) {
  if (b == 255) return std::numeric_limits<float>::quiet_NaN();
  if (b == 254) return std::numeric_limits<float>::infinity();
  return static_cast<float>(b) / 64.0f;
}

std::int16_t Int16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

// A provider text from the argument byte: numbers of every shape, and junk.
std::u16string TextOf(std::uint8_t arg) {
  static const char16_t* const kTexts[] = {u"0",    u"5",      u"-3",  u"12.5", u"999.99", u"0.999", u"1e9",
                                           u"abc",  u"",       u"nan", u"inf",  u"-inf",   u" 42x",  u"2147483648"};
  if (arg < std::size(kTexts)) return kTexts[arg];
  return std::u16string(arg * 3u, static_cast<char16_t>(u'0' + arg % 10));
}

struct Controls {
  std::vector<std::unique_ptr<GuiWidget>> owned;
  vux::ui::GuiScrollBar* bar = nullptr;
  vux::ui::GuiListBox* list = nullptr;

  template <class W, class... Args>
  W* Make(Args&&... args) {
    owned.push_back(std::make_unique<W>(std::forward<Args>(args)...));
    return static_cast<W*>(owned.back().get());
  }

  Controls(const std::uint8_t* header) {
    auto* button = Make<vux::ui::GuiButton>(10, 10, 0, 0, "btn", "BUTSTATEVAR_PAUSE", "fire", "none");
    button->auto_repeat = true;
    Make<vux::ui::GuiButton>(60, 10, 100, 30, "none", "BUTVAR_MONEY", "fire", "fire");
    Make<vux::ui::GuiCheckBox>(110, 10, 126, 26, "box", "CLEANER_BINS");
    auto* group = Make<vux::ui::GuiRadioGroup>(10, 40, 100, 60, "SPEED", "none");
    for (int i = 0; i < 3; ++i) group->AddChild(Make<vux::ui::GuiRadioButton>(10 + 20 * i, 40, 26 + 20 * i, 56, "radio",
                                                                            "TITLE", 0, i));
    bar = Make<vux::ui::GuiScrollBar>(200, 10, 214, 110, 0, header[3], header[0], 3);
    Make<vux::ui::GuiSlider>(10, 120, 117, 133, "MUSIC_VOLUME", 0.0f, 1.0f, 0);
    Make<vux::ui::GuiSlider>(10, 140, 117, 153, "BEER_STRENGTH", 0.0f, 1.0f, 1);
    Make<vux::ui::GuiNumberAdjust>(10, 160, 33, 173, 1, 0, "STAFF_WAGES", 1, 1);
    Make<vux::ui::GuiNumberAdjust>(10, 180, 33, 193, 0, 0, "COMMOD_PRICE_3", 0, 0);
    list = Make<vux::ui::GuiListBox>(300, 10, 500, 200, 501, 10, 515, 200, "PlayList", header[1], header[2]);
    list->multi_select = true;
    static const char* const kLists[] = {"GuestFilter", "ResolutionList", "CellPaint", "Scenario", "BeerList",
                                         "TestList", "BuildingFilter", "StaffFilter", "StaffHire", "EventType0",
                                         "EventType1", "EventType2", "CocktailList"};
    for (int i = 0; i < 13; ++i)
      Make<vux::ui::GuiList>(520 + (i % 4) * 70, 10 + (i / 4) * 140, 585 + (i % 4) * 70, 30 + (i / 4) * 140, kLists[i],
                             0xFFFFFFu, 0, header[2], header[1] % 3, i % 2);
    Make<vux::ui::GuiImageList>(10, 400, 200, 560, "BUILD_HOTEL_SMALL", "hl", header[0] % 16, 4);
    Make<vux::ui::GuiImageList>(210, 400, 400, 560, "BUILD_PATHS_SMALL", "hl", 2, header[3] % 8);
    for (auto& widget : owned) widget->SetVisible(1);
  }

  void Check() const {
    if (bar->top_row > bar->MaxTopRow()) std::abort();
    if (list->top_row < 0 || list->visible_rows > std::max(0, list->page_rows)) std::abort();
    if (list->scroll_bar && list->scroll_bar->top_row > list->scroll_bar->MaxTopRow()) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Shared();
  if (size < 4) return 0;
  g_now = 0.0f;
  g_text = u"12.5";
  g_slot_active = false;
  g_mode = 0;
  g_buildings = 3;
  g_rows = 4;
  Controls controls(data);
  lb::Box* list = controls.list;
  data += 4;
  size -= 4;
  for (; size >= 10; data += 10, size -= 10) {
    const int x = Int16(data);
    const int y = Int16(data + 2);
    const int state = data[4] & 3;
    g_ctrl = (data[4] & 4) != 0;
    const int wheel = static_cast<std::int8_t>(data[5]);
    const float dt = Seconds(data[6]);
    const std::uint8_t op = data[7];
    g_dy = static_cast<std::int8_t>(data[8]);
    const std::uint8_t arg = data[9];
    if (std::isfinite(dt)) g_now += dt;
    switch (op & 15) {
      case 5:
        g_slot_active = (op & 16) != 0;
        g_mode = (op & 32) != 0 ? 10 : 0;
        break;
      case 6: g_buildings = arg % 12; break;
      case 7: g_rows = arg % 9; break;
      case 8: lb::AddText(list, arg, x & 255, y & 511, 0, op >> 4, 0, 0xFFFFFFu, TextOf(arg).c_str(), (op >> 4) & 1); break;
      case 9: lb::SetRowButton(list, arg, x & 255, "rowbtn", y); break;
      case 10: lb::ClearRows(list); break;
      case 11: lb::SelectRow(list, static_cast<unsigned>(x), (op >> 4) & 1); break;
      case 12: lb::EnsureRowVisible(list, static_cast<unsigned>(x)); break;
      case 13: g_text = TextOf(arg); break;
      case 14:
        for (auto& widget : controls.owned) widget->SetVisible(0);
        for (auto& widget : controls.owned) widget->SetVisible(1);
        break;
      case 15: {
        const unsigned n = static_cast<unsigned>(x) << 16 ^ static_cast<unsigned>(y & 0xFFFF);
        if ((op & 16) != 0) vux::gui::scrollbar_facade::SetTopRow(controls.bar, n);
        else vux::gui::scrollbar_facade::SetItemCount(controls.bar, n);
        break;
      }
      default: break;
    }
    int row = 0;
    lb::PollRowButton(list, arg, &row);
    for (auto& widget : controls.owned) widget->Update(dt);
    for (auto& widget : controls.owned) widget->MouseLeft(x, y, state);
    if (wheel != 0)
      for (auto& widget : controls.owned) widget->MouseWheel(x, y, wheel);
    for (auto& widget : controls.owned) {
      widget->Draw();
      widget->DrawOverlay();
    }
    list->selection_cursor = arg % 4;
    lb::NextSelectedRow(list);
    controls.Check();
  }
  return 0;
}
