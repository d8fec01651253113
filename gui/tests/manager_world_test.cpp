// The manager's ties to the running World: the staff and ferry buttons, the
// staff selection cycle, the message ticker, the followed object and the
// world camera's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/context.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/controls.h"
#include "gui/list_box.h"
#include "gui/ticker_list.h"
#include "manager_fixture.h"
#include "objects/building.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "render/cursor.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "world/map.h"
#include "world/feedback.h"
#include "world/messages.h"
#include "world/world.h"
#include "world_testsupport/fake_objects.h"

namespace vux::gui::testing {
namespace {

// Selections in call order, each as the pair OnSelect was given: click first, centre second. It
// stands at file scope because the objects that write to it are made by a factory that gets only a
// name.
std::vector<std::pair<unsigned, unsigned>> g_selects;
// Filled by the post probe that SetUp installs. The probe is a lambda without captures, so it
// needs a global to write to.
std::vector<messages::Message> g_posted;

// Replaces the usual class for types 7 to 12, so that selecting such an object leaves a record in
// g_selects.
class SelectLog : public object::Base {
 public:
  explicit SelectLog(const char* name) : object::Base(name) {}
  void OnSelect(unsigned click, unsigned centre) override { g_selects.emplace_back(click, centre); }
};
std::unique_ptr<object::Base> MakeSelectLog(const char* name) { return std::make_unique<SelectLog>(name); }

// World and object manager are raw pointers owned by the fixture: SetUp creates them and TearDown
// destroys them, in an order that keeps anything still pointing at them from outliving them.
class ManagerWorldTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    InstallGuiActions();
    g_selects.clear();
    g_posted.clear();
    auto params = vux::testsupport::SmallParams();
    // The six definitions are appended to whatever SmallParams already holds, and each id is its
    // own index in the list.
    for (const char* key : {"BAYWATCH", "HANDYMAN", "REP", "BUILDERYARD", "CLEANERSHACK", "SECURITY_POST"}) {
      tables::BuildingDef def;
      def.key = key;
      def.id = static_cast<std::int32_t>(params->buildings.size());
      params->buildings.push_back(def);
    }
    // With n definitions to begin with, the list now has n + 6 and BAYWATCH, the first one added,
    // sits at n. This must be worked out before params is moved into the World below.
    baywatch = static_cast<std::int32_t>(params->buildings.size()) - 6;
    vux::testsupport::InstallFakeObjectLinks();
    world = vux::testsupport::CreateBareWorld(std::move(params), 2400);
    // The scenario offers BAYWATCH and nothing else, so lifeguard buttons can be enabled while the
    // mechanic ones, which depend on HANDYMAN, cannot.
    world->available_building_count = 1;
    world->available_buildings[0] = baywatch;
    objects = object::CreateManager();
    game::GetContext().object_manager = objects;
    // Factories are global, so the previous ones are kept in type order: type 7 at index 0, type
    // 12 at index 5. TearDown relies on that offset of 7.
    for (unsigned char type = 7; type <= 12; ++type) {
      saved_factories.push_back(object::GetObjectFactory(type));
      object::SetObjectFactory(type, MakeSelectLog);
    }
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      g_posted.push_back(m);
      return true;
    };
  }
  // The probe and the factories go back first because they outlast any one test. The gui goes
  // before the object manager and the World it reads, and the context lets go of the manager
  // before that is destroyed.
  void TearDown() override {
    messages::message_facade::g_postProbe = nullptr;
    for (unsigned char type = 7; type <= 12; ++type) object::SetObjectFactory(type, saved_factories[type - 7]);
    gui.reset();
    game::GetContext().object_manager = nullptr;
    object::DestroyManager(objects);
    world::Destroy(world);
    world::SetHostLinks({});
    world::SetObjectLinks({});
    ManagerTest::TearDown();
  }
  // The factory receives only the name, so the type is set here afterwards. The type must have a
  // working factory, since the result is used unchecked.
  object::Base* AddObject(unsigned char type, const char* name = "staff") {
    std::string error;
    object::Base* o = objects->CreateObject(name, type, error);
    o->SetType(type);
    return o;
  }
  // Finds the first button, in widget order, whose left action is the named one; right actions are
  // not looked at. It returns nullptr if there is none, which is why the layout test asserts on it
  // before reading a button.
  ui::GuiButton* ButtonOf(const char* action) const {
    for (ui::GuiWidget* widget : gui->Widgets()) {
      if (widget->kind != ui::kGuiButton) continue;
      auto* button = static_cast<ui::GuiButton*>(widget);
      // A negative left_action means the button can never match, even if the lookup of the name
      // should give the same negative number.
      if (button->left_action >= 0 && button->left_action == FindAction(action)) return button;
    }
    return nullptr;
  }

  world::World* world = nullptr;
  object::Manager* objects = nullptr;
  std::int32_t baywatch = -1;
  std::vector<object::ObjectFactory> saved_factories;
};

