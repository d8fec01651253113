// A fixed input script through every map mode and every button action over a
// small resort: pointer moves, presses, drags, the wheel and keys go in
// through the GUI manager's frame, the 120 actions through the action lookup.
// Every submitted command, photo comment, music command (with the playlist
// order after it) and call the GUI makes on the game goes into one record.
// Two runs in one process must give the same record, and its digest is a
// constant, so Debug, Release and sanitizer builds are held to one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_text.h"
#include "game/rand.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/list_box.h"
#include "gui/modes.h"
#include "gui/music_player.h"
#include "gui/placement.h"
#include "manager_fixture.h"
#include "objects/object.h"
#include "render/text_table.h"
#include "testsupport/temp_dir.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace vux::gui::testing {
namespace {

namespace cell = map::cell;

// The digest of the whole record; a change in what the GUI submits or calls
// for this script changes it (then check the record and set it anew).
constexpr std::uint64_t kExpectedDigest = 0xf202619c3ac0081aULL;

// What one run keeps: the record and the state the fakes answer from.
struct Run {
  // Noted lines in the order they happened, each ended by a newline. The digest runs over exactly
  // these bytes.
  std::string record;
  // Borrowed from the fixture's world_, as gui below is from the fixture's manager; EndRun sets
  // both back to null.
  world::World* world = nullptr;
  ui::GuiManager* gui = nullptr;
  ui::MouseState mouse;
  // Keys that went down in this frame and keys that are being held, answered by key_pressed and
  // key_held. Script empties both at the start of a frame.
  std::set<int> pressed, held;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> under;  // tile -> object
  float far = 750.0f, music_volume = 0.5f;
  int zoom = 1;
  bool sandbox = false, existing_slot = false;
  // Frames run so far. Frame counts it up and command_loop hands it out, so no clock time enters
  // the record.
  std::uint64_t tick = 0;
  int cursor = -1;
};
// The fakes are lambdas without captures, so they reach their state through this one object.
// BeginRun assigns a fresh Run to it, which lets a second run in the same process start from the
// same values as the first.
Run g_run;

// The closing newline is what Lines and FirstDifference split on, so a noted text should not
// contain one itself.
void Note(const std::string& line) {
  g_run.record += line;
  g_run.record += '\n';
}
std::string Str(std::int64_t v) { return std::to_string(v); }

// FNV-1a over 64 bits: the byte is mixed in before the multiplication, which wraps modulo 2^64.
// Reading the text as unsigned char keeps bytes above 0x7F from being sign-extended on platforms
// where char is signed, which would give them another digest.
std::uint64_t Fnv1a64(const std::string& text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The script's own generator: the input stays the same whatever the game
// draws from its generator.
struct ScriptRand {
  std::uint32_t state;
  // Gives 0 to bound - 1; bound must be above zero. The lowest 8 bits are dropped because they
  // repeat soonest in a generator of this kind. With seed 1 the state becomes 1015568748, shifted
  // 3967065, and Next(860) returns 745, so the first pointer x in Script(1, ...) is 60 + 745 =
  // 805.
  int Next(int bound) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(bound));
  }
};

// Six screen pixels per tile; the right part of the screen lies past the
// 128 columns, off the map.
constexpr int kTilePixels = 6;
bool ScreenToTile(int x, int y, map::Tile& tile, float point[3]) {
  // Negative pixels must be turned down before the cast to unsigned, which would make huge tile
  // numbers of them. Pixels past the right edge of the map still return true: x = 805 gives column
  // 134, beyond the 128, and it is up to the caller to notice.
  if (x < 0 || y < 0) return false;
  tile = map::Tile{static_cast<std::uint32_t>(x / kTilePixels), static_cast<std::uint32_t>(y / kTilePixels)};
  // Four world units per pixel, so a tile spans 24; world_to_screen divides by the same 4 and must
  // change together with this.
  point[0] = static_cast<float>(x) * 4.0f;
  point[1] = static_cast<float>(y) * 4.0f;
  point[2] = 0.0f;
  return true;
}
// Returns the object id on the tile, or -1 for none. Pixels 60 to 65 across and 72 to 77 down, for
// instance, fall on tile (10, 12), where FillResort puts the bin.
std::int32_t UnderCursor(int x, int y) {
  if (x < 0 || y < 0) return -1;
  const auto it = g_run.under.find({static_cast<std::uint32_t>(x / kTilePixels), static_cast<std::uint32_t>(y / kTilePixels)});
  return it != g_run.under.end() ? it->second : -1;
}

