// A table of any kind with up to six columns of every kind over a resort of
// stand-in guests and staff and catalog buildings, driven by arbitrary
// additions, removals (without telling the table), field changes, provider
// and context values, pointer, wheel and frame-time input, drawing, hiding,
// refreshing and moving.
// Checks: nothing crashes, reads out of bounds or touches a removed object
// (ASan); after an update the selection lies within the rows, and after a
// draw every row is a live object (a shown table's selection only).
//
// Input: a header of 8 bytes (table kind % 10, the ninth an unknown name;
// selectable bit; row height as a signed byte; visible rows % 12; column
// count % 7; three bytes unused), then 4 bytes per column (token % 12, left,
// width, style bit and indent), then records of 6 bytes: an operation, x and
// y (16-bit little-endian, signed) and an argument byte. Operations (% 16):
// 0 guest, 1 staff, 2 building, 3 remove an object, 4 a context value,
// 5 the provider, 6 left button, 7 wheel, 8 update (arg / 16 s; 255 NaN, 254
// infinity), 9 draw, 10 show or hide, 11 refresh, 12 origin or translate,
// 13 a thought, 14 mark an object for removal, 15 change a key field.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "content_testsupport/fixture_catalog.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "gui/control_values.h"
#include "gui/drop_down.h"
#include "gui/gui_content.h"
#include "gui/services.h"
#include "gui/table.h"
#include "gui_testsupport/gui_fixtures.h"
#include "gui_testsupport/opaque_sprites.h"
#include "gui_testsupport/table_objects.h"
#include "objects/building.h"
#include "objects_testsupport/building_fixtures.h"
#include "testsupport/fuzz_input.h"
#include "testsupport/temp_dir.h"

namespace {

namespace gt = vux::gui::testing;
using vux::object::Base;
using vux::testsupport::FuzzInput;

// A catalog building that answers every text key, so that any column may
// stand over it; selecting it opens nothing.
class AnyKeyBuilding : public vux::object::Building {
 public:
  using Building::Building;
  void GetVariableText(const char* key, char16_t* out) override {
    out[0] = 0;
    if (std::string(key) == "BUILDING_NAME") Building::GetVariableText(key, out);
  }
  void OnSelect(unsigned, unsigned) override {}
};

int g_context[13] = {};
float g_now = 0.0f;

struct Resort {
  vux::object_test::BuildingWorld world;
  gt::TableStandIns stand_ins;
  gt::FakeManager manager{false};
  vux::ui::Renderer renderer;
  vux::testsupport::TempDir dir;
  std::unique_ptr<vux::ui::SpriteBank> bank;
  std::unique_ptr<vux::ui::BitmapFont> font;

  Resort() {
    vux::object::SetObjectFactory(vux::object::kBuilding, [](const char* key) -> std::unique_ptr<Base> {
      return std::make_unique<AnyKeyBuilding>(key);
    });
    vux::object_test::Day().texts = {{"BUILDING_NAME_BAR", u"Bar"}, {"BUILDING_NAME_STAGE", u"stage"}};
    vux::game::GetContext().renderer = &renderer;
    gt::SetUpRenderer(renderer, 800, 600);
    vux::gui::SetManager(&manager);
    font = gt::FixedFont(6);
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
    std::vector<gt::SpriteSize> sprites;
    for (int i = 0; i < 8; ++i) sprites.push_back({"OB_BUTTON_" + std::to_string(i), 16, 16, 4});
    bank = gt::MemoryBank(sprites);
    vux::ui::SetSpriteBank(bank.get());
    for (const gt::SpriteSize& s : sprites) gt::MakeOpaque(*bank, s.name.c_str());
    vux::testsupport::FixturePack pack(dir.path());
    vux::testsupport::WriteGuiContent(pack);
    const std::string path = dir.path().string() + "/";
    if (!vux::gui::gui_content::Load(std::u16string(path.begin(), path.end()))) std::abort();
    vux::gui::ListSources sources;
    sources.get_context = [](int i) { return i >= 0 && i < 13 ? g_context[i] : 0; };
    sources.set_context = [](int i, int v) {
      if (i >= 0 && i < 13) g_context[i] = v;
    };
    vux::gui::SetListSources(sources);
    vux::gui::ControlHooks hooks;
    hooks.now = [] { return g_now; };
    hooks.submit_command = [](const vux::command::Command&) {};
    vux::gui::SetControlHooks(hooks);
  }

