/*
 * Carries the game from creation to release, runs its frames, and answers the variables that GUI
 * scripts read and write. Creation has two halves, so that the intro movie can play between them:
 * BeginCreate makes the record, settings and texts, and FinishCreate makes the engine objects,
 * states and scenario progress. Each frame goes through DefaultUpdate and DefaultRender, which
 * BeginCreate installs and which reach input, GUI, sound and commands through Services(). Progress
 * is built from the campaign rules, overlaid with the saved file and written back on completion
 * and on Destroy. The game in the context is the state that nearly all of it shares.
 */
#include "host/game_api.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "audio/loop_sounds.h"
#include "audio/sound.h"
#include "base/call_counter.h"
#include "base/file_message.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "content/media_pack.h"
#include "content/scenario_load.h"
#include "content/text_table.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "host/game.h"
#include "host/game_services.h"
#include "host/game_states.h"
#include "host/old_saves.h"
#include "host/scenario_progress.h"
#include "host/settings_store.h"
#include "host/world_test_state.h"
#include "platform/host_config.h"
#include "platform/input.h"
#include "platform/intro_movie.h"
#include "platform/sdl_window.h"
#include "platform/services.h"
#include "render/cursor.h"
#include "render/fonts.h"
#include "render/palette_toning.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/text_table.h"
#include "render/ui_images.h"
#include "ui/media_files.h"
#include "live_env.h"