// Carries out surface painting and nothing else; other commands leave the world as it was and show
// up in the record alone. Painting has to be real because whether a later tile fits depends on
// what the ground already holds.
void ApplyToWorld(const command::Command& c) {
  world::World& world = *g_run.world;
  if (const auto* paint = std::get_if<command::PaintSurface>(&c)) {
    for (const tables::SceneryDef& def : world.world_params->scenery) {
      // The sign test comes before the casts below, since a negative coordinate would turn into a
      // very large tile number.
      if (def.key != paint->key || paint->x < 0 || paint->y < 0) continue;
      const auto x = static_cast<std::uint32_t>(paint->x), y = static_cast<std::uint32_t>(paint->y);
      if (SurfaceFits(world, def, x, y)) PaintSurfaceTile(world, def, x, y);
    }
  }
}

GuiModeServices RecordingModeServices() {
  GuiModeServices s;
  s.world = [] { return g_run.world; };
  s.screen_to_tile = &ScreenToTile;
  s.world_to_screen = [](const float p[3], int& x, int& y) {
    x = static_cast<int>(p[0] / 4.0f);
    y = static_cast<int>(p[1] / 4.0f);
    return true;
  };
  s.cursor_position = [](int& x, int& y) {
    x = g_run.mouse.x;
    y = g_run.mouse.y;
  };
  s.key_pressed = [](int code) { return g_run.pressed.count(code) != 0; };
  s.key_held = [](int code) { return g_run.held.count(code) != 0; };
  s.set_cursor_shape = [](int shape) { g_run.cursor = shape; };
  s.play_sound = [](const char* name) { Note(std::string("sound ") + name); };
  s.outline_tile = [](std::uint32_t x, std::uint32_t y, bool fits) {
    Note("outline " + Str(x) + " " + Str(y) + (fits ? " fits" : " refused"));
  };
  s.direction_count = [] { return 4; };
  s.first_under_cursor = [](int x, int y, bool) { return UnderCursor(x, y); };
  s.any_under_cursor = [](int x, int y) { return UnderCursor(x, y) != -1; };
  s.select_under_cursor = [](int x, int y) {
    Note("select at " + Str(x) + " " + Str(y));
    return UnderCursor(x, y) != -1;
  };
  s.drop_all_selections = [] { Note("drop selections"); };
  s.select_guests_in = [](float x0, float y0, float x1, float y1) {
    Note("select guests " + command::FormatFloat(x0) + " " + command::FormatFloat(y0) + " " +
         command::FormatFloat(x1) + " " + command::FormatFloat(y1));
    // The same answer for any rectangle; the corners in the noted line are what the record checks.
    return 2;
  };
  // Answers follow from the id alone, so they repeat from run to run and both outcomes can occur
  // among the script's objects.
  s.building_has_job = [](std::int32_t id) { return id % 2 == 0; };
  s.building_is_toilet = [](std::int32_t id) { return id % 3 == 0; };
  s.scenery_cleanable = [](std::int32_t id) {
    const testsupport::FakeObject* o = testsupport::Fakes(*g_run.world).Find(id);
    return o != nullptr && o->name == "bin";
  };
  s.scenery_repairable = [](std::int32_t id) {
    const testsupport::FakeObject* o = testsupport::Fakes(*g_run.world).Find(id);
    return o != nullptr && o->name == "bench";
  };
  s.update_follow_camera = [] {};
  return s;
}