// Each action stands on one button, so ButtonOf is unambiguous. The ferry button's sprite is plain
// "ship", which is neither name the ferry test expects, so seeing one of those shows that loading
// replaced it.
constexpr const char* kStaffBar =
    "MainItem {\r\n"
    " Button(0,0,10,10,b,t,LifeguardIcon,none)\r\n"
    " Button(0,0,10,10,b,t,LifeguardBrowser,none)\r\n"
    " Button(0,0,10,10,b,t,MechanicIcon,none)\r\n"
    " Button(0,0,10,10,b,t,MechanicBrowser,none)\r\n"
    " Button(0,0,10,10,ship,t,FerryPanel,none)\r\n"
    "}\r\n";

TEST_F(ManagerWorldTest, LoadingALayoutSetsStaffButtonsByPresenceAndScenario) {
  // Added before the layout is loaded, because it is the load that sets the buttons from who is
  // present.
  AddObject(7);  // a lifeguard present; no mechanic
  Load(kStaffBar);
  ASSERT_NE(ButtonOf("LifeguardIcon"), nullptr);
  EXPECT_TRUE(ButtonOf("LifeguardIcon")->IsVisible());
  EXPECT_FALSE(ButtonOf("LifeguardBrowser")->IsVisible());
  EXPECT_NE(ButtonOf("LifeguardIcon")->state, ui::kButtonDisabled);
  // HANDYMAN is not part of the scenario: both mechanic buttons off.
  EXPECT_FALSE(ButtonOf("MechanicIcon")->IsVisible());
  // Presence and scenario act separately: with no mechanic the browser is the visible one of the
  // pair, and with no HANDYMAN it is disabled all the same.
  EXPECT_TRUE(ButtonOf("MechanicBrowser")->IsVisible());
  EXPECT_EQ(ButtonOf("MechanicIcon")->state, ui::kButtonDisabled);
  EXPECT_EQ(ButtonOf("MechanicBrowser")->state, ui::kButtonDisabled);

  // The lifeguards leave: the browser comes back; classes outside 7..12 touch nothing.
  gui->UpdateStaffButtons(7, false);
  gui->UpdateStaffButtons(13, true);
  // The lifeguard added at the start still exists in the manager. The buttons change because
  // UpdateStaffButtons goes by the presence flag it is passed.
  EXPECT_FALSE(ButtonOf("LifeguardIcon")->IsVisible());
  EXPECT_TRUE(ButtonOf("LifeguardBrowser")->IsVisible());
}

TEST_F(ManagerWorldTest, FerryButtonShowsAShipOnlyWithAShipStop) {
  Load(kStaffBar);
  // No building exists yet, so the load itself has already chosen the coach.
  EXPECT_EQ(ButtonOf("FerryPanel")->sprite_name.value_or(""), "UI3_bar_blob_coach");
  const object::ObjectFactory saved = object::GetObjectFactory(2);
  // Type 2 has to yield a real Building here, because the test swaps the def pointer that only
  // that class has.
  object::SetObjectFactory(2, [](const char* key) -> std::unique_ptr<object::Base> {
    return std::make_unique<object::Building>(key);
  });
  tables::BuildingDef stop;
  stop.behavior = 12;
  std::string error;
  object::ObjectServices services;
  // The building gets its definitions through this service while it is created. The service is
  // needed for that one call and is emptied right after it.
  services.world_params = [] { return static_cast<const tables::WorldParams*>(game::GetContext().world->world_params); };
  object::SetObjectServices(services);
  auto* building = dynamic_cast<object::Building*>(objects->CreateObject("hotel", 2, error));
  object::SetObjectServices({});
  object::SetObjectFactory(2, saved);
  // The services and the factory are already back in place at this point, so a failed assertion,
  // which leaves the test at once, cannot carry them into the next test.
  ASSERT_NE(building, nullptr) << error;
  const tables::BuildingDef* bar = building->def;
  gui->UpdateFerryButtonGraphic();
  EXPECT_EQ(ButtonOf("FerryPanel")->sprite_name.value_or(""), "UI3_bar_blob_coach");
  // The same building now reads as a stop with behavior 12. Nothing else changed between the two
  // updates, so the definition alone turns the coach into a ship.
  building->def = &stop;
  gui->UpdateFerryButtonGraphic();
  EXPECT_EQ(ButtonOf("FerryPanel")->sprite_name.value_or(""), "UI3_bar_blob_ship");
  // The definition named stop is a local and ends with this test, while the building lives until
  // TearDown destroys the manager. Its own definition must be back before then.
  building->def = bar;
}

