/*
 * Tests how arriving guests land in a World and which steps a world state runs on entry, on each
 * frame and on exit. The arrival tests call LandArrival on an in-memory host that stores objects
 * by id and writes what it is told to do as text lines, then compare those lines. The frame tests
 * build a WorldTestState over links that append a word or two to one shared step list, so the
 * order of calls is itself the result. The random generator, the fatal-error trap and the globals
 * behind the links are shared by the tests, so each list is cleared before use and changed
 * settings are put back afterwards.
 */
#include "host/world_test_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/fatal_error.h"
#include "game/rand.h"
#include "world/ferry.h"

namespace {

using namespace vux::game;
using vux::ferry::Arrival;

// A World of named objects and a message log; a full object list refuses
// creation after `capacity` objects.
class FakeWorld : public ArrivalHost {
 public:
  // The map is ordered by id and ids are handed out rising, so the answer is in order of creation.
  // An unknown name gives an empty list.
  std::vector<int> ObjectsNamed(const char* name) override {
    std::vector<int> ids;
    for (const auto& [id, object] : objects) {
      if (object == name) ids.push_back(id);
    }
    return ids;
  }
  int GuestTypeCount() override { return types; }
  int CreateVehicle(const char* name) override { return Make(name); }
  int CreateGuest(int type_index, int vehicle) override {
    const int id = Make("guest");
    // A refused guest leaves no line, so the log shows just the guests that exist.
    if (id >= 0) log.push_back("guest " + std::to_string(id) + " type " + std::to_string(type_index) + " by " + std::to_string(vehicle));
    return id;
  }
  float ResortRating() override { return rating; }
  void SetOpinions(int guest, const float (&opinions)[8]) override {
    std::string line = "opinions " + std::to_string(guest);
    for (const float value : opinions) line += " " + std::to_string(value);
    log.push_back(line);
  }
  void PostMessage(int receiver, int type, int data, float delay) override {
    log.push_back("message " + std::to_string(receiver) + " " + std::to_string(type) + " " + std::to_string(data) + " " +
                  std::to_string(delay));
  }
  void SetPassengers(int vehicle, const std::vector<int>& guests) override { passengers[vehicle] = guests; }
  // The two texts carry different placeholders, so the finished feedback shows which one was
  // picked and what was filled in.
  std::u16string Text(const char* key) override {
    return std::string(key) == "FEEDBACK_BUS_ARRIVAL" ? u"%d by bus" : u"%d by ferry %s%%";
  }
  void AddFeedback(const std::u16string& text, int target) override {
    // Narrows each UTF-16 unit to one char, which keeps the text intact because the texts above
    // are plain ASCII.
    feedback = std::string(text.begin(), text.end());
    feedback_target = target;
  }

  int Make(const std::string& name) {
    // Vehicles, guests and places made by a test all count against the capacity. With capacity 4
    // and no places, a vehicle and three guests fit and the next call answers -1 without using up
    // an id.
    if (static_cast<int>(objects.size()) >= capacity) return -1;
    objects[next_id] = name;
    return next_id++;
  }

