// Table rebuilds run inside a frame every 4 s and after removals, so a slow
// one shows as a hitch: a GUESTS rebuild of 1,500 guests (collected, sorted
// by happiness, scroll bar and selection synchronised), on the ordered path
// and with one NaN (the fixed merge order), and a name sort of 500 buildings
// whose names are fetched from the buildings at every comparison.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>

#include "game/rand.h"
#include "gui/drop_down.h"
#include "gui/table.h"
#include "gui/table_sort.h"
#include "gui_testsupport/table_objects.h"
#include "objects_testsupport/building_fixtures.h"

namespace {

namespace gt = vux::gui::testing;
using vux::object::Base;

int g_guest_filter = 1;

struct Resort {
  vux::object_test::BuildingWorld world;
  gt::TableStandIns stand_ins;
  std::vector<gt::RowObject*> guests;

  Resort() {
    vux::gui::ListSources sources;
    sources.get_context = [](int i) { return i == vux::gui::kContextGuestFilter ? g_guest_filter : 0; };
    vux::gui::SetListSources(sources);
    for (int i = 0; i < 1500; ++i) {
      auto* g = static_cast<gt::RowObject*>(world.Create("guest", vux::object::kGuest));
      g->values[0] = static_cast<float>(vux::game::Rand() % 1000) / 1000.0f;
      guests.push_back(g);
    }
  }
};

void GuestsRebuild(benchmark::State& state, bool with_nan) {
  Resort resort;
  if (with_nan) resort.guests[700]->values[0] = std::numeric_limits<float>::quiet_NaN();
  vux::ui::GuiTable table(0, 0, 399, 299, 400, 0, 415, 299, "GUESTS", 20, 15u, 1);
  for (auto _ : state) {
    vux::gui::table::UpdateRows(&table, 8.0f);
    benchmark::DoNotOptimize(table.rows.data());
  }
  vux::gui::SetListSources({});
}

void BM_GuestRebuildByHappiness(benchmark::State& state) { GuestsRebuild(state, false); }
void BM_GuestRebuildByHappinessWithNaN(benchmark::State& state) { GuestsRebuild(state, true); }

void BM_BuildingNameSort(benchmark::State& state) {
  vux::object_test::BuildingWorld world;
  auto& params = *vux::object_test::Day().params;
  const vux::tables::BuildingDef bar = params.buildings[0];
  for (int i = 0; i < 100; ++i) {
    vux::tables::BuildingDef def = bar;
    def.id = static_cast<std::int32_t>(params.buildings.size());
    def.key = "KIND" + std::to_string(i);
    params.buildings.push_back(def);
    const std::string name = (i % 2 ? "Beach hut " : "beach bar ") + std::to_string(i * 37 % 100);
    vux::object_test::Day().texts["BUILDING_NAME_" + def.key] = std::u16string(name.begin(), name.end());
  }
  std::vector<Base*> listed;
  for (int i = 0; i < 500; ++i) listed.push_back(world.Build(("KIND" + std::to_string(i * 7 % 100)).c_str()));
  std::vector<Base*> rows;
  for (auto _ : state) {
    rows = listed;
    vux::gui::gui_table_sort::Buildings(rows.data(), rows.data() + rows.size(), 17, true);
    benchmark::DoNotOptimize(rows.data());
  }
}

BENCHMARK(BM_GuestRebuildByHappiness)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuestRebuildByHappinessWithNaN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildingNameSort)->Unit(benchmark::kMicrosecond);

}  // namespace
