#pragma once
// Performer and service staff test support: a fake show sprite with named
// animation lengths and palettes, a stand-in stage (and any home) answered
// from a table, the audience and actor records, delivery of every posted
// message with a record of it, service staff definitions, and the World's
// creation order of a performer.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "objects/performers.h"
#include "objects/service_staff.h"
#include "objects_testsupport/staff_fixtures.h"

namespace vux::object_test {

struct ShowLog {
  std::vector<std::string> played;  // "<sprite key>:<animation>"
  std::vector<std::string> drawn;   // sprite keys in drawing order
  std::vector<std::pair<messages::Message, float>> audience;
  std::vector<std::pair<std::int32_t, std::int32_t>> actors;  // stage, actor
  std::map<std::int32_t, object::PlaceView> places;
  // Sprites of these keys are made without palettes; sprites get this many.
  std::vector<std::string> no_palette_keys;
  int palette_count = 70;
  float length = 2.0f;  // of every animation of a new sprite
  bool no_sprites = false;
};
inline ShowLog& Shows() {
  static ShowLog log;
  return log;
}

class FakeShowSprite : public object::ShowSprite, public FakeSpriteState {
 public:
  explicit FakeShowSprite(std::string sprite_key) : key(std::move(sprite_key)) {}
  const char* SpriteName() const override { return key.c_str(); }
  int Dir() const override { return dir; }
  void SetDir(int d) override { dir = d; }
  int AnimationDirections() const override { return directions; }
  void SetAnimType(int t) override { anim_type = t; }
  void SetKeyline(bool) override {}
  // An animation the sprite lacks plays "walk_normal" (or the first), as
  // the sprite bank does; without a list every name is known.
  float SetAnimByName(const char* name, float, const float*) override {
    std::string chosen = name;
    if (!lengths.empty() && lengths.find(chosen) == lengths.end())
      chosen = lengths.count("walk_normal") ? "walk_normal" : lengths.begin()->first;
    current = chosen;
    Shows().played.push_back(key + ":" + chosen);
    auto it = lengths.find(chosen);
    return it != lengths.end() ? it->second : length;
  }
  int Palette() const override { return palette; }
  void SetPalette(int p) override { palette = p; }
  int PaletteCount() const override { return palettes; }
  bool AnimationLength(const char* name, float& seconds) const override {
    auto it = lengths.find(name);
    if (it == lengths.end()) return false;
    seconds = it->second;
    return true;
  }
  void FaceTowards(const float*, const float* to) override {
    faced_to[0] = to[0];
    faced_to[1] = to[1];
  }
  void DrawInWorld(const float* at, float) override {
    draws.emplace_back(at[0], at[1]);
    Shows().drawn.push_back(key);
  }

  std::string key;
  std::string current;
  std::map<std::string, float> lengths;
  float length = 2.0f;
  int dir = 0, directions = 8, anim_type = -1, palette = -1, palettes = 70;
  float faced_to[2] = {};
  std::vector<std::pair<float, float>> draws;
};

inline std::vector<Posted> PostedOf(int type) {
  std::vector<Posted> out;
  for (const Posted& p : Day().posted)
    if (p.message.type == type) out.push_back(p);
  return out;
}

// The staff world with the performer classes, service staff definitions
// ("barman", "BARWOMAN", "CHEF", "CHEFFETTE", "CHEFFFETTE", "chef_mix" with
// sprite "chef", "club_dj" with sprite "dj", "ghost" with sprite "NONE"),
// a stand-in stage 900 at (4000, 4000) facing 0 and delivery of every post.
class PerformerWorld : public StaffWorld {
 public:
  static constexpr std::int32_t kStage = 900;

