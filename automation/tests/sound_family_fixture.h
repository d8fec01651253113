#pragma once
// The media families' fixture: a Sound on the dummy audio driver (the device
// held, so that the test pulls the mix itself) over a game directory whose
// selected pack holds one-second samples, and one family command run with
// the "autotest: " lines it logged.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound.h"
#include "audio/sound_bank.h"
#include "audio_testsupport/fixtures.h"
#include "base/pack_path.h"
#include "platform/audio_stream.h"
#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

namespace vux::test {

using Lines = std::vector<std::string>;
using FamilyCommand = bool (*)(const std::string&, const std::vector<std::string>&);

class SoundFamilyTest : public ::testing::Test {
 protected:
  // Writes the samples (mono 48000 Hz at a constant level) and constructs
  // the enabled Sound at full effects volume.
  void StartSound(const std::vector<std::string>& samples, std::int16_t level) {
    const std::vector<std::int16_t> second(48000, level);
    for (const std::string& name : samples)
      dir_.Write("packs/" + pack_path::SelectedId() + "/sounds/" + name + ".wav",
                 audio_testsupport::Pcm16(1, 48000, second));
    audio::ConfigureSamples(dir_.path().u16string() + u"/");
    platform::audio_stream::SetDeviceHeld(true);
    sound_.Construct(1);
    ASSERT_TRUE(sound_.enabled);
    sound_.SetEffectsVolume(1);
  }
  void TearDown() override {
    sound_.Destruct();
    platform::audio_stream::SetDeviceHeld(false);
  }
  // The lines the command logged; "unrecognized" when the family refused it.
  Lines Run(FamilyCommand family, const std::string& name, const Lines& args) {
    log_.Clear();
    if (!family(name, args)) return {"unrecognized"};
    Lines lines;
    for (const std::string& line : log_.lines())
      if (line.rfind("autotest: ", 0) == 0) lines.push_back(line);
    return lines;
  }
  testsupport::TempDir dir_;
  audio::Sound sound_;
  testsupport::LogCapture log_;
};

}  // namespace vux::test
