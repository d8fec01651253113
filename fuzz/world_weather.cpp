// The weather and events from outside data: the save sections "Weather" and
// "EventManager" followed by ticks and both drawings at two renderer sizes,
// harness command lines, and weather parameter documents.
//
// A rain drawing walks thousands of drops, so the ticks of one input (a day
// in 16 steps) draw only twice, once at each renderer size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/context.h"
#include "game/rand.h"
#include "render/renderer.h"
#include "world/events.h"
#include "world/messages.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace {

using namespace vux;

// Ids 1 to 3 pair with kKeys by position, id - 1. The links below answer from the same two tables,
// and the seeded events use these keys as targets, so ids and keys must change together.
constexpr std::int32_t kBuildings[3] = {1, 2, 3};
const char* const kKeys[3] = {"BAR", "HUT", "POWERGEN"};

void InstallLinks() {
  world::ObjectLinks o;
  o.count = [](const object::Manager&, int list) -> std::uint32_t { return list == world::kBuildingList ? 3 : 0; };
  o.id_at = [](const object::Manager&, int, std::uint32_t i) { return i < 3 ? kBuildings[i] : -1; };
  o.type_of = [](object::Manager&, std::int32_t) { return 2; };
  world::SetObjectLinks(o);
  weather::Links l;
  l.building_position = [](std::int32_t id, float out[3]) {
    if (id < 1 || id > 3) return false;
    out[0] = static_cast<float>(id * 40);
    out[1] = 30.0f;
    out[2] = 0.0f;
    return true;
  };
  l.building_key = [](std::int32_t id) -> const char* { return id >= 1 && id <= 3 ? kKeys[id - 1] : nullptr; };
  l.building_footprint = [](std::int32_t id, std::uint32_t tile[2], std::int32_t size[2]) {
    tile[0] = static_cast<std::uint32_t>(id);
    tile[1] = 3;
    size[0] = size[1] = 2;
    return true;
  };
  // A float of -1 or below has no defined conversion to unsigned, so the value passes through a
  // signed 64-bit integer first: -25 gives -25 / 10 = -2, stored as 4294967294.
  l.world_point_to_tile = [](float x, float y, std::uint32_t out[2]) {
    out[0] = static_cast<std::uint32_t>(static_cast<std::int64_t>(x) / 10);
    out[1] = static_cast<std::uint32_t>(static_cast<std::int64_t>(y) / 10);
  };
  // Only directions 0 and 6 move, by one tile on the first or second axis; every other direction
  // returns the tile itself.
  l.neighbour = [](const std::uint32_t t[2], int d, std::uint32_t out[2]) {
    out[0] = t[0] + (d == 0);
    out[1] = t[1] + (d == 6);
  };
  // Read from the context at each call, so a Resize in the middle of a run is seen at once; the
  // context needs a renderer by then.
  l.view_size = [](std::int32_t out[2]) {
    out[0] = game::GetContext().renderer->width;
    out[1] = game::GetContext().renderer->height;
  };
  l.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    // The remainder keeps the sign of the coordinate and stays within -4095 to 4095, so the
    // narrowing always fits: 5000 gives 904, -5000 gives -904.
    out[0] = static_cast<std::int32_t>(static_cast<std::int64_t>(xyz[0]) % 4096);
    out[1] = static_cast<std::int32_t>(static_cast<std::int64_t>(xyz[1]) % 4096);
  };
  weather::SetLinks(l);
}

weather::Parameters Parameters() {
  weather::Parameters p;
  // Each byte grows by 5 per step without carrying into the next; the last key, 23, holds
  // 0xBEBED7.
  for (int i = 0; i < 24; ++i) p.light_keys[i] = {static_cast<float>(i), 0x4B4B64u + static_cast<std::uint32_t>(i) * 0x050505u};
  for (int i = 0; i < 14; ++i) p.state_colors[i] = static_cast<std::uint32_t>(i) * 0x101010u;
  return p;
}

void Resize(ui::Renderer& r, std::int32_t w, std::int32_t h) {
  r.width = w;
  r.height = h;
  // The whole screen is the view, as a resolution change leaves it.
  r.viewport[0] = r.viewport[1] = 0;
  r.viewport[2] = w;
  r.viewport[3] = h;
  // Both buffers must hold width times height elements. assign overwrites them all, so no pixel of
  // an earlier input or size remains.
  r.scene.assign(static_cast<std::size_t>(w) * h, 0x12345678u);
  r.light.assign(static_cast<std::size_t>(w) * h, 0);
}