// Every link the actions reach, each call noted with its arguments.
GuiActionHost RecordingActionHost() {
  GuiActionHost h;
  h.far_distance = [] { return g_run.far; };
  h.set_far_distance = [](float d) {
    g_run.far = d;
    Note("far " + command::FormatFloat(d));
  };
  h.zoom_level = [] { return g_run.zoom; };
  h.request_zoom = [](int level) {
    g_run.zoom = level;
    Note("zoom " + Str(level));
  };
  h.music_command = [](int code) {
    // The command runs before the playlist is read, so the line shows the order it left behind.
    // That is how a shuffle becomes visible to the seed test.
    g_run.gui->Music().Command(code);
    std::string order;
    for (const auto& track : g_run.gui->Music().GetPlaylist().tracks) order += " " + track->file;
    Note("music " + Str(code) + " current " + Str(g_run.gui->Music().GetPlaylist().current) + order);
  };
  h.toggle_music_panel = [] {
    const bool open = g_run.gui->ToggleDialog("MP3Panel", nullptr, false);
    // The player is told the state ToggleDialog returned, so panel and player cannot disagree
    // about whether it is open.
    g_run.gui->Music().OnPanelVisibilityChanged(open ? 1 : 0);
    Note(std::string("music panel ") + (open ? "open" : "closed"));
  };
  h.post_world_message = [](int type) { Note("message " + Str(type)); };
  h.set_next_state = [](int state) { Note("state " + Str(state)); };
  h.sandbox = [] { return g_run.sandbox; };
  h.set_sandbox = [](bool on) {
    g_run.sandbox = on;
    Note(std::string("sandbox ") + (on ? "on" : "off"));
  };
  h.request_quit = [](int code) { Note("quit " + Str(code)); };
  h.reset_scenario_progress = [] { Note("reset progress"); };
  h.save_settings = [] { Note("save settings"); };
  h.reset_video_settings = [] { Note("reset video"); };
  h.scan_save_slots = [] { Note("scan slots"); };
  h.clear_save_slots = [] { Note("clear slots"); };
  h.fill_load_list = [] { Note("fill load list"); };
  h.fill_save_list = [] { Note("fill save list"); };
  h.request_load_selected = [] { Note("load selected"); };
  h.existing_slot_selected = [] { return g_run.existing_slot; };
  h.write_save = [] { Note("write save"); };
  h.delete_selected_save = [] { Note("delete save"); };
  h.delete_selected_load = [] { Note("delete load"); };
  h.world_exists = [] { return g_run.world != nullptr; };
  h.clear_guest_selection = [] { Note("clear guest selection"); };
  h.object_exists = [](std::int32_t id) { return testsupport::Fakes(*g_run.world).Find(id) != nullptr; };
  h.class_has_objects = [](std::int32_t type) { return type == kStaffCleaner || type == kStaffLifeguard; };
  h.home_building = [](const object::Base* staff) { return staff != nullptr ? std::int32_t{1} : -1; };
  h.set_ticker_visible = [](bool on) { Note(std::string("ticker ") + (on ? "shown" : "hidden")); };
  h.create_credits = [] { Note("credits"); };
  h.destroy_credits = [] { Note("credits gone"); };
  h.building_placeable = [](std::int32_t def) { return def >= 0; };
  h.cash = [] { return g_run.world->player->cash; };
  h.building_cost = [](std::int32_t def) {
    const auto& defs = g_run.world->world_params->buildings;
    // The sign is tested first, because a negative number cast to size_t would be huge. A number
    // without a definition costs -1.
    return def >= 0 && static_cast<std::size_t>(def) < defs.size() ? defs[static_cast<std::size_t>(def)].build_cost : -1;
  };
  h.building_has_footprint = [](std::int32_t def) {
    const auto& defs = g_run.world->world_params->buildings;
    return def >= 0 && static_cast<std::size_t>(def) < defs.size() &&
           defs[static_cast<std::size_t>(def)].footprint != nullptr;
  };
  h.save_grid_map = [] { Note("save grid map"); };
  // Walks a ring of ids 0 to 3. Adding 3 steps back by one without going negative: from 0 it gives
  // 3, and forward from 3 gives 0.
  h.adjacent_building = [](std::int32_t id, bool forward) { return forward ? (id + 1) % 4 : (id + 3) % 4; };
  h.building_menu = [](std::int32_t id) { return id == 3 ? "BarMenu" : "none"; };
  h.adjacent_staff = [](std::int32_t id, bool forward) { return forward ? id + 1 : id - 1; };
  h.select_object = [](std::int32_t id) { Note("select object " + Str(id)); };
  h.staff_shift = [](std::int32_t id, std::int32_t& start, std::int32_t& end) {
    // The start lies above the end, so the actions meet a shift that wraps round; id 4, for
    // example, ends at 7 + 4 % 3 = 8.
    start = 23;
    end = 7 + id % 3;
    return true;
  };
  h.staff_wage = [](std::int32_t id) { return 100 + id; };
  h.object_type = [](std::int32_t id) {
    const testsupport::FakeObject* o = testsupport::Fakes(*g_run.world).Find(id);
    return o != nullptr ? o->type : -1;
  };
  h.objects_of_type = [](std::int32_t type, std::vector<std::int32_t>& ids) {
    for (const auto& [id, o] : testsupport::Fakes(*g_run.world).objects)
      if (o.type == type) ids.push_back(id);
  };
  h.objects_named = [](const char* key, std::vector<std::int32_t>& ids) {
    // Replaces the list for this one key and leaves it untouched for others, unlike
    // objects_of_type, which appends.
    if (std::string(key) == "BAYWATCH") ids = {1, 2};
  };
  h.staff_max = [](const char*) { return 2; };
  h.building_staff = [](std::int32_t id) { return id; };
  h.building_has_job = [](std::int32_t) { return false; };
  h.select_staff = [](std::int32_t type, std::int32_t slot) { return type * 10 + slot; };
  h.object_by_id = [](std::int32_t) -> object::Base* { return nullptr; };
  h.command_loop = [](const void*& world, std::uint64_t& tick) {
    world = g_run.world;
    tick = g_run.tick;
    return true;
  };
  return h;
}

