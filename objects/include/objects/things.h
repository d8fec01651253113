#pragma once
// What scenery, restaurant tables, vehicles and sharks need beyond the object
// services: a sprite they can turn and animate by name, the guests' fields
// that belong to the guest module, the repair and cleaning queues, the
// player's cash, the map view's baked background and lights, sounds, the
// World's circuits and the object scripts. The game fills ThingServices once;
// every missing entry answers 0, false, null or does nothing, so a thing
// without a sprite or without a World still runs its state machine.
//
// Main thread only.
#include <cstdint>

#include "objects/links.h"

namespace vux::script { struct ScriptProgram; }

namespace vux::object {

// The sprite instance of a thing as the map view's sprite bank provides it.
class ThingSprite : public ObjectSprite {
 public:
  // Directions of the current animation (0: the animation has none).
  virtual std::int32_t DirectionCount() const = 0;
  virtual std::int32_t FirstAnimationDirectionCount() const = 0;
  virtual void SetDirection(std::int32_t direction) = 0;
  // Selects the animation named `name` (a missing name selects the sprite's
  // fallback) starting at `start`; answers its length in seconds.
  virtual float SelectByName(const char* name, float start) = 0;
  // 0 loop, 1 play backwards once, 2 play once and hold the last frame.
  virtual void SetAnimationType(std::int32_t type) = 0;
  virtual std::int32_t AnimationIndex() const = 0;
  virtual void SetAnimationIndex(std::int32_t index) = 0;
  virtual std::int32_t PaletteCount() const = 0;
  virtual void SetPalette(std::int32_t index) = 0;
  virtual const char* SpriteName() const = 0;
  // The sprite bank's sprite type (5: a building preview).
  virtual std::int32_t SpriteType() const = 0;
};

struct ThingServices {
  // A new instance of the named sprite, owned by the caller; null: none.
  ThingSprite* (*create_sprite)(const char* name) = nullptr;

  // ---- guests and people (the guest module's fields) ----
  std::int32_t (*action_state)(const Base& guest) = nullptr;
  void (*set_action_state)(Base& guest, std::int32_t value) = nullptr;
  // Turns the person's sprite (limited to its animation's directions).
  void (*turn_person)(Base& person, std::int32_t direction) = nullptr;
  std::int32_t (*person_direction)(const Base& person) = nullptr;
  // Selects an animation by name at `start` with an animation type; its length.
  float (*person_animation)(Base& person, const char* name, float start, std::int32_t type) = nullptr;
  bool (*person_has_bag)(const Base& person) = nullptr;
  float (*bag_animation)(Base& person, const char* name, float start, std::int32_t type) = nullptr;
  // Draws the guest toned with its palette tone and tone strength.
  void (*draw_guest_toned)(Base& guest, const float xyz[3]) = nullptr;

  // ---- services of the World ----
  void (*add_cash)(float amount) = nullptr;
  void (*add_repair_job)(std::int32_t object, std::int32_t kind) = nullptr;
  void (*remove_repair_job)(std::int32_t object) = nullptr;
  std::int32_t (*repair_status)(std::int32_t object) = nullptr;
  void (*add_cleaning_job)(std::int32_t object) = nullptr;
  void (*remove_cleaning_job)(std::int32_t object) = nullptr;
  std::int32_t (*cleaning_status)(std::int32_t object) = nullptr;
  // Feedback to the player: the text-table text of `key`, formatted with the
  // text of `argument_key` when given, for an object with a message type.
  void (*feedback)(const char* key, const char* argument_key, std::int32_t object, std::int32_t type) = nullptr;
  // The World's circuit `circuit`: its points (tile x, y); the count answered.
  std::int32_t (*circuit)(std::int32_t circuit, const std::int32_t** points) = nullptr;
  // The object script program of that name; null when none is loaded.
  script::ScriptProgram* (*find_script)(const char* name) = nullptr;

  // ---- the map view ----
  // Bakes the sprite's current frame into the background; the screen
  // rectangle (left, top, right, bottom) it covers.
  void (*bake_masked)(ThingSprite& sprite, const float xyz[3], std::int32_t out_rect[4]) = nullptr;
  void (*restore_background)(const std::int32_t rect[4]) = nullptr;
  void (*rebuild_paths)(const std::int32_t rect[4]) = nullptr;
  // A building's screen rectangle, and baking it again inside a clip rectangle.
  bool (*building_screen_rect)(const Base& building, std::int32_t out[4]) = nullptr;
  void (*bake_building)(const Base& building, const std::int32_t clip[4]) = nullptr;
  void (*mark_light_change)() = nullptr;
  bool (*lighting_active)() = nullptr;
  bool (*light_effects_on)() = nullptr;
  std::int32_t (*zoom_level)() = nullptr;
  void (*blit_light)(ThingSprite& light, const float xyz[3], std::int32_t direction) = nullptr;

  // ---- sounds ----
  void (*play_sample)(const char* name, const float xyz[3]) = nullptr;
  void (*start_loop)(const char* name, std::int32_t object) = nullptr;
  void (*stop_loop)(std::int32_t object) = nullptr;
};

void SetThingServices(const ThingServices& services);
const ThingServices& Things();

// Installs the scenery (1), vehicle (4), furniture (5) and shark (13) factories.
void RegisterThingFactories();
// Fills the World's set-up entries of those four types and installs their factories.
void LinkThings();

}  // namespace vux::object
