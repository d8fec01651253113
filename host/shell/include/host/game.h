#pragma once
// The Game record: the running game's states and the engine objects it owns
// for its whole life. Each owned object is a pair of pointer and release
// function; the record releases them in reverse order of declaration, the
// states last (index 6 down to 0).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "savegame/save_slots.h"

namespace vux::ui { struct SoftwareCursor; struct Input; struct Renderer; class GuiManager; struct SpriteBank; struct GdiFont; }
namespace vux::text { struct Table; }
namespace vux::audio { struct Sound; struct LoopSounds; }

namespace vux::game {

class GameState;
struct Settings;

// An owned engine object: replacing it releases the old one through the old
// release function before the new pair is stored.
template <class T>
class Owned {
 public:
  using Release = void (*)(T*);
  Owned() = default;
  Owned(T* pointer, Release release) : pointer_(pointer), release_(release) {}
  Owned(Owned&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)), release_(other.release_) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.pointer_, nullptr), other.release_);
    return *this;
  }
  ~Owned() { Reset(nullptr, nullptr); }

  void Reset(T* pointer, Release release) {
    T* old = std::exchange(pointer_, pointer);
    const Release old_release = std::exchange(release_, release);
    if (old != nullptr && old_release != nullptr) old_release(old);
  }
  T* get() const { return pointer_; }

 private:
  T* pointer_ = nullptr;
  Release release_ = nullptr;
};

// The frame clock. Restart sets the start to now and zeroes the frame count
// and every member after it; frames per second survive.
struct GameClock {
  std::int32_t start_ms = 0;
  std::int32_t frames_per_second = 0;
  std::int32_t frame_count = 0;
  std::int32_t frame_count_at_measure = 0;
  float seconds = 0;
  float previous_seconds = 0;
  float delta = 0;
  float measure_second = 0;
  std::int32_t render_us = 0;
  std::int32_t update_us = 0;

  void Restart(std::int32_t now_ms);
};

// A steady-clock timer whose overhead is measured at creation: the mean of
// ten back-to-back pairs of readings.
struct ProfileTimer {
  std::int64_t start_ns = 0;
  std::int64_t elapsed_ns = 0;
  std::int32_t overhead_ns = 0;

  void Calibrate();
};

// The seven states, owned; deleted from index 6 down to 0.
enum StateIndex : int { kInWorld = 0, kMainMenu, kIntro, kExit, kReset, kLoad, kGameWon, kStateCount };
struct GameStates {
  std::array<GameState*, kStateCount> states{};
  GameStates() = default;
  GameStates(const GameStates&) = delete;
  GameStates& operator=(const GameStates&) = delete;
  ~GameStates();
  // Deletes them from index 6 down to 0, leaving null slots.
  void DeleteAll();
};

class Game {
 public:
  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  GameState* current_state = nullptr;
  GameState* next_state = nullptr;
  GameStates states;
  Owned<ui::SoftwareCursor> cursor;
  Owned<ui::Input> input;
  GameClock clock;
  ProfileTimer profile_timer;
  Owned<ui::Renderer> renderer;
  Owned<ui::GdiFont> debug_font;
  Owned<text::Table> text_table;
  Owned<ui::GuiManager> gui_manager;
  Owned<audio::Sound> sound;
  Owned<audio::LoopSounds> loop_sounds;
  Owned<Settings> settings;
  bool video_options_request = false;
  Owned<ui::SpriteBank> sprite_bank;
  std::vector<std::u16string> scenario_keys;
  // Campaign progress words: 1 locked, 2 available, 4 always available, 8 completed.
  std::array<std::int32_t, 12> progress{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  std::int32_t selected_scenario = 0;
  bool sandbox_mode = false;
  // The save panel's last scan, newest first; the slot shown in the load
  // panel's info box points into it.
  std::vector<save_slots::Slot> save_slots;
  std::int32_t pending_load_slot = -1;
  bool load_list_filled = false;
  const save_slots::Slot* selected_slot_image = nullptr;
  bool return_to_main_menu = false;
  bool deactivated = false;
};

// A game state: active between its Enter and its Exit. Operations in slot
// order; Update and Enter are what every state must give.
class GameState {
 public:
  explicit GameState(std::string state_name) : name(std::move(state_name)) {}
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;
  virtual ~GameState() = default;
  virtual void Update() = 0;
  virtual void Render() {}
  virtual void PostRender() {}
  virtual void Enter() = 0;
  virtual void Exit() { active = false; }
  // The layout file of the state's GUI script; null for none.
  virtual const char* GetGuiScript() { return nullptr; }
  virtual void ChangeResolution(int /*width*/, int /*height*/) {}

  bool active = false;
  std::string name;
};

// Creates the Game record and makes it the context's game (the context
// deletes it at process exit when nobody destroyed it). False when a game
// exists already.
bool CreateGameRecord();
// Deletes the context's Game record and clears the context's game and created flag.
void DestroyGameRecord();

}  // namespace vux::game