// The saved tracks, and on a rescan two more from the music folder; some
// night tracks among them.
void ScanMusic(audio::Playlist& playlist, audio::SavedPlaylist*, bool rescan) {
  const int count = rescan ? 8 : 6;
  for (int i = 0; i < count; ++i) {
    auto track = std::make_unique<audio::PlaylistTrack>();
    track->file = "tune" + std::to_string(i) + ".mp3";
    // Marks tune2 and tune5, with six tracks as well as with eight.
    track->night = i % 3 == 2 ? 1 : 0;
    track->length_ms = 61000 + 1000 * i;
    // Tracks go behind whatever the playlist already holds; nothing is cleared here.
    playlist.tracks.push_back(std::move(track));
  }
}
// At namespace scope because BeginRun passes its address to the manager's host, so it has to
// outlive each manager built from that host.
const audio::MusicPlayerHost kMusicHost{nullptr, nullptr, nullptr, nullptr, &ScanMusic};

class GuiDeterminismTest : public ManagerTest {
 protected:
  void TearDown() override {
    // Cleans up after a run that was left early. After a complete RunScript world_ is null already
    // and the call returns at once.
    EndRun();
    ManagerTest::TearDown();
  }

  // One whole run from a fresh resort, GUI and generator seed; the record.
  std::string RunScript(unsigned seed = 20261215u) {
    BeginRun(seed);
    DriveModes();
    DriveActions();
    // Taken as a difference from the start of the run, so draws made earlier in the process do not
    // count. One extra draw changes the digest even when no pick looks different.
    Note("rand calls " + std::to_string(game::RandCalls() - rand_calls_));
    // Taken out before EndRun, so anything noted while the GUI is being torn down stays out of the
    // result.
    std::string record = std::move(g_run.record);
    EndRun();
    return record;
  }

 private:
  void BeginRun(unsigned seed) {
    photos_ = std::make_unique<testsupport::TempDir>();
    // Remembered before the change of directory so EndRun can return to it. Running in an empty
    // temporary folder keeps one run from finding the photos of another.
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(photos_->path());
    std::filesystem::create_directories("photos");
    // Has to come before FillResort, which writes the objects under the pointer into g_run.
    g_run = {};
    world_ = g_run.world = testsupport::CreateJobsWorld();
    FillResort(*world_);
    // The manager built by the base fixture goes before the hosts are replaced, and the new one is
    // made only after its host is set.
    gui.reset();
    ui::GuiManagerHost manager_host;
    manager_host.make_mode = &MakeGuiMode;
    manager_host.read_mouse = [](ui::MouseState& mouse) { mouse = g_run.mouse; };
    // The fake object store stands in for the object manager, which the
    // manager's own World checks cannot read.
    manager_host.world_exists = [] { return false; };
    manager_host.sandbox = [] { return g_run.sandbox; };
    manager_host.music = &kMusicHost;
    manager_host.play_sample = [](const char* name, int, float) { Note(std::string("sample ") + name); };
    ui::SetGuiManagerHost(manager_host);
    gui = std::make_unique<ui::GuiManager>();
    g_run.gui = gui.get();
    SetGuiModeServices(RecordingModeServices());
    SetGuiActionHost(RecordingActionHost());
    ControlHooks hooks;
    hooks.submit_command = [](const command::Command& c) {
      // Noted first and applied second, so the record keeps the order of submission and the next
      // frame sees the painted tile.
      Note("command " + command::Format(c));
      ApplyToWorld(c);
    };
    hooks.get_music_volume = [] { return g_run.music_volume; };
    hooks.set_music_volume = [](float v) {
      g_run.music_volume = v;
      Note("music volume " + command::FormatFloat(v));
    };
    SetControlHooks(hooks);
    InstallGuiActions();
    ui::text_table::Sources sources;
    sources.resolution_text = [](const char* key) -> const char16_t* {
      // Serves as a listener: rfind from position 0 is a prefix test, so comment keys are noted as
      // they are looked up. Each key, comment or not, gets a null text.
      if (std::string(key).rfind("CAMERA_COMMENT_", 0) == 0) Note(std::string("comment ") + key);
      return nullptr;
    };
    ui::text_table::SetSources(sources);
    Load(kLayout);
    // Seeded last, so that draws made while building the world, the GUI or the layout cannot shift
    // what the script gets. The call count is read after it for the same reason.
    game::SeedGameRand(seed);
    rand_calls_ = game::RandCalls();
  }

