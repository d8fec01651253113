#include "live_services.h"

#include <cstdint>
#include <span>
#include <string>

#include "audio/loop_sounds.h"
#include "audio/sound.h"
#include "base/pack_path.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "host/game.h"
#include "host/settings_store.h"
#include "platform/input.h"
#include "render/cursor.h"
#include "render/day_night.h"
#include "render/renderer.h"
#include "render/text_table.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::game {
namespace {

// Input codes of the main-menu chord.
constexpr int kChordHeldFirst = 17;
constexpr int kChordPressed = 63;
constexpr int kChordHeldSecond = 29;
// Sound play mode of a looping sample.
constexpr unsigned char kLoop = 2;

ui::Input* CurrentInput() { return GetContext().input; }
audio::Sound* CurrentSoundObject() { return GetContext().sound; }

}  // namespace

GameServices& LiveServices() {
  static LiveGameServices services;
  return services;
}

void LiveGameServices::InputClearButtonState() {
  if (ui::Input* input = CurrentInput()) ui::InputClearButtonState(*input);
}

void LiveGameServices::InputUpdate() {
  if (ui::Input* input = CurrentInput()) ui::InputUpdate(*input);
}

bool LiveGameServices::LeftClick() {
  const ui::Input* input = CurrentInput();
  return input != nullptr && input->left_button == 1;
}

bool LiveGameServices::MenuChordPressed() {
  const ui::Input* input = CurrentInput();
  return input != nullptr && ui::InputKeyHeld(*input, kChordHeldFirst) && ui::InputKeyPressed(*input, kChordPressed) &&
         ui::InputKeyHeld(*input, kChordHeldSecond);
}

void LiveGameServices::CursorUpdate() {
  const Context& context = GetContext();
  if (context.cursor != nullptr && context.game != nullptr) ui::CursorUpdate(context.cursor, context.game->clock.delta);
}

void LiveGameServices::SoundUpdate(float delta) {
  if (audio::Sound* sound = CurrentSoundObject()) sound->Update(delta);
  if (audio::LoopSounds* loops = audio::CurrentLoopSounds()) loops->UpdateFrame(delta);
}

int LiveGameServices::PlayLoop(const char* sample) {
  audio::Sound* sound = CurrentSoundObject();
  return sound != nullptr && sample != nullptr ? sound->Play(sample, kLoop, 0.0f) : -1;
}

void LiveGameServices::SetChannelVolume(int channel, float volume) {
  if (audio::Sound* sound = CurrentSoundObject(); sound != nullptr && channel >= 0) sound->SetChannelVolume(channel, volume);
}

void LiveGameServices::StopAllChannels() {
  if (audio::Sound* sound = CurrentSoundObject()) sound->StopAllSamples();
}

void LiveGameServices::PlayMusic(const char* track) {
  audio::Sound* sound = CurrentSoundObject();
  if (sound == nullptr || track == nullptr) return;
  // The pack's own music, mod layer first.
  const std::string path = pack_path::Resolve(pack_path::Selected(), std::string("music/") + track).string();
  sound->PlayStream(path.c_str());
}

void LiveGameServices::CloseMusic() {
  if (audio::Sound* sound = CurrentSoundObject()) sound->CloseStream();
}

void LiveGameServices::SetViewportFull() {
  if (ui::Renderer* renderer = GetContext().renderer) {
    const std::int32_t whole[4] = {0, 0, renderer->width, renderer->height};
    ui::renderer::SetViewport(*renderer, whole);
  }
}

void LiveGameServices::Present(bool day_night) {
  const Context& context = GetContext();
  ui::Renderer* renderer = context.renderer;
  if (renderer == nullptr) return;
  const weather::Weather* weather = context.weather;
  if (day_night && weather != nullptr && context.world != nullptr) {
    const Settings* settings = context.game != nullptr ? context.game->settings.get() : nullptr;
    ui::PresentDayNight(*renderer, static_cast<std::int32_t>(weather->state),
                        settings != nullptr && settings->light_effects != 0,
                        std::span<const std::uint16_t>(weather->light_tables), context.world->game_time);
  } else {
    ui::renderer::PresentWorld(*renderer);
  }
  ui::renderer::RestoreLostSurfaces(*renderer);
}

void LiveGameServices::PresentFrame() {
  if (ui::Renderer* renderer = GetContext().renderer) ui::renderer::Present(*renderer);
}

void LiveGameServices::ChangeRendererResolution(int width, int height) {
  ui::Renderer* renderer = GetContext().renderer;
  if (renderer == nullptr || (renderer->width == width && renderer->height == height)) return;
  if (!ui::renderer::ChangeResolution(*renderer, width, height)) {
    const char16_t* text = ui::text_table::Current() != nullptr ? ui::text_table::Lookup("ERROR_DIRECTX") : u"ERROR_DIRECTX";
    ShowErrorAndExit(GetContext().host_window, text);
  }
  if (ui::Input* input = CurrentInput()) ui::InputSetScreenSize(*input, width, height);
}

}  // namespace vux::game