  PerformerWorld() {
    Shows() = ShowLog{};
    AddServerDefinitions();
    SetStage(kStage, 0, 4000.0f, 4000.0f);
    object::PerformerServices s;
    s.create_sprite = [](const char* key) -> object::ShowSprite* {
      if (Shows().no_sprites) return nullptr;
      auto* sprite = new FakeShowSprite(key);
      sprite->palettes = Shows().palette_count;
      sprite->length = Shows().length;
      for (const std::string& k : Shows().no_palette_keys)
        if (k == key) sprite->palettes = 0;
      return sprite;
    };
    s.place_of = [](std::int32_t id, object::PlaceView& out) {
      auto it = Shows().places.find(id);
      if (it == Shows().places.end()) return false;
      out = it->second;
      return true;
    };
    s.footprint_point = [](std::int32_t id, float a, float b, float out[2]) {
      auto it = Shows().places.find(id);
      if (it == Shows().places.end() || !it->second.building) return false;
      out[0] = it->second.position[0] + a;
      out[1] = it->second.position[1] + b;
      return true;
    };
    s.add_actor = [](std::int32_t stage, std::int32_t actor) { Shows().actors.emplace_back(stage, actor); };
    s.post_to_audience = [](std::int32_t, const messages::Message& m, float delay) {
      Shows().audience.emplace_back(m, delay);
    };
    object::SetPerformerServices(s);
    // Record every post and let it through.
    messages::message_facade::g_postProbe = [](messages::Handler*, const messages::Message& m) {
      Day().posted.push_back({m, -1.0f});
      return false;
    };
    messages::message_facade::g_postDelayedProbe = [](messages::Handler*, const messages::Message& m, float d) {
      Day().posted.push_back({m, d});
      return false;
    };
    for (unsigned char t : {object::kServiceStaff, object::kCabaret, object::kSinger, object::kWeightLifter,
                            object::kCatwalk, object::kWetTShirt, object::kSnootyStaff, object::kAerobic})
      saved_factories_[t] = object::GetObjectFactory(t);
    object::RegisterPerformerClasses();
  }
  ~PerformerWorld() {
    // The objects leave while their services are still installed.
    object::DestroyManager(manager);
    manager = object::CreateManager();
    game::GetContext().object_manager = nullptr;
    for (auto& [t, f] : saved_factories_) object::SetObjectFactory(t, f);
    object::SetPerformerServices({});
  }

  static constexpr const char* kServers[8][2] = {
      {"barman", "barman"},         {"BARWOMAN", "BARWOMAN"}, {"CHEF", "CHEF"},     {"CHEFFETTE", "CHEFFETTE"},
      {"CHEFFFETTE", "CHEFFFETTE"}, {"chef_mix", "chef"},     {"club_dj", "dj"}, {"ghost", "NONE"}};
  // The service staff definitions, after the catalog's staff.
  static void AddServerDefinitions() {
    auto& staff = Day().params->staff;
    for (const auto& [key, sprite] : kServers) {
      tables::StaffDef d = StaffDefinition(key, 7, 9);
      d.sprite = sprite;
      d.id = static_cast<std::int32_t>(staff.size());
      staff.push_back(d);
    }
  }

  static void SetStage(std::int32_t id, int direction, float x, float y, bool building = true, int behaviour = 11) {
    object::PlaceView v;
    v.direction = direction;
    v.position[0] = x;
    v.position[1] = y;
    v.building = building;
    v.behaviour = building ? behaviour : -1;
    v.has_serve = building;
    v.serve[0] = x + 10.0f;
    v.serve[1] = y - 20.0f;
    Shows().places[id] = v;
  }

  // The World's order: create, variant, state 0, teleport to the spawn
  // point, attach, then message 3 with data 1 from the World.
  template <typename T>
  T* Spawn(unsigned char type, int variant, std::int32_t stage = kStage) {
    auto* p = static_cast<T*>(Create(KindName(type), type));
    p->SetVariant(variant);
    p->SetState(0);
    auto it = Shows().places.find(stage);
    const object::PlaceView v = it != Shows().places.end() ? it->second : object::PlaceView{};
    p->Teleport(v.position[0] - 122.0f, v.position[1] - 286.0f, 0.0f);
    p->AttachToBuilding(stage);
    messages::Message start;
    start.sender = -2;
    start.receiver = static_cast<std::int32_t>(p->id);
    start.type = 3;
    start.data = 1;
    messages::message_facade::Post(*handler, start);
    return p;
  }
  static const char* KindName(unsigned char type) {
    switch (type) {
      case object::kAerobic: return "Aerobic";
      case object::kCabaret: return "Cabaret";
      case object::kCatwalk: return "Catwalk";
      case object::kSinger: return "Singer";
      case object::kWeightLifter: return "WeightLifter";
      default: return "WetTShirt";
    }
  }

  // Hands the object a message directly (sender itself unless given).
  static bool Hand(object::Base& o, int type, int data = 0, int flags = 0, std::int32_t sender = -1) {
    messages::Message m;
    m.sender = sender == -1 ? static_cast<std::int32_t>(o.id) : sender;
    m.receiver = static_cast<std::int32_t>(o.id);
    m.type = type;
    m.data = data;
    m.flags = flags;
    return o.ReceiveMessage(&m);
  }

  static FakeShowSprite* Look(object::Performer& p) { return static_cast<FakeShowSprite*>(p.Look()); }
  static FakeShowSprite* Look(object::Staff& s) { return static_cast<FakeShowSprite*>(s.look.get()); }

  // The animations played since the last call, oldest first.
  static std::vector<std::string> TakePlayed() {
    std::vector<std::string> out;
    out.swap(Shows().played);
    return out;
  }

 private:
  std::map<unsigned char, object::ObjectFactory> saved_factories_;
};

}  // namespace vux::object_test
