// The drivers of the GUI's controls, drop-down lists, dialog table, object
// browsers and staff table: a script drives a control exactly as a click
// would (a temporary control bound to a keyword and a world object), or
// checks a setting that an earlier scripted click must have written.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "base/call_counter.h"
#include "base/log.h"
#include "commands/command.h"
#include "commands/object_control.h"
#include "content/world_params.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/containers.h"
#include "gui/control_values.h"
#include "gui/dialog.h"
#include "gui/drivers.h"
#include "gui/drop_down.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "gui/value_controls.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "world/world.h"

namespace vux::gui {
namespace {

// The drivers' own counters; the GUI's code does not count them.
test::CallCounter g_driven[] = {
    test::CallCounter{"GuiControlWage"},    test::CallCounter{"GuiControlPrice"},
    test::CallCounter{"GuiControlEventPrice"}, test::CallCounter{"GuiControlToggle"},
    test::CallCounter{"GuiControlVariable"}, test::CallCounter{"GuiControlInterval"},
    test::CallCounter{"GuiControlWeather"}, test::CallCounter{"GuiControlSpeed"},
    test::CallCounter{"GuiListBeer"},       test::CallCounter{"GuiListShow"},
};

// Null when there is no manager or it is not a ui::GuiManager; the drivers below test for that
// before use.
ui::GuiManager* Gui() { return dynamic_cast<ui::GuiManager*>(CurrentManager()); }

// Needs both a world and an object manager before it looks up the id, so a non-null result also
// proves that a world exists; DriveList relies on this.
object::Base* WorldObject(int id) {
  object::Manager* objects = game::GetObjectManager();
  if (game::GetWorld() == nullptr || objects == nullptr) return nullptr;
  return object::object_manager::ObjectById(objects, static_cast<unsigned>(id));
}

void Submit(const command::Command& command) {
  if (const auto submit = GetControlHooks().submit_command) submit(command);
}

// The object stays the dialogs' provider while `body` runs.
template <class Body>
void WithProvider(ui::GuiManager& gui, object::Base* object, Body body) {
  object::Base* const before = gui.VariableProvider();
  gui.SetVariableProvider(object);
  body();
  gui.SetVariableProvider(before);
}

// ---- controls bound to an object ----

enum class Control { kNumberAdjust, kSlider, kToggle };

struct ControlDriver {
  const char* counter;
  Control control;
  const char* keyword;
  float value;  // the adjuster's current value, or the slider's
};

// ControlAt takes its index from a row's position, and the size in the type has to grow with a new
// row. The names repeat those in g_driven, which holds the counters.
constexpr std::array<ControlDriver, 7> kControls = {{
    {"GuiControlWage", Control::kNumberAdjust, "STAFF_WAGES", 39.0f},
    {"GuiControlPrice", Control::kSlider, "COMMOD_PRICE_0", 0.375f},
    {"GuiControlEventPrice", Control::kSlider, "EVENT1_PRICE", 0.375f},
    {"GuiControlToggle", Control::kToggle, "CLEANER_LITTER", 0.0f},
    {"GuiControlVariable", Control::kSlider, "BEER_STRENGTH", 0.375f},
    {"GuiControlInterval", Control::kNumberAdjust, "BUILDING_REPAIRINTERVAL", 6.0f},
    {"GuiControlWeather", Control::kSlider, "WEATHER_RED", 0.375f},
}};

void DriveControl(const ControlDriver& driver, int id) {
  ui::GuiManager* gui = Gui();
  object::Base* object = WorldObject(id);
  if (gui == nullptr || object == nullptr) {
    log::Write("autotest: FAILED GuiControl command driver needs gameplay and an object id");
    return;
  }
  WithProvider(*gui, object, [&] {
    switch (driver.control) {
      case Control::kNumberAdjust: {
        ui::GuiNumberAdjust adjuster(0, 0, 30, 16, 0, 0, driver.keyword, 0, 0);
        adjuster.provider = object;
        // The starting value comes from the table, not from the object, so the step is given the
        // same number in every run: 39 for wages, 6 for the repair interval.
        adjuster.value = driver.value;
        StepNumberAdjust(&adjuster, nullptr, 1);
        break;
      }
      case Control::kSlider: {
        // A throwaway slider over 0 to 1; the table's 0.375 lies inside that range, and the value
        // is applied directly without any mouse position.
        ui::GuiSlider slider(0, 0, 100, 13, driver.keyword, 0.0f, 1.0f, 0);
        ApplySliderValue(&slider, driver.value);
        break;
      }
      case Control::kToggle:
        // Built as a click would build it, then dropped.
        (void)command::MakeObjectControl(object->id, driver.keyword, driver.value, nullptr);
        break;
    }
  });
}

// The hook gets the address of the parameter, which is valid for the length of the call only.
// Without a hook nothing happens and nothing is logged.
void DriveSpeed(int speed) {
  if (const auto set = GetControlHooks().set_game_variable) set("GAME_GAME_SPEED", &speed);
}

// ---- setting checks ----

test::CallCounter g_music_volume{"GuiRangeMusicVolume"};
test::CallCounter g_effects_volume{"GuiRangeEffectsVolume"};
test::CallCounter g_sea_on{"GuiControlsSeaOn"};
test::CallCounter g_sea_off{"GuiControlsSeaOff"};
test::CallCounter g_list_on{"GuiControlsListOn"};
test::CallCounter g_list_off{"GuiControlsListOff"};
test::CallCounter g_music_panel{"GuiControlsMusicPanel"};

// Records one check per repetition; a failure also gets the driver's own line.
void CheckRepeatedly(test::CallCounter& counter, int repetitions, bool (*check)(std::string& text)) {
  // Zero or a negative count runs no check and records nothing.
  for (int i = 0; i < repetitions; ++i) {
    std::string text;
    const bool ok = check(text);
    counter.Record(ok, text);
    if (!ok) log::Write("autotest: FAILED %s %s", counter.name, text.c_str());
  }
}

bool VolumeCheck(float (*read)(), std::string& text) {
  const float volume = read != nullptr ? read() : 0.0f;
  char value[64];
  std::snprintf(value, sizeof value, "%f", static_cast<double>(volume));
  text = std::string("slider click stores the quantized volume ") + value;
  return std::fabs(static_cast<double>(volume) - 0.51) <= 1e-6;
}

// The settings' sea-effects flag as the game variable shows it.
bool SeaEffectsIs(int wanted, std::string& text) {
  text = "real checkbox writes sea effects";
  return ReadIntVariable(nullptr, "GAME_SEA") == wanted;
}

// The settings' playlist mode, which the music panel's radio group writes.
bool PlaylistModeIs(int wanted, std::string& text) {
  text = "real radio group writes playlist mode";
  const auto get = GetControlHooks().get_playlist_mode;
  return get != nullptr && get() == wanted;
}

// Any positive count opens the playlist once and makes one record, so 5 has the same effect as 1.
void DriveMusicPanel(int count) {
  if (count <= 0) return;
  const GuiActionEntry entry = LookupGuiAction("MP3List");
  if (entry != nullptr) entry(0);
  const char* text = "open playlist through its action so the music player binds its list widget";
  // The record says that the action was found and called; what the dialog then shows is not tested
  // here.
  g_music_panel.Record(entry != nullptr, text);
  if (entry == nullptr) log::Write("autotest: FAILED %s %s", g_music_panel.name, text);
}

// ---- lists ----

void DriveList(int id, ui::GuiListKind kind) {
  ui::GuiManager* gui = Gui();
  auto* building = dynamic_cast<object::Building*>(WorldObject(id));
  // The event table is required for the show list alone, as the beer branch never reads it. A null
  // object passes through dynamic_cast as null, so one test covers a wrong id and an object that
  // is no building.
  if (gui == nullptr || building == nullptr || (kind == ui::kEventTypeList1 && building->events == nullptr)) {
    log::Write("autotest: FAILED GuiList command driver needs gameplay and a building id");
    return;
  }
  const tables::WorldParams* params = game::GetWorld()->world_params;
  // The loops stop at the first row that differs from the current choice: with beer 0 chosen row 1
  // is taken, with beer 3 chosen row 0. A single beer that is already chosen leaves -1.
  int row = -1;
  if (params != nullptr && kind == ui::kBeerList) {
    for (std::size_t i = 0; i < params->beers.size() && row < 0; ++i)
      if (static_cast<int>(i) != building->beer) row = static_cast<int>(i);
  } else if (params != nullptr) {
    // Event slot 1 is the one compared. Events that are not available are passed over even when
    // they differ from the current one.
    const int current = building->events->GetSlotEventId(1);
    for (std::size_t i = 0; i < params->events.size() && row < 0; ++i)
      if (params->events[i].available && static_cast<int>(i) != current) row = static_cast<int>(i);
  }
  if (row < 0) {
    log::Write("autotest: FAILED GuiList command driver found no row to select");
    return;
  }
  WithProvider(*gui, building, [&] {
    // The list exists for this one call; just its kind is filled in, and the item carries the row
    // index with an empty label.
    ui::GuiListData list(0, 0, 0, 0);
    list.list_kind = kind;
    ApplyListSelection(&list, ui::GuiListItem{std::u16string(), row});
  });
}

// ---- dialogs ----

test::CallCounter g_dialogs_live{"GuiManagerDialogsLive"};
test::CallCounter g_panels_drive{"GuiManagerPanelsDrive"};

// Records whether the dialog table has the expected size and whether each name resolves to a
// single id. Without a GUI manager it returns without a record or a log line.
void DriveDialogsLive(int expected) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr) return;
  const auto& definitions = gui->DialogDefinitions();
  bool ok = static_cast<int>(definitions.size()) == expected;
  for (const ui::GuiWidget* widget : definitions) {
    const auto* dialog = static_cast<const ui::GuiDialog*>(widget);
    if (dialog->name == "__missing_dialog__") ok = false;
    // The first definition of the name is the one the name lookups open.
    const ui::GuiDialog* first = nullptr;
    // Searches from the start for each entry. Two entries named alike with ids 7 and 9 fail when
    // the second is visited, since the first match has id 7; duplicates sharing one id pass.
    for (const ui::GuiWidget* other : definitions) {
      const auto* candidate = static_cast<const ui::GuiDialog*>(other);
      if (candidate->name == dialog->name) {
        first = candidate;
        break;
      }
    }
    if (first == nullptr || first->dialog_id != dialog->dialog_id) ok = false;
  }
  g_dialogs_live.Record(ok, "entries=" + std::to_string(definitions.size()));
}