  void EndRun() {
    // A null world_ means that no run is open, which makes a second call harmless.
    if (world_ == nullptr) return;
    // The manager is destroyed while its hosts, hooks and world are still in place; these are
    // taken away afterwards.
    gui.reset();
    g_run.gui = nullptr;
    ui::text_table::SetSources({});
    SetControlHooks({});
    SetGuiActionHost({});
    SetGuiModeServices({});
    ui::SetGuiManagerHost({});
    world::Destroy(world_);
    world::SetHostLinks({});
    world::SetObjectLinks({});
    world_ = g_run.world = nullptr;
    // The temporary folder must stop being the current directory before it is deleted, since some
    // systems refuse to remove it otherwise.
    std::filesystem::current_path(previous_dir_);
    photos_.reset();
  }

  // The catalog's bench, pavement and grass, the player's cash, a cleaner
  // and a mechanic, and objects the pointer finds on some tiles.
  void FillResort(world::World& world) {
    auto& scenery = world.world_params->scenery;
    const auto add = [&scenery](const char* key, int w, int h, int cost, int path_flag) {
      tables::SceneryDef def;
      def.key = key;
      def.width = w;
      def.height = h;
      def.cost = cost;
      def.path_flag = path_flag;
      def.build_on = static_cast<std::int32_t>(cell::kLand);
      // Read before the push_back, so the id equals the position the definition is about to take
      // in the catalog. The script later passes these ids as context values.
      def.id = static_cast<std::int32_t>(scenery.size());
      scenery.push_back(def);
      return def.id;
    };
    bench_ = add("bench", 2, 3, 15, 0);
    pavement_ = add("pavement", 1, 1, 2, 0);
    grass_ = add("grass", 1, 1, 1, 1);
    world.player->cash = 900.0f;
    testsupport::FakeObjects& fakes = testsupport::Fakes(world);
    cleaner_ = fakes.Add(kStaffCleaner, "Cleaner").id;
    mechanic_ = fakes.Add(kStaffMechanic, "Mechanic").id;
    // The three tiles lie inside the area Script moves over, which starts at pixel (60, 50). The
    // names matter too: "bin" is what counts as cleanable and "bench" as repairable.
    g_run.under[{10, 12}] = testsupport::AddSceneryAt(world, "bin", 10, 12).id;
    g_run.under[{30, 20}] = testsupport::AddSceneryAt(world, "bench", 30, 20).id;
    g_run.under[{44, 44}] = testsupport::AddJobBuilding(world, testsupport::kKiosk, 44, 44).id;
    // Two tiles start out as grass, so painting and clearing meet ground that differs from the
    // plain land around it.
    world.map_grid->CellAt(20, 30).flags |= cell::kGrass;
    world.map_grid->CellAt(21, 30).flags |= cell::kGrass;
  }

  // One frame as the shell runs it: input, the GUI's update, the mode's
  // drawing, then the photo capture after the frame is on screen.
  void Frame() {
    // A fixed step instead of measured time, so a slow build goes through the same states as a
    // fast one.
    gui->Update(1.0f / 30.0f);
    // Asked for after Update, which may have changed the mode; drawing is skipped when there is
    // none.
    if (ui::GuiMode* mode = gui->ModeObject()) {
      mode->DrawWorld();
      mode->DrawScreen();
    }
    gui->CapturePhotoIfRequested();
    ++g_run.tick;
    // Written at the end of the frame, after the capture, so it shows the state the next frame
    // starts from.
    Note("frame mode " + Str(gui->CurrentMode()) + " cursor " + Str(g_run.cursor) + " dialogs " +
         Str(gui->GetDialogCount()) + " followed " + Str(gui->FollowedObject()));
  }

