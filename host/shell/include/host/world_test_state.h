#pragma once
// The in-world state: builds the World on entry, advances and draws it each
// frame, keeps the sea, crowd, cricket and bird ambience in step with the
// view, lands the guests of every due boat or bus, and destroys the World on
// exit. What it reaches of the World's neighbours (map view, sound, objects,
// feedback) goes through InWorldLinks; a null entry is skipped.
#include <cstdint>
#include <string>
#include <vector>

#include "host/game.h"

namespace vux::world { struct World; }
namespace vux::ferry { struct Arrival; }
namespace vux::audio { class MusicPlayer; }

namespace vux::game {

// One arrival's view of the World: the object manager, the guest types, the
// message queue and the feedback. Ids are object ids; -1 is a refusal.
class ArrivalHost {
 public:
  virtual ~ArrivalHost() = default;
  // Objects whose name is `name`, in the manager's order.
  virtual std::vector<int> ObjectsNamed(const char* name) = 0;
  virtual int GuestTypeCount() = 0;
  // A vehicle of that definition at the first boat point with its route,
  // entry and exit copied from the map; -1 when refused.
  virtual int CreateVehicle(const char* name) = 0;
  // A hidden guest of the type at the first boat point, counted in the
  // World's arrival counters and guest count; -1 when refused.
  virtual int CreateGuest(int type_index, int vehicle) = 0;
  virtual float ResortRating() = 0;
  // Opinions: beauty, crowding, attractiveness, price, cleanliness, safety,
  // variety, overall.
  virtual void SetOpinions(int guest, const float (&opinions)[8]) = 0;
  virtual void PostMessage(int receiver, int type, int data, float delay_seconds) = 0;
  virtual void SetPassengers(int vehicle, const std::vector<int>& guests) = 0;
  // The pack text of a key (empty when missing).
  virtual std::u16string Text(const char* key) = 0;
  virtual void AddFeedback(const std::u16string& text, int target) = 0;
};

inline constexpr int kMaxPassengers = 300;

struct ArrivalResult {
  int vehicle = -1;
  std::vector<int> guests;  // landed, in order
  bool bus = false;
};

// Lands one arrival: at most min(total, sum of the type counts, 300) guests,
// each type drawn from the game generator among the types with guests left;
// stops at the first refused guest; every landed guest is a passenger.
ArrivalResult LandArrival(ArrivalHost& host, const ferry::Arrival& arrival);

// A non-negative remainder of a generator value, whatever int it is.
int RandBelow(int value, int modulus);

struct InWorldLinks {
  world::World* (*create_world)(const char* scenario_key, bool loading) = nullptr;
  void (*destroy_world)(world::World* world) = nullptr;
  void (*update_world)(world::World& world) = nullptr;
  void (*draw_world)(world::World& world) = nullptr;
  void (*draw_overlays)(world::World& world) = nullptr;
  bool (*paused)(world::World& world) = nullptr;
  float (*time_of_day)(world::World& world) = nullptr;
  // Share of sea tiles in view (0 to 1) and guests drawn last frame.
  float (*sea_share)() = nullptr;
  int (*guests_drawn)() = nullptr;
  // The crowd settings of the scripted sound.
  void (*crowd_settings)(float* max_volume, float* max_number, float* fade_time) = nullptr;
  // The listener position and far hearing distance.
  void (*listener)(float* position, float* far_distance) = nullptr;
  int (*play_loop)(const char* sample) = nullptr;
  void (*fade_channel)(int channel, float volume, float seconds) = nullptr;
  void (*set_channel_volume)(int channel, float volume) = nullptr;
  void (*stop_all_channels)() = nullptr;
  void (*play_bird)(const char* name, const float* position, float scale) = nullptr;
  bool (*pop_due_boat)(world::World& world, ferry::Arrival* arrival) = nullptr;
  ArrivalHost* (*arrival_host)(world::World& world) = nullptr;
  // The scenario key chosen in the Game record; empty stops with a fatal error.
  std::string (*scenario_key)() = nullptr;
  // The full-screen loading picture 1 or 2 of a save load.
  void (*draw_loading_picture)(int number) = nullptr;
  // The settings' resolution; with `check_support` a width the renderer does
  // not support falls back to 800 x 600, which the settings then keep.
  void (*apply_resolution)(bool check_support) = nullptr;
  void (*scatter_rain)() = nullptr;
  // Lets the sprite bank unload what was not drawn lately.
  void (*unload_stale_sprites)(float game_time) = nullptr;
  float (*game_time)(world::World& world) = nullptr;
  // Back to the renderer's zoom level 1.
  void (*reset_zoom)() = nullptr;

