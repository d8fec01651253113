#pragma once
// The table tests' resort: the building world of the object tests (catalog,
// manager in the game context) with guests and staff as stand-ins, the GUI
// context values in an array, the control recorders, and the GUI content
// loaded for row buttons.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "content_testsupport/fixture_catalog.h"
#include "controls_fixture.h"
#include "gui/drop_down.h"
#include "gui/gui_content.h"
#include "gui/table.h"
#include "gui_testsupport/table_objects.h"
#include "objects_testsupport/building_fixtures.h"

namespace vux::gui::testing {

inline std::array<int, 13> g_context{};

// The calls of the counter so far.
inline std::uint64_t Calls(const char* name) {
  static std::string line;
  line.clear();
  log::SetTap([](const char* text) { line = text; });
  test::ExecuteCallCounterCommand("call-report", {name});
  log::SetTap(nullptr);
  const auto at = line.find("calls=");
  return at == std::string::npos ? 0 : std::stoull(line.substr(at + 6));
}

class TableTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    stand_ins = std::make_unique<TableStandIns>();
    g_context.fill(0);
    ListSources sources;
    sources.get_context = [](int i) { return i >= 0 && i < 13 ? g_context[static_cast<std::size_t>(i)] : 0; };
    sources.set_context = [](int i, int v) {
      if (i >= 0 && i < 13) g_context[static_cast<std::size_t>(i)] = v;
    };
    SetListSources(sources);
    if (!gui_content::Loaded()) {
      testsupport::WriteGuiContent(*pack);
      const std::string path = dir.path().string() + "/";
      ASSERT_TRUE(gui_content::Load(std::u16string(path.begin(), path.end())));
    }
  }
  void TearDown() override {
    SetListSources({});
    stand_ins.reset();
    ControlsTest::TearDown();
  }

  RowObject* Guest(float happiness = 0.0f, bool female = false) {
    auto* g = static_cast<RowObject*>(world.Create("guest", object::kGuest));
    g->values[0] = happiness;
    g->female = female;
    return g;
  }
  RowObject* Staff(unsigned char type, const char16_t* title = u"") {
    auto* s = static_cast<RowObject*>(world.Create("staff", type));
    s->texts["STAFF_JOB_TITLE"] = title;
    return s;
  }
  void Delete(object::Base* o) { ASSERT_TRUE(world.manager->DeleteObject(o->id)); }
  static std::vector<object::Base*> Rows(const ui::GuiTableData& t) { return t.rows; }

  object_test::BuildingWorld world;
  std::unique_ptr<TableStandIns> stand_ins;
};

}  // namespace vux::gui::testing
