/*
 * Runs guests with fixed surroundings and records their effects. GuestWorld adds guest types,
 * names and texts to the building catalog, then installs guest and script services backed by the
 * shared Records(). AddGuest creates a guest with a fake sprite, and Look gives a test access to
 * what that sprite was told to do. Reset returns a used world to its starting state while keeping
 * the grid, so one instance can serve many runs. Digest with AddGuestFields reduces a guest's
 * state to one number for comparing runs.
 */
#pragma once
// Guest test support: the building world with a guest set of two types
// (a man and a woman) and name pools, a text table by id the tests fill, a
// fake guest sprite, an empty "GuestLogic" program, and recorders for
// statistics, notices and sounds. GuestDigest hashes every saved field.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "content/world_params.h"
#include "game/rand.h"
#include "objects/guest.h"
#include "objects_testsupport/building_fixtures.h"
#include "scripting/script_program.h"
#include "scripting/script_runtime.h"

namespace vux::object_test {

// The setters store and the getters return the public fields, so a test can both prepare the
// sprite's answers and inspect what the guest set.
class FakeGuestSprite : public FakeSprite, public object::GuestSprite {
 public:
  const char* SpriteName() const override { return sprite_name; }
  int PaletteCount() const override { return palette_count; }
  int Palette() const override { return palette; }
  void SetPalette(int p) override { palette = p; }
  int Frame() const override { return frame; }
  void SetFrame(int f) override { frame = f; }
  int AnimType() const override { return anim_type; }
  void SetAnimType(int t) override { anim_type = t; }
  int Dir() const override { return dir; }
  void SetDir(int d) override { dir = d; }
  int AnimationDirections() const override { return directions; }
  int AnimationFrameHeight() const override { return frame_height; }
  int AnimationHotspotY() const override { return hotspot_y; }
  // Records the name but leaves frame and anim_type alone. The returned length is the same for
  // every animation unless a test changes it.
  float SetAnimByName(const char* name, float, const float*) override {
    played = name;
    return length;
  }
  void DrawInWorldAt(const float* at, float) override {
    drawn_at[0] = at[0];
    drawn_at[1] = at[1];
    ++world_draws;
  }
  // Shares the world_draws counter with DrawInWorldAt but does not update drawn_at, so a toned
  // draw shows in the tone, brightness and extra fields.
  void DrawToned(const float*, float, float t, float b, int e) override {
    tone = t;
    brightness = b;
    extra = e;
    ++world_draws;
  }
  void DrawClipped(int x, int y, int, float) override {
    clipped_at[0] = x;
    clipped_at[1] = y;
    ++clipped_draws;
  }