  // Frames of pointer moves (some off the map or out of the window), clicks,
  // drags with release, wheel turns and keys; Escape in the last one.
  void Script(std::uint32_t seed, int frames, bool shift, bool escape = true) {
    ScriptRand r{seed};
    // Frames left in the current drag, counting the one that releases the button.
    int held_for = 0;
    for (int f = 0; f < frames; ++f) {
      g_run.pressed.clear();
      g_run.held.clear();
      // Shift covers the first half of the frames, so one script exercises placing both with and
      // without it.
      if (shift && f < frames / 2) g_run.held.insert(kKeyLeftShift);
      ui::MouseState& m = g_run.mouse;
      m.wheel = 0;
      if (held_for > 0) {  // dragging
        // Steps of -2 to 6 across and -2 to 4 down, so a drag tends to the lower right but can
        // turn back.
        m.x += r.Next(9) - 2;
        m.y += r.Next(7) - 2;
        // The button reads 1 on the press, 2 while held and 0 on release. With held_for at 3 the
        // following frames give 2, 2, 0.
        m.left = --held_for > 0 ? 2 : 0;
      } else {
        m.x = 60 + r.Next(860);  // past 768 the pointer is off the map
        m.y = 50 + r.Next(550);
        // Eight equal chances: 0 to 2 press the left button, and 2 also starts a drag; 3 is the
        // right button, 4 the wheel, 5 Space, 6 leaves the window and 7 just moves. Adding a draw
        // anywhere in this loop shifts all later input and so the digest.
        const int what = r.Next(8);
        m.left = what < 3 ? 1 : 0;
        m.right = what == 3 ? 1 : 0;
        if (what == 2) held_for = 2 + r.Next(5);
        if (what == 4) m.wheel = r.Next(2) == 0 ? 1 : -1;
        if (what == 5) g_run.pressed.insert(kKeySpace);
        // Applied last so it overrides the position drawn above; the draws have been made by then,
        // and the sequence stays in step.
        if (what == 6) m.x = m.y = -300;  // out of the window
      }
      if (escape && f == frames - 1) g_run.pressed.insert(kKeyEscape);
      Frame();
    }
    // Closes each script with a digest of the world, which catches a change that no command or
    // frame line shows.
    Note("world " + Str(static_cast<std::int64_t>(testsupport::JobsDigest(*g_run.world))));
  }

  void Act(const char* name, std::int32_t dialog = 0) {
    const GuiActionEntry entry = LookupGuiAction(name);
    // A fatal assertion returns from Act alone: the test is marked failed, but the script carries
    // on with its next step.
    ASSERT_NE(entry, nullptr) << name;
    // The counter is compared around the call because the entry's result is not used here; an
    // unchanged count is noted as refused.
    const std::uint64_t before = GuiActionCount();
    entry(dialog);
    Note(std::string("action ") + name + (GuiActionCount() != before ? " done" : " refused") + " mode " +
         Str(gui->RequestedMode()));
  }

  void DriveModes() {
    object::Prop cleaner("Cleaner");
    cleaner.id = static_cast<std::uint32_t>(cleaner_);
    gui->SetMode(ui::kModeDefault);
    Script(1, 40, false);  // selecting, rectangles
    gui->SetContext(0, testsupport::kSquare);
    Act("PlaceBuilding");
    Script(2, 40, true);
    Act("SceneryPanel");
    const std::pair<int, int> surfaces[] = {{bench_, ui::kModeScenery},
                                            {pavement_, ui::kModePavement},
                                            {grass_, ui::kModeGrass}};
    for (const auto& [def, mode] : surfaces) {
      gui->SetContext(5, def);
      // The definition goes into context value 5 before the mode is set. Adding the mode to the
      // seed gives each surface its own input.
      gui->SetMode(mode);
      Script(static_cast<std::uint32_t>(10 + mode), 40, mode == ui::kModeScenery);
    }
    Act("SceneryDozer");
    Script(3, 40, false);
    gui->SetContext(3, static_cast<int>(cell::kLand | cell::kGrass));
    Act("PaintMap");
    Script(4, 30, false);
    gui->SetVariableProvider(&cleaner);
    Act("StaffSend");
    Script(5, 30, false);
    // The provider still names this id, but the object store no longer has it, so the second
    // StaffSend runs with a staff member that object_exists denies.
    testsupport::Fakes(*world_).objects.erase(cleaner_);  // dismissed while being sent
    gui->SetVariableProvider(&cleaner);
    Act("StaffSend");
    Script(6, 10, false);
    Act("CameraMode");
    for (int photo = 0; photo < 10; ++photo) {
      Act("DoCameraGrab");
      // Photos 0, 3, 6 and 9 get a second grab before the next frame, 14 grabs in all.
      if (photo % 3 == 0) Act("DoCameraGrab");  // two grabs in one frame
      // Escape comes with the last photo alone, so the earlier ones do not leave the camera mode
      // between grabs.
      Script(static_cast<std::uint32_t>(20 + photo), 2, false, photo == 9);
    }
    // The provider is a local of this function, so the manager must let go of its address before
    // the function returns.
    gui->SetVariableProvider(nullptr);
  }

