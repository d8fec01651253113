#pragma once
// What the object model needs of the layers above it: the World's clock and
// weather, the map view's terrain and projection, and building and scenery
// answers (walk points, serve positions). The game fills ObjectServices once;
// every missing entry answers 0, false or "no such point".
//
// ObjectSprite is the object's drawable as the object model uses it; the
// sprite bank's instances implement it (tests use a fake). The object owns its
// sprite; destroying the sprite releases it to the bank.
#include <cstdint>

#include "content/save_fields.h"

namespace vux::tables { struct WorldParams; }

namespace vux::object {

class Base;
class GuestSprite;

class ObjectSprite {
 public:
  struct Animation {
    const char* name = "";
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t anchor_x = 0;
    std::int32_t anchor_y = 0;
  };
  virtual ~ObjectSprite() = default;
  virtual std::int32_t Direction() const = 0;
  virtual void SetDirectionFromVector(float x, float y) = 0;
  virtual void FaceTowards(const float from[3], const float to[3]) = 0;
  virtual void SetKeyline(std::uint8_t on) = 0;
  virtual std::uint8_t Keyline() const = 0;
  // Horizontal draw offset of the current frame.
  virtual std::int32_t DrawOffsetX() const = 0;
  // False when the sprite has no current animation.
  virtual bool CurrentAnimation(Animation& out) const = 0;
  // Makes the first animation named exactly `name` current (restarted when it
  // changes); false when there is none.
  virtual bool SelectAnimationExact(const char* name) = 0;
  // Moves the current animation's anchor (shared by every instance of the
  // sprite); nothing without a current animation.
  virtual void SetAnchor(std::int32_t x, std::int32_t y) = 0;
  // Draws the current frame depth-tested at a world position.
  virtual void DrawInWorld(const float position[3], float time) = 0;
  // Opaque pixel of the current frame at a frame-relative point.
  virtual bool HitTest(std::int32_t x, std::int32_t y) const = 0;
  // First opaque pixel of the current frame; false when none.
  virtual bool FindFirstOpaque(std::int32_t& x, std::int32_t& y) const = 0;
  // The same sprite as a guest's look, where it implements that interface
  // and says so (a guest asks on every frame it is drawn, where a cross cast
  // would search the class graph); null sends the asker to dynamic_cast.
  virtual GuestSprite* AsGuestSprite() { return nullptr; }
  // Asks for the memory behind the sprite (its animation state) ahead of a
  // pass that reads it for many objects in turn; changes nothing.
  virtual void FetchAhead() const {}
};

// What a save keeps of a sprite instance: the sprite bank's adapter
// implements it beside the interfaces the objects use (a sprite without it
// is saved as a record of zeros).
class SpriteState {
 public:
  virtual ~SpriteState() = default;
  virtual void SaveState(world_save::SavedSprite& out) const = 0;
  // Every field but the name.
  virtual void LoadState(const world_save::SavedSprite& in) = 0;
};

struct ObjectServices {
  float (*game_time)() = nullptr;
  float (*delta_time)() = nullptr;  // game seconds of this tick
  float (*day_time)() = nullptr;    // hours of the day
  bool (*world_startup)() = nullptr;
  bool (*world_paused)() = nullptr;
  std::int32_t (*weather_state)() = nullptr;
  // Terrain height at whole world coordinates.
  float (*terrain_height)(std::int32_t x, std::int32_t y) = nullptr;
  // Screen point of a world point and whether the object's frame is in view.
  void (*world_to_screen)(const float xyz[3], std::int32_t out[2]) = nullptr;
  // world_to_screen's x alone, without its terrain lookup; missing: taken
  // from world_to_screen.
  std::int32_t (*world_to_screen_x)(const float xyz[3]) = nullptr;
  bool (*object_in_view)(const Base& object) = nullptr;
  // The software cursor's position and the renderer's zoom scale (default 1).
  void (*cursor_position)(std::int32_t out[2]) = nullptr;
  float (*zoom_scale)() = nullptr;
  // Buildings and scenery (answers for other objects are not asked).
  std::int32_t (*building_kind)(const Base& building) = nullptr;  // behaviour kind, -1 none
  std::int32_t (*walk_point_count)(const Base& building) = nullptr;
  bool (*walk_point)(const Base& building, std::int32_t index, float out[2]) = nullptr;
  // The serve position; the queue tail when `serve` is false. Missing: the
  // building's own position.
  bool (*building_point)(const Base& building, bool serve, float out[3]) = nullptr;
  bool (*building_entrance)(const Base& building, float out[2]) = nullptr;
  bool (*scenery_approach)(const Base& scenery, float out[3]) = nullptr;
  // The running World's catalog and day count (buildings read both).
  const tables::WorldParams* (*world_params)() = nullptr;
  std::int32_t (*game_day)() = nullptr;
  // The current text table's text of a key; missing: the empty text.
  const char16_t* (*lookup_text)(const char* key) = nullptr;
  // The GUI manager: opens a dialog for the object, stops following objects.
  void (*show_dialog)(const char* name, std::int32_t object) = nullptr;
  void (*stop_following)() = nullptr;
  // The map view: centres the camera on a world point and stops its motion.
  void (*centre_camera)(const float xyz[3]) = nullptr;
  // The construction service: a build (or demolition) job of the building.
  bool (*has_job)(std::int32_t building, bool demolish) = nullptr;
  // A guest's display name; missing or departed: null.
  const char16_t* (*guest_name)(std::int32_t guest) = nullptr;
  // The World's guest counter pair of `counter` (kGuestArrivalsTotal ...);
  // false when there is no World. Missing: the texts write nothing.
  bool (*guest_counts)(std::int32_t counter, std::int32_t out[2]) = nullptr;
  // The repair service's job status of an object (0, 2-6) and the cleaning
  // service's (1-5). Missing: the texts write nothing.
  std::int32_t (*repair_job_status)(std::int32_t object) = nullptr;
  std::int32_t (*cleaning_job_status)(std::int32_t object) = nullptr;
  // The construction service's progress (0..1) of the building's build or
  // demolition job; 1 without a job. Missing: the texts write nothing.
  float (*job_progress)(std::int32_t building, bool demolish) = nullptr;
};

// Counters ObjectServices::guest_counts answers.
enum GuestCounter : std::int32_t {
  kGuestArrivalsTotal = 0,
  kGuestArrivalsToday = 1,
  kGuestDeparturesTotal = 2,
  kGuestDeparturesToday = 3,
  kGuestUnhappyTotal = 4,
  kGuestUnhappyToday = 5
};

void SetObjectServices(const ObjectServices& services);
// The services SetObjectServices installed (every entry empty before).
const ObjectServices& Services();

}  // namespace vux::object