void DrivePanels(int index) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr) return;
  // Any index outside the eight panel operations is refused, negative ones too.
  if (index < 0 || index > 7) {
    g_panels_drive.Record(false, "index");
    return;
  }
  switch (index) {
    case 0: gui->ToggleLoadGameMenu(); break;
    case 1: gui->ToggleSaveGameMenu(); break;
    case 2: gui->ToggleInGameOptions(); break;
    case 3: gui->ToggleMusicPanel(); break;
    case 4: gui->ToggleBuildPanel(); break;
    case 5: gui->ToggleSceneryPanel(); break;
    case 6: gui->ShowPauseUnlessScenarioEnded(); break;
    // After the range check this can be index 7 alone.
    default: gui->ClosePauseDialog(); break;
  }
  g_panels_drive.Count();
}

// ---- browsers ----

test::CallCounter g_sort_tables{"GuiSortTables"};

// A count of 1 opens the three dialogs and records each; any other count works on what is open
// already, switching the object browser's tab and refreshing.
void DriveSortTables(int count) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr || game::GetContext().game == nullptr) {
    log::Write("autotest: FAILED GuiSortTables requires gameplay");
    return;
  }
  // Set before either path, so the dialogs are opened or refreshed with these values in place. The
  // slots are not put back afterwards.
  gui->SetContext(1, 1);
  gui->SetContext(2, 19);
  gui->SetContext(10, 6);
  if (count == 1) {
    for (const char* name : {"GuestPanel", "ObjectBrowser", "StaffBrowser"})
      g_sort_tables.Record(gui->ShowDialog(name, nullptr, false), name);
    return;
  }
  if (gui->IsDialogOpen("ObjectBrowser")) gui->SelectDialogTab("ObjectBrowser", 1);
  gui->RefreshAllDialogs();
}