  // Every row of the table twice: with a shown staff member and the panels'
  // selections, the layout loaded anew amid the music rows; then in reverse
  // without a provider. The run ends in the viewfinder with photos taken.
  void DriveActions() {
    object::Prop mechanic("Mechanic");
    mechanic.id = static_cast<std::uint32_t>(mechanic_);
    g_run.mouse = {};
    gui->SetContext(11, 4);
    gui->SetContext(12, mechanic_);
    Act("MP3List");
    Frame();
    for (std::size_t i = 0; i < kGuiActionTable.size(); ++i) {
      const GuiActionRow& row = kGuiActionTable[i];
      // The list box may be absent, so it is looked up anew for each row. The middle value runs
      // through 0 to 5, the indices of the six saved tracks.
      if (ui::GuiListBoxData* list = gui->Music().ListBox()) list->selection = {1, static_cast<std::int32_t>(i % 6), 4};
      // Alternates by row: even rows find an existing save slot selected and odd rows do not.
      g_run.existing_slot = i % 2 == 0;
      gui->SetVariableProvider(&mechanic);
      Act(row.name, static_cast<std::int32_t>(i % 5));
      Frame();
      if (i == 20) {
        Load(kLayout);
        Note("layout loaded");
      }
    }
    Act("MP3List");
    // Tests and then decrements, so the body sees the last index down to 0 and the unsigned
    // counter is never compared below zero.
    for (std::size_t i = kGuiActionTable.size(); i-- > 0;) {
      // Also ends the manager's use of the local mechanic, which goes away with this function.
      gui->SetVariableProvider(nullptr);
      Act(kGuiActionTable[i].name);
      Frame();
    }
    gui->SetContext(0, testsupport::kSquare);
    Act("PlaceBuilding");
    // Six frames without Escape, so it is the CameraMode action that follows, not the key, that
    // takes the GUI out of placing.
    Script(7, 6, false, false);
    Act("CameraMode");
    for (int photo = 0; photo < 3; ++photo) {
      Act("DoCameraGrab");
      Script(static_cast<std::uint32_t>(40 + photo), 2, false, false);
    }
  }

  // Gives the actions dialogs to open by name, numbered 1 to 21. All are empty except MP3Panel,
  // whose list box supplies the playlist selection set in DriveActions.
  static constexpr const char* kLayout =
      "MainItem {\r\n}\r\n"
      "DialogItem CameraControls(0,0,40,20,none,1,1) {\r\n}\r\n"
      "DialogItem CancelBuildMode(0,0,40,20,none,2,1) {\r\n}\r\n"
      "DialogItem SceneryPanel(0,0,40,20,none,3,1) {\r\n}\r\n"
      "DialogItem StaffBrowser(0,0,40,20,none,4,1) {\r\n}\r\n"
      "DialogItem MessageOKBox(0,0,40,20,none,5,1) {\r\n}\r\n"
      "DialogItem ConfirmDismiss(0,0,40,20,none,6,1) {\r\n}\r\n"
      "DialogItem ConfirmDemolish(0,0,40,20,none,7,1) {\r\n}\r\n"
      "DialogItem SaveOKBox(0,0,40,20,none,8,1) {\r\n}\r\n"
      "DialogItem SaveOverBox(0,0,40,20,none,9,1) {\r\n}\r\n"
      "DialogItem Objectives(0,0,40,20,none,10,1) {\r\n}\r\n"
      "DialogItem InGameOptions(0,0,40,20,none,11,1) {\r\n}\r\n"
      "DialogItem PauseBox(0,0,40,20,none,12,1) {\r\n}\r\n"
      "DialogItem ExitConfirmBox(0,0,40,20,none,13,1) {\r\n}\r\n"
      "DialogItem ObjectBrowser(0,0,40,20,none,14,1) {\r\n}\r\n"
      "DialogItem PowerPanel(0,0,40,20,none,15,1) {\r\n}\r\n"
      "DialogItem MoneyPanel(0,0,40,20,none,16,1) {\r\n}\r\n"
      "DialogItem FerryPanel(0,0,40,20,none,17,1) {\r\n}\r\n"
      "DialogItem MainMenu(0,0,40,20,none,18,1) {\r\n}\r\n"
      "DialogItem LoadGameMenu(0,0,40,20,none,19,1) {\r\n}\r\n"
      "DialogItem SaveGameMenu(0,0,40,20,none,20,1) {\r\n}\r\n"
      "DialogItem MP3Panel(0,0,400,300,none,21,1) {\r\n"
      "   ListBox(0,0,320,150,320,0,330,150,PlayList,15,10)\r\n"
      "}\r\n";

  std::unique_ptr<testsupport::TempDir> photos_;
  std::filesystem::path previous_dir_;
  // Owned by the open run and null between runs, which is how EndRun knows whether there is
  // anything to undo.
  world::World* world_ = nullptr;
  std::uint64_t rand_calls_ = 0;
  std::int32_t bench_ = -1, pavement_ = -1, grass_ = -1, cleaner_ = -1, mechanic_ = -1;
};