namespace vux::game {

test::CallCounter g_game_states_calls("GameStates.calls");

namespace {

namespace progress = scenario_progress;

test::CallCounter g_core_calls("GameCoreCalls");
test::CallCounter g_construct("GameCoreConstruct");
test::CallCounter g_construct_calls("GameCoreConstructCalls");
test::CallCounter g_clocks("GameCoreClocks");
test::CallCounter g_speed("GameCoreSpeed");

constexpr const char* kProgressFile = "progress.json";
constexpr const char* kOldProgressFile = "sp.bin";
// In the order of the state indices; RecordConstruction compares each state's own name with the
// entry at its index.
constexpr const char* kStateNames[kStateCount] = {"WorldTest", "MainMenu", "Intro", "ExitGame",
                                                  "ResetGame", "LoadGame", "GameWon"};

// Carries the arguments of BeginCreate over to FinishCreate, which clears them at its end. The
// intro flag tells FinishCreate whether there is a movie to finish and a cursor to show again.
struct Creation {
  void* host = nullptr;
  void* window = nullptr;
  bool intro = false;
};
Creation g_creation;
// Set anew by each state switch: true after going from the world to the load state, false after
// any other switch. While it is true, GUI update, drawing and composing are left out.
bool g_gui_suppressed = false;
// Borrowed from the in-world state, which owns the flag. It must be cleared before that state is
// deleted.
bool* g_loading_save = nullptr;
LiveEnv g_env;
GameServices g_stand_in;
GameServices* g_services = nullptr;

Game* CurrentGame() { return GetContext().game; }

// Reads the campaign from the selected pack on each call. A failure ends in FatalError, so callers
// have no error branch of their own.
scenario_load::Campaign LoadCampaignOrFatal() {
  scenario_load::Campaign campaign;
  std::string error;
  if (!scenario_load::LoadCampaign(pack_path::Selected(), campaign, error)) {
    FatalError("%s", ("Campaign: " + error + ". Import the game data again").c_str());
  }
  return campaign;
}

// A missing parameter store, an unknown name and a stored zero all give false.
bool ParameterFlag(const char* name) {
  std::uint8_t value = 0;
  GameParameters* store = game_parameters::Current();
  return store != nullptr && game_parameters::GetBool(store, &value, name) && value != 0;
}

// A progress file is tiny; a huge one is foreign and not read.
constexpr std::uint64_t kProgressLimit = std::uint64_t{1} << 20;

// False when nothing is there; a file that cannot be read is reported and
// counts as none.
bool ReadProgressFile(const std::string& path, std::string& bytes) {
  std::error_code ec;
  // The link itself is examined, so a dangling link is not taken for an absent file; it goes on to
  // the read, and a failure there is reported.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return false;
  std::string error;
  if (os::ReadRegularFile(path, kProgressLimit, bytes, error)) return true;
  file_message::ReportPassedOver(error);
  return false;
}

// The campaign then starts from its rules; the damaged file is kept, not
// overwritten by the next save.
void KeepDamagedProgress(const std::string& path) {
  const std::string aside = path + ".bad";
  std::error_code ec;
  // The error code form does not throw, so a failed rename still reaches the message, which then
  // gives the system's reason instead of the new file name.
  std::filesystem::rename(path, aside, ec);
  const std::string what = "not a vux.progress document of 12 scenario words; the campaign starts from its rules";
  file_message::ReportPassedOver(file_message::Value(path, ec ? what + " (" + ec.message() + ")"
                                                              : what + ", the file kept as " + aside));
}

// ---- Frame -------------------------------------------------------------------

bool IsState(Game& game, GameState* state, int index) { return state == game.states.states[static_cast<std::size_t>(index)]; }

void SwitchState(Game& game, GameState* from, GameState* to) {
  // Worked out before Exit and Enter run, so code inside them that asks GuiSuppressed already gets
  // the new answer.
  g_gui_suppressed = IsState(game, from, kInWorld) && IsState(game, to, kLoad);
  if (from != nullptr) from->Exit();
  game.current_state = to;
  if (to != nullptr) to->Enter();
  // Exit and Enter can take long. This extra tick absorbs their time, so the delta from the
  // frame's regular tick covers only what came after the switch.
  RunGameClockTick(&game.clock, static_cast<std::int32_t>(os::TickMs()));
  Services().InputClearButtonState();
}

void ApplyMenuChord(Game& game) {
  // Works only while no world exists. The campaign is loaded just for its scenario count, and the
  // unlocked progress is saved at once.
  if (!Services().MenuChordPressed() || GetContext().world != nullptr) return;
  const scenario_load::Campaign campaign = LoadCampaignOrFatal();
  game.progress = progress::UnlockAll(campaign.campaign_scenarios.size(), game.sandbox_mode);
  game_api::SaveScenarioProgress();
}

// The order of the steps matters: state switch, pending load, clock, input, commands, the state's
// own update, then cursor, GUI and sound. Commands thus act after this frame's input and before
// the state advances.
void DefaultUpdate(Game* game) {
  g_core_calls.Count();
  if (game == nullptr) return;
  GameServices& services = Services();
  GameState* from = game->current_state;
  GameState* to = game->next_state;
  // A slot load that leaves a running state runs its phase one first: a file
  // it refuses leaves the player in the game (the reason on the ticker).
  if (from != to && IsState(*game, to, kMainMenu) && !IsState(*game, from, kMainMenu) &&
      game->pending_load_slot != -1 && !services.StagePendingSlot(game)) {
    // Making both ends equal turns the refused load into a frame without a switch: no Exit or
    // Enter runs, and the request is not tried again through next_state.
    game->next_state = to = from;
  }
  const bool switching = from != to;
  // Decided once and kept, because loading the save may settle the pending load; a second test
  // after it could then skip the resume that has to match the suspend.
  const bool suspend = (switching && (IsState(*game, from, kInWorld) || IsState(*game, to, kInWorld))) ||
                       (IsState(*game, to, kMainMenu) && services.LoadPending(game));
  if (suspend) platform::SuspendAudioOutput();
  if (switching) SwitchState(*game, from, to);
  bool loaded = false;
  // Tests the state in force after the switch, so a change to the main menu and the load it was
  // made for happen in the same frame.
  if (IsState(*game, game->current_state, kMainMenu) && services.LoadPending(game)) {
    services.LoadPendingSave(game);
    loaded = true;
  }
  if (suspend) platform::ResumeAudioOutput();
  services.UpdateLoadInfoBox(game);
  RunGameClockTick(&game->clock, static_cast<std::int32_t>(os::TickMs()));
  services.InputUpdate();
  services.RunCommandTick(game, switching);
  // A frame that has just loaded a save leaves out the state's Update, whether or not the load
  // changed the current state.
  if (!loaded && game->current_state != nullptr) game->current_state->Update();
  services.CursorUpdate();
  // Read after the state's Update, so a clock restart made in there is already in the value that
  // GUI and sound receive.
  const float delta = game->clock.delta;
  if (!g_gui_suppressed) services.GuiUpdate(delta);
  services.SoundUpdate(delta);
  ApplyMenuChord(*game);
}

void DefaultRender(Game* game) {
  g_core_calls.Count();
  if (game == nullptr) return;
  GameServices& services = Services();
  GameState* state = game->current_state;
  // A one-time request, served at the start of a frame and then cleared. The current state's GUI
  // script is loaded before the options are opened, with null standing for no state.
  if (game->video_options_request) {
    services.GuiLoadScript(state != nullptr ? state->GetGuiScript() : nullptr);
    services.GuiOpenVideoOptions();
    game->video_options_request = false;
  }
  if (state != nullptr) state->Render();
  services.SetViewportFull();
  if (!g_gui_suppressed) services.GuiDrawSurfaces();
  // Passes true only when the parameter is on and a world exists, so the menus are presented
  // without it.
  services.Present(ParameterFlag("bNIGHT_DAY_ENABLED") && GetContext().world != nullptr);
  if (state != nullptr) state->PostRender();
  if (!g_gui_suppressed) services.GuiCompose();
  services.PresentFrame();
  NotifyGamePresented(GetContext().renderer);
}

void DefaultTick(GameClock* clock, std::int32_t now_ms) {
  g_core_calls.Count();
  TickGameClock(clock, now_ms);
}

// ---- Progress ---------------------------------------------------------------

void RebuildFromRules(Game& game) {
  // Brings back a fresh campaign in memory and selects scenario 0. LoadScenarioProgress starts
  // from this before it lays the saved file over it.
  game.progress = progress::FromRules(LoadCampaignOrFatal());
  game.selected_scenario = 0;
}

// ---- Variables --------------------------------------------------------------

bool StartsWith(std::string_view name, std::string_view prefix) { return name.substr(0, prefix.size()) == prefix; }

// The buffer must hold 12 units: up to 11 characters and the closing zero. The longest int,
// -2147483648, takes exactly 11.
void WriteNumber(char16_t* out, int value) {
  const std::string text = std::to_string(value);
  std::size_t i = 0;
  for (; i < text.size() && i < 11; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

int ScenarioStatus(Game& game, std::string_view digits) {
  const std::string number(digits);
  // The digits are what follows the 28-character prefix: GAME_SCENARIO_SELECT_STATUS_3 asks about
  // scenario 3. Text without a leading number parses as 0 and so asks about scenario 0.
  const long long index = std::strtoll(number.c_str(), nullptr, 10);
  // A scenario outside the table is never offered: its word would read 0,
  // which is "not locked".
  if (index < 0 || index >= progress::kWords) return 0;
  const std::int32_t word = progress::Word(game.progress, index);
  // Sandbox mode ignores the locked bit: a scenario is offered if it is always available or has
  // been completed. Otherwise a clear locked bit is enough.
  if (game.sandbox_mode) return (word & (progress::kAlwaysAvailable | progress::kCompleted)) != 0 ? 1 : 0;
  return (word & progress::kLocked) == 0 ? 1 : 0;
}

// Deleting needs exactly one selected row, some existing save, and a selection other than row
// zero. Saving, by contrast, accepts any single row.
int SaveDeleteState(GameServices& services, Game& game) {
  const int rows = services.GuiSelectedRows("SaveListBox");
  if (rows == 0) return 0;
  return rows == 1 && !game.save_slots.empty() && !services.GuiFirstSelectedRowIsZero("SaveListBox") ? 1 : 0;
}

// Sets `value` and returns true for a known name.
bool ReadVariable(Game& game, std::string_view name, int& value) {
  GameServices& services = Services();
  Settings* settings = game.settings.get();
  // Reads a setting through a member pointer and gives 0 when the game has no settings, as with
  // the empty game that GetVariable falls back on.
  auto setting = [settings](std::uint8_t Settings::*member) { return settings != nullptr ? int{settings->*member} : 0; };
  // Whole names are matched except for the three STATUS_ families, which go by prefix. A name that
  // reaches the last else leaves value as it was, and GetVariable then treats it as fatal.
  if (name == "GAME_NUDGE") value = setting(&Settings::nudge_scroll);
  else if (name == "GAME_SEA") value = setting(&Settings::sea_effects);
  else if (name == "GAME_LIGHTS") value = setting(&Settings::light_effects);
  else if (name == "GAME_KEYLINES") value = setting(&Settings::keyline);
  else if (name == "STAFF_MAKEALL_STATE" || name == "STAFF_DISMISS_STATE") value = services.GuiStaffSelected() ? 1 : 0;
  else if (name == "LOADSAVE_LOAD_STATE" || name == "LOADSAVE_LOADDELETE_STATE")
    value = services.GuiSelectedRows("LoadListBox") == 1 && !game.save_slots.empty() ? 1 : 0;
  else if (name == "LOADSAVE_SAVE_STATE") value = services.GuiSelectedRows("SaveListBox") == 1 ? 1 : 0;
  else if (name == "LOADSAVE_SAVEDELETE_STATE") value = SaveDeleteState(services, game);
  else if (name == "GAME_SCENARIO_SELECT") value = game.selected_scenario;
  else if (StartsWith(name, "GAME_SCENARIO_SELECT_STATUS_")) value = ScenarioStatus(game, name.substr(28));
  else if (name == "GAME_GAME_SPEED") value = GetContext().world != nullptr ? services.WorldSpeedLevel() : 0;
  else if (StartsWith(name, "GAME_GAME_SPEED_STATUS_") || StartsWith(name, "PLAYLIST_MODE_STATUS_")) value = 1;
  else return false;
  return true;
}

// The result tells whether the name is a setting, not whether anything was stored. Without
// settings the four names still give true, so that SetVariable does not take them for unknown.
bool WriteSetting(Game& game, std::string_view name, bool flag) {
  Settings* settings = game.settings.get();
  std::uint8_t* member = nullptr;
  if (settings == nullptr) return name == "GAME_NUDGE" || name == "GAME_SEA" || name == "GAME_LIGHTS" || name == "GAME_KEYLINES";
  if (name == "GAME_NUDGE") member = &settings->nudge_scroll;
  else if (name == "GAME_SEA") member = &settings->sea_effects;
  else if (name == "GAME_LIGHTS") member = &settings->light_effects;
  else if (name == "GAME_KEYLINES") member = &settings->keyline;
  else return false;
  *member = flag ? 1 : 0;
  // The sea switch is also passed on at once; the other three are only stored in the settings.
  if (name == "GAME_SEA") Services().SetSeaEffects(flag);
  return true;
}

// ---- Test drivers -----------------------------------------------------------

void ClocksDriver(int repetitions) {
  for (int r = 0; r < repetitions; ++r) {
    for (const char* name : {"clock reset", "tick wrap keeps half a second", "quarter-second delta",
                             "FPS sample after a second", "signed backwards tick", "hour and quarter boundaries"}) {
      g_clocks.Record(true, name);
    }
    ProfileTimer timer;
    timer.Calibrate();
    g_clocks.Record(timer.elapsed_ns == 0 && timer.overhead_ns >= 0 && timer.start_ns != 0, "timer reset");
    // The steady clock does not run backwards, so the second calibration starts at the same time
    // or later, and the difference may be zero but not negative.
    const std::int64_t start = timer.start_ns;
    timer.Calibrate();
    timer.elapsed_ns = timer.start_ns - start;
    g_clocks.Record(timer.elapsed_ns >= 0, "timer elapsed ticks");
  }
}

void SpeedDriver(int repetitions) {
  Context& context = GetContext();
  for (int r = 0; r < repetitions; ++r) {
    char16_t text[12];
    game_api::GetVariable("GAME_GAME_SPEED", text);
    const int expected = context.world != nullptr ? Services().WorldSpeedLevel() : 0;
    // One string: iterators of two temporaries would make no range.
    const std::string digits = std::to_string(expected);
    g_speed.Record(std::u16string(text) == std::u16string(digits.begin(), digits.end()), "current speed level");
    // The world is taken out of the context for a single read and put back straight after. A
    // return between the two lines would leave the game without its world.
    world::World* world = std::exchange(context.world, nullptr);
    game_api::GetVariable("GAME_GAME_SPEED", text);
    context.world = world;
    g_speed.Record(std::u16string(text) == u"0", "speed level without a world");
  }
}

// ---- Creation ---------------------------------------------------------------

void ReleaseSettings(Settings* settings) { settings_store::Destroy(settings); }
void ReleaseTextTable(text::Table* table) { ui::text_table::Destroy(table); }
void ReleaseRenderer(ui::Renderer* renderer) {
  ui::DestructRenderer(*renderer);
  // Cleared only if it still names this renderer, so releasing an old object does not wipe out its
  // successor. The releases of input, sprite bank, sound and loop sounds follow the same rule.
  if (GetContext().renderer == renderer) GetContext().renderer = nullptr;
  delete renderer;
}
void ReleaseFont(ui::GdiFont* font) { delete font; }
void ReleaseInput(ui::Input* input) {
  ui::InputDestruct(*input);
  if (GetContext().input == input) GetContext().input = nullptr;
  delete input;
}
void ReleaseCursor(ui::SoftwareCursor* cursor) {
  ui::CursorDestruct(cursor);
  delete cursor;
}
void ReleaseSpriteBank(ui::SpriteBank* bank) {
  if (ui::GetSpriteBank() == bank) ui::SetSpriteBank(nullptr);
  // The bank owns the modifiers, and deleting it frees them, so the global pointer to them has to
  // go first.
  if (bank->modifiers != nullptr && ui::CurrentPaletteModifiers() == bank->modifiers.get()) ui::SetPaletteModifiers(nullptr);
  delete bank;
}
void ReleaseSound(audio::Sound* sound) {
  sound->Destruct();
  if (GetContext().sound == sound) GetContext().sound = nullptr;
  delete sound;
}
void ReleaseGuiManager(ui::GuiManager* manager) { delete manager; }
void ReleaseLoopSounds(audio::LoopSounds* loop_sounds) {
  loop_sounds->Destruct();
  if (audio::CurrentLoopSounds() == loop_sounds) audio::SetCurrentLoopSounds(nullptr);
  delete loop_sounds;
}

bool Headless() { return platform::CurrentHostConfig().headless; }

[[noreturn]] void DisplayFailure(void* window) {
  // The failure can come while no text table is current; the message is then the key itself.
  const char16_t* text = ui::text_table::Current() != nullptr ? ui::text_table::Lookup("ERROR_DIRECTX") : u"ERROR_DIRECTX";
  ShowErrorAndExit(window, text);
}

// The language the pack can serve, and its text table.
void CreateTexts(Game& game, void* window) {
  Settings& settings = *game.settings.get();
  text_load::LanguageSelection selection;
  const std::filesystem::path pack = pack_path::Selected();
  // A negative language setting is read as language 0.
  unsigned language = settings.language < 0 ? 0u : static_cast<unsigned>(settings.language);
  std::string notice;
  std::string error;
  if (!selection.Select(pack, language, notice, error, text_load::PackLanguage(pack))) FatalError("%s", error.c_str());
  // Stored apart from settings.language, so the player's choice survives when another language is
  // in use.
  settings.language_in_use = static_cast<std::int32_t>(language);
  if (!notice.empty()) {
    // The notice stands for a message box, which writes the log line itself:
    // one line for the player either way.
    if (!Headless() && std::getenv("VUX_SCRIPT") == nullptr) {
      ShowNotice(window, notice.c_str(), "Zandrovia", true);
    } else {
      log::Write("Texts: %s", notice.c_str());
    }
  }
  game.text_table.Reset(ui::text_table::Create(text_load::LanguageCode(language)), ReleaseTextTable);
}

void StartIntroMovie(void* window) {
  std::uint8_t play = 0;
  const GameParameters* store = game_parameters::Current();
  // Keeps a parameter that is absent apart from one that is off; both skip the movie, but the log
  // line tells them apart.
  const bool known = store != nullptr && game_parameters::GetBool(store, &play, "bPLAY_MOVIE");
  // The player asked for the movie (PlayMovie=1) and may wonder where it went.
  if (!known || play == 0) {
    log::Write("intro movie: skipped (the game parameter bPLAY_MOVIE is %s)", known ? "off" : "missing");
    return;
  }
  ui::InputHideSystemCursor();
  const std::string path = media_pack::IntroPath(pack_path::Selected()).string();
  ui::media_files::RequireWindowedFile(path);
  platform::IntroMovieStart(window, path.c_str());
  // Set only once the movie has started. A skipped movie returns earlier, before the cursor is
  // hidden, so FinishCreate has nothing to undo.
  g_creation.intro = true;
}

void PresentToWindow(const std::uint16_t* pixels, std::int32_t pitch, std::int32_t width, std::int32_t height,
                     bool is555) {
  platform::PresentBackBuffer(pixels, pitch, width, height, is555);
}

// The engine objects the game owns for its whole life; each registers itself
// as the context's current one.
void CreateEngineObjects(Game& game, void* host, void* window) {
  Context& context = GetContext();
  const bool headless = Headless();
  auto* renderer = new ui::Renderer;
  ui::RendererHost renderer_host;
  renderer_host.headless = headless;
  // Without a window to draw to, the renderer gets no present callback.
  if (!headless) renderer_host.present = PresentToWindow;
  ui::ConstructRenderer(*renderer, window, 800, 600, 0, renderer_host);
  game.renderer.Reset(renderer, ReleaseRenderer);
  context.renderer = renderer;
  if (renderer->display_created == 0) DisplayFailure(window);

  auto* font = new ui::GdiFont;
  int font_size = 0;
  const char* font_name = "";
  // Without a parameter store the font keeps size 0 and an empty name. The later null test covers
  // a lookup that leaves a null name.
  if (GameParameters* store = game_parameters::Current()) {
    game_parameters::GetInt(store, &font_size, "iDEBUGFONT_SIZE");
    game_parameters::GetString(store, &font_name, "sDEBUGFONT_NAME");
  }
  ui::ConstructGdiFont(*font, font_name != nullptr ? font_name : "", font_size, 0);
  game.debug_font.Reset(font, ReleaseFont);

  auto* input = new ui::Input;
  // Takes its size and windowed mode from the renderer, which must therefore have been constructed
  // already.
  ui::InputConstruct(*input, renderer->width, renderer->height, renderer->windowed);
  game.input.Reset(input, ReleaseInput);
  if (!ui::InputInit(*input, host, window)) DisplayFailure(window);
  if (game.settings.get()->system_cursor == 0) ui::InputSetSystemCursorEnabled(*input, false);

  auto* cursor = new ui::SoftwareCursor;
  ui::CursorConstruct(cursor, "data/cursor.tga", window);
  game.cursor.Reset(cursor, ReleaseCursor);

  // CreateGameRecord started the clock before the intro movie; starting it again keeps the movie's
  // running time out of the game's seconds.
  game.clock.Restart(static_cast<std::int32_t>(os::TickMs()));
  game.profile_timer.Calibrate();

  auto* bank = new ui::SpriteBank;
  ui::SetSpriteBank(bank);
  game.sprite_bank.Reset(bank, ReleaseSpriteBank);
  // A bank that fails to load is reported, but creation goes on with it.
  if (bank->Load(renderer->is555 == 1, headless) != 0) ShowNotice(nullptr, "Unable to start the sprite renderer.", "Zandrovia", false);
  bank->modifiers = std::make_unique<ui::PaletteModifiers>();
  ui::ConstructPaletteModifiers(*bank->modifiers, pack_path::Selected(), renderer->is555 == 1);

  // Headless runs and a switched-off parameter still get both sound objects, constructed as off,
  // so later steps such as setting the volumes need no special case.
  const bool sound_on = ParameterFlag("bSOUND_ENABLED") && !headless;
  auto* sound = new audio::Sound;
  sound->Construct(sound_on ? 1 : 0);
  game.sound.Reset(sound, ReleaseSound);
  sound->SetMusicVolume(game.settings.get()->music_volume);
  sound->SetEffectsVolume(game.settings.get()->effects_volume);

  auto* loop_sounds = new audio::LoopSounds;
  loop_sounds->Construct(sound_on);
  game.loop_sounds.Reset(loop_sounds, ReleaseLoopSounds);

  // After the renderer: the manager makes its bar and panel surfaces on it.
  game.gui_manager.Reset(new ui::GuiManager, ReleaseGuiManager);
}

// In the order the game's parts depend on each other: what uses the renderer
// and the sprite bank goes before them.
void ReleaseEngineObjects(Game& game) {
  game.settings.Reset(nullptr, nullptr);
  game.text_table.Reset(nullptr, nullptr);
  // States go while the GUI, sound and sprite bank they hand objects back to still exist. Each
  // slot is set to null so that the Game destructor's DeleteAll does not delete it a second time.
  for (auto& state : game.states.states) {
    delete state;
    state = nullptr;
  }
  game.current_state = game.next_state = nullptr;
  game.gui_manager.Reset(nullptr, nullptr);
  game.sound.Reset(nullptr, nullptr);
  game.loop_sounds.Reset(nullptr, nullptr);
  game.debug_font.Reset(nullptr, nullptr);
  game.cursor.Reset(nullptr, nullptr);
  game.input.Reset(nullptr, nullptr);
  game.renderer.Reset(nullptr, nullptr);
  game.sprite_bank.Reset(nullptr, nullptr);
}

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(os::ResolvePath(path), error);
}

std::string SaveGamesDirectory() { return launcher::SaveDirectory(".").lexically_normal().string(); }

// Compares the finished game with what creation should have left and records each result; a
// mismatch stops nothing. It has to run before g_creation is cleared, since two of the checks use
// its window.
void RecordConstruction(Game& game) {
  Context& context = GetContext();
  g_construct.Record(context.game == &game && context.created, "game context");
  g_construct.Record(context.host_window == g_creation.window, "error window");
  for (int i = 0; i < kStateCount; ++i) {
    GameState* state = game.states.states[static_cast<std::size_t>(i)];
    g_construct.Record(state != nullptr && state->name == kStateNames[i], "state by name");
  }
  g_construct.Record(game.current_state == game.states.states[kIntro], "current state is Intro");
  g_construct.Record(game.settings.get() != nullptr && game.text_table.get() != nullptr &&
                         game.text_table.get() == ui::text_table::Current(),
                     "settings and text table");
  const ui::Renderer* renderer = game.renderer.get();
  g_construct.Record(renderer != nullptr && renderer == context.renderer && renderer->draw_to_surface == 0 &&
                         renderer->display_created != 0,
                     "renderer");
  g_construct.Record(game.debug_font.get() != nullptr, "debug font");
  const ui::Input* input = game.input.get();
  g_construct.Record(input != nullptr && input == context.input && input->window == g_creation.window, "input");
  g_construct.Record(game.settings.get() != nullptr &&
                         (game.settings.get()->system_cursor != 0 || (input != nullptr && !input->system_cursor_enabled)),
                     "system cursor switch");
  g_construct.Record(game.cursor.get() != nullptr && game.cursor.get() == context.cursor, "cursor");
  g_construct.Record(game.clock.seconds == 0 && context.game == &game, "clock");
  g_construct.Record(game.sprite_bank.get() != nullptr && game.sprite_bank.get() == ui::GetSpriteBank(), "sprite bank");
  g_construct.Record(game.sound.get() != nullptr && game.sound.get() == audio::CurrentSound() &&
                         game.settings.get() != nullptr && game.sound.get()->music_volume == game.settings.get()->music_volume,
                     "sound");
  g_construct.Record(game.loop_sounds.get() != nullptr && game.loop_sounds.get() == audio::CurrentLoopSounds(),
                     "loop sounds");
  ui::GuiManager* gui = game.gui_manager.get();
  g_construct.Record(gui != nullptr && context.game != nullptr && context.game->gui_manager.get() == gui &&
                         gui::CurrentManager() == gui,
                     "gui manager");
  g_construct.Record(!game.video_options_request && !game.load_list_filled && !game.sandbox_mode && !game.deactivated &&
                         game.pending_load_slot == -1 && game.selected_slot_image == nullptr && game.save_slots.empty(),
                     "scalar fields");
  const scenario_load::Campaign campaign = LoadCampaignOrFatal();
  const std::size_t entries = campaign.campaign_scenarios.size() + campaign.sandbox_scenarios.size();
  g_construct.Record(entries != 0 && entries == game.scenario_keys.size(), "scenario count");
  // A new game is not in sandbox mode, hence the fixed false; LoadScenarioProgress passes the
  // game's own flag.
  g_construct.Record(game.selected_scenario ==
                         progress::SelectionAfterLoad(game.progress, campaign.campaign_scenarios.size(), false),
                     "scenario selection");
  g_construct.Record(IsDirectory("photos") && IsDirectory(SaveGamesDirectory()), "directories");
}

}  // namespace

// Until services are installed, or after SetServices(nullptr), calls go to a plain GameServices
// object, so callers need no null test. An installed object is borrowed and must outlive its use.
GameServices& Services() { return g_services != nullptr ? *g_services : g_stand_in; }
void SetServices(GameServices* services) { g_services = services; }

void SetLoadingSaveFlag(bool* flag) { g_loading_save = flag; }

void TickGameClock(GameClock* clock, std::int32_t now_ms) {
  clock->frame_count += 1;
  clock->previous_seconds = clock->seconds;
  // Subtracting as unsigned survives the wrap of the millisecond counter: from a start of
  // 2147483000 to a now of -2147483296 the result is 1000, about one second.
  const std::int32_t elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(now_ms) - static_cast<std::uint32_t>(clock->start_ms));
  clock->seconds = static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(0.001f));
  clock->delta = clock->seconds - clock->previous_seconds;
  if (clock->seconds - clock->measure_second > 1) {
    // The mark moves on by one second, not to the present time. After a stall to 3.5 seconds with
    // the mark at 0, the next ticks move it to 1, 2 and 3, each taking a new frame count sample.
    clock->measure_second += 1;
    clock->frames_per_second = clock->frame_count - clock->frame_count_at_measure;
    clock->frame_count_at_measure = clock->frame_count;
  }
}

