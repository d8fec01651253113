/*
 * Lets the weather and event code run without a real game behind it. Link tables made of plain
 * functions send each question to one shared record, F(), which tests fill with buildings, guests
 * and screen positions, and which collects what the tested code did, such as damage, sounds and
 * messages. The test base class installs the links, the renderer and a world in the global
 * context, creates a weather from default parameters, and takes the globals down again afterwards.
 * Tests therefore set up F(), the clock and the weather first, then call the code and read F()
 * back.
 */
#pragma once
// A bare World record, a small renderer and fake objects, grid and sound
// behind the weather's and the events' links.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "render/renderer.h"
#include "world/events.h"
#include "world/messages.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather_test {

// A beer of -1 is also the answer given for an unknown building, so a test has to set a beer for
// the building to count as having one.
struct FakeBuilding {
  std::int32_t id = 0;
  std::string key;
  float position[3] = {};
  std::uint32_t tile[2] = {};
  std::int32_t size[2] = {};
  std::int32_t beer = -1;
  float strength = 0.0f;
};

// Holds both the answers the fakes give and the records they keep. Assigning a fresh Fakes{}
// resets both at once.
struct Fakes {
  std::vector<FakeBuilding> buildings;
  std::vector<std::int32_t> others;  // ids in the other list
  std::vector<std::int32_t> guests;
  std::map<std::int32_t, int> types;
  std::map<std::int32_t, std::uint32_t> guest_states;
  std::map<std::int32_t, std::uint32_t> scenery_tiles;  // column x 1000 + row
  std::vector<std::int32_t> damaged, vandalised, modified_guests;
  std::vector<messages::Message> posts;
  std::vector<std::string> sounds, boxes;
  std::vector<std::int32_t> beer_availability;  // beer x 2 + available
  std::int32_t view[2] = {800, 600};
  std::int32_t screen_point[2] = {0, 0};
  std::vector<std::array<std::int32_t, 2>> view_sizes;  // every resize, in order
  std::vector<std::string> log;
};

// One instance is shared by the whole test program, so the link functions, which capture nothing,
// can reach it. It lives on between tests until SetUp replaces its contents.
inline Fakes& F() {
  static Fakes fakes;
  return fakes;
}

