/*
 * Brings the game up by walking one fixed table of named steps in order. The bootstrap's own steps
 * are filled in from the start; the others are empty seams that SetInitStep fills by name.
 * OpenGame opens the log, lets the subsystems and the audio code fill their seams, then hands over
 * to InitGame, which returns 0 or the code of the step that stopped it. Seams have to be filled
 * before that, because an empty one is passed over in silence.
 */
#include "host/bootstrap.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

#include "base/codepage.h"
#include "base/log.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "host/audio_steps.h"
#include "host/config.h"
#include "host/resolutions.h"
#include "host/settings_store.h"
#include "host/startup_tables.h"
#include "platform/instance_lock.h"
#include "platform/runtime_reports.h"
#include "platform/services.h"
#include "subsystem_steps.h"

namespace vux {
namespace {

namespace fs = std::filesystem;

// InitGame's failure results: the pack check has its own, so a caller can tell it from any other
// step that stops startup.
constexpr int kPackFailed = 8;
constexpr int kStepFailed = 4;

bool RuntimeReports(const std::u16string&) {
  InitRuntimeReports();
  return true;
}

bool LoadConfig(const std::u16string& game_directory) {
  config::Load(game_directory);
  return true;
}

// Reads the configuration, so it has to stand after LoadConfig in the table.
bool QuietHeadless(const std::u16string&) {
  if (config::Get()->headless) log::SetDebugSink(nullptr);
  return true;
}

// The only one of the bootstrap's own steps that can return false.
bool CheckPack(const std::u16string& game_directory) {
  std::string message;
  if (pack_path::CheckSelected(os::PathFromUtf16(game_directory), message)) return true;
  log::Write("FatalError: pack: %s. Import the game data again", message.c_str());
  return false;
}

bool InstanceLock(const std::u16string& game_directory) {
  platform::SetInstanceLockDirectory(game_directory);
  return true;
}

bool PlatformReports(const std::u16string&) {
  game::RegisterStartupReport();
  return true;
}

// A headless run has no display: the table follows the configured screen
// size. A windowed run builds it once the window host knows the display.
bool Resolutions(const std::u16string& game_directory) {
  if (!config::Get()->headless) return true;
  game::Settings settings;
  game::settings_store::Load(settings, os::PathFromUtf16(game_directory) / "Mirtavale.ini");
  ui::BuildResolutionTable(settings.res_width, settings.res_height);
  return true;
}

// `stops` says whether a false result ends startup; `own` keeps SetInitStep from replacing the
// function.
struct Step {
  const char* name;
  bool stops;
  InitStep run;  // the bootstrap's own, or what a subsystem installed
  bool own;
};

Step Own(const char* name, InitStep run) { return {name, true, run, true}; }
Step Seam(const char* name, bool stops) { return {name, stops, nullptr, false}; }

// The order of the entries is the order they run in. Being a local static, the table is built on
// first use and shared, so what SetInitStep stores is what InitGame later runs. The array size
// must grow with each added entry: too small does not compile, too large leaves entries with a
// null name that SetInitStep would compare.
std::array<Step, 58>& Steps() {
  static std::array<Step, 58> steps = {
      Own("vux::InitRuntimeReports", RuntimeReports),
      Own("vux::config::Load", LoadConfig),
      Own("vux::log::SetDebugSink", QuietHeadless),
      Own("vux::pack_path::CheckSelected", CheckPack),
      Seam("vux::gui::gui_content::Load", false),
      Seam("vux::gui::gui_layouts::Load", false),
      Own("vux::platform::SetInstanceLockDirectory", InstanceLock),
      Own("vux::platform::RegisterPlatformMainReports", PlatformReports),
      Seam("vux::platform::StartHiddenMode", true),
      Seam("vux::ui::RegisterInput", true),
      Own("vux::platform::InitializeResolutions", Resolutions),
      Seam("vux::ui::RegisterBitmapFontTestDriver", true),
      Seam("vux::platform::ConfigureFrameLimiter", true),
      Seam("vux::world::RegisterWorldParamsDriver", true),
      Seam("vux::audio::ConfigureScriptedSound", false),
      Seam("vux::audio::ConfigureLoopSounds", false),
      Seam("vux::ui::RegisterTextTableDrivers", true),
      Seam("vux::ui::images::RegisterDrivers", true),
      Seam("vux::ui::RegisterBlitDrivers", true),
      Seam("vux::audio::ConfigureSamples", false),
      Seam("vux::map::SetPackDirectory", false),
      Seam("vux::gui::RegisterGuiDialogDrivers", true),
      Seam("vux::ui::SetMapPackDirectory", true),
      Seam("vux::world::ConfigureWorldQueryDrivers", true),
      Seam("vux::ui::ConfigureSpriteAnimations", true),
      Seam("vux::ui::ConfigureSpriteBank", true),
      Seam("vux::world::RegisterWorldScriptDrivers", true),
      Seam("vux::object::RegisterGuestTestDrivers", true),
      Seam("vux::object::RegisterPerformerTestDrivers", true),
      Seam("vux::ui::RegisterFurniture", true),
      Seam("vux::world::RegisterWorldUpdateDriver", true),
      Seam("vux::world::RegisterWorldMessageDrivers", true),
      Seam("vux::weather::RegisterTestDrivers", true),
      Seam("vux::object::RegisterBuildingThoughtDriver", true),
      Seam("vux::object::RegisterGuestScriptDelegates", true),
      Seam("vux::object::LoadScriptProgramVocabulary", true),
      Seam("vux::world::LoadWorldScriptVocabulary", true),
      Seam("vux::feedback::LoadFeedbackVocabulary", true),
      Seam("vux::object::RegisterCommodityProviderDrivers", true),
      Seam("vux::disaster::RegisterEventTestDrivers", true),
      Seam("vux::ferry::RegisterFerryTestDriver", true),
      Seam("vux::repair::RegisterRepairTestDrivers", true),
      Seam("vux::cleaning::RegisterCleaningTestDriver", true),
      Seam("vux::feedback::RegisterFeedbackTestDriver", true),
      Seam("vux::world::RegisterWorldControlDrivers", true),
      Seam("vux::game::game_api::RegisterTestDrivers", true),
      Seam("vux::gui::RegisterToolModeDrivers", true),
      Seam("vux::gui::RegisterGuiSortDrivers", true),
      Seam("vux::ui::RegisterSaveSlotDrivers", true),
      Seam("vux::gui::RegisterPlaceModeDrivers", true),
      Seam("vux::gui::RegisterGuiActionDrivers", true),
      Seam("vux::gui::RegisterGuiControls", true),
      Seam("vux::gui::RegisterGuiLists", true),
      Seam("vux::gui::RegisterGuiTables", true),
      Seam("vux::ui::RegisterPaletteDrivers", true),
      Seam("vux::ui::RegisterSpriteBakeDrivers", true),
      Seam("vux::test::InitAutotest", true),
      Seam("vux::test::InitHeadless", true),
  };
  return steps;
}

// Runs through atexit, so on a return from main or a call to exit, but not after abort or _exit.
void LogProcessExit() {
  log::Write("process exit");
  log::Close();
}

}  // namespace

// An unknown name or one of the bootstrap's own steps gives false and changes nothing. Filling the
// same seam again replaces the earlier function.
bool SetInitStep(std::string_view name, InitStep step) {
  for (Step& candidate : Steps()) {
    if (candidate.name != name) continue;
    if (candidate.own) return false;
    candidate.run = step;
    return true;
  }
  return false;
}

int InitGame(const std::u16string& game_directory) {
  for (const Step& step : Steps()) {
    // Three cases move on: an empty seam, even one marked as stopping, a step that succeeds, and a
    // failure that does not stop. A false from ConfigureSamples is passed over, one from
    // InitAutotest returns 4, and one from CheckPack returns 8.
    if (step.run == nullptr || step.run(game_directory) || !step.stops) continue;
    return step.run == CheckPack ? kPackFailed : kStepFailed;
  }
  log::Write("init done");
  return 0;
}

int OpenGame(const fs::path& game_directory) {
  const std::u16string directory = code_page::Utf8ToUtf16(game_directory.string());
  platform::InitLogEmergency();
  // The file name is joined on without a separator, so the directory must already end in one for
  // the log to land inside it.
  log::Open(os::PathFromUtf16(directory + u"zandrovia.log"));
  std::atexit(LogProcessExit);
  log::Write("==== Zandrovia started (built %s %s) ====", __DATE__, __TIME__);
  log::Write("pid %d, game directory %s", static_cast<int>(getpid()), game_directory.c_str());
  // Both installers run before InitGame, or their seams would still be empty. If both filled the
  // same seam, the audio one would win, being later.
  host::InstallSubsystemInitSteps();
  host::InstallAudioSteps();
  return InitGame(directory);
}

}  // namespace vux
