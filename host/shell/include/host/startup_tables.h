#pragma once
// Small process-wide tables set once before the game is created (speed
// factors, loading-bar gradient, position offsets, GUI list sprite names), two
// reference tables hashed by a self-check snapshot, and the noted outcome of
// the running scenario.
#include <cstdint>

namespace vux::game {

// Builds the water block image; the renderer installs it. Without one the
// image is left out and its 16 bytes hash as zeros.
struct WaterBlockImage {
  const void* (*construct)() = nullptr;  // the image's first bytes, at least 16
  void (*destroy)() = nullptr;
};
void SetWaterBlockImage(const WaterBlockImage& image);

// Counts the run, sets the start-up tables, builds the water block image
// (handing its destroy function to `register_fn`), the square-root table and
// the sine table.
void RunStartup(void (*register_fn)(void (*destructor)()));
void InitStartupTables();

float* GameSpeedTable();         // 1, 2, 8
float* PositionOffset(int which);  // 1: (15, 0); anything else: (-15, 0)
float* LoadingGradient();
const char* const* GuiListSpriteNames();
const char* const* GuiMainItemSpriteNames();

// Hashes the tables once per process (later calls do nothing).
void SnapshotStartupData();
// Makes the report line "autotest: static-init cpp-init=%u snapshot=%d
// hash=%u sqrt-hash=%u sin-hash=%u" the driver of the call counter "StaticInit".
void RegisterStartupReport();
// Logs the report line.
void LogStartupReport();

enum Outcome : int { kRunning = 0, kWon = 1, kLost = 2 };
// "GameWon" and "ScenarioWon" give won, "ScenarioLost" lost; the first
// outcome stays until reset and is logged as "scenario: won|lost (ShowMenu <dialog>)".
void NoteScriptDialog(const char* dialog_name);
int GetScenarioOutcome();
void ResetScenarioOutcome();

}  // namespace vux::game