  // The GUI of the running resort: the manager's mode, a layout file,
  // the radar's view rectangle, the drawn (software) cursor or the system
  // one, and the input's buttons.
  void (*set_gui_mode)(int mode) = nullptr;
  void (*load_gui_script)(const char* file) = nullptr;
  void (*update_radar_view)() = nullptr;
  void (*set_software_cursor)(bool enabled) = nullptr;
  void (*clear_input_buttons)() = nullptr;
  // The progress panel: hidden in sandbox mode, else shown; and hidden.
  void (*show_progress_panel)() = nullptr;
  void (*hide_progress_panel)() = nullptr;
  // Music: the settings' playlist mode (1 follows the time of day), the
  // player's day or night, the sun and moon buttons (reset, or disabled), the
  // playlist's selection (0 day, 1 night, 2 both), its restart from the
  // first track of the time of day, and the end of its stream.
  int (*playlist_mode)() = nullptr;
  void (*music_set_night)(int night) = nullptr;
  void (*set_day_night_buttons)(bool enabled) = nullptr;
  void (*set_playlist_selection)(int selection) = nullptr;
  void (*restart_playlist)() = nullptr;
  void (*stop_music)() = nullptr;
  // The GUI manager's camera grab and message line.
  void (*clear_camera_grab)() = nullptr;
  void (*drop_gui_message)() = nullptr;
  // The map view after a resolution change: blocks unmapped, the new
  // viewport size, the camera clamped.
  void (*resize_view)(int width, int height) = nullptr;
};

// The GUI manager's mode of the running resort.
inline constexpr int kInWorldGuiMode = 4;

class WorldTestState : public GameState {
 public:
  explicit WorldTestState(const InWorldLinks& links);
  ~WorldTestState() override;

  void Update() override;
  void Render() override;
  void PostRender() override;
  void Enter() override;
  void Exit() override;
  const char* GetGuiScript() override;
  void ChangeResolution(int width, int height) override;

  // After a save has been applied to the World.
  void FinishLoad();
  world::World* World() const { return world_; }
  // What the state last told the music player (1 night).
  int Night() const { return night_; }

  bool loading_save = false;
  std::int32_t waves_channel = 0;
  std::int32_t crowd_channel = 0;
  std::int32_t cricket_channel = 0;
  float crowd_level = 0;

 private:
  void SetUpAmbience();
  void SetUpGui();
  void SetUpMusic();
  void ShowProgressPanel();
  void UpdateAmbience();
  void LandDueBoats();
  void DropWorld();

  InWorldLinks links_;
  world::World* world_ = nullptr;
  int night_ = 0;
};

// The key of the selected scenario in the campaign or sandbox list; a
// selection outside the list is a fatal error naming the index.
std::string SelectedScenarioKey(const std::vector<std::string>& list, std::int32_t selected);

// The links to the live World.
InWorldLinks LiveInWorldLinks();
// The music player the live links tell of day and night and whose playlist
// they restart and stop (not owned; null: the resort plays no music).
void SetInWorldMusicPlayer(audio::MusicPlayer* player);

}  // namespace vux::game
