// The command families and probe readers in their fixed order.
#include "automation/families.h"

#include <array>
#include <string_view>

#include "automation/assertions.h"
#include "automation/determinism.h"
#include "automation/flow.h"
#include "automation/replay.h"
#include "automation/world_hash.h"
#include "base/call_counter.h"
#include "render/map_view.h"
#include "world/weather.h"

namespace vux::test {
namespace {

// Holds the tables that connect a script word to the code that runs it. ExecuteFamilyCommand
// offers a command to the families in table order until one returns true, and the dispatcher does
// this after its own built-ins have declined. The name lists beside the executors are not
// consulted for that; they are handed out through the accessors, so a new command needs both a
// branch in its executor and an entry in its list. Probe readers have a separate table of the same
// shape. The two small adapters drop the arguments for executors that take a name alone.
bool CursorFamily(const std::string& name, const std::vector<std::string>&) { return ExecuteCursorCommand(name); }
// Extra words after the command are ignored here, because the executor has no parameter for them.
bool CrashFamily(const std::string& name, const std::vector<std::string>&) { return ExecuteCrashCommand(name); }

using Names = std::string_view;

// The dispatcher tries its own commands before the families. The first four are blocking and may
// hold the cursor over several frames; those from wait to log run inline, once.
constexpr Names kBuiltIns[] = {"expect-shot", "event-await", "replay", "await", "wait", "move",  "down",         "up",
                               "shot",        "res",    "step",  "quit", "log",   "click-client", "click",
                               "gui-click"};
// rand-test is claimed only without arguments; with some, its executor returns false and the
// search goes on through the later families.
constexpr Names kDeterminism[] = {"seed", "fixed-dt", "rand-test", "fp-report"};
constexpr Names kFlow[] = {"boot-gameplay", "next-state", "speed-table", "speed", "speed-level", "world-script-change"};
// These must match the names compared in ExecuteAssertionCommand. expect and expect-range use
// ReadValue, the two expect-last forms and expect-same use published values, and expect-text uses
// the text table.
constexpr Names kAssertion[] = {"expect",      "expect-range", "expect-last",
                                "expect-last-range", "expect-same", "expect-text"};
// ExecuteCommandLayerCommand claims the first two names; for the others it returns false, so later
// families are asked.
constexpr Names kCommandLayer[] = {"command", "command-report", "place-find", "object-find", "tile-report",
                                   "object-report"};
// Commands that begin with staff- belong here, and the world-state probe list uses the same
// beginning. The two tables are separate: one names actions, the other readable values.
constexpr Names kWorldState[] = {
    "spawn-building", "remove-building", "spawn-builder", "remove-builder", "remove-staff", "staff-sack",
    "staff-setvar", "building-setvar", "staff-gettext", "spawn-staff", "spawn-performer", "staff-list",
    "staff-direct", "object-select", "staff-direct-object", "staff-demolish-target", "force-pause", "set-cash",
    "set-hour", "lounger-stale-seat", "zoom", "world-darken", "queue-blocks", "camera", "spawn-guests"};
// Kept apart from kWorldState because this name has its own executor, as does
// world-create-building below.
constexpr Names kWorldCreateProps[] = {"world-create-props"};
constexpr Names kWorldCreateBuilding[] = {"world-create-building"};
// This command is a family of its own; during a step the dispatcher also calls WorldHashStep
// directly after each frame.
constexpr Names kWorldHash[] = {"world-hash"};
constexpr Names kRecord[] = {"record"};
constexpr Names kWorldParams[] = {"worldparams-dump"};
constexpr Names kGuiDump[] = {"gui-dump"};
// Opening, moving and closing dialogs goes to one executor, while gui-dump and gui-canvas-check
// have their own entries in the family table.
constexpr Names kGuiControl[] = {"gui-open", "gui-close", "gui-close-all", "gui-animate", "gui-move", "gui-state"};
constexpr Names kGuiCapture[] = {"gui-canvas-check"};
constexpr Names kWorldDump[] = {"scripts-dump"};
constexpr Names kBinarySerial[] = {"serial-save", "serial-load", "serial-cleanup"};
constexpr Names kSavegameManagers[] = {"managers-fixture", "managers-state"};
// weather-insert and weather-state are listed here and not under the weather family, whose list
// holds just the lightning commands.
constexpr Names kGuestDesire[] = {"desire-dump",   "weather-insert",  "weather-state",         "power-state",
                                  "power-generators", "desire-report", "guest-queue-probe",     "opinion-report",
                                  "opinion-helpers",  "opinion-helpers-report", "opinion-helpers-force"};
constexpr Names kCommodityProvider[] = {"provider-report", "provider-force"};
// Two differently named commands share one executor, so that executor has to tell them apart by
// name.
constexpr Names kMp3Scan[] = {"mp3-scan", "id3-read"};
constexpr Names kImageLoad[] = {"image-load"};
constexpr Names kMusic[] = {"music-play",     "music-pause",          "music-report",   "music-volume",
                            "music-resume",   "music-close",          "music-mute",     "music-unmute",
                            "music-seek-end", "music-playlist",       "music-night-playlist", "music-night",
                            "music-playlist-tick", "music-disabled",  "music-actions"};
// Covers the sample, sound and spatial commands under a single executor; music has a separate one.
constexpr Names kSamples[] = {
    "samples-contract", "samples-report", "samples-mss-report", "sound-lifecycle-contract", "samples-stop",
    "samples-volume",   "samples-disabled", "sample-select",    "sample-play",              "sample-volume",
    "sample-fade",      "sample-out",       "sample-start",     "samples-tick",             "spatial-play",
    "spatial-scaled",   "spatial-owner",    "spatial-start",    "spatial-select",           "spatial-listener",
    "spatial-contract", "spatial-expect-mix", "spatial-bank-refs", "spatial-shared-data",   "spatial-mixed-report",
    "spatial-report"};
// call-drive is among the commands the dispatcher runs with the raised watchdog limit; call-report
// is not.
constexpr Names kCallCounter[] = {"call-report", "call-drive"};
constexpr Names kPowerStartup[] = {"startup-power"};
constexpr Names kBreakdown[] = {"fail-create",    "fail-allowed",       "fail-arm",       "fail-arm-all",
                                "fail-hold",      "fail-lightning",     "fail-lightning-all", "fail-setbroken",
                                "fail-state",     "fail-report"};
// building-state is a command here, while the probe list has building-state- with a closing dash,
// so the two strings are not equal.
constexpr Names kBuildingUpdate[] = {"building-list",  "building-state",      "building-age",
                                     "building-visits", "building-price",     "building-poll-flag",
                                     "building-demolish", "building-hire-staff", "building-dismiss-staff"};
constexpr Names kRepair[] = {"repair-fixture", "repair-report"};
constexpr Names kCleaning[] = {"cleaning-fixture", "cleaning-report"};
constexpr Names kFeedback[] = {"feedback-fixture", "feedback-report"};
// Input, window and sdl commands share one executor, which is why the beginnings of the names vary
// so much.
constexpr Names kPresenter[] = {"sdl-key",     "posted-key",  "posted-mouse-burst", "sdl-relative-motion",
                                "relative-motion", "move-client", "input-focus",     "window-size",
                                "window-place", "sdl-verify", "keyboard-contract",  "sdl-mouse-contract",
                                "input-object-contract"};
// The executor for these lives in the weather namespace, so a new name here needs its branch
// there.
constexpr Names kWeather[] = {"lightning", "lightning-target", "lightning-state"};
// Handled by a function in the ui namespace, and last in the family table, so it is asked after
// all the others have declined.
constexpr Names kMapRestore[] = {"restore-rect", "path-tile", "remove-scenery"};

// From here on the lists name values that can be read, not commands. They feed kProbeReaders and
// play no part in ExecuteFamilyCommand.
constexpr Names kBreakdownProbes[] = {"fail-stamped", "fail-inspected"};
constexpr Names kBuildingUpdateProbes[] = {"building-state-"};
constexpr Names kWorldStateProbes[] = {"staff-"};
// One reader answers for window, sdl, mouse, camera and audio names, matching the mixed command
// list of the presenter family.
constexpr Names kPresenterProbes[] = {
    "sdl-active", "mouse-confine", "audio-suspends", "audio-suspended", "keyboard-device", "sdl-relative-requested",
    "sdl-created", "sdl-wrapped", "sdl-software", "sdl-window-width", "sdl-window-height", "sdl-presents",
    "sdl-texture-width", "sdl-texture-height", "sdl-verified", "sdl-mismatches", "sdl-pixels", "sdl-bar-pixels",
    "sdl-bar-mismatches", "sdl-keyboard-events", "sdl-mouse-motion-events", "sdl-mouse-button-events",
    "sdl-other-events", "display-scale", "mouse-x", "mouse-y", "mouse-dx", "mouse-dy", "mouse-relative",
    "mouse-left", "camera-vx", "camera-vy", "camera-speed", "camera-drag", "window-width", "window-height",
    "window-title-game", "key-"};
constexpr Names kMusicProbes[] = {"music-index", "music-panel-open", "music-seconds", "music-active",
                                  "music-paused", "music-energy", "music-eof"};
constexpr Names kSamplesProbes[] = {"samples-occupied", "sample-active", "sample-seconds", "sample-energy",
                                    "spatial-occupied", "spatial-active", "spatial-seconds", "spatial-out-left",
                                    "spatial-out-right"};
constexpr Names kGuiProbes[] = {"gui-context-", "gui-entries",         "gui-open-dialogs", "gui-animating",
                                "gui-hash",     "gui-mode",            "gui-mode-requested", "gui-selection",
                                "gui-photos-composed", "gui-camera-photos"};

// Not constexpr: the stage-event family keeps its names in its own table.
const std::array<FamilyEntry, 38> kFamilies = {{
    {"determinism", ExecuteDeterminismCommand, kDeterminism},
    {"flow", ExecuteFlowCommand, kFlow},
    {"assertion", ExecuteAssertionCommand, kAssertion},
    {"command-layer", ExecuteCommandLayerCommand, kCommandLayer},
    {"world-state", ExecuteWorldStateCommand, kWorldState},
    {"world-create-props", ExecuteWorldCreatePropsCommand, kWorldCreateProps},
    {"world-create-building", ExecuteWorldCreateBuildingCommand, kWorldCreateBuilding},
    {"profile", ExecuteProfileCommand, {}},
    {"world-hash", ExecuteWorldHashCommand, kWorldHash},
    {"record", ExecuteRecordCommand, kRecord},
    {"world-params", ExecuteWorldParamsCommand, kWorldParams},
    {"gui-dump", ExecuteGuiDumpCommand, kGuiDump},
    {"gui-control", ExecuteGuiControlCommand, kGuiControl},
    {"gui-capture", ExecuteGuiCaptureCommand, kGuiCapture},
    {"world-dump", ExecuteWorldDumpCommand, kWorldDump},
    {"binary-serial", ExecuteBinarySerialCommand, kBinarySerial},
    {"savegame-managers", ExecuteSavegameManagersCommand, kSavegameManagers},
    {"building-event", ExecuteBuildingEventCommand, BuildingEventCommandNames()},
    {"guest-desire", ExecuteGuestDesireCommand, kGuestDesire},
    {"commodity-provider", ExecuteCommodityProviderCommand, kCommodityProvider},
    {"mp3-scan", ExecuteMp3ScanCommand, kMp3Scan},
    {"image-load", ExecuteImageLoadCommand, kImageLoad},
    {"music", ExecuteMusicCommand, kMusic},
    {"samples", ExecuteSamplesCommand, kSamples},
    {"call-counter", ExecuteCallCounterCommand, kCallCounter},
    {"power-startup", ExecutePowerStartupCommand, kPowerStartup},
    {"breakdown", ExecuteBreakdownCommand, kBreakdown},
    {"building-update", ExecuteBuildingUpdateCommand, kBuildingUpdate},
    {"repair", ExecuteRepairCommand, kRepair},
    {"cleaning", ExecuteCleaningCommand, kCleaning},
    {"feedback", ExecuteFeedbackCommand, kFeedback},
    {"presenter", ExecutePresenterCommand, kPresenter},
    {"display", ExecuteDisplayCommand, {}},
    {"cursor", CursorFamily, {}},
    {"crash", CrashFamily, {}},
    {"expected-exit", ExecuteExpectedExitCommand, {}},
    {"weather", weather::ExecuteCommand, kWeather},
    {"map-restore", ui::ExecuteMapRestoreCommand, kMapRestore},
}};

// The size is written out, as it is for kFamilies. An entry too many does not compile, but one too
// few does and leaves an empty entry at the end, so change the number together with the rows.
constexpr std::array<ProbeReaderEntry, 7> kProbeReaders = {{
    {"breakdown", ReadBreakdownProbe, kBreakdownProbes},
    {"building-update", ReadBuildingUpdateProbe, kBuildingUpdateProbes},
    {"world-state", ReadWorldStateProbe, kWorldStateProbes},
    {"presenter", ReadPresenterProbe, kPresenterProbes},
    {"music", ReadMusicProbe, kMusicProbes},
    {"samples", ReadSamplesProbe, kSamplesProbes},
    {"gui", ReadGuiProbe, kGuiProbes},
}};

}  // namespace

// A view of the static table, not a copy. The table is filled during static initialization, as one
// list comes from a function call, so ask for it after that. Some families, such as profile,
// display and cursor, carry an empty list: they still run commands, but a listing made from this
// table shows no names for them.
std::span<const FamilyEntry> CommandFamilies() { return kFamilies; }
// The readers come back in table order, breakdown first and gui last.
std::span<const ProbeReaderEntry> ProbeReaders() { return kProbeReaders; }
std::span<const std::string_view> BuiltInCommands() { return kBuiltIns; }

bool ExecuteFamilyCommand(const std::string& name, const std::vector<std::string>& args) {
  for (const FamilyEntry& family : kFamilies) {
    // Families placed before the right one are called with the name as well, so an executor must
    // return false without side effects for names it does not know. For "expect", determinism and
    // flow decline before assertion accepts. True means the name was claimed, even if the command
    // then failed.
    if (family.execute(name, args)) return true;
  }
  // The dispatcher turns this into its "unrecognized command" failure.
  return false;
}

}  // namespace vux::test