  void Clear() {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, object] : world.manager->by_id) ids.push_back(id);
    for (std::uint32_t id : ids) world.manager->DeleteObject(id);
    manager.provider = nullptr;
    for (int& v : g_context) v = 0;
    g_now = 0.0f;
  }
  Base* Nth(unsigned n) {
    auto& ids = world.manager->by_id;
    if (ids.empty()) return nullptr;
    auto it = ids.begin();
    std::advance(it, static_cast<long>(n % ids.size()));
    return it->second;
  }
};

Resort& TheResort() {
  static Resort resort;
  return resort;
}

constexpr const char* kKinds[] = {"GUESTS", "BUILDINGS", "COMMODITIES", "BUILDING_THOUGHTS", "POWER_GENERATORS",
                                  "BUILDINGS_CLOSED_POWER", "STAFF_LIST", "DEBUG_INFO", "SENT_INFO", "LIST"};
constexpr const char* kTokens[] = {"VAR_BUILDING_NAME", "VAR_BUILDING_THOUGHTS", "VARIMG_FACE", "FILTER_GUEST",
                                   "FILTER_BUILDING", "NUMADJ_COMMOD_PRICE", "BUT_GOTO", "BUT_GOTO_THOUGHT",
                                   "BUT_GOTO_HOME", "BUT_STAFF_HOUR_DEC", "BUT_STAFF_HOUR_INC", "BU"};
constexpr const char* kBuildings[] = {"BAR", "STAGE", "HIREHUT", "SHOP"};

void Require(bool ok) {
  if (!ok) std::abort();
}

float Seconds(std::uint8_t arg) {
  if (arg == 255) return std::numeric_limits<float>::quiet_NaN();
  if (arg == 254) return std::numeric_limits<float>::infinity();
  return static_cast<float>(arg) / 16.0f;
}

float Value(std::int16_t raw) {
  if (raw == -32768) return std::numeric_limits<float>::quiet_NaN();
  return static_cast<float>(raw) / 1000.0f;
}

void RequireLiveRows(Resort& r, const vux::ui::GuiTableData& t) {
  for (const Base* row : t.rows) {
    bool found = false;
    for (const auto& [id, object] : r.world.manager->by_id) found = found || object == row;
    Require(found);
  }
}