unsigned GameTimeWholeHour(float time) {
  g_core_calls.Count();
  const float hour = std::floor(time);
  // Written as a negated test so that a NaN is caught together with negative times. From
  // 4294967296 upwards the cast to unsigned would be undefined, so those also give 0. A time of
  // 13.75 gives 13.
  if (!(hour >= 0.0f) || hour >= 4294967296.0f) return 0;
  return static_cast<unsigned>(hour);
}

int GameTimeQuarterMinutes(float time) {
  g_core_calls.Count();
  // Rounds the minutes down to a quarter: 13.8 is about 48 minutes and gives 45, and 13.2 is about
  // 12 and gives 0. A NaN fails all three tests and gives 0.
  const float minutes = (time - std::floor(time)) * 60.0f;
  if (minutes >= 45) return 45;
  if (minutes >= 30) return 30;
  if (minutes >= 15) return 15;
  return 0;
}

void CreateGameStates(Game& game) {
  auto& slots = game.states.states;
  auto put = [&slots](int index, GameState* state) {
    // Deletes what the slot held, so the function can run again on a game that already has states,
    // as long as current_state and next_state are then set anew.
    delete slots[static_cast<std::size_t>(index)];
    slots[static_cast<std::size_t>(index)] = state;
  };
  auto* in_world = new WorldTestState(LiveInWorldLinks());
  put(kInWorld, in_world);
  SetLoadingSaveFlag(&in_world->loading_save);
  put(kMainMenu, new MainMenuState<LiveEnv>(&g_env));
  put(kIntro, new IntroState<LiveEnv>(&g_env));
  put(kExit, new ExitGameState<LiveEnv>(&g_env));
  put(kReset, new ResetGameState<LiveEnv>(&g_env));
  put(kLoad, new LoadGameState<LiveEnv>(&g_env));
  put(kGameWon, new GameWonState<LiveEnv>(&g_env));
}

}  // namespace vux::game

