#pragma once
// The game context: one process-wide record of the "current" engine-wide
// objects and a little game-wide state. Every subsystem reads it; each object
// stores itself into its member when it is created and clears it when it is
// destroyed, so a null member means no such object exists now. The context
// owns only the Game record (through the deleter the game shell installs with
// it) and the map name. Main thread only.
//
// Only forward declarations here, so any subsystem can include it.
#include <cstdint>
#include <string>

// Engine records are plain structs.
namespace vux::world { struct World; }
namespace vux::game { class Game; struct GameParameters; }
namespace vux::ui { struct SoftwareCursor; struct Input; struct MapView; struct SpriteBank; struct Renderer; struct RendererFade; }
namespace vux::object { struct Manager; }
namespace vux::map { struct Grid; }
namespace vux::weather { struct Weather; }
namespace vux::audio { struct Sound; struct LoopSounds; struct ScriptedSound; }
namespace vux::messages { struct Handler; }
namespace vux::path { struct Path; struct PathTiles; }
namespace vux::disaster { struct Manager; }
namespace vux::world_script_host { struct WorldScriptHost; }

namespace vux::game {

// Masks and colour words of the current 16-bit pixel format.
struct PixelFormatWords {
  std::uint16_t words[11] = {};
  std::uint8_t byte = 0;
  std::uint32_t colours[3] = {};
};

struct Context {
  world::World* world = nullptr;
  Game* game = nullptr;
  bool created = false;           // the game finished its second creation phase
  void* host_window = nullptr;    // parent of error and notice boxes
  ui::SoftwareCursor* world_cursor = nullptr;
  ui::Input* world_input = nullptr;
  bool camera_drag = false;
  bool full_tone_toggle = false;
  bool spare_draw_flag = false;
  bool hotkeys_off = false;
  bool depth_darkening = false;
  std::int32_t requested_zoom = 0;
  object::Manager* object_manager = nullptr;
  map::Grid* map_grid = nullptr;
  weather::Weather* weather = nullptr;
  ui::MapView* map_view = nullptr;
  ui::SpriteBank* sprite_bank = nullptr;
  audio::Sound* sound = nullptr;
  std::int32_t sprite_cycle = 0;
  ui::Renderer* renderer = nullptr;
  ui::Input* input = nullptr;
  ui::SoftwareCursor* cursor = nullptr;
  // The fade state lives with the renderer; the renderer points here at it.
  ui::RendererFade* fade = nullptr;
  bool window_active = false;
  bool windowed = true;
  PixelFormatWords pixel_format;
  messages::Handler* message_handler = nullptr;
  GameParameters* game_parameters = nullptr;
  path::Path* path = nullptr;
  path::PathTiles* path_tiles = nullptr;
  disaster::Manager* events_manager = nullptr;
  audio::LoopSounds* loop_sounds = nullptr;
  audio::ScriptedSound* scripted_sound = nullptr;
  world_script_host::WorldScriptHost* world_script_host = nullptr;
  std::int32_t serving_counter = 0;  // the 20th serving takes the special path
  float no_route_tick = 0;
  std::uint8_t object_script_scratch[81] = {};
  std::uint8_t world_script_scratch[80] = {};
  std::int32_t selected_staff[6] = {-1, -1, -1, -1, -1, -1};
  std::int32_t gui_heading = 0;
  std::uint8_t gui_environment_a = 0;
  std::int32_t gui_environment_b = 0;
  std::uint8_t gui_environment_c = 1;
  std::int32_t live_guests = 0;
  const void* last_guest_definition = nullptr;
  std::int32_t builder_check = 0;
  // Builder, Cleaner, Mechanic, Lifeguard, Rep, SecurityGuard.
  std::int32_t staff_class_counts[6] = {};
  std::uint8_t queue_offsets[64] = {};
  std::int32_t lightning_counter = 0;
  std::string map_name;
  // Set together with `game` by whoever creates the Game record.
  void (*delete_game)(Game*) = nullptr;

  constexpr Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  // Deletes a Game record that was never destroyed.
  ~Context();
};

// The context, initialised on first use and torn down at process exit.
// Inline: nearly every step of the simulation asks for it, many times an
// object; the one object is shared by every caller as before.
inline Context& GetContext() {
  static Context context;
  return context;
}

// For the automation harness; null when absent.
world::World* GetWorld();
weather::Weather* GetWeather();
object::Manager* GetObjectManager();
ui::Renderer* GetRenderer();

}  // namespace vux::game

namespace vux::ui {
MapView* GetMapView();
}  // namespace vux::ui