// Sixteen steps of 1.48 add 23.68 hours: from a start at 1.0 the clock passes 24 only in the last
// step, ending near 0.68 on the next day.
void Ticks(world::World& world, weather::Weather& w, disaster::Manager& m, ui::Renderer& r) {
  for (int i = 0; i < 16; ++i) {
    // Falls between the drawings at steps 7 and 15, so the second one meets new dimensions and
    // refilled buffers.
    if (i == 8) Resize(r, 97, 61);
    world.game_time += 0.8f;
    world.day_time += 1.48f;
    if (world.day_time >= 24.0f) {
      world.day_time -= 24.0f;
      world.game_day += 1;
    }
    // Paused at steps 0, 7 and 14, so the first drawing happens while paused and the second while
    // running.
    world.paused = i % 7 == 0;
    weather::runtime::RunSchedule(&w);
    disaster::event_facade::Update(&m);
    if (i % 8 != 7) continue;  // once at each renderer size
    weather::runtime::DrawRain(&w);
    weather::runtime::DrawLightning(&w);
  }
}

void RunSections(const nlohmann::json& doc, world::World& world, ui::Renderer& r) {
  auto w = weather::runtime::CreateFrom(Parameters(), world);
  game::GetContext().weather = w.get();
  disaster::Manager m;
  // Seeded before the load, so the sections meet existing entries and the ticks have work even
  // when the document is unusable.
  for (int i = 0; i < 3; ++i) {
    weather::WeatherEntry e;
    e.kind = static_cast<std::uint32_t>(3 + i);
    e.hour = 2.0f * static_cast<float>(i);
    e.day = static_cast<std::uint32_t>(i);
    weather::runtime::InsertEntry(w.get(), e);
    disaster::Event ev;
    ev.kind = i + 2;
    ev.hour = 3.0f * static_cast<float>(i);
    ev.duration = 2.0f;
    ev.scale = 4;
    ev.rect[2] = ev.rect[3] = 100;
    ev.target = kKeys[i];
    disaster::event_facade::AddEvent(&m, ev);
  }
  std::string error;
  // Text that fails to parse arrives as a discarded value, which is no object, and value() throws
  // on anything else than an object. A missing section is passed on as null.
  if (doc.is_object()) {
    weather::runtime::LoadJson(w.get(), doc.value("Weather", nlohmann::json()), error);
    disaster::event_facade::LoadJson(&m, doc.value("EventManager", nlohmann::json()), error);
  }
  if (w->lightmap_rows == 0) w->lightning_lightmap.reset();
  Ticks(world, *w, m, r);
  // The context holds a plain pointer, cleared before w is destroyed on return.
  game::GetContext().weather = nullptr;
}

void RunCommands(const std::string& text, world::World& world) {
  auto w = weather::runtime::CreateFrom(Parameters(), world);
  game::GetContext().weather = w.get();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> words;
    std::size_t p = start;
    while (p < end) {
      // The next space may lie on a later line or not exist, so the search is capped at this
      // line's end. Doubled spaces give q == p and add no word.
      const std::size_t q = std::min(text.find(' ', p), end);
      if (q > p) words.push_back(text.substr(p, q - p));
      p = q + 1;
    }
    if (!words.empty()) {
      // Copied before the erase, which would otherwise shift the next word into a reference to the
      // front.
      const std::string word = words.front();
      words.erase(words.begin());
      weather::ExecuteCommand(word, words);
    }
    start = end + 1;
  }
  world.game_time += 100.0f;
  w->state = w->previous_state = 5;
  weather::runtime::UpdateLighting(w.get());
  game::GetContext().weather = nullptr;
}

}  // namespace

// The first byte modulo 3 picks the path (save sections, command lines or a parameter document)
// and the rest is its text. World and context are set up anew for each input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The static initialiser installs the links once per process, at the first non-empty input.
  static const bool linked = (InstallLinks(), true);
  (void)linked;
  // Reseeded for every input, so that a result does not depend on the inputs run before it.
  game::SeedGameRand(1);
  int manager_tag = 0;
  world::World world;
  // Only a non-null address, with no manager behind it: the installed object links ignore the
  // argument, and nothing may dereference it.
  world.object_manager = reinterpret_cast<object::Manager*>(&manager_tag);
  world.day_time = 1.0f;
  static ui::Renderer renderer;  // kept for its buffers' capacity; resized for every input
  Resize(renderer, 160, 120);
  auto& ctx = game::GetContext();
  ctx.world = &world;
  ctx.renderer = &renderer;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      RunSections(nlohmann::json::parse(text, nullptr, false), world, renderer);
      break;
    case 1:
      RunCommands(text, world);
      break;
    default: {
      weather::Parameters p;
      std::string error;
      weather::ReadParameters(nlohmann::ordered_json::parse(text, nullptr, false), p, error);
      break;
    }
  }
  // world lives on this stack frame, so the context must not keep its address after the return.
  ctx.world = nullptr;
  ctx.renderer = nullptr;
  return 0;
}