  std::map<int, std::string> objects;
  // Starting at 100 keeps object ids apart from small indices and counts in the log, and makes the
  // first object of a fresh world predictable.
  int next_id = 100;
  int capacity = 100000;
  int types = 3;
  float rating = 50;
  std::vector<std::string> log;
  std::map<int, std::vector<int>> passengers;
  std::string feedback;
  int feedback_target = 0;
};

// Counts fill per_type from index 0, so the list must not be longer than that array. The total is
// given separately and may disagree with the sum of the counts, which several tests rely on.
Arrival MakeArrival(int total, std::initializer_list<int> counts, std::uint8_t kind = 0) {
  Arrival arrival;
  arrival.kind = kind;
  arrival.total = total;
  int i = 0;
  for (const int count : counts) arrival.per_type[i++] = count;
  return arrival;
}

TEST(WorldTestStateArrival, WithoutAWharfABusArrivesAtTheBusStop) {
  const struct {
    std::vector<std::string> places;
    const char* vehicle;
    int target_index;  // index in places, -1 for none
  } cases[] = {{{"BUSSTOP"}, "BUS", 0},
               {{"BUSSTOP", "BUSSTOP"}, "BUS", -1},
               {{}, "BUS", -1},
               {{"WHARF"}, "BOAT", 0},
               {{"WHARF", "BUSSTOP"}, "BOAT", 0}};
  for (const auto& c : cases) {
    FakeWorld world;
    // Places are made first and take the ids from 100 on, so a place's id is 100 plus its index in
    // the list.
    for (const std::string& place : c.places) world.Make(place);
    SeedGameRand(5);
    const ArrivalResult result = LandArrival(world, MakeArrival(2, {1, 1}));
    EXPECT_EQ(world.objects[result.vehicle], c.vehicle);
    EXPECT_EQ(result.bus, std::string(c.vehicle) == "BUS");
    // The ferry text keeps its %s: the number and the doubled percent sign are resolved, and the
    // string placeholder stays as it is.
    EXPECT_EQ(world.feedback, std::string("2 by ") + (result.bus ? "bus" : "ferry %s%"));
    // The feedback points at a place when there is exactly one to point at. Two bus stops, or
    // none, give -2 instead, although the bus still comes.
    EXPECT_EQ(world.feedback_target, c.target_index < 0 ? -2 : 100 + c.target_index);
  }
}

TEST(WorldTestStateArrival, NoGuestsStillBringTheVehicleAndTheText) {
  FakeWorld world;
  const ArrivalResult result = LandArrival(world, MakeArrival(0, {5}));
  EXPECT_TRUE(result.guests.empty());
  // The bus is the first object, hence receiver 100. Both messages go to it without delay even
  // though nobody is aboard, and the count of 5 is ignored because the total is 0.
  EXPECT_EQ(world.log, (std::vector<std::string>{"message 100 3 1 0.000000", "message 100 3 71 0.000000"}));
  EXPECT_EQ(world.feedback, "0 by bus");
}

TEST(WorldTestStateArrival, LandsOnlyWhatTheCountsHold) {
  const struct {
    const char* why;
    int types;
    Arrival arrival;
    int capacity;
    std::size_t landed;
  } cases[] = {
      {"total above the counts", 3, MakeArrival(50, {2, 0, 3}), 100000, 5},
      {"no guest types", 0, MakeArrival(4, {2, 2}), 100000, 0},
      {"negative counts", 2, MakeArrival(4, {-7, 2}), 100000, 2},
      {"negative total", 2, MakeArrival(-4, {3, 2}), 100000, 0},
      {"counts of types the set lacks", 1, MakeArrival(4, {1, 9}), 100000, 1},
      {"list full after three guests", 2, MakeArrival(10, {5, 5}), 4, 3},
      {"vehicle refused", 2, MakeArrival(10, {5, 5}), 0, 0},
  };
  // The landed number is bounded by the total, by the positive counts of types the world has, and
  // by the free places in the object list. For example, a total of 50 over counts 2, 0 and 3 lands
  // 5, and counts 1 and 9 with a single guest type land 1.
  for (const auto& c : cases) {
    FakeWorld world;
    world.types = c.types;
    world.capacity = c.capacity;
    SeedGameRand(9);
    const ArrivalResult result = LandArrival(world, c.arrival);
    EXPECT_EQ(result.guests.size(), c.landed) << c.why;
    // A refused vehicle has the id -1 and so no passenger list to compare; the size check above
    // already demands that no guest was made without it.
    if (result.vehicle >= 0) {
      EXPECT_EQ(world.passengers[result.vehicle], result.guests) << c.why;
    }
  }
}

// A vehicle carries at most 300: a larger arrival lands only those, every
// one of them on the passenger list.
TEST(WorldTestStateArrival, AVehicleBringsAtMostThreeHundred) {
  FakeWorld world;
  const ArrivalResult result = LandArrival(world, MakeArrival(400, {200, 200}));
  EXPECT_EQ(result.guests.size(), 300u);
  EXPECT_EQ(world.passengers[result.vehicle], result.guests);
  // The 300 guests and their vehicle: the 100 left over are not created at all, rather than
  // created and left off the list.
  EXPECT_EQ(world.objects.size(), 301u);
}

int g_next = 0;
int Descending() { return g_next--; }  // negative values after the first

// A plain C++ remainder keeps the sign of a negative value, which would give a negative type index
// or delay. This generator makes the sum of such values visible in the log.
TEST(WorldTestStateArrival, NegativeGeneratorValuesGiveValidTypesAndDelays) {
  g_next = 0;
  SetGameRand(Descending);
  FakeWorld world;
  const ArrivalResult result = LandArrival(world, MakeArrival(6, {2, 2, 2}));
  // Descending must not stay installed, since the generator is shared with the tests that follow.
  SetGameRand(nullptr);
  EXPECT_EQ(result.guests.size(), 6u);
  for (const std::string& line : world.log) {
    // Numbers in the log follow a space, so a space and a minus sign together mark a negative
    // type, id or delay.
    EXPECT_EQ(line.find(" -"), std::string::npos) << line;
  }
  // The result is the remainder counted upwards from zero: -1 below 3 gives 2. The lowest int
  // leaves -1648 when divided by 2000, and adding 2000 gives 352. It is written as a subtraction
  // because 2147483648 does not fit an int literal.
  EXPECT_EQ(RandBelow(-1, 3), 2);
  EXPECT_EQ(RandBelow(-2147483647 - 1, 2000), 352);
}

TEST(WorldTestStateArrival, RatingBoatsSetOpinions) {
  FakeWorld world;
  world.rating = 10;  // 0.1 is raised to 0.22
  // Kind 1 is what makes the guest receive opinions here. The bus takes id 100 and its single
  // guest 101, the receiver named in the expected line.
  LandArrival(world, MakeArrival(1, {1}, 1));
  EXPECT_EQ(world.log[2],
            "opinions 101 0.220000 0.220000 0.220000 0.220000 0.220000 0.220000 0.500000 0.260000");
}

TEST(WorldTestStateArrival, SameSeedSameArrival) {
  auto run = [] {
    SeedGameRand(1234);
    // The call counter runs on across tests, so the run is measured as a difference from its own
    // start.
    const std::uint64_t before = RandCalls();
    FakeWorld world;
    // The middle boat has the other kind, so both ways of landing draw from the one sequence. Each
    // total of 40 is below its counts' sum of 45, so the total is the limit.
    for (int boat = 0; boat < 3; ++boat) LandArrival(world, MakeArrival(40, {10, 20, 15}, boat == 1 ? 1 : 0));
    world.log.push_back("rand calls " + std::to_string(RandCalls() - before));
    return world.log;
  };
  const std::vector<std::string> first = run();
  EXPECT_EQ(first, run());
  // Pinned so that Debug and Release builds must agree.
  std::uint64_t digest = 1469598103934665603ull;  // FNV-1a over every line
  for (const std::string& line : first) {
    // The cast keeps a char with its top bit set from being sign-extended into the upper bits,
    // which would make the digest depend on whether char is signed.
    for (const char c : line) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // An extra or missing draw changes this number even when the landed guests look alike. The same
  // line is part of the digest, so a deliberate change to the drawing needs both values pinned
  // anew.
  EXPECT_EQ(first.back(), "rand calls 266");
  EXPECT_EQ(digest, 16961781315602587155ull);
}

// Throwing leaves the failing call at once, so the test can go on to the next selection.
void Trap(const char* message) { throw std::runtime_error(message); }

TEST(WorldTestStateArrival, SelectionOutsideTheListIsFatal) {
  SetFatalErrorTrap(Trap);
  const std::vector<std::string> list = {"s1", "s2"};
  EXPECT_EQ(SelectedScenarioKey(list, 1), "s2");
  // The selection counts from 0, so with two scenarios 2 is the first value past the end. The
  // message has to name the refused number.
  for (const int selected : {2, -1, 12}) {
    try {
      SelectedScenarioKey(list, selected);
      ADD_FAILURE() << selected;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(std::to_string(selected)), std::string::npos);
    }
  }
  SetFatalErrorTrap(nullptr);
}

}  // namespace

