#pragma once
// The harness's command families and probe readers, each one table in its
// fixed order. A family takes a command's name and its substituted arguments
// and returns true when the name is its own, whatever the outcome of the
// check it ran (it logs that itself); a probe reader returns true when it
// knows the name and wrote the value.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vux::object {
struct BuildingEvents;
}

namespace vux::test {

using CommandFamily = bool (*)(const std::string& name, const std::vector<std::string>& args);
using ProbeReader = bool (*)(const std::string& name, double& value);

// Each family and reader with the names it answers to (a reader's names
// that end in '-' are prefixes of a family of probes, such as
// "building-state-" for "building-state-0"); families of harness parts that
// this build does not hold list none.
struct FamilyEntry {
  const char* name;
  CommandFamily execute;
  std::span<const std::string_view> names;
};
struct ProbeReaderEntry {
  const char* name;
  ProbeReader read;
  std::span<const std::string_view> names;
};

// The 38 families in the order the dispatcher offers a command to them.
std::span<const FamilyEntry> CommandFamilies();
// The 7 readers ReadValue asks after its own table, in order.
std::span<const ProbeReaderEntry> ProbeReaders();
// The blocking and inline built-ins the dispatcher runs before offering a
// command to the families, and the macros the script reader expands.
std::span<const std::string_view> BuiltInCommands();
// Offers the command to the families in order; false when none took it.
bool ExecuteFamilyCommand(const std::string& name, const std::vector<std::string>& args);

// ---- families (in table order) ----
bool ExecuteCommandLayerCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteWorldStateCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteWorldCreatePropsCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteWorldCreateBuildingCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteProfileCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteWorldParamsCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteGuiDumpCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteGuiControlCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteGuiCaptureCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteWorldDumpCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteBinarySerialCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteSavegameManagersCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteBuildingEventCommand(const std::string& name, const std::vector<std::string>& args);
// The stage-event family's 25 names in the order it tries them.
std::span<const std::string_view> BuildingEventCommandNames();
bool ExecuteGuestDesireCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteCommodityProviderCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteMp3ScanCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteImageLoadCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteMusicCommand(const std::string& name, const std::vector<std::string>& args);
// Runs the MP3 panel's recorded actions on fixture playlists, recording the
// signatures or comparing them with the last recording.
void RunMusicActions(bool compare);
bool ExecuteSamplesCommand(const std::string& name, const std::vector<std::string>& args);
// The "spatial-*" names, which the samples family hands on first.
bool ExecuteSpatialSamplesCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecutePowerStartupCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteBreakdownCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteBuildingUpdateCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteRepairCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteCleaningCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteFeedbackCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecutePresenterCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteDisplayCommand(const std::string& name, const std::vector<std::string>& args);
bool ExecuteCursorCommand(const std::string& name);
bool ExecuteCrashCommand(const std::string& name);
bool ExecuteExpectedExitCommand(const std::string& name, const std::vector<std::string>& args);

// ---- probe readers (in table order) ----
bool ReadBreakdownProbe(const std::string& name, double& value);
bool ReadBuildingUpdateProbe(const std::string& name, double& value);
bool ReadWorldStateProbe(const std::string& name, double& value);
bool ReadPresenterProbe(const std::string& name, double& value);
bool ReadMusicProbe(const std::string& name, double& value);
bool ReadSamplesProbe(const std::string& name, double& value);
// The "spatial-*" probes, which the samples reader asks first.
bool ReadSpatialSamplesProbe(const std::string& name, double& value);
bool ReadGuiProbe(const std::string& name, double& value);

// ---- what the core calls of the other harness parts ----
// Start-up steps; a false result fails the harness's start-up.
void InitWorldParamsDump(const std::u16string& game_directory);
void InitGuiDump(const std::u16string& game_directory);
void InitWorldDump(const std::u16string& game_directory);
void InstallMusicPanelDriver();
bool RegisterBuildingEventTrace();
bool RegisterGuestDesireTrace();
bool RegisterCommodityProviderTrace();
bool RegisterGuiImageBarFrame();
// Per-script resets.
void ResetBinarySerial();
void ResetBreakdowns();
void ResetBuildingEvents();
void ResetWorldStateCommands();
// Tells the platform watchdog that the loop is alive.
void WatchdogBeat();
// The blocking "event-await" <slot> <active> <actors> <guests> [timeout ms]
// on the stage (the first building named "stage", any ASCII case): 0 keep
// waiting, non-zero go on. It logs "autotest: PASS event-await" and the state
// line once the stage matches; "autotest: FAILED event-await" at once
// without a timeout, else when the timeout has passed.
int AwaitBuildingEventState(const std::vector<std::string>& args);
// "owner=<id>[ slot=<n>] active=<0|1>" and for each slot i "[i event=<id>
// start=<h> duration=<h> price=<p> actors=<n>:<id>,... guests=<n>:<id>,...]".
std::string EventStateText(const object::BuildingEvents& events, bool with_slot);
// The current slot (0..2) is wanted[0], the active flag wanted[1], the
// current slot's actor and guest list lengths wanted[2] and wanted[3].
bool MatchesEventState(const object::BuildingEvents& events, const int (&wanted)[4]);
// Every stage's state, kept under its owner id for the comparison the load
// observer makes when a save is loaded back; forgetting also drops the
// expected load index ("event-load-index").
void CaptureBuildingEvents();
void ForgetBuildingEvents();
// Saves: a save slot loaded as the save panel does ("last" for the
// harness's slot; the captures are forgotten unless kept or "last"), and a
// save file started from.
bool LoadSaveSlot(const std::string& slot, bool keep_captured);
// True when the first byte after blanks (space, tab, LF, CR) is '{'; false
// for a file that cannot be opened or holds only blanks.
bool IsVuxSaveFile(const std::filesystem::path& path);
// Stages a JSON save (the captures forgotten); the game shell applies it in
// the main menu on the next frames. Logs "autotest: load-vux-save <path>" or
// "autotest: FAILED load-vux-save <path>: <reason>" ("no game" without one).
bool LoadVuxSave(const std::filesystem::path& path);
// Converts an old (.dat) save slot into a JSON save at `output` with the
// selected pack's catalog: "autotest: convert-save <old> -> <output>", or
// "autotest: FAILED convert-save <old>: <reason>". An output that would
// leave the game directory is refused before anything is written.
bool ConvertSave(const std::filesystem::path& old_save, const std::filesystem::path& output);
// Converts an old save to "testlogs/old_saves/<stem>.vux.save" and stages
// that file as LoadVuxSave does. Headless replays and the harness's record
// and replay sessions start from an old save this way (a JSON save, as
// IsVuxSaveFile tells, through LoadVuxSave).
bool LoadOldSaveFile(const std::filesystem::path& path);
// Writes the running game as a JSON save with the harness's fixed saved-at
// time; logs "autotest: save-vux <path> objects=<n>" or "autotest: FAILED
// save-vux <path>: <reason>" ("no world" without a World).
bool SaveVux(const std::filesystem::path& path);

}  // namespace vux::test