// ---- staff table ----

void ShiftStaff(int id, int step) {
  auto* staff = dynamic_cast<object::Staff*>(WorldObject(id));
  // The type test depends on the numeric order of the enum: whatever lies between kLifeguard and
  // kSecurityGuard, both included, is accepted.
  if (staff == nullptr || staff->type < object::kLifeguard || staff->type > object::kSecurityGuard) {
    log::Write("autotest: FAILED GuiTable shift driver needs a staff id");
    return;
  }
  // The remainder of a negative number is negative in C++, hence the second addition: hour 0 with
  // step -1 gives -1, then 23. Hour 23 with step 1 gives 0.
  const auto wrap = [step](std::int32_t hour) { return ((hour + step) % 24 + 24) % 24; };
  // Start and end move by the same step, so the shift keeps its length. The staff object is not
  // written here; the change travels as a command.
  Submit(command::SetStaffShift{staff->id, wrap(staff->start_time), wrap(staff->end_time)});
}

// ---- installation ----

template <std::size_t I>
void ControlAt(int id) {
  DriveControl(kControls[I], id);
}
template <std::size_t... I>
bool InstallControls(std::index_sequence<I...>) {
  return (test::SetCallDriver(kControls[I].counter, &ControlAt<I>) && ...);
}

}  // namespace