// Matches anywhere in the record, so callers end names and numbers with a space: "frame mode 1 "
// must not be satisfied by "frame mode 10 ".
bool Has(const std::string& record, const std::string& what) { return record.find(what) != std::string::npos; }

// The record's lines that start with `prefix`.
std::string Lines(const std::string& record, const std::string& prefix) {
  std::string out;
  std::size_t at = 0;
  while (at < record.size()) {
    std::size_t end = record.find('\n', at);
    if (end == std::string::npos) end = record.size();
    // The prefix counts at the start of a line only. The copied length includes the newline, and
    // append cuts it short when the last line has none.
    if (record.compare(at, prefix.size(), prefix) == 0) out.append(record, at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

// The first line where two records part, with its number; "" when equal.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t at = 0, line = 1;
  while (at < a.size() || at < b.size()) {
    // find gives npos once no newline is left, and min turns that into the end of the text.
    const std::size_t end_a = std::min(a.find('\n', at), a.size());
    const std::size_t end_b = std::min(b.find('\n', at), b.size());
    const std::string la = at < a.size() ? a.substr(at, end_a - at) : "<end>";
    const std::string lb = at < b.size() ? b.substr(at, end_b - at) : "<end>";
    if (la != lb) return "line " + std::to_string(line) + ": \"" + la + "\" against \"" + lb + "\"";
    // Reached when both lines are equal and so equally long, which is why one position serves both
    // records. A record that ends early shows up as "<end>" against the other's next line.
    at = end_a + 1;
    ++line;
  }
  return "";
}

TEST_F(GuiDeterminismTest, AFixedScriptThroughEveryModeAndActionRepeatsExactly) {
  const std::string first = RunScript();
  const std::string second = RunScript();
  // Compared before the digest: two differing runs stop here with the first differing line, which
  // says more than two unequal numbers.
  ASSERT_EQ(FirstDifference(first, second), "");
  for (const GuiActionRow& row : kGuiActionTable)
    EXPECT_TRUE(Has(first, std::string("action ") + row.name + " ")) << row.name;
  // The script reaches what it is meant to reach.
  for (const char* what : {"command place-building", "command place-scenery", "command paint-surface",
                           "command dozer", "command send-staff", "comment CAMERA_COMMENT_", "music 3 ",
                           "frame mode 0 ", "frame mode 1 ", "frame mode 2 ", "frame mode 4 ", "frame mode 5 ",
                           "frame mode 7 ", "frame mode 8 ", "frame mode 9 ", "frame mode 10 ", "command hire-staff",
                           "select guests", "outline "})
    EXPECT_TRUE(Has(first, what)) << what;
  // To compare builds line by line, name a file to write the record to.
  if (const char* path = std::getenv("VUX_GUI_RECORD_FILE"); path != nullptr && *path != '\0') {
    // Binary mode keeps newlines from being translated, so the file holds the very bytes that were
    // hashed on every platform.
    std::ofstream(path, std::ios::binary) << first;
  }
  const std::uint64_t digest = Fnv1a64(first);
  char hex[32];
  // Printed in the form of the constant above, 21 characters and the terminator, so it fits the
  // buffer. The cast matches %llx where the 64-bit type is unsigned long.
  std::snprintf(hex, sizeof hex, "0x%016llxULL", static_cast<unsigned long long>(digest));
  EXPECT_EQ(digest, kExpectedDigest) << "digest " << hex << " over " << first.size() << " bytes";
}

// Another seed changes what the generator picks (photo comments, the
// shuffled order) but never what the player's input submits.
TEST_F(GuiDeterminismTest, OnlyTheGeneratorsPicksFollowTheSeed) {
  const std::string first = RunScript(1);
  const std::string second = RunScript(2);
  // Photo comments and the playlist order after music command 3 draw from the game's generator, so
  // they must differ between these seeds; if they matched, the seed would not be reaching them.
  EXPECT_NE(Lines(first, "comment "), Lines(second, "comment "));
  EXPECT_NE(Lines(first, "music 3 "), Lines(second, "music 3 "));
  // Pointer and keys come from ScriptRand with seeds fixed in the script, so commands and frame
  // lines have to agree whatever the game draws.
  EXPECT_EQ(Lines(first, "command "), Lines(second, "command "));
  EXPECT_EQ(Lines(first, "frame "), Lines(second, "frame "));
}

}  // namespace
}  // namespace vux::gui::testing