namespace {

// The state's frame over recording links: what runs on entry for a new game
// and for a save load, each frame, and on exit.
std::vector<std::string> g_steps;
// A non-null address that stands for a created World. The links here pass it on or ignore it and
// do not read through it, so no real World is needed.
vux::world::World* const kFakeWorld = reinterpret_cast<vux::world::World*>(0x1000);
// The links are lambdas without captures, so a test steers them through these globals.
bool g_paused = false;
FakeWorld* g_arrivals = nullptr;
bool g_boat_due = false;

void Step(const std::string& step) { g_steps.push_back(step); }

InWorldLinks RecordingLinks() {
  InWorldLinks links;
  links.create_world = [](const char* key, bool loading) {
    Step(std::string("create ") + key + (loading ? " loading" : ""));
    return kFakeWorld;
  };
  links.destroy_world = [](vux::world::World*) { Step("destroy"); };
  links.update_world = [](vux::world::World&) { Step("update"); };
  links.paused = [](vux::world::World&) { return g_paused; };
  links.time_of_day = [](vux::world::World&) { return 12.0f; };
  // Every loop gets the same channel number, 1; the tests tell loops apart by sample name.
  links.play_loop = [](const char* sample) { Step(std::string("loop ") + sample); return 1; };
  links.fade_channel = [](int, float, float) { Step("fade"); };
  links.stop_all_channels = [] { Step("stop channels"); };
  links.scenario_key = [] { return std::string("s1"); };
  links.draw_loading_picture = [](int number) { Step("loading picture " + std::to_string(number)); };
  links.apply_resolution = [](bool check) { Step(check ? "resolution checked" : "resolution"); };
  links.scatter_rain = [] { Step("rain"); };
  links.unload_stale_sprites = [](float time) { Step("unload at " + std::to_string(static_cast<int>(time))); };
  links.game_time = [](vux::world::World&) { return 42.0f; };
  links.reset_zoom = [] { Step("zoom 1"); };
  links.pop_due_boat = [](vux::world::World&, Arrival* arrival) {
    // A due boat is handed out once and the flag cleared, so asking again in the same frame finds
    // none.
    if (!g_boat_due) return false;
    g_boat_due = false;
    *arrival = MakeArrival(1, {1});
    return true;
  };
  links.arrival_host = [](vux::world::World&) -> ArrivalHost* { return g_arrivals; };
  return links;
}

bool Has(const std::string& step) { return std::find(g_steps.begin(), g_steps.end(), step) != g_steps.end(); }

TEST(WorldTestStateFrame, NewGameSetsUpAtOnceASaveLoadWaitsForItsFinish) {
  g_steps.clear();
  WorldTestState state(RecordingLinks());
  state.Enter();
  // The GUI and music entries are left unset in these links, and entry still completes without
  // their steps. The closing update shows that a new game plays its first world update during
  // entry.
  EXPECT_EQ(g_steps, (std::vector<std::string>{"create s1", "resolution checked", "rain", "stop channels", "loop waves_loop",
                                               "loop crowdbig", "loop cricket_loop", "update"}));
  state.Exit();
  EXPECT_EQ(std::vector<std::string>(g_steps.end() - 3, g_steps.end()),
            (std::vector<std::string>{"stop channels", "destroy", "zoom 1"}));
  EXPECT_FALSE(state.active);

  g_steps.clear();
  state.loading_save = true;
  SeedGameRand(3);
  state.Enter();
  // While a save loads, entry stops after creating the World. Either picture is accepted, since
  // the choice is random.
  ASSERT_EQ(g_steps.size(), 2u);
  EXPECT_TRUE(g_steps[0] == "loading picture 1" || g_steps[0] == "loading picture 2") << g_steps[0];
  EXPECT_EQ(g_steps[1], "create s1 loading");
  g_steps.clear();
  state.FinishLoad();
  // The finish applies the resolution without the check that a new game makes.
  EXPECT_EQ(std::vector<std::string>(g_steps.begin(), g_steps.begin() + 3),
            (std::vector<std::string>{"resolution", "rain", "stop channels"}));
  state.Exit();
}

TEST(WorldTestStateFrame, APausedWorldKeepsItsAmbienceButLandsArrivals) {
  // Declared before the state so that it outlives it; the links reach it through a plain pointer.
  FakeWorld arrivals;
  g_arrivals = &arrivals;
  WorldTestState state(RecordingLinks());
  state.Enter();
  for (const bool paused : {false, true}) {
    g_steps.clear();
    g_paused = paused;
    g_boat_due = true;
    const std::size_t objects = arrivals.objects.size();
    state.Update();
    EXPECT_EQ(g_steps.front(), "unload at 42");
    EXPECT_EQ(Has("fade"), !paused) << paused;
    // One bus and one guest per turn: the paused turn must add two objects just as the running one
    // does.
    EXPECT_EQ(arrivals.objects.size(), objects + 2) << "a vehicle and its guest, paused " << paused;
  }
  g_paused = false;
  // The pointer would otherwise dangle into later tests once this local world is gone.
  g_arrivals = nullptr;
  state.Exit();
}

int g_playlist_mode = 1;
float g_hour = 12.0f;

// The recording links with the GUI and music entries.
InWorldLinks GuiRecordingLinks() {
  InWorldLinks links = RecordingLinks();
  // Replaces the fixed noon of the basic links, so a test can choose the hour.
  links.time_of_day = [](vux::world::World&) { return g_hour; };
  links.set_gui_mode = [](int mode) { Step("gui mode " + std::to_string(mode)); };
  links.load_gui_script = [](const char* file) { Step(std::string("layout ") + file); };
  links.update_radar_view = [] { Step("radar view"); };
  links.set_software_cursor = [](bool on) { Step(on ? "drawn cursor" : "system cursor"); };
  links.clear_input_buttons = [] { Step("clear buttons"); };
  links.show_progress_panel = [] { Step("progress shown"); };
  links.hide_progress_panel = [] { Step("progress hidden"); };
  links.playlist_mode = [] { return g_playlist_mode; };
  links.music_set_night = [](int night) { Step("night " + std::to_string(night)); };
  links.set_day_night_buttons = [](bool on) { Step(on ? "sun and moon reset" : "sun and moon disabled"); };
  links.set_playlist_selection = [](int selection) { Step("selection " + std::to_string(selection)); };
  links.restart_playlist = [] { Step("restart playlist"); };
  links.stop_music = [] { Step("stop music"); };
  links.clear_camera_grab = [] { Step("camera grab off"); };
  links.drop_gui_message = [] { Step("drop message"); };
  links.resize_view = [](int width, int height) { Step("view " + std::to_string(width) + "x" + std::to_string(height)); };
  return links;
}

std::vector<std::string> Steps(std::initializer_list<const char*> steps) { return {steps.begin(), steps.end()}; }

TEST(WorldTestStateFrame, ANewGameSetsUpTheResortsGuiAndMusicInOrder) {
  const struct {
    int playlist_mode;
    std::vector<std::string> music;
  } cases[] = {{1, Steps({"sun and moon reset", "selection 0"})},
               {0, Steps({"sun and moon disabled", "selection 2"})}};
  for (const auto& c : cases) {
    g_playlist_mode = c.playlist_mode;
    g_steps.clear();
    WorldTestState state(GuiRecordingLinks());
    state.Enter();
    std::vector<std::string> expected = Steps({"system cursor", "night 0", "create s1", "resolution checked", "rain",
                                               "gui mode 4", "layout in_game", "radar view", "stop channels",
                                               "loop waves_loop", "loop crowdbig", "loop cricket_loop", "drawn cursor",
                                               "clear buttons"});
    // The music steps fall between clearing the buttons and showing the progress panel, so the
    // expected list is joined from three pieces.
    expected.insert(expected.end(), c.music.begin(), c.music.end());
    for (const char* step : {"progress shown", "update", "restart playlist"}) expected.emplace_back(step);
    EXPECT_EQ(g_steps, expected) << "playlist mode " << c.playlist_mode;

    g_steps.clear();
    state.ChangeResolution(1024, 768);
    EXPECT_EQ(g_steps, Steps({"view 1024x768"}));

    g_steps.clear();
    state.Exit();
    // Sound, music and GUI are wound down while the World still exists; destroying it comes after
    // them.
    EXPECT_EQ(g_steps, Steps({"stop channels", "stop music", "camera grab off", "drop message", "progress hidden",
                              "destroy", "zoom 1"}));
  }
  g_playlist_mode = 1;
}

// A loaded save sets up nothing until it is applied; then the music follows
// the World's hour (night from 19 on).
TEST(WorldTestStateFrame, ALoadedSaveSetsUpAtItsFinishWithTheWorldsHour) {
  // The three hours sit around the limit: 18.9 is still day, 19.0 is already night, and 23.5 stays
  // night.
  for (const float hour : {18.9f, 19.0f, 23.5f}) {
    g_hour = hour;
    g_steps.clear();
    WorldTestState state(GuiRecordingLinks());
    state.loading_save = true;
    state.Enter();
    EXPECT_FALSE(Has("gui mode 4"));
    EXPECT_FALSE(Has("restart playlist"));
    g_steps.clear();
    state.FinishLoad();
    const std::string night = hour >= 19 ? "night 1" : "night 0";
    // Unlike a new game, which sets night 0 before creating the World, the night step comes after
    // the selection here, when the loaded hour is known. No update is played, and the playlist
    // restarts before the progress panel shows.
    EXPECT_EQ(g_steps, Steps({"resolution", "rain", "gui mode 4", "layout in_game", "radar view", "stop channels",
                              "loop waves_loop", "loop crowdbig", "loop cricket_loop", "drawn cursor",
                              "clear buttons", "sun and moon reset", "selection 0", night.c_str(),
                              "restart playlist", "progress shown"}))
        << hour;
    EXPECT_EQ(state.Night(), hour >= 19 ? 1 : 0);
    state.Exit();
  }
  g_hour = 12.0f;
}

}  // namespace