// The pointer leads into the vector, so it holds only until a building is added or the fakes are
// reset; look the building up again after that.
inline FakeBuilding* FindBuilding(std::int32_t id) {
  for (auto& b : F().buildings) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

// A list that is neither the building nor the other list is answered with the guests. The index is
// not checked, so it must stay below the count for the same list.
inline world::ObjectLinks FakeObjectLinks() {
  world::ObjectLinks o;
  o.count = [](const object::Manager&, int list) -> std::uint32_t {
    if (list == world::kBuildingList) return static_cast<std::uint32_t>(F().buildings.size());
    if (list == world::kOtherList) return static_cast<std::uint32_t>(F().others.size());
    return static_cast<std::uint32_t>(F().guests.size());
  };
  o.id_at = [](const object::Manager&, int list, std::uint32_t i) -> std::int32_t {
    if (list == world::kBuildingList) return F().buildings[i].id;
    if (list == world::kOtherList) return F().others[i];
    return F().guests[i];
  };
  o.type_of = [](object::Manager&, std::int32_t id) {
    auto it = F().types.find(id);
    // An id without a type gives 0.
    return it == F().types.end() ? 0 : it->second;
  };
  return o;
}

inline weather::Links FakeWeatherLinks() {
  weather::Links l;
  l.apply_guest_modifiers = [](std::int32_t id, const float*) { F().modified_guests.push_back(id); };
  // The lookup inserts a missing guest with state 0, so asking about an unknown guest adds an
  // entry to the map.
  l.guest_state = [](std::int32_t id) { return F().guest_states[id]; };
  l.set_guest_action_state = [](std::int32_t, std::int32_t) {};
  l.building_position = [](std::int32_t id, float out[3]) {
    FakeBuilding* b = FindBuilding(id);
    if (!b) return false;
    for (int i = 0; i < 3; ++i) out[i] = b->position[i];
    return true;
  };
  l.building_lightning_damage = [](std::int32_t id) { F().damaged.push_back(id); };
  l.building_key = [](std::int32_t id) -> const char* {
    FakeBuilding* b = FindBuilding(id);
    // The text belongs to the building record and goes away with it.
    return b ? b->key.c_str() : nullptr;
  };
  l.building_footprint = [](std::int32_t id, std::uint32_t tile[2], std::int32_t size[2]) {
    FakeBuilding* b = FindBuilding(id);
    if (!b) return false;
    tile[0] = b->tile[0];
    tile[1] = b->tile[1];
    size[0] = b->size[0];
    size[1] = b->size[1];
    return true;
  };
  // Tile and distance are ignored: each guest counts as near. They are appended, so what the
  // caller already has in the list stays.
  l.objects_near_tile = [](std::uint32_t, std::uint32_t, int, std::vector<std::int32_t>& out) {
    out.insert(out.end(), F().guests.begin(), F().guests.end());
  };
  l.scenery_repairable = [](std::int32_t) { return true; };
  l.object_tile = [](std::int32_t id, std::uint32_t out[2]) {
    auto it = F().scenery_tiles.find(id);
    if (it == F().scenery_tiles.end()) return false;
    // The tile is packed in decimal: 12034 is column 12, row 34. Rows have to stay below 1000.
    out[0] = it->second / 1000;
    out[1] = it->second % 1000;
    return true;
  };
  l.scenery_vandalise = [](std::int32_t id) { F().vandalised.push_back(id); };
  // Tiles of 10 x 10 world units; direction 0 steps a column, 6 a row.
  l.world_point_to_tile = [](float x, float y, std::uint32_t out[2]) {
    // The detour through a signed integer keeps negative points defined, since a direct cast from
    // a negative float to unsigned is not. A coordinate of 25 gives tile 2, and -25 gives -2,
    // which wraps to a huge column.
    out[0] = static_cast<std::uint32_t>(static_cast<std::int64_t>(x / 10.0f));
    out[1] = static_cast<std::uint32_t>(static_cast<std::int64_t>(y / 10.0f));
  };
  l.neighbour = [](const std::uint32_t t[2], int d, std::uint32_t out[2]) {
    // Directions other than 0 and 6 give back the same tile.
    out[0] = t[0] + (d == 0 ? 1 : 0);
    out[1] = t[1] + (d == 6 ? 1 : 0);
  };
  l.find_channel = [](const char*) { return -1; };
  l.play = [](const char* name, int, float) {
    F().sounds.push_back(std::string("play ") + name);
    // Single sounds get channel 7 and loops channel 3, so a stored or faded channel number tells
    // which call it came from.
    return 7;
  };
  l.play_scaled = [](const char* name, float, int, float) {
    F().sounds.push_back(std::string("loop ") + name);
    return 3;
  };
  l.fade_channel_out = [](std::int32_t channel, float) { F().sounds.push_back("fade " + std::to_string(channel)); };
  l.view_size = [](std::int32_t out[2]) {
    out[0] = F().view[0];
    out[1] = F().view[1];
  };
  // The world point is ignored: a test chooses the screen position directly.
  l.world_to_screen = [](const float*, std::int32_t out[2]) {
    out[0] = F().screen_point[0];
    out[1] = F().screen_point[1];
  };
  // Changes the view that view_size reports and also records the size, so a test can check both
  // the final view and the way there.
  l.set_view_size = [](std::int32_t width, std::int32_t height) {
    F().view[0] = width;
    F().view[1] = height;
    F().view_sizes.push_back({width, height});
    return true;
  };
  return l;
}

inline disaster::Links FakeEventLinks() {
  disaster::Links l;
  l.building_beer = [](std::int32_t id) { return FindBuilding(id) ? FindBuilding(id)->beer : -1; };
  // The two setters expect the building to exist; only the reader above answers for an unknown id.
  l.set_beer_type = [](std::int32_t id, std::int32_t beer) { FindBuilding(id)->beer = beer; };
  l.set_beer_strength = [](std::int32_t id, float s) { FindBuilding(id)->strength = s; };
  // Packs the beer and the switch into one number: beer 2 gives 5 when made available and 4 when
  // withdrawn.
  l.set_beer_available = [](std::int32_t beer, bool on) { F().beer_availability.push_back(beer * 2 + (on ? 1 : 0)); };
  // Beers 1 and 2 have a key; any other number gives null.
  l.beer_key = [](std::int32_t beer) -> const char* { return beer == 1 ? "LAGER" : beer == 2 ? "ALE" : nullptr; };
  l.show_message_box = [](const char* dialog, const char* key) { F().boxes.push_back(std::string(dialog) + ":" + key); };
  l.beer_count = []() -> std::int32_t { return 3; };
  return l;
}

// The converter's parameters: night 0x4B4B64 up to white at noon.
inline weather::Parameters DefaultParameters() {
  weather::Parameters p;
  const std::uint32_t colours[24] = {0x4B4B64, 0x4B4B64, 0x4B4B64, 0x4B4B64, 0x4B4B64, 0x746464, 0x9E7D64, 0xC89664,
                                     0xDAB997, 0xECDCCB, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                     0xFFFFFF, 0xECDCCB, 0xDAB997, 0xC89664, 0x9E7D64, 0x746464, 0x4B4B64, 0x4B4B64};
  for (int i = 0; i < 24; ++i) p.light_keys[i] = {static_cast<float>(i), colours[i]};
  const std::uint32_t states[14] = {0, 0, 0x181810, 0x303020, 0x505040, 0, 0xFFFFFF, 0xFFFFFF,
                                    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  // Outside state 0 the lighting rules subtract these colours from the daylight, byte by byte: at
  // noon state 3 turns 0xFFFFFF into 0xCFCFDF.
  for (int i = 0; i < 14; ++i) p.state_colors[i] = states[i];
  return p;
}

class WeatherTest : public ::testing::Test {
 protected:
  // The renderer, the world and the links are in place before the weather is created, so anything
  // it asks for on creation reaches the fakes.
  void SetUp() override {
    F() = Fakes{};
    game::SeedGameRand(7);
    world = std::make_unique<world::World>();
    // Only an address that is not null. There is no manager behind it, so nothing may read through
    // it; the object fakes leave it alone.
    world->object_manager = reinterpret_cast<object::Manager*>(&manager_tag);
    world->message_handler = &handler;
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      F().posts.push_back(m);
      return true;
    };
    auto& ctx = game::GetContext();
    ctx.world = world.get();
    ctx.renderer = &renderer;
    ctx.lightning_counter = 0;
    SetRendererSize(800, 600);
    world::SetObjectLinks(FakeObjectLinks());
    weather::SetLinks(FakeWeatherLinks());
    disaster::SetLinks(FakeEventLinks());
    w = weather::runtime::CreateFrom(DefaultParameters(), *world);
    // The context holds a plain pointer while w owns the weather, so a test that replaces w and
    // runs code through the context has to set this again.
    ctx.weather = w.get();
  }
  // The context, the probe and the links are global and outlive the fixture, so they are cleared
  // before its members are destroyed.
  void TearDown() override {
    auto& ctx = game::GetContext();
    ctx.world = nullptr;
    ctx.renderer = nullptr;
    ctx.weather = nullptr;
    messages::message_facade::g_postProbe = nullptr;
    world::SetObjectLinks({});
    weather::SetLinks({});
    disaster::SetLinks({});
  }
  // Also wipes the scene and the light to zero, so tests fill their pixels after this call. The
  // view size in the fakes is separate and does not follow.
  void SetRendererSize(std::int32_t width, std::int32_t height) {
    renderer.width = width;
    renderer.height = height;
    renderer.viewport[0] = renderer.viewport[1] = 0;
    renderer.viewport[2] = width;
    renderer.viewport[3] = height;
    renderer.scene.assign(static_cast<std::size_t>(width) * height, 0);
    renderer.light.assign(static_cast<std::size_t>(width) * height, 0);
  }
  // Only sets the clock; the weather notices when a test next runs its code.
  void At(std::int32_t day, float hour, float game_time = 100.0f) {
    world->game_day = day;
    world->day_time = hour;
    world->game_time = game_time;
  }
  void AddBuilding(std::int32_t id, const std::string& key) {
    FakeBuilding b;
    b.id = id;
    b.key = key;
    F().buildings.push_back(b);
    // The type is registered with the building, because type_of would otherwise answer 0 for its
    // id.
    F().types[id] = 2;
  }

  int manager_tag = 0;
  messages::Handler handler;
  ui::Renderer renderer;
  std::unique_ptr<world::World> world;
  // Declared after the world it is created from, so it is destroyed first.
  std::unique_ptr<weather::Weather> w;
};

}  // namespace vux::weather_test
