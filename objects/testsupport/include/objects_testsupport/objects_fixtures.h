#pragma once
// Shared pieces of the object tests: a small world (land grid, route finder,
// message handler, object manager) published in the game context, a clock
// the tests move, fatal errors caught as exceptions, and a fake sprite.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/path.h"

namespace vux::object_test {

inline constexpr std::uint32_t kLandWord = 0x80000001u;

struct FatalErrorSeen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Clock {
  float game_time = 0.0f;
  float delta = 0.0f;
  bool paused = false;
};
inline Clock& TheClock() {
  static Clock clock;
  return clock;
}

// What a fake sprite keeps for the save's sprite record.
class FakeSpriteState : public object::SpriteState {
 public:
  void SaveState(world_save::SavedSprite& out) const override { out = saved; }
  void LoadState(const world_save::SavedSprite& in) override {
    const std::string name = saved.name;
    saved = in;
    saved.name = name;
  }
  world_save::SavedSprite saved{"fake"};
};

class FakeSprite : public object::ObjectSprite, public FakeSpriteState {
 public:
  std::int32_t Direction() const override { return direction; }
  void SetDirectionFromVector(float x, float y) override {
    last_vector[0] = x;
    last_vector[1] = y;
  }
  void FaceTowards(const float*, const float* to) override { faced_x = to[0]; }
  void SetKeyline(std::uint8_t on) override { keyline = on; }
  std::uint8_t Keyline() const override { return keyline; }
  std::int32_t DrawOffsetX() const override { return draw_offset_x; }
  bool CurrentAnimation(Animation& out) const override {
    if (current < 0) return false;
    out = animations[static_cast<std::size_t>(current)];
    return true;
  }
  bool SelectAnimationExact(const char* name) override {
    for (std::size_t i = 0; i < animations.size(); ++i) {
      if (std::strcmp(animations[i].name, name) == 0) {
        current = static_cast<int>(i);
        return true;
      }
    }
    return false;
  }
  // The draw offset follows the anchor, as the renderer's frames do.
  void SetAnchor(std::int32_t x, std::int32_t y) override {
    if (current < 0) return;
    animations[static_cast<std::size_t>(current)].anchor_x = x;
    animations[static_cast<std::size_t>(current)].anchor_y = y;
    draw_offset_x = x;
  }
  void DrawInWorld(const float*, float) override { ++draws; }
  bool HitTest(std::int32_t x, std::int32_t y) const override { return x >= opaque_from_x && y >= 0; }
  bool FindFirstOpaque(std::int32_t& x, std::int32_t& y) const override {
    x = opaque_from_x;
    y = 0;
    return true;
  }

  FakeSprite() {
    Animation walk;
    walk.name = "walk";
    walk.width = 10;
    walk.height = 20;
    walk.anchor_x = -5;
    walk.anchor_y = -20;
    animations.push_back(walk);
  }

  std::vector<Animation> animations;
  int current = 0;
  std::int32_t direction = 0;
  std::int32_t draw_offset_x = -5;
  std::int32_t opaque_from_x = 0;
  std::uint8_t keyline = 0;
  int draws = 0;
  float last_vector[2] = {};
  float faced_x = 0.0f;
};

// Builds the world pieces, installs the services and removes all on exit.
class SmallWorld {
 public:
  explicit SmallWorld(std::uint32_t fill = kLandWord) {
    game::SetFatalErrorTrap([](const char* m) { throw FatalErrorSeen(m); });
    game::SeedGameRand(1);
    TheClock() = Clock{};
    const std::vector<std::uint32_t> words(128 * 128, fill);
    grid = map::CreateGridFromTerrain(128, 128, 64, words, "Data\\Maps\\TEST.DAT", nullptr);
    game::GetContext().map_grid = grid;
    path = path::CreatePath(grid);
    path->game_time = &TheClock().game_time;
    game::GetContext().path = path;
    handler = messages::message_facade::Create();
    manager = object::CreateManager();
    object::LinkMessageHandler(*handler, *manager);
    object::ObjectServices services;
    services.game_time = [] { return TheClock().game_time; };
    services.delta_time = [] { return TheClock().delta; };
    services.world_paused = [] { return TheClock().paused; };
    services.terrain_height = [](std::int32_t x, std::int32_t) { return static_cast<float>(x % 7); };
    object::SetObjectServices(services);
  }
  ~SmallWorld() {
    object::DestroyManager(manager);
    messages::message_facade::Destroy(handler);
    path::DestroyPath(path);
    game::GetContext().path = nullptr;
    map::DestroyGrid(grid);
    game::GetContext().map_grid = nullptr;
    object::SetObjectServices({});
    game::SetFatalErrorTrap(nullptr);
  }
  SmallWorld(const SmallWorld&) = delete;
  SmallWorld& operator=(const SmallWorld&) = delete;

  object::Base* Create(const char* name, unsigned char type) {
    std::string error;
    object::Base* o = manager->CreateObject(name, type, error);
    if (o != nullptr) o->SetType(type);
    return o;
  }
  // One World tick: the clock, every object's update, the due messages.
  void Tick(float delta) {
    TheClock().delta = delta;
    TheClock().game_time += delta;
    for (auto* list : {&manager->active_buildings, &manager->active_guests, &manager->active_others})
      for (std::size_t i = list->size(); i-- > 0;)
        if ((*list)[i] && !(*list)[i]->waiting_for_death) (*list)[i]->Update();
    messages::message_facade::Update(*handler);
  }
  std::vector<std::int32_t>& CellIds(float x, float y) { return grid->GetCellAtWorldPoint(x, y).object_ids; }
  // Deletes every object through the manager (each leaves its cell, as in the
  // game), drops the waiting messages, restarts the ids and the clock, and
  // keeps the grid, the path and the manager's lists: a fuzz input starts from
  // here without paying for a new 128 x 128 grid, and what the input made is
  // freed again.
  void ClearObjects() {
    for (const std::vector<std::uint32_t>* ids : {&manager->building_ids, &manager->guest_ids, &manager->other_ids})
      while (!ids->empty()) manager->DeleteObject(ids->back());
    manager->next_id = 0;
    manager->ids_may_repeat = false;
    std::vector<messages::Message>().swap(handler->pending);
    std::vector<messages::Message>().swap(handler->ready);
    handler->dispatch_depth = 0;
    TheClock() = Clock{};
  }

  map::Grid* grid = nullptr;
  path::Path* path = nullptr;
  messages::Handler* handler = nullptr;
  object::Manager* manager = nullptr;
};

}  // namespace vux::object_test
