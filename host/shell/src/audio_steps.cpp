#include "host/audio_steps.h"

#include "audio/scripted_sound.h"
#include "audio/sound_bank.h"
#include "host/bootstrap.h"

namespace vux::host {

void InstallAudioSteps() {
  SetInitStep("vux::audio::ConfigureScriptedSound", audio::ConfigureScriptedSound);
  SetInitStep("vux::audio::ConfigureSamples", audio::ConfigureSamples);
}

}  // namespace vux::host
