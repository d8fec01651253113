#pragma once
// The game's face towards the host: creation in two phases around the intro
// movie, the per-frame update and render with the state switch, the small
// operations the states and the GUI call, the game variables the GUI scripts
// read and write by name, and the campaign progress in "progress.json".
#include <cstdint>
#include <string>

namespace vux::game {
class Game;
struct GameClock;
}  // namespace vux::game

namespace vux::test { class CallCounter; }

namespace vux::game::game_api {

void BeginCreate(void* host, void* window);
Game* FinishCreate();
// BeginCreate, the intro movie's frames, FinishCreate.
Game* Create(void* host, void* window);
// Saves the progress and the settings and releases the game; nothing
// without a game.
void Destroy();

void Update(Game* game);
void Render(Game* game);
void OnActivate();
void OnDeactivate();

// 0..6: the state to switch to at the next update (0 also clears the
// in-world state's save-load flag); anything else does nothing.
void SetNextState(int index);
void ChangeResolution(int width, int height);
bool LoadGuiScript(const char* name);
// Draws the picture's 800 x 600 top-left part at the screen's origin; a
// picture that does not load draws nothing.
void DrawFullscreenTga(const char* path);
bool ReturnToMainMenu();
void RequestReturnToMainMenu();
void CancelReturnToMainMenu();
float Version();
void RestartClock();

// Game variables: the value as decimal text (at most 12 units with the
// terminator). An unknown name is a fatal error.
void GetVariable(const char* name, char16_t* out);
void SetVariable(const char* name, const int* value);

// Campaign progress of the running game.
void LoadScenarioProgress();
void ResetScenarioProgress();
// Writes "progress.json" atomically; a failure is logged.
void SaveScenarioProgress();
void CompleteCurrentScenario();
void SetSandboxMode(bool sandbox);
int ScenarioCount();
const char16_t* Scenario(int index);
bool IsScenarioCompleted(int index);
bool IsScenarioAlwaysAvailable(int index);

// The drivers of "GameCoreClocks" and "GameCoreSpeed".
bool RegisterTestDrivers();

// Whether the GUI is left out of the frame (from the in-world state to the
// load state, until the next switch).
bool GuiSuppressed();

// "GameCoreConstruct": one record per self-check of FinishCreate.
const test::CallCounter& ConstructionRecords();

}  // namespace vux::game::game_api

namespace vux::game {

// The default clock tick of the frame.
void TickGameClock(GameClock* clock, std::int32_t now_ms);
unsigned GameTimeWholeHour(float time);
int GameTimeQuarterMinutes(float time);

// Creates the seven states into the Game record (older ones are destroyed).
void CreateGameStates(Game& game);

// The in-world state's save-load flag, cleared by SetNextState(0). The
// in-world state registers it.
void SetLoadingSaveFlag(bool* flag);

}  // namespace vux::game