bool RegisterGuiControls() {
  InstallControls(std::make_index_sequence<kControls.size()>());
  test::SetCallDriver("GuiControlSpeed", DriveSpeed);
  // The hook is read inside the inner lambda, so each check uses the reader installed at that
  // moment and not the one present at registration. The inner lambda must not capture, because
  // CheckRepeatedly takes a plain function pointer.
  test::SetCallDriver(g_music_volume.name, [](int n) {
    CheckRepeatedly(g_music_volume, n, [](std::string& t) { return VolumeCheck(GetControlHooks().get_music_volume, t); });
  });
  test::SetCallDriver(g_effects_volume.name, [](int n) {
    CheckRepeatedly(g_effects_volume, n,
                    [](std::string& t) { return VolumeCheck(GetControlHooks().get_effects_volume, t); });
  });
  test::SetCallDriver(g_sea_on.name,
                      [](int n) { CheckRepeatedly(g_sea_on, n, [](std::string& t) { return SeaEffectsIs(1, t); }); });
  test::SetCallDriver(g_sea_off.name,
                      [](int n) { CheckRepeatedly(g_sea_off, n, [](std::string& t) { return SeaEffectsIs(0, t); }); });
  test::SetCallDriver(g_list_on.name,
                      [](int n) { CheckRepeatedly(g_list_on, n, [](std::string& t) { return PlaylistModeIs(1, t); }); });
  test::SetCallDriver(g_list_off.name,
                      [](int n) { CheckRepeatedly(g_list_off, n, [](std::string& t) { return PlaylistModeIs(0, t); }); });
  test::SetCallDriver(g_music_panel.name, DriveMusicPanel);
  return true;
}

bool RegisterGuiLists() {
  test::SetCallDriver("GuiListBeer", [](int id) { DriveList(id, ui::kBeerList); });
  test::SetCallDriver("GuiListShow", [](int id) { DriveList(id, ui::kEventTypeList1); });
  return true;
}

bool RegisterGuiDialogDrivers() {
  test::SetCallDriver(g_dialogs_live.name, DriveDialogsLive);
  test::SetCallDriver(g_panels_drive.name, DrivePanels);
  return true;
}

bool RegisterGuiSortDrivers() {
  test::SetCallDriver(g_sort_tables.name, DriveSortTables);
  return true;
}

bool RegisterGuiTables() {
  test::SetCallDriver("GuiTableShiftUp", [](int id) { ShiftStaff(id, 1); });
  test::SetCallDriver("GuiTableShiftDown", [](int id) { ShiftStaff(id, -1); });
  return true;
}

}  // namespace vux::gui