TEST_F(ManagerWorldTest, SelectStaffCyclesUnlessAScriptFlagsAMember) {
  // The largest unsigned value stands for "nobody selected yet", so that the first step of the
  // cycle lands on index 0.
  unsigned index = static_cast<unsigned>(-1);
  EXPECT_EQ(gui->SelectStaff(7, &index), 0);  // no lifeguards
  const object::Base* a = AddObject(7);
  object::Base* b = AddObject(7);
  const object::Base* c = AddObject(7);
  struct Step {
    std::uint32_t expected;
    unsigned index;
  };
  // The index goes from none to 0, 1 and 2, then wraps to 0 with three members present.
  // SelectStaff both reads and writes it, so each call carries on from the last.
  const Step cycle[] = {{a->id, 0}, {b->id, 1}, {c->id, 2}, {a->id, 0}};
  for (const Step& step : cycle) {
    EXPECT_EQ(gui->SelectStaff(7, &index), static_cast<std::int32_t>(step.expected));
    EXPECT_EQ(index, step.index);
  }
  b->requires_attention = 1;  // the script wants this one seen, wherever the cycle is
  EXPECT_EQ(gui->SelectStaff(7, &index), static_cast<std::int32_t>(b->id));
  EXPECT_EQ(index, 1u);
  index = 40;  // stale, from a longer list
  b->requires_attention = 0;
  // Index 40 lies past the three members, so the selection starts again at the first one instead
  // of reading beyond the list.
  EXPECT_EQ(gui->SelectStaff(7, &index), static_cast<std::int32_t>(a->id));

  // Four steps of the cycle, one flagged member and one stale index make six. The first call, with
  // no lifeguards, selected nobody and adds nothing.
  ASSERT_EQ(g_selects.size(), 6u);
  EXPECT_EQ(g_selects.back(), (std::pair<unsigned, unsigned>{0, 1}));
  ASSERT_EQ(g_posted.size(), 6u);
  // Each selection also posts one message, which the selected object sends to itself.
  EXPECT_EQ(g_posted.back().type, 101);
  EXPECT_EQ(g_posted.back().sender, static_cast<std::int32_t>(a->id));
  EXPECT_EQ(g_posted.back().receiver, static_cast<std::int32_t>(a->id));
}

TEST_F(ManagerWorldTest, TickerListsTheHistoryAndGoesToTheNamedObject) {
  ui::GuiManagerHost host;
  // For the second message, at 14.25, these give hour 14 and 0.25 * 60 = 15 minutes; for the
  // first, at 9.5, hour 9 and 30 minutes.
  host.whole_hour = [](float t) { return static_cast<unsigned>(t); };
  host.quarter_minutes = [](float t) { return static_cast<int>((t - static_cast<float>(static_cast<int>(t))) * 60.0f); };
  ui::SetGuiManagerHost(host);
  const object::Base* target = AddObject(8, "mechanic");
  auto& history = world->feedback->history;
  // The first entry has the number -2 in place of an object's id, while the next one carries the
  // mechanic's real id. That difference decides which row gets a button.
  history.push_back({-2, 0, 9.5f, false, u"Welcome", ""});
  history.push_back({static_cast<std::int32_t>(target->id), 2, 14.25f, false, u"Broken", ""});
  Load("MainItem {\r\n ListBox(0,0,400,100,400,0,410,100,TickerListBox800,15,6)\r\n}\r\n");
  ui::TickerList& ticker = gui->Ticker();
  ticker.SetVisible(true);
  ASSERT_NE(ticker.ListBox(), nullptr);
  EXPECT_EQ(ticker.RowCount(), 2);
  EXPECT_FALSE(ticker.ListBox()->selectable);
  int buttons = 0;
  // Counts button cells over the whole list box, so a button on the wrong row or a second one on
  // the same row would show up in the sum.
  for (const ui::GuiListBoxCell& cell : ticker.ListBox()->cells) buttons += cell.widget->kind == ui::kGuiButton ? 1 : 0;
  EXPECT_EQ(buttons, 1);  // the World's own message names no object

  // A layout load hides the ticker and lets go of the list box it borrowed.
  Load("MainItem {\r\n}\r\n");
  EXPECT_FALSE(gui->Ticker().Visible());
  EXPECT_EQ(gui->Ticker().ListBox(), nullptr);
  gui->Update(0.0f);  // nothing left to read
}

