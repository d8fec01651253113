#pragma once
// The table tests' resort: the building world of the object tests (catalog,
// manager in the game context) with guests and staff as small stand-in
// objects whose fields and texts the test sets, the GUI context values in an
// array, the control recorders, and the GUI content loaded for row buttons.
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
#include "objects_testsupport/building_fixtures.h"

namespace vux::gui::testing {

class RowObject : public object::Base {
 public:
  explicit RowObject(const char* name) : object::Base(name) {}
  void GetVariableText(const char* key, char16_t* out) override {
    auto it = texts.find(key);
    const std::u16string text = it != texts.end() ? it->second : u"";
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
  }
  void OnSelect(unsigned open, unsigned centre) override { selections.push_back(open * 10 + centre); }
  std::array<float, 14> values{};
  bool female = false;
  bool sacked = false;
  std::int32_t home = -1;
  std::int32_t start = 0, end = 0;
  std::map<std::string, std::u16string> texts;
  std::vector<unsigned> selections;
};

inline std::array<int, 13> g_context{};

inline RowObject* AsRow(const object::Base* o) { return static_cast<RowObject*>(const_cast<object::Base*>(o)); }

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
    for (unsigned char type : kRowTypes) {
      previous_[type] = object::GetObjectFactory(type);
      object::SetObjectFactory(type, [](const char* name) -> std::unique_ptr<object::Base> {
        return std::make_unique<RowObject>(name);
      });
    }
    g_context.fill(0);
    ListSources sources;
    sources.get_context = [](int i) { return i >= 0 && i < 13 ? g_context[static_cast<std::size_t>(i)] : 0; };
    sources.set_context = [](int i, int v) {
      if (i >= 0 && i < 13) g_context[static_cast<std::size_t>(i)] = v;
    };
    SetListSources(sources);
    TableObjects objects;
    objects.guest_is_female = [](const object::Base* g) { return AsRow(g)->female; };
    objects.guest_value = [](const object::Base* g, GuestField f) {
      return AsRow(g)->values[static_cast<std::size_t>(f)];
    };
    objects.staff_sacked = [](const object::Base* s) { return AsRow(s)->sacked; };
    objects.staff_home = [](const object::Base* s) { return AsRow(s)->home; };
    objects.staff_shift = [](const object::Base* s, std::int32_t* start, std::int32_t* end) {
      *start = AsRow(s)->start;
      *end = AsRow(s)->end;
    };
    SetTableObjects(objects);
    if (!gui_content::Loaded()) {
      testsupport::WriteGuiContent(*pack);
      const std::string path = dir.path().string() + "/";
      ASSERT_TRUE(gui_content::Load(std::u16string(path.begin(), path.end())));
    }
  }
  void TearDown() override {
    SetTableObjects({});
    SetListSources({});
    for (unsigned char type : kRowTypes) object::SetObjectFactory(type, previous_[type]);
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

  static constexpr unsigned char kRowTypes[] = {object::kGuest, 7, 8, 9, 10, 11, 12, object::kShark};
  object_test::BuildingWorld world;

 private:
  std::map<unsigned char, object::ObjectFactory> previous_;
};

}  // namespace vux::gui::testing