  // Not owned: the text passed to create_sprite has to outlive the sprite.
  const char* sprite_name = "tourist";
  int palette_count = 25, palette = 0, frame = 0, anim_type = 0, dir = 0, directions = 8;
  int frame_height = 30, hotspot_y = -40;
  float length = 2.0f;
  std::string played;
  float drawn_at[2] = {};
  int clipped_at[2] = {};
  float tone = 0.0f, brightness = 0.0f;
  int extra = 0, world_draws = 0, clipped_draws = 0;
};

// Unhandled input, thrown by the handler StopOnUnhandledInput installs: the
// game would end there, a test or a fuzz target ends the step.
struct UnhandledInputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Installs a whole new handler set, so handlers set earlier are replaced too. It stays in force
// after the call, and the exception carries just the place.
inline void StopOnUnhandledInput() {
  fatal::ReportHandlers h;
  h.unhandled_input = [](const char* place, const char*) { throw UnhandledInputStop(place); };
  fatal::SetReportHandlers(h);
}

struct GuestRecords {
  // Looked up from the front, so adding a key a second time does not override its first value.
  std::vector<std::pair<std::string, std::u16string>> texts;  // text id = index
  std::vector<std::string> statistics;
  std::vector<std::u16string> notices;
  std::vector<std::string> sounds;
  // Seen by guests just while has_weather is true. ResetGuestSet clears that flag but not these
  // values, so fill every entry before turning it on.
  float modifiers[object::kDesireCount] = {};
  bool has_weather = false;
  int day_length = 600;
  bool has_day_length = true;
  float scenic = 0.5f;
  std::int32_t litter = 0;
  int gui_context[13] = {};
  // Given a defined empty value because ResetGuestSet destroys the program before it constructs
  // it, even on first use.
  script::ScriptProgram program{};
};
inline GuestRecords& Records() {
  static GuestRecords records;
  return records;
}

// Both types in the guest set come from here with the same numbers, so they differ just in key,
// gender and id.
inline tables::GuestTypeDef GuestType(const char* key, int gender) {
  tables::GuestTypeDef t;
  t.key = key;
  t.gender = gender;
  t.money = 50.0f;
  t.swim_distance = 100.0f;
  t.attractive = 0.5f;
  t.attractive_preference = 0.5f;
  t.nights_min = 2;
  t.nights_max = 5;
  t.decay_drunk = 0.01f;
  t.decay_flirt = 0.1f;
  t.decay_fight = 0.1f;
  t.decay_vandalise = 0.1f;
  t.decay_illness = 0.01f;
  for (auto& r : t.preferences) r = {0.001f, 0.01f};
  for (auto& r : t.opinion_start) r = {0.4f, 0.8f};
  for (auto& r : t.opinion_effects) r = {0.05f, 0.1f};
  for (auto& r : t.tolerances) r = {0.2f, 0.8f};
  t.sleep_time = {22.0f, 2.0f};
  t.wake_time = {7.0f, 9.0f};
  t.sunburn_time = 3.0f;
  t.start_drunk = 0.1f;
  t.start_bladder = 0.2f;
  return t;
}

// BuildingWorld with the guest set, the texts and the guest services.
class GuestWorld : public BuildingWorld {
 public:
  explicit GuestWorld(std::uint32_t fill = kLandWord) : BuildingWorld(fill) {
    // The base constructor has just put a new catalog in Day().params, which this call fills with
    // guest types and names.
    ResetGuestSet();
    object::GuestServices s;
    s.find_program = [](const char* name) -> script::ScriptProgram* {
      return std::strcmp(name, "GuestLogic") == 0 ? &Records().program : nullptr;
    };
    // With has_day_length false the output is left untouched, so the caller has to check the
    // result.
    s.day_length_seconds = [](int* out) {
      if (Records().has_day_length) *out = Records().day_length;
      return Records().has_day_length;
    };
    s.weather_desire_modifiers = []() -> const float* {
      return Records().has_weather ? Records().modifiers : nullptr;
    };
    s.scenic_value = [] { return Records().scenic; };
    s.litter_count = [] { return Records().litter; };
    s.raise_statistic = [](const char* name) { Records().statistics.emplace_back(name); };
    s.add_notice = [](const char16_t* text, std::int32_t, unsigned) { Records().notices.emplace_back(text); };
    s.play_sound_event = [](const char* event, const float*) { Records().sounds.emplace_back(event); };
    // Returns a newly allocated sprite for the caller to own. The name is stored as a pointer, not
    // copied.
    s.create_sprite = [](const char* name) -> object::GuestSprite* {
      auto* sprite = new FakeGuestSprite;
      sprite->sprite_name = name;
      return sprite;
    };
    s.find_text = [](const char* key) {
      const auto& t = Records().texts;
      for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].first == key) return static_cast<int>(i);
      return -1;
    };
    // An id outside the table gives an empty text rather than null. The pointer may go stale when
    // AddText grows the vector, so add texts before running code that holds on to one.
    s.text_of = [](int id) -> const char16_t* {
      const auto& t = Records().texts;
      return id >= 0 && static_cast<std::size_t>(id) < t.size() ? t[static_cast<std::size_t>(id)].second.c_str() : u"";
    };
    // The bound 13 must match the size of gui_context; other slots read as 0.
    s.gui_context = [](int slot) { return slot >= 0 && slot < 13 ? Records().gui_context[slot] : 0; };
    object::SetGuestServices(s);
    script::RuntimeServices runtime;
    // The current handler is looked up at each post, so a handler change after construction is
    // followed.
    runtime.post = [](const messages::Message& m) { messages::message_facade::Post(messages::message_facade::Current(), m); };
    runtime.post_delayed = [](const messages::Message& m, float delay) {
      messages::message_facade::PostDelayed(messages::message_facade::Current(), m, delay);
    };
    // Scripts draw from the same generator as the game, so a script's draws shift the numbers that
    // later game code receives.
    runtime.rand = game::Rand;
    script::SetRuntimeServices(runtime);
    previous_guest_factory_ = object::GetObjectFactory(object::kGuest);
    object::RegisterGuestClass();
  }
  ~GuestWorld() {
    // Guests leave before the services they release their sprites through.
    object::DestroyManager(manager);
    // The base destructor runs next and needs a valid manager, so an empty one takes the place of
    // the destroyed one.
    manager = object::CreateManager();
    game::GetContext().object_manager = nullptr;
    object::SetGuestServices({});
    script::SetRuntimeServices({});
    object::SetObjectFactory(object::kGuest, previous_guest_factory_);
    // The program sits in a static record that outlives this fixture, so its memory must be
    // released explicitly.
    script_program::Destroy(Records().program, script_program::GameMemory());
  }

  // The records, the guest set of two types and the three one-name pools.
  static void ResetGuestSet() {
    // Touches shared records alone, and needs Day().params to be set. Guests made from the old
    // types should be gone first, since the type list is replaced.
    GuestRecords& r = Records();
    r.texts.clear();
    r.statistics.clear();
    r.notices.clear();
    r.sounds.clear();
    r.has_weather = false;
    r.day_length = 600;
    r.has_day_length = true;
    r.scenic = 0.5f;
    r.litter = 0;
    std::memset(r.gui_context, 0, sizeof r.gui_context);
    // A parsed "GuestLogic" of the last test goes with the rest.
    script_program::Destroy(r.program, script_program::GameMemory());
    script_program::Construct(r.program);
    tables::WorldParams& p = *Day().params;
    p.guest_types = {GuestType("tourist", 0), GuestType("lady", 1)};
    // Ids follow the list positions; the first type keeps its default id.
    p.guest_types[1].id = 1;
    p.guest_type_count = 2;
    std::strcpy(p.name_pool[tables::kMaleNamesStart].data(), "NAME_M0");
    std::strcpy(p.name_pool[tables::kFemaleNamesStart].data(), "NAME_F0");
    std::strcpy(p.name_pool[tables::kSurnamesStart].data(), "NAME_S0");
    // With one name in each pool, a random pick has just one possible result, so names do not
    // depend on the generator.
    p.male_name_count = p.female_name_count = p.surname_count = 1;
    // The table was cleared above, so these take ids 0, 1 and 2, and the first text a test adds
    // gets id 3.
    AddText("NAME_M0", u"Tom");
    AddText("NAME_F0", u"Ann");
    AddText("NAME_S0", u"Smith");
  }
  // Back to a fresh world without making a new grid: no objects, land cells,
  // no areas, the clocks and the generator at their start.
  void Reset() {
    // Objects go first, while the grid and the catalog they may refer to still exist. The handler
    // and the game context held the old manager, so both are pointed at the new one.
    object::DestroyManager(manager);
    manager = object::CreateManager();
    object::LinkMessageHandler(*handler, *manager);
    game::GetContext().object_manager = manager;
    for (map::GridCell& c : grid->cells) {
      // Always land, even if the world was constructed with another fill.
      c.flags = kLandWord;
      c.object_ids.clear();
    }
    grid->sea_areas.clear();
    grid->beach_areas.clear();
    handler->pending.clear();
    ForgetDeliveries();
    TheClock() = Clock{};
    Day().day_time = 10.0f;
    Day().game_day = 0;
    Day().posted.clear();
    // Must come before ResetGuestSet, which writes the guest types and names into this catalog.
    Day().params = BuildingCatalog();
    game::GetContext().no_route_tick = 0.0f;
    // The fixed seed gives each run after a reset the same sequence of random numbers.
    game::SeedGameRand(1);
    ResetGuestSet();
  }

  // A stop thrown in the middle of a nested delivery leaves its depth and the
  // tick's ready list behind; the game would have ended there.
  void ForgetDeliveries() {
    // Leaves handler->pending alone, so messages still waiting survive a stopped step; Reset is
    // what drops those.
    handler->dispatch_depth = 0;
    handler->ready.clear();
  }

  // Returns the new text's id, which stays valid until the table is cleared.
  static int AddText(const char* key, const char16_t* value) {
    Records().texts.emplace_back(key, value);
    return static_cast<int>(Records().texts.size()) - 1;
  }
  // A thought key with all three suffixes.
  static void AddThoughtTexts(const std::string& base) {
    // The value is the base itself: "HOT" adds HOT1, HOT2 and HOT3, each reading "HOT". Characters
    // are widened one by one, so keep the base to plain ASCII.
    for (char c : {'1', '2', '3'}) AddText((base + c).c_str(), std::u16string(base.begin(), base.end()).c_str());
  }

  object::Guest* AddGuest(const char* key = "tourist", float x = 200.0f, float y = 200.0f) {
    auto* g = static_cast<object::Guest*>(Create(key, object::kGuest));
    // Replaces any sprite made during creation, so a guest with the key "lady" also starts with
    // the fake's default name "tourist".
    g->sprite = std::make_unique<FakeGuestSprite>();
    const float xyz[3] = {x, y, 0.0f};
    g->SetPosition(xyz);
    return g;
  }
  // The cast is unchecked and the pointer is dereferenced, so the guest must still have the fake
  // sprite that AddGuest gave it.
  static FakeGuestSprite& Look(object::Guest& g) { return static_cast<FakeGuestSprite&>(*g.Look()); }

 private:
  object::ObjectFactory previous_guest_factory_ = nullptr;
};