TEST_F(ManagerWorldTest, TickerWithoutItsListBoxStaysEmpty) {
  world->feedback->history.push_back({-2, 0, 9.0f, false, u"Welcome", ""});
  Load("MainItem {\r\n ListBox(0,0,400,100,400,0,410,100,TickerListBox640,15,6)\r\n}\r\n");
  gui->Ticker().SetVisible(true);  // 800 wide: only the wide list box serves
  EXPECT_EQ(gui->Ticker().ListBox(), nullptr);
  EXPECT_EQ(gui->Ticker().RowCount(), 0);
  // The ticker is still switched on here, so the update has to cope with a visible ticker that has
  // neither list box nor rows.
  gui->Update(0.0f);
}

TEST_F(ManagerWorldTest, FollowedObjectThatIsGoneEndsTheFollowing) {
  const object::Base* guest = AddObject(3, "guest");
  gui->SetFollowedObject(static_cast<int>(guest->id));
  gui->UpdateFollowCamera();  // no map view: the camera stays, the following too
  EXPECT_EQ(gui->FollowedObject(), static_cast<int>(guest->id));
  objects->DeleteObject(guest->id);
  gui->UpdateFollowCamera();
  // -1 is the value for following nobody. The id is looked up afresh on an update, so a deleted
  // object is noticed even when there is no map view to move.
  EXPECT_EQ(gui->FollowedObject(), -1);
}

TEST_F(ManagerWorldTest, WorldCameraInputBelongsToDefaultAndToCameraOverTheMap) {
  ui::MapView view;
  view.viewport_x = 0;
  view.viewport_y = 0;
  view.viewport_width = 400;
  view.viewport_height = 300;
  ui::SoftwareCursor cursor;
  game::GetContext().map_view = &view;
  game::GetContext().cursor = &cursor;
  struct Case {
    int mode, x, y;
    bool expected;
  };
  // Default mode ignores the pointer, so 900,900 outside the view still counts. Camera mode needs
  // it over the 400 x 300 view with the far edges included: 400,300 is in, 401 is out.
  const Case cases[] = {{ui::kModeDefault, 900, 900, true},   {ui::kModeBuilding, 10, 10, false},
                        {ui::kModeCamera, 10, 10, true},      {ui::kModeCamera, 400, 300, true},
                        {ui::kModeCamera, 401, 10, false},    {ui::kModeNone, 10, 10, false}};
  for (const Case& c : cases) {
    gui->SetMode(c.mode);
    // SetMode only files a request; SwitchMode makes it the current mode, which is what the camera
    // check reads.
    gui->SwitchMode();
    cursor.x = c.x;
    cursor.y = c.y;
    EXPECT_EQ(gui->CanUseWorldCameraInput(), c.expected) << c.mode << " " << c.x;
  }
  // The view and the cursor are locals of this test, so the context must drop them before they go
  // out of scope.
  game::GetContext().map_view = nullptr;
  game::GetContext().cursor = nullptr;
}

// A flat 128 x 128 grid and a map view in the game's context, and a scene
// of the renderer's size to draw tile outlines into; all put back after.
constexpr std::uint16_t kInk = 0x07E0;
// Setup and cleanup sit in constructor and destructor so that an assertion leaving the test early
// still clears the context. The renderer is the fixture's and is only referenced; the stage must
// end before it does.
struct OutlineStage {
  explicit OutlineStage(ui::Renderer& r) : renderer(r) {
    const std::vector<std::uint32_t> words(128 * 128, 0x80000001u);
    grid = map::CreateGridFromTerrain(128, 128, 64, words, "Data\\Maps\\TEST.DAT", nullptr);
    game::GetContext().map_grid = grid;
    game::GetContext().map_view = &view;
    // One word per pixel, row by row, all zero, so any ink found later was drawn by the test.
    renderer.scene.assign(static_cast<std::size_t>(renderer.width) * static_cast<std::size_t>(renderer.height), 0u);
    const std::int32_t viewport[4] = {0, 0, renderer.width, renderer.height};
    ui::renderer::SetViewport(renderer, viewport);
  }
  ~OutlineStage() {
    renderer.zoom_level = 1;
    game::GetContext().map_view = nullptr;
    game::GetContext().map_grid = nullptr;
    // The context has already let go of the grid above, so nothing can reach it through there once
    // it is destroyed.
    map::DestroyGrid(grid);
  }
  ui::Renderer& renderer;
  map::Grid* grid = nullptr;
  ui::MapView view;
};