void Step(Resort& r, vux::ui::GuiTable& t, std::uint8_t op, std::int16_t x, std::int16_t y, std::uint8_t arg) {
  switch (op % 16) {
    case 0: {
      auto* g = static_cast<gt::RowObject*>(r.world.Create("guest", vux::object::kGuest));
      if (g == nullptr) return;
      g->female = (arg & 1) != 0;
      g->values.fill(Value(x));
      g->values[arg % 14] = Value(y);
      return;
    }
    case 1: {
      auto* s = static_cast<gt::RowObject*>(r.world.Create("staff", static_cast<unsigned char>(7 + arg % 6)));
      if (s == nullptr) return;
      s->start = x % 30;
      s->end = y % 30;
      s->sacked = (arg & 64) != 0;
      s->home = y;
      s->texts["STAFF_JOB_TITLE"] = std::u16string(1, static_cast<char16_t>(u'A' + (x & 7)));
      return;
    }
    case 2: {
      auto* b = static_cast<vux::object::Building*>(r.world.Create(kBuildings[arg % 4], vux::object::kBuilding));
      if (b == nullptr) return;
      b->closed_for_power = (arg & 16) != 0;
      b->open_status = (arg >> 5) & 1;
      b->cost_today = Value(x);
      b->age = y;
      return;
    }
    case 3:
      // The GUI manager drops a removed provider as the dialog closes.
      if (Base* o = r.Nth(arg)) {
        if (r.manager.provider == o) r.manager.provider = nullptr;
        r.world.manager->DeleteObject(o->id);
      }
      return;
    case 4: g_context[arg % 13] = x; return;
    case 5: r.manager.provider = arg == 0 ? nullptr : r.Nth(arg); return;
    case 6:
      g_now += 0.02f;
      t.MouseLeft(x, y, arg % 4);
      return;
    case 7: t.MouseWheel(x, y, static_cast<std::int8_t>(arg)); return;
    case 8:
      t.Update(Seconds(arg));
      // A hidden table keeps its selection over emptied rows until it is shown again.
      if (t.IsVisible() && t.table_kind != vux::ui::kTableThoughts)
        Require(t.selected_row >= -1 && t.selected_row < static_cast<std::int64_t>(t.row_count));
      return;
    case 9:
      t.Draw();
      t.DrawOverlay();
      RequireLiveRows(r, t);
      return;
    case 10: t.SetVisible(arg & 1); return;
    case 11: t.Refresh(); return;
    case 12:
      if (arg & 1) t.Translate(x % 64, y % 64);
      else t.SetOrigin(x % 400, y % 400);
      return;
    case 13:
      if (auto* b = dynamic_cast<vux::object::Building*>(r.Nth(arg)))
        vux::object::BuildingAddThought(b, u"thought", x);
      return;
    case 14:
      if (Base* o = r.Nth(arg)) o->waiting_for_death = 1;
      return;
    default:
      if (auto* b = dynamic_cast<vux::object::Building*>(r.Nth(arg))) {
        b->income_today = Value(x);
        b->repair_state = y;
      } else if (Base* o = r.Nth(arg); o != nullptr && o->type == vux::object::kGuest) {
        static_cast<gt::RowObject*>(o)->values[static_cast<std::size_t>(y) % 14] = Value(x);
      }
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Resort& r = TheResort();
  r.Clear();
  FuzzInput in(data, size);
  const auto kind = in.Take<std::uint8_t>();
  const auto flags = in.Take<std::uint8_t>();
  const auto row_height = in.Take<std::int8_t>();
  const auto visible = in.Take<std::uint8_t>();
  const auto column_count = in.Take<std::uint8_t>();
  in.Take<std::uint8_t>();
  in.Take<std::uint16_t>();
  auto table = std::make_unique<vux::ui::GuiTable>(10, 20, 409, 219, 410, 20, 425, 219, kKinds[kind % 10], row_height,
                                                   visible % 12u, flags & 1);
  std::vector<std::unique_ptr<vux::ui::GuiTableColumn>> columns;
  for (int i = 0; i < column_count % 7; ++i) {
    const auto token = in.Take<std::uint8_t>();
    const auto left = in.Take<std::uint8_t>();
    const auto width = in.Take<std::uint8_t>();
    const auto look = in.Take<std::uint8_t>();
    columns.push_back(std::make_unique<vux::ui::GuiTableColumn>(10 + left, 20, 10 + left + width, 219,
                                                                kTokens[token % 12], look % 3, 0xFFFFFFu, look & 1,
                                                                (look >> 4) % 8));
    table->AddChild(columns.back().get());
  }
  while (in.More()) {
    const auto op = in.Take<std::uint8_t>();
    const auto x = in.Take<std::int16_t>();
    const auto y = in.Take<std::int16_t>();
    const auto arg = in.Take<std::uint8_t>();
    Step(r, *table, op, x, y, arg);
  }
  table.reset();
  columns.clear();
  return 0;
}