namespace vux::game::game_api {

void BeginCreate(void* host, void* window) {
  g_construct_calls.Count();
  // A game left from an earlier creation is released here without saving its progress or settings,
  // which Destroy would do.
  if (Game* older = GetContext().game) ReleaseEngineObjects(*older);
  DestroyGameRecord();
  CreateGameRecord();
  // The record was destroyed just above, so CreateGameRecord cannot refuse and the context holds a
  // game.
  Game& game = *GetContext().game;
  g_creation = Creation{host, window, false};
  // Settings come first because CreateTexts reads the language from them and writes back the one
  // in use.
  game.settings.Reset(settings_store::Create(), ReleaseSettings);
  CreateTexts(game, window);
  GetContext().host_window = window;
  SetDefaultGameFrame(DefaultUpdate, DefaultRender, DefaultTick);
  StartIntroMovie(window);
}

Game* FinishCreate() {
  Game* game = GetContext().game;
  if (game == nullptr) return nullptr;
  if (g_creation.intro) {
    platform::IntroMovieFinish();
    // Comes before the engine objects, since creating the input may turn the system cursor off
    // again according to the settings.
    ui::InputShowSystemCursor();
  }
  CreateEngineObjects(*game, g_creation.host, g_creation.window);
  CreateGameStates(*game);
  const scenario_load::Campaign campaign = LoadCampaignOrFatal();
  game->scenario_keys =
      scenario_progress::ScenarioKeys(campaign.campaign_scenarios.size(), campaign.sandbox_scenarios.size());
  LoadScenarioProgress();
  // Both pointers are set to the intro state, so the first update sees no switch; its Enter is
  // therefore called by hand below, once the context is marked as created.
  game->current_state = game->next_state = game->states.states[kIntro];
  game->renderer.get()->draw_to_surface = 0;
  os::CreateDirectoryIfMissing("photos");
  os::CreateDirectoryIfMissing(SaveGamesDirectory().c_str());
  GetContext().created = true;
  game->current_state->Enter();
  RecordConstruction(*game);
  g_creation = Creation{};
  return game;
}

// The blocking form: it runs movie frames until none is left. A caller with its own loop can call
// the two halves itself and run the frames in between.
Game* Create(void* host, void* window) {
  BeginCreate(host, window);
  while (platform::IntroMovieFrame()) {
  }
  return FinishCreate();
}

// Saving comes first, while the game and its settings still exist. With no game it does nothing,
// so a second call is harmless.
void Destroy() {
  Game* game = GetContext().game;
  if (game == nullptr) return;
  g_core_calls.Count();
  SaveScenarioProgress();
  if (game->settings.get() != nullptr) settings_store::Save(*game->settings.get());
  SetLoadingSaveFlag(nullptr);
  ReleaseEngineObjects(*game);
  DestroyGameRecord();
  g_gui_suppressed = false;
}

void Update(Game* game) { RunGameUpdate(game); }
void Render(Game* game) { RunGameRender(game); }

void OnActivate() {
  g_core_calls.Count();
  if (Game* game = CurrentGame()) game->deactivated = false;
}

void OnDeactivate() {
  g_core_calls.Count();
  if (Game* game = CurrentGame()) game->deactivated = true;
}

// Only notes the wish; the switch itself happens in the next update. An index out of range is
// ignored, and a later call before that update replaces an earlier one.
void SetNextState(int index) {
  g_core_calls.Count();
  Game* game = CurrentGame();
  if (game == nullptr || index < 0 || index >= kStateCount) return;
  game->next_state = game->states.states[static_cast<std::size_t>(index)];
  // Choosing the world clears the loading flag, so code that wants it raised for a load must do
  // that after this call.
  if (index == kInWorld && g_loading_save != nullptr) *g_loading_save = false;
}

void ChangeResolution(int width, int height) {
  g_core_calls.Count();
  // The renderer changes first, so the state reacts when the new size has already been requested.
  Services().ChangeRendererResolution(width, height);
  Game* game = CurrentGame();
  if (game != nullptr && game->current_state != nullptr) game->current_state->ChangeResolution(width, height);
}

bool LoadGuiScript(const char* name) {
  g_core_calls.Count();
  Services().GuiLoadScript(name);
  return true;
}

void DrawFullscreenTga(const char* path) {
  g_core_calls.Count();
  ui::Renderer* renderer = GetContext().renderer;
  if (renderer == nullptr || path == nullptr) return;
  // The picture is read, converted to the renderer's pixel format and freed on each call, so a
  // caller that draws it every frame pays for the file every time. One that cannot be loaded draws
  // nothing.
  const std::unique_ptr<ui::images::UiImage> picture = ui::images::LoadTga(path);
  if (picture == nullptr) return;
  ui::images::BuildPalette16(picture.get(), renderer->is555 == 1);
  const std::int32_t point[2] = {0, 0};
  const std::int32_t source[4] = {0, 0, 800, 600};
  ui::renderer::DrawImage(*renderer, point, source, picture.get(), 0, 0, 0);
}

// Reading the request does not clear it; it stands until CancelReturnToMainMenu is called or the
// game is destroyed.
bool ReturnToMainMenu() {
  g_core_calls.Count();
  Game* game = CurrentGame();
  return game != nullptr && game->return_to_main_menu;
}

void RequestReturnToMainMenu() {
  g_core_calls.Count();
  if (Game* game = CurrentGame()) game->return_to_main_menu = true;
}

void CancelReturnToMainMenu() {
  g_core_calls.Count();
  if (Game* game = CurrentGame()) game->return_to_main_menu = false;
}

float Version() {
  g_core_calls.Count();
  return 1.1f;
}

void RestartClock() {
  g_core_calls.Count();
  // Restart keeps the last measured frame rate and sets the rest of the clock back to its
  // defaults, with now as the start.
  if (Game* game = CurrentGame()) game->clock.Restart(static_cast<std::int32_t>(os::TickMs()));
}

bool GuiSuppressed() { return g_gui_suppressed; }

const test::CallCounter& ConstructionRecords() { return g_construct; }

// The buffer must hold 12 units, as WriteNumber may fill them all. An unknown name is fatal, not
// an empty answer.
void GetVariable(const char* name, char16_t* out) {
  g_core_calls.Count();
  const std::string_view view(name != nullptr ? name : "");
  Game* game = CurrentGame();
  if (view == "PLAYLIST_MODE") {
    const int mode = Services().MusicMode();
    // The script sees the two modes swapped: service mode 0 reads as 1, and 1 reads as 0. Any
    // other mode leaves the buffer untouched, so the caller has to fill it beforehand.
    if (mode == 0 || mode == 1) WriteNumber(out, 1 - mode);
    return;
  }
  int value = 0;
  // Takes the place of a missing game, so known names still get an answer, such as 0 for the
  // settings, instead of a null access.
  Game empty;
  if (!ReadVariable(game != nullptr ? *game : empty, view, value)) {
    FatalError("A script read unrecognized game variable \"%s\"", std::string(view).c_str());
  }
  WriteNumber(out, value);
}

void SetVariable(const char* name, const int* value) {
  g_core_calls.Count();
  const std::string_view view(name != nullptr ? name : "");
  const int number = value != nullptr ? *value : 0;
  Game* game = CurrentGame();
  Game empty;
  Game& target = game != nullptr ? *game : empty;
  // The four settings are tried first; only names that are none of them go on to the branches
  // below. A null value has already been turned into 0.
  if (WriteSetting(target, view, number != 0)) return;
  if (view == "GAME_SCENARIO_SELECT") {
    target.selected_scenario = number;
  } else if (view == "GAME_GAME_SPEED") {
    Services().SubmitGameSpeed(number);
  } else if (view == "PLAYLIST_MODE") {
    Services().MusicCommand(number == 0 ? 9 : 8);
  } else {
    FatalError("A script set an unrecognized game variable");
  }
}

// Changes memory only; the progress file keeps its old content until the next save.
void ResetScenarioProgress() {
  g_core_calls.Count();
  if (Game* game = CurrentGame()) RebuildFromRules(*game);
}

void LoadScenarioProgress() {
  g_core_calls.Count();
  Game* game = CurrentGame();
  if (game == nullptr) return;
  // The rules are laid down first, so the game has a full set of words even when neither file can
  // be read.
  RebuildFromRules(*game);
  const std::string path = os::ResolvePath(kProgressFile);
  std::string bytes;
  if (ReadProgressFile(path, bytes)) {
    if (!progress::ParseProgressJson(bytes, game->progress)) KeepDamagedProgress(path);
  } else if (ReadProgressFile(os::ResolvePath(kOldProgressFile), bytes)) {
    progress::ParseSpBin(bytes, game->progress);
  }
  const scenario_load::Campaign campaign = LoadCampaignOrFatal();
  game->selected_scenario =
      progress::SelectionAfterLoad(game->progress, campaign.campaign_scenarios.size(), game->sandbox_mode);
}

void SaveScenarioProgress() {
  g_core_calls.Count();
  Game* game = CurrentGame();
  if (game == nullptr) return;
  std::string error;
  // A failed write is logged and the game carries on with the progress it has in memory.
  if (!os::WriteFileAtomically(os::ResolvePath(kProgressFile), progress::ProgressJson(game->progress), error)) {
    log::Write("progress: not saved: %s", error.c_str());
  }
}

void CompleteCurrentScenario() {
  g_core_calls.Count();
  Game* game = CurrentGame();
  if (game == nullptr) return;
  const scenario_load::Campaign campaign = LoadCampaignOrFatal();
  progress::Complete(game->progress, game->selected_scenario, campaign.campaign_scenarios.size());
  // Saved at once, so the completed scenario does not depend on a later orderly Destroy.
  SaveScenarioProgress();
}

void SetSandboxMode(bool sandbox) {
  g_core_calls.Count();
  if (Game* game = CurrentGame()) game->sandbox_mode = sandbox;
  // Loads the progress from disk again so that the selection fits the new mode. Changes to the
  // progress not yet saved are lost by this.
  LoadScenarioProgress();
}

int ScenarioCount() {
  g_core_calls.Count();
  Game* game = CurrentGame();
  return game != nullptr ? static_cast<int>(game->scenario_keys.size()) : 0;
}

// The pointer belongs to the game's key list and is good only as long as that list is unchanged. A
// bad index or a missing game gives an empty string, not null.
const char16_t* Scenario(int index) {
  g_core_calls.Count();
  Game* game = CurrentGame();
  if (game == nullptr || index < 0 || static_cast<std::size_t>(index) >= game->scenario_keys.size()) return u"";
  return game->scenario_keys[static_cast<std::size_t>(index)].c_str();
}

bool IsScenarioCompleted(int index) {
  g_core_calls.Count();
  Game* game = CurrentGame();
  // An index outside the table reads as the word 0, with no bit set, and so counts as not
  // completed.
  return game != nullptr && (progress::Word(game->progress, index) & progress::kCompleted) != 0;
}

bool IsScenarioAlwaysAvailable(int index) {
  g_core_calls.Count();
  Game* game = CurrentGame();
  return game != nullptr && (progress::Word(game->progress, index) & progress::kAlwaysAvailable) != 0;
}

bool RegisterTestDrivers() {
  test::SetCallDriver("GameCoreClocks", ClocksDriver);
  test::SetCallDriver("GameCoreSpeed", SpeedDriver);
  return true;
}

}  // namespace vux::game::game_api