TEST_F(ManagerWorldTest, TileOutlinesGoIntoTheSceneAtZoomLevelsUpToTwo) {
  OutlineStage stage(renderer);
  const auto inked = [&] {
    int n = 0;
    // Only the low 16 bits of a scene word are compared with the colour; whatever the upper half
    // holds is ignored.
    for (const std::uint32_t word : renderer.scene) n += (word & 0xFFFFu) == kInk ? 1 : 0;
    return n;
  };
  struct Case {
    int zoom;
    std::uint32_t x, y;
    bool drawn;
  };
  // At the left and bottom edges a neighbour wraps to the far side: no outline.
  const Case cases[] = {{1, 6, 6, true},  {0, 6, 6, true},   {2, 6, 6, true},
                        {3, 6, 6, false}, {1, 0, 6, false}, {1, 6, 127, false}};
  for (const Case& c : cases) {
    // Without the clearing, ink from a case that draws would be counted in a later one that must
    // not.
    std::fill(renderer.scene.begin(), renderer.scene.end(), 0u);
    renderer.zoom_level = c.zoom;
    renderer.draw_to_surface = 1;
    gui->DrawTileOutline(c.x, c.y, kInk);
    EXPECT_EQ(inked() > 0, c.drawn) << c.zoom;
    // Drawing into the scene needs the flag changed for a while. It must be 1 again afterwards,
    // also in the cases where no outline appears.
    EXPECT_EQ(renderer.draw_to_surface, 1) << c.zoom;  // back to the surfaces
  }
}

// A tile's outline is drawn where the view shows the tile: its corners less
// the camera, halved at the farthest zoom, wherever the camera stands.
TEST_F(ManagerWorldTest, TileOutlinesStandWhereTheViewShowsTheTile) {
  OutlineStage stage(renderer);
  ui::MapView& view = stage.view;
  struct Case {
    int zoom;
    int camera_x, camera_y;
  };
  // Even and odd camera positions both appear at zoom 2, because halving an odd distance has to
  // round the same way for the outline as for the tile.
  const Case cases[] = {{1, 640, 330}, {1, 641, 333}, {0, 640, 330}, {0, 701, 437},
                        {2, 640, 330}, {2, 641, 333}, {2, 100, 30}};
  const std::uint32_t tile[2] = {30, 24};
  std::int32_t corner[2] = {};
  // Taken once, before a camera position is set, so that each case can subtract its own camera
  // from the same corner.
  view.TileToScreen(corner, tile);  // map pixels
  for (const Case& c : cases) {
    SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " camera " + std::to_string(c.camera_x) + "," +
                 std::to_string(c.camera_y));
    std::fill(renderer.scene.begin(), renderer.scene.end(), 0u);
    renderer.zoom_level = c.zoom;
    view.camera_x = c.camera_x;
    view.camera_y = c.camera_y;
    gui->DrawTileOutline(tile[0], tile[1], kInk);
    // The box starts inside out, so the first inked pixel sets all four sides. If none is found,
    // right stays at -1 and the assertion below stops the test.
    int left = renderer.width, top = renderer.height, right = -1, bottom = -1;
    for (int y = 0; y < renderer.height; ++y)
      for (int x = 0; x < renderer.width; ++x)
        if ((renderer.scene[static_cast<std::size_t>(y) * static_cast<std::size_t>(renderer.width) +
                            static_cast<std::size_t>(x)] & 0xFFFFu) == kInk) {
          left = std::min(left, x);
          top = std::min(top, y);
          right = std::max(right, x);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(right, 0) << "no outline";
    const int divisor = c.zoom == 2 ? 2 : 1;
    // Integer division drops the remainder: a corner 101 pixels right of the camera lands on 101
    // at zoom 0 or 1 and on 50 at zoom 2.
    const int x0 = (corner[0] - c.camera_x) / divisor, y0 = (corner[1] - c.camera_y) / divisor;
    // The first corner lies on the outline's box; the box is a tile's size.
    EXPECT_TRUE(left - 1 <= x0 && x0 <= right + 1) << left << ".." << right << " vs " << x0;
    EXPECT_TRUE(top - 1 <= y0 && y0 <= bottom + 1) << top << ".." << bottom << " vs " << y0;
    // A tile is 64 x 32 pixels, or 32 x 16 when halved, with one pixel to spare. The span may thus
    // reach 65 by 33, or 33 by 17 at zoom 2.
    EXPECT_LE(right - left, 64 / divisor + 1);
    EXPECT_LE(bottom - top, 32 / divisor + 1);
  }
}

}  // namespace
}  // namespace vux::gui::testing