// FNV-1a over every saved guest field and the Rand count.
class Digest {
 public:
  // Each byte is mixed in by XOR and then a multiplication that wraps at 64 bits, so the order of
  // the bytes affects the result.
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
  // Hashes the object's raw bytes, so it is meant for plain values. A string or vector would
  // contribute its internal pointers, which differ between runs.
  template <typename T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
  std::uint64_t value = 1469598103934665603ull;
};

// The comma operators fix the order from left to right. Moving, adding or removing a field changes
// the digest, so values kept for comparison must then be made again.
inline void AddGuestFields(Digest& d, const object::Guest& g) {
  d.Add(g.tolerance), d.Add(g.person), d.Add(g.desires), d.Add(g.opinion), d.Add(g.rides_last);
  d.Add(g.rides_start), d.Add(g.rides_end), d.Add(g.inventory), d.Add(g.desired_commodity_slot), d.Add(g.vehicle);
  d.Add(g.activity), d.Add(g.stop_action), d.Add(g.walk_points_xyz), d.Add(g.walk_point), d.Add(g.drunk);
  // The name goes in by its characters, two bytes for each char16_t, because hashing the string
  // object would take in its pointer.
  d.Add(g.oxygen), d.Add(g.cash), d.Bytes(g.display_name.data(), g.display_name.size() * 2), d.Add(g.happiness);
  d.Add(g.walk_animation), d.Add(g.stand_animation), d.Add(g.fidget), d.Add(g.current_animation);
  d.Add(g.return_animation), d.Add(g.leave_state), d.Add(g.event), d.Add(g.action_state), d.Add(g.repeat_action);
  d.Add(g.attached_offset_x), d.Add(g.attached_offset_y), d.Add(g.fight_person), d.Add(g.activity_person);
  d.Add(g.just_littered), d.Add(g.time_littered), d.Add(g.staying_at), d.Add(g.wake_time), d.Add(g.bed_time);
  d.Add(g.nights_to_stay), d.Add(g.time_to_leave), d.Add(g.sunburn), d.Add(g.lotion), d.Add(g.day_arrived);
  d.Add(g.time_arrived), d.Add(g.applied_lotion), d.Add(g.food_ill), d.Add(g.ill), d.Add(g.best_spot_opinion);
  d.Add(g.best), d.Add(g.best_type), d.Add(g.best_score), d.Add(g.worst_spot_opinion), d.Add(g.worst);
  d.Add(g.worst_type), d.Add(g.worst_score), d.Add(g.last_good), d.Add(g.last_bad), d.Add(g.current);
  d.Add(g.current_type), d.Add(g.current_score), d.Add(g.price_score), d.Add(g.queue_score);
  d.Add(g.safety_score), d.Add(g.clean_score), d.Add(g.missed_purchase), d.Add(g.last_ids);
  d.Add(g.last_activity), d.Add(g.array_pos), d.Add(g.has_sat_down), d.Add(g.mood_icon_time);
  d.Add(g.leaving_early), d.Add(g.topless), d.Add(g.times_blocked), d.Add(g.offence_state);
  d.Add(g.time_of_offence), d.Add(g.last_update), d.Add(g.thoughts), d.Add(g.state), d.Add(g.select_level);
  d.Add(g.max_velocity), d.Add(g.max_force);
}

}  // namespace vux::object_test
