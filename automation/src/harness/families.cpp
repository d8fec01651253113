// The command families and probe readers in their fixed order.
#include "automation/families.h"

#include <array>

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

bool CursorFamily(const std::string& name, const std::vector<std::string>&) { return ExecuteCursorCommand(name); }
bool CrashFamily(const std::string& name, const std::vector<std::string>&) { return ExecuteCrashCommand(name); }

constexpr std::array<FamilyEntry, 38> kFamilies = {{
    {"determinism", ExecuteDeterminismCommand},
    {"flow", ExecuteFlowCommand},
    {"assertion", ExecuteAssertionCommand},
    {"command-layer", ExecuteCommandLayerCommand},
    {"world-state", ExecuteWorldStateCommand},
    {"world-create-props", ExecuteWorldCreatePropsCommand},
    {"world-create-building", ExecuteWorldCreateBuildingCommand},
    {"profile", ExecuteProfileCommand},
    {"world-hash", ExecuteWorldHashCommand},
    {"record", ExecuteRecordCommand},
    {"world-params", ExecuteWorldParamsCommand},
    {"gui-dump", ExecuteGuiDumpCommand},
    {"gui-control", ExecuteGuiControlCommand},
    {"gui-capture", ExecuteGuiCaptureCommand},
    {"world-dump", ExecuteWorldDumpCommand},
    {"binary-serial", ExecuteBinarySerialCommand},
    {"savegame-managers", ExecuteSavegameManagersCommand},
    {"building-event", ExecuteBuildingEventCommand},
    {"guest-desire", ExecuteGuestDesireCommand},
    {"commodity-provider", ExecuteCommodityProviderCommand},
    {"mp3-scan", ExecuteMp3ScanCommand},
    {"image-load", ExecuteImageLoadCommand},
    {"music", ExecuteMusicCommand},
    {"samples", ExecuteSamplesCommand},
    {"call-counter", ExecuteCallCounterCommand},
    {"power-startup", ExecutePowerStartupCommand},
    {"breakdown", ExecuteBreakdownCommand},
    {"building-update", ExecuteBuildingUpdateCommand},
    {"repair", ExecuteRepairCommand},
    {"cleaning", ExecuteCleaningCommand},
    {"feedback", ExecuteFeedbackCommand},
    {"presenter", ExecutePresenterCommand},
    {"display", ExecuteDisplayCommand},
    {"cursor", CursorFamily},
    {"crash", CrashFamily},
    {"expected-exit", ExecuteExpectedExitCommand},
    {"weather", weather::ExecuteCommand},
    {"map-restore", ui::ExecuteMapRestoreCommand},
}};

constexpr std::array<ProbeReaderEntry, 7> kProbeReaders = {{
    {"breakdown", ReadBreakdownProbe},
    {"building-update", ReadBuildingUpdateProbe},
    {"world-state", ReadWorldStateProbe},
    {"presenter", ReadPresenterProbe},
    {"music", ReadMusicProbe},
    {"samples", ReadSamplesProbe},
    {"gui", ReadGuiProbe},
}};

}  // namespace

std::span<const FamilyEntry> CommandFamilies() { return kFamilies; }
std::span<const ProbeReaderEntry> ProbeReaders() { return kProbeReaders; }

bool ExecuteFamilyCommand(const std::string& name, const std::vector<std::string>& args) {
  for (const FamilyEntry& family : kFamilies) {
    if (family.execute(name, args)) return true;
  }
  return false;
}

}  // namespace vux::test
